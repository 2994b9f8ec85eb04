// SPDX-License-Identifier: GPL-3.0-or-later
#include "fixture.h"
#include "inventory.h"
#include "realmedia.h"
#include "sequencename.h"

#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>

using namespace zorvel;
using realmedia::Medium;

// Expected failures, written name > new name = errno.
using Failures = QList<std::tuple<QByteArray, QByteArray, int>>;

Q_DECLARE_METATYPE(realmedia::Medium)
Q_DECLARE_METATYPE(Failures)

namespace {

QByteArray repeated(const char *text, int times)
{
    return QByteArray(text).repeated(times);
}

// What another program writes under a name it makes (tests/faultfs, --intrude).
QByteArray intruderContents(const QByteArray &name)
{
    return "made by another program as /" + name + '\n';
}

} // namespace

// The core run on real filesystems, through the kernel and the FUSE drivers users have: each row mounts a
// fresh medium, fills it, runs, and checks every file by its digest. Whatever the medium does, the directory
// afterwards holds the files it held before, whole, each under its old, its temporary or its final name.
class TestRealMedia : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void run_data();
    void run();
};

void TestRealMedia::run_data()
{
    QTest::addColumn<Medium>("medium");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QByteArrayList>("files"); // "dir:name" for a subdirectory
    QTest::addColumn<QByteArray>("baseName");
    // The directory afterwards, in byte order; empty for every file under its final name in shown order.
    QTest::addColumn<QByteArrayList>("after");
    QTest::addColumn<Failures>("failures");
    QTest::addColumn<QString>("error"); // the message the run stops with
    QTest::addColumn<int>("doubled");   // files left under two names

    const QByteArray base("FaileName_");
    const QByteArrayList ascii{"IMG_0001.JPG", "img_0002.jpg", "scan 3.png", "b.txt",  "a.doc",
                               "C.TXT",        "README",       "x.tar.gz",   "-rf.txt"};
    const QByteArrayList japanese = ascii + QByteArrayList{"写真 01.jpg", "書類.pdf", "ﾒﾓ.txt"};
    const auto allRenamed = [&](const char *name, Medium medium, const QStringList &faults,
                                const QByteArrayList &files) {
        QTest::newRow(name) << medium << faults << files << base << QByteArrayList() << Failures{}
                            << QString() << 0;
    };

    allRenamed("faultfs, no faults", Medium::FaultFs, {}, japanese);
    allRenamed("ntfs-3g", Medium::Ntfs, {}, japanese);
    allRenamed("exfat-fuse", Medium::Exfat, {}, japanese);
    allRenamed("fusefat, ASCII names", Medium::Fat, {}, ascii);

    const QByteArrayList abc{"a.txt", "b.txt", "c.txt"};
    const QByteArrayList temporary{"ZORVEL_TMPFILE_0000.txt", "ZORVEL_TMPFILE_0001.txt",
                                   "ZORVEL_TMPFILE_0002.txt"};
    const QStringList noFlag{QStringLiteral("--no-rename-flags")};
    const auto noLink = [&](const char *err) {
        return noFlag + QStringList{QStringLiteral("--link-error=") + QLatin1StringView(err)};
    };

    // exfat-fuse and fusefat have neither RENAME_NOREPLACE nor hard links: the name is reserved first.
    QTest::newRow("exfat-fuse, final name held by a subdirectory")
        << Medium::Exfat << QStringList() << (abc + QByteArrayList{"dir:FaileName_0001.txt"}) << base
        << QByteArrayList{"FaileName_0000.txt", "FaileName_0001.txt", "FaileName_0002.txt",
                          "ZORVEL_TMPFILE_0001.txt"}
        << Failures{{"ZORVEL_TMPFILE_0001.txt", "FaileName_0001.txt", EEXIST}} << QString() << 0;

    allRenamed("faultfs, link and unlink", Medium::FaultFs, noFlag, abc);
    // A FUSE filesystem without link() may answer EROFS: the last resort all the same.
    allRenamed("faultfs, no link: EROFS", Medium::FaultFs, noLink("EROFS"), abc);
    // The old name removed, the removal reported failed: undoing the link would remove the last name.
    allRenamed("faultfs, removal done but reported failed", Medium::FaultFs,
               noFlag + QStringList{QStringLiteral("--unlink-removes-then-enoent")}, abc);
    // An append-only directory: neither the removal nor its undo; the run stops at the first file.
    const QString twoNames = QStringLiteral(
        "名前の変更を元に戻せず、ファイルが「a.txt」と「ZORVEL_TMPFILE_0000.txt」の二つの名前で残っています");
    QTest::newRow("faultfs, removal and undo refused")
        << Medium::FaultFs << (noFlag + QStringList{QStringLiteral("--unlink-error=EPERM")}) << abc << base
        << QByteArrayList{"ZORVEL_TMPFILE_0000.txt", "a.txt", "b.txt", "c.txt"} << Failures{} << twoNames
        << 1;
    // Another program makes each final name as the run is about to: it keeps what it made.
    QTest::newRow("faultfs, no link, another program makes the final names")
        << Medium::FaultFs << (noLink("EPERM") + QStringList{QStringLiteral("--intrude=FaileName_")}) << abc
        << base
        << QByteArrayList{"FaileName_0000.txt",      "FaileName_0001.txt",      "FaileName_0002.txt",
                          "ZORVEL_TMPFILE_0000.txt", "ZORVEL_TMPFILE_0001.txt", "ZORVEL_TMPFILE_0002.txt"}
        << Failures{{temporary[0], "FaileName_0000.txt", EEXIST},
                    {temporary[1], "FaileName_0001.txt", EEXIST},
                    {temporary[2], "FaileName_0002.txt", EEXIST}}
        << QString() << 0;
    // Every rename refused after the name was reserved: no reservation is left behind.
    Failures busy;
    for (int p = 0; p < 3; ++p)
        busy.append({abc[p], temporary[p], EBUSY});
    for (int p = 0; p < 3; ++p)
        busy.append({abc[p], finalName(base, 0, p, abc[p]), EBUSY});
    QTest::newRow("faultfs, no link, renames refused")
        << Medium::FaultFs << (noLink("EPERM") + QStringList{QStringLiteral("--rename-error=EBUSY")}) << abc
        << base << abc << busy << QString() << 0;

    // Names past 255 bytes, as NTFS and exFAT hold them (255 UTF-16 units): a long name; a name whose
    // temporary name runs past 255 bytes (an extension of 253); such a temporary name left by an earlier run.
    const QByteArrayList longNames{repeated("あ", 200) + ".jpg", "x." + repeated("い", 84),
                                   "ZORVEL_TMPFILE_0007." + repeated("う", 84)};
    // A base name of 721 bytes makes final names of 249 units.
    const QByteArray longBase = repeated("写", 240) + '_';
    const QString tooManyUnits = QStringLiteral("変更後のファイル名が255文字を超えます");
    for (const Medium medium : {Medium::Ntfs, Medium::Exfat}) {
        const char *name = realmedia::mediumName(medium);
        QTest::addRow("%s, names past 255 bytes", name) << medium << QStringList() << longNames << base
                                                        << QByteArrayList() << Failures{} << QString() << 0;
        QTest::addRow("%s, base name past 255 bytes", name)
            << medium << QStringList() << abc << longBase << QByteArrayList() << Failures{} << QString() << 0;
        QTest::addRow("%s, base name past 255 units", name)
            << medium << QStringList() << abc << repeated("写", 248) << abc << Failures{} << tooManyUnits
            << 0;
    }
}

