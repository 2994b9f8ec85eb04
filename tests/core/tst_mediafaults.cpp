// SPDX-License-Identifier: GPL-3.0-or-later
#include "fixture.h"
#include "inventory.h"
#include "realmedia.h"

#include <QTest>

using namespace zorvel;
using realmedia::Medium;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(realmedia::Medium)

// How the run meets a medium that fails it, on real filesystems: it stops and says so, or reports what it
// left, but never loses more than a broken driver takes, and never renames what nobody confirmed.
class TestMediaFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runStopsOrReports_data();
    void runStopsOrReports();
    void longNamesOnFat16_data();
    void longNamesOnFat16();
};

void TestMediaFaults::runStopsOrReports_data()
{
    QTest::addColumn<Medium>("medium");
    QTest::addColumn<QStringList>("faults");        // from the start
    QTest::addColumn<QStringList>("betweenPasses"); // from the end of the first pass on
    QTest::addColumn<QByteArray>("baseName");
    QTest::addColumn<QString>("error");       // the start of the message the run stops with
    QTest::addColumn<int>("lost");            // files gone afterwards
    QTest::addColumn<QByteArray>("arriving"); // a file written during the run, by another program

    const QByteArray base("FaileName_");
    QTest::newRow("faultfs, directory sync fails")
        << Medium::FaultFs << QStringList{u"--fsyncdir-eio"_s} << QStringList() << base
        << QStringLiteral("ディスクへの書き込みを確かめられませんでした") << 0 << QByteArray();
    QTest::newRow("faultfs, listing fails at the re-read")
        << Medium::FaultFs << QStringList() << QStringList{u"--readdir-eio-after=2"_s} << base
        << QStringLiteral("I/O ｴﾗｰ (21)") << 0 << QByteArray();
    // The rename goes through and its answer is lost, on a medium that leaves only the reservation path;
    // the kernel still holds the empty reservation's attributes: the file must keep its new name.
    QTest::newRow("faultfs, a rename done and answered with EIO, attributes cached")
        << Medium::FaultFs
        << QStringList{u"--no-rename-flags"_s, u"--link-error=EPERM"_s,
                       u"--rename-done-then-eio=IMG_0002.jpg"_s, u"--attr-timeout=1"_s}
        << QStringList() << base << QString() << 0 << QByteArray();
    QTest::newRow("faultfs, rename destroys the file")
        << Medium::FaultFs << QStringList{u"--rename-loses-non-ascii"_s} << QStringList()
        << QByteArray("写真_") << QStringLiteral("「ZORVEL_TMPFILE_0000.jpg」の名前を変えようとしたところ")
        << 1 << QByteArray();
    // The FAT driver destroys a file it is asked to rename to a name it cannot write, but refuses to make
    // such a name: the reservation made before each rename keeps every file, on its temporary name.
    QTest::newRow("fusefat, non-ASCII base name") << Medium::Fat << QStringList() << QStringList()
                                                  << QByteArray("写真_") << QString() << 0 << QByteArray();
    // Names these filesystems cannot hold are refused before anything is renamed.
    const QString refused = QStringLiteral("このメディアのファイル名に「%1」は使えません");
    QTest::newRow("fusefat, colon in the base name")
        << Medium::Fat << QStringList() << QStringList() << QByteArray("a:b_") << refused.arg(u":"_s) << 0
        << QByteArray();
    QTest::newRow("ntfs-3g, question mark in the base name")
        << Medium::Ntfs << QStringList() << QStringList() << QByteArray("why?_") << refused.arg(u"?"_s) << 0
        << QByteArray();
    QTest::newRow("exfat-fuse, asterisk in the base name")
        << Medium::Exfat << QStringList() << QStringList() << QByteArray("all*_") << refused.arg(u"*"_s) << 0
        << QByteArray();
    QTest::newRow("ntfs-3g, a file arrives during the run")
        << Medium::Ntfs << QStringList() << QStringList() << base << QString() << 0
        << QByteArray("IMG_0100.jpg");
}