void TestRealMedia::run()
{
    QFETCH(Medium, medium);
    QFETCH(QStringList, faults);
    QFETCH(QByteArrayList, files);
    QFETCH(QByteArray, baseName);
    QFETCH(QByteArrayList, after);
    QFETCH(Failures, failures);
    QFETCH(QString, error);
    QFETCH(int, doubled);

    realmedia::Mount mount(medium);
    REALMEDIA_MOUNT(mount);
    const QByteArray dir = mount.path();
    qsizetype regular = 0;
    for (int i = 0; i < files.size(); ++i) {
        if (files[i].startsWith("dir:")) {
            QVERIFY(fixture::makeDirectory(dir, files[i].mid(4)));
        } else {
            QVERIFY2(fixture::write(dir, files[i], inventory::uniqueContents(files[i], i)),
                     files[i].constData());
            // Files that have been on the medium a while, as photos on a card have.
            const struct timespec longAgo[2] = {{978343200, 0}, {978343200, 0}};
            QCOMPARE(::utimensat(AT_FDCWD, (dir + '/' + files[i]).constData(), longAgo, 0), 0);
            ++regular;
        }
    }
    const inventory::Files before = inventory::regularFiles(dir);
    QCOMPARE(before.size(), regular);
    QVERIFY(mount.setFaults(faults));

    const realmedia::RunOutcome outcome = realmedia::runRename(dir, baseName);
    QVERIFY(mount.setFaults({}));
    QCOMPARE(outcome.error, error);
    QCOMPARE(outcome.shown.size(), regular);

    // Every file is there, whole, under a name the run may give it; anything else was made by another
    // program.
    QByteArrayList twice;
    const inventory::Files afterwards = inventory::regularFiles(dir, &twice);
    QCOMPARE(twice.size(), doubled);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QVERIFY2(afterwards.contains(it.key()), it.value().constData());
        const QByteArray &name = afterwards[it.key()];
        QVERIFY2(inventory::isRunName(name, it.value(), baseName), name.constData());
    }
    for (auto it = afterwards.cbegin(); it != afterwards.cend(); ++it) {
        if (!before.contains(it.key()))
            QCOMPARE(it.key(), inventory::digest(intruderContents(it.value())));
    }

    if (after.isEmpty()) {
        for (qsizetype p = 0; p < outcome.shown.size(); ++p) {
            const QByteArray &old = outcome.shown[p];
            QCOMPARE(afterwards.value(before.key(old)), finalName(baseName, 0, p, old));
        }
        QCOMPARE(fixture::entries(dir).size(), files.size());
    } else {
        QCOMPARE(fixture::entries(dir), after);
    }

    Failures reported;
    for (const RenameFailure &f : outcome.report.failures)
        reported.append({f.name, f.newName, f.error});
    QCOMPARE(reported, failures);
}

QTEST_GUILESS_MAIN(TestRealMedia)
#include "tst_realmedia.moc"