void TestMediaFaults::runStopsOrReports()
{
    QFETCH(Medium, medium);
    QFETCH(QStringList, faults);
    QFETCH(QStringList, betweenPasses);
    QFETCH(QByteArray, baseName);
    QFETCH(QString, error);
    QFETCH(int, lost);
    QFETCH(QByteArray, arriving);

    realmedia::Mount mount(medium);
    REALMEDIA_MOUNT(mount);
    const QByteArray dir = mount.path();
    const QByteArrayList files{"IMG_0001.jpg", "IMG_0002.jpg", "IMG_0003.jpg", "IMG_0004.jpg"};
    for (int i = 0; i < files.size(); ++i)
        QVERIFY(fixture::write(dir, files[i], inventory::uniqueContents(files[i], i)));
    const inventory::Files before = inventory::regularFiles(dir);
    QVERIFY(mount.setFaults(faults));

    const realmedia::RunOutcome outcome = realmedia::runRename(dir, baseName, 0, [&] {
        QVERIFY(mount.setFaults(faults + betweenPasses));
        if (!arriving.isEmpty())
            QVERIFY(fixture::write(dir, arriving, "written while the run went"));
    });
    QVERIFY(mount.setFaults({}));
    QVERIFY2(outcome.error.startsWith(error) && outcome.error.isEmpty() == error.isEmpty(),
             qPrintable(outcome.error));

    const inventory::Files afterwards = inventory::regularFiles(dir);
    int gone = 0;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!afterwards.contains(it.key()))
            ++gone;
        else
            QVERIFY(inventory::isRunName(afterwards[it.key()], it.value(), baseName));
    }
    QCOMPARE(gone, lost);
    if (error.startsWith(u"このメディア"))
        QCOMPARE(fixture::entries(dir), files);
    if (!arriving.isEmpty()) {
        QCOMPARE(outcome.report.arrived, 1);
        QCOMPARE(fixture::contents(dir, arriving), QByteArray("written while the run went"));
        for (qsizetype p = 0; p < files.size(); ++p)
            QCOMPARE(afterwards.value(before.key(files[p])), finalName(baseName, 0, p, files[p]));
    }
}

void TestMediaFaults::longNamesOnFat16_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("finalLength"); // characters

    QTest::newRow("2 files, 240 characters") << 2 << 240;
    QTest::newRow("3 files, 222 characters") << 3 << 222;
    QTest::newRow("4 files, 250 characters") << 4 << 250;
}

// fusefat on a card's FAT16, in a folder as a camera makes one, damages its directory for names this long
// on some machines (a file of the run vanishes, another's data is overwritten). The tool cannot mend the
// driver, but it must never report such a run as done: it stops, naming a file, or keeps every file.
void TestMediaFaults::longNamesOnFat16()
{
    QFETCH(int, files);
    QFETCH(int, finalLength);

    realmedia::Mount mount(Medium::FatCard);
    REALMEDIA_MOUNT(mount);
    const QByteArray dir = mount.path() + "/DCIM";
    QCOMPARE(::mkdir(dir.constData(), 0755), 0);
    QByteArrayList names;
    for (int i = 0; i < files; ++i) {
        names << "IMG_" + QByteArray::number(1001 + i) + ".JPG";
        QVERIFY(fixture::write(dir, names.last(), inventory::uniqueContents(names.last(), i)));
    }
    const inventory::Files before = inventory::regularFiles(dir);
    const QByteArray baseName(finalLength - 8, 'P'); // + "0000.JPG"

    const realmedia::RunOutcome outcome = realmedia::runRename(dir, baseName);
    QByteArrayList doubled;
    const inventory::Files afterwards = inventory::regularFiles(dir, &doubled);
    qsizetype kept = 0;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (afterwards.contains(it.key())) {
            ++kept;
            QVERIFY(inventory::isRunName(afterwards[it.key()], it.value(), baseName));
        }
    }
    const bool intact = kept == before.size() && doubled.isEmpty() && afterwards.size() == before.size();
    qInfo("fusefat %s: the run %s",
          intact ? "kept every file" : qPrintable(u"kept %1 of %2 files"_s.arg(kept).arg(files)),
          outcome.error.isEmpty() ? "ran to its end" : "stopped with an error naming a file");
    if (outcome.error.isEmpty()) {
        QVERIFY2(intact, "a run that lost a file was reported as done");
        QCOMPARE(outcome.report.count, files);
        QCOMPARE(outcome.report.standing.final, files);
    } else {
        QVERIFY2(outcome.error.contains(u'「') && outcome.error.contains(u'」'), qPrintable(outcome.error));
    }
}

QTEST_GUILESS_MAIN(TestMediaFaults)
#include "tst_mediafaults.moc"
