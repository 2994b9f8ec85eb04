// SPDX-License-Identifier: GPL-3.0-or-later
#include "error.h"
#include "filelist.h"
#include "fixture.h"
#include "inventory.h"
#include "renamerun.h"
#include "sequencename.h"

#include <QDir>
#include <QTest>
#include <climits>

using namespace zorvel;
using fixture::entries;
using fixture::listed;
using fixture::renameAll;

namespace {

// The fixture's file system, with a directory that can also refuse to be entered.
using FaultFileSystem = fixture::TestFileSystem;

// A fault the directory meets: set up before the run, or happening at the end of a pass (before the
// re-read that follows it).
struct Fault
{
    std::function<void(FaultFileSystem &)> before;
    int atEndOfPass = 0;
    std::function<void(FaultFileSystem &, const QByteArray &dir)> happen;
};

// Expected failures, written name > new name = errno.
using Failures = QList<std::tuple<QByteArray, QByteArray, int>>;

// Entries that are not regular files, by name: inode and type.
QHash<QByteArray, std::pair<ino_t, mode_t>> specialEntries(const QByteArray &dir)
{
    QHash<QByteArray, std::pair<ino_t, mode_t>> result;
    for (const QByteArray &name : entries(dir)) {
        struct stat st;
        if (::lstat((dir + '/' + name).constData(), &st) == 0 && !S_ISREG(st.st_mode))
            result.insert(name, {st.st_ino, st.st_mode & S_IFMT});
    }
    return result;
}

bool make(const QByteArray &dir, const QByteArray &entry)
{
    const qsizetype colon = entry.indexOf(':');
    const QByteArray kind = entry.left(colon);
    const QByteArray path = dir + '/' + entry.mid(colon + 1);
    if (kind == "dir")
        return ::mkdir(path.constData(), 0755) == 0;
    if (kind == "fifo")
        return ::mkfifo(path.constData(), 0644) == 0;
    if (kind == "link")
        return ::symlink("nowhere", path.constData()) == 0;
    return fixture::write(dir, entry.mid(colon + 1), "not listed");
}

Fault refuse(std::function<int(const QByteArray &)> refusal)
{
    return {[=](FaultFileSystem &fs) { fs.refuseRename = refusal; }, 0, {}};
}

Fault noReplaceFlag(bool hardLinks)
{
    return {[=](FaultFileSystem &fs) {
                fs.refuseNoReplaceFlag = true;
                fs.linkError = hardLinks ? 0 : EPERM;
            },
            0,
            {}};
}

// The listed directory moves away at the end of a pass; with a stranger, a new one takes its path.
Fault moveDirectory(int pass, bool replace)
{
    return {{}, pass, [=](FaultFileSystem &, const QByteArray &dir) {
                const QByteArray moved = dir.left(dir.lastIndexOf('/')) + "/moved";
                QVERIFY(::rename(dir.constData(), moved.constData()) == 0);
                if (replace) {
                    QVERIFY(::mkdir(dir.constData(), 0755) == 0);
                    QVERIFY(fixture::write(dir, "stranger.txt", "not the user's"));
                }
            }};
}

Fault failReading(int pass)
{
    return {{}, pass, [=](FaultFileSystem &fs, const QByteArray &) { fs.readErrorAfter = 0; }};
}

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Failures)

// Every fault a directory meets during a run, one row each. Whatever happens, the directory (or wherever it
// moved) holds afterwards exactly the files it held before, with their contents, each under its old, its
// temporary or its final name; entries the list does not show are left alone; the failures reported name
// the files that kept a name they should have left.
class TestFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_startDirectory = QDir::currentPath(); }
    void cleanup() { QDir::setCurrent(m_startDirectory); }

    void nothingLostOrReplaced_data();
    void nothingLostOrReplaced();

private:
    QString m_startDirectory;
};

void TestFaults::nothingLostOrReplaced_data()
{
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<QByteArrayList>("others"); // kind:name, kind one of dir, fifo, link, hidden
    QTest::addColumn<QByteArray>("baseName");
    QTest::addColumn<int>("startNumber");
    QTest::addColumn<Fault>("fault");
    // The directory afterwards, in byte order; empty for every file under its final name in shown order.
    QTest::addColumn<QByteArrayList>("after");
    QTest::addColumn<Failures>("failures");
    QTest::addColumn<int>("ioError");               // the code of the IoError the run ends with, 0 for none
    QTest::addColumn<QString>("refusal");           // the BaseNameError's message
    QTest::addColumn<QByteArray>("where");          // where the files are afterwards
    QTest::addColumn<QByteArrayList>("leftAtPath"); // what the directory's path holds then, when they moved

    const QByteArrayList abc{"a.txt", "b.txt", "c.txt"};
    const QByteArrayList allFinal;
    const QByteArrayList untouched{"a.txt", "b.txt", "c.txt"};
    const QByteArrayList temporary{"ZORVEL_TMPFILE_0000.txt", "ZORVEL_TMPFILE_0001.txt",
                                   "ZORVEL_TMPFILE_0002.txt"};
    const QByteArrayList final{"FaileName_0000.txt", "FaileName_0001.txt", "FaileName_0002.txt"};
    const QByteArrayList oneLeftOnTemporary{"FaileName_0000.txt", "FaileName_0001.txt", "FaileName_0002.txt",
                                            "ZORVEL_TMPFILE_0001.txt"};
    const Failures secondTaken{{"ZORVEL_TMPFILE_0001.txt", "FaileName_0001.txt", EEXIST}};
    const QByteArray base("FaileName_");
    const auto row = [&](const char *name, const QByteArrayList &files, const QByteArrayList &others,
                         const Fault &fault, const QByteArrayList &after, const Failures &failures) {
        QTest::newRow(name) << files << others << base << 0 << fault << after << failures << 0 << QString()
                            << QByteArray("work") << QByteArrayList();
    };
    const auto everyFileTwice = [&](int err) {
        Failures failures;
        for (int p = 0; p < 3; ++p)
            failures.append({abc[p], temporary[p], err});
        for (int p = 0; p < 3; ++p)
            failures.append({abc[p], final[p], err});
        return failures;
    };

    // Names the list does not show.
    row("final name held by a subdirectory", abc, {"dir:FaileName_0001.txt"}, {}, oneLeftOnTemporary,
        secondTaken);
    row("final name held by a fifo", abc, {"fifo:FaileName_0001.txt"}, {}, oneLeftOnTemporary, secondTaken);
    row("final name held by a dangling link", abc, {"link:FaileName_0001.txt"}, {}, oneLeftOnTemporary,
        secondTaken);
    // A file kept out of the first pass sorts before the temporary names and takes the first number.
    row("temporary name held by a subdirectory", abc, {"dir:ZORVEL_TMPFILE_0001.txt"}, {},
        {"FaileName_0000.txt", "FaileName_0001.txt", "FaileName_0002.txt", "ZORVEL_TMPFILE_0001.txt"},
        {{"b.txt", "ZORVEL_TMPFILE_0001.txt", EEXIST}});
    // A name left by an earlier run is the list's own: it moves on, and frees its name in the same pass.
    row("temporary name held by a listed file", {"a.txt", "b.txt", "c.txt", "ZORVEL_TMPFILE_0001.txt"}, {},
        {}, allFinal, {});
    row("final name held by a listed file", {"a.txt", "FaileName_0000.txt", "FaileName_0002.txt"}, {}, {},
        allFinal, {});
    // A hidden file can only be met by a base name that starts with a dot, which the run refuses.
    QTest::newRow("final name held by a hidden file")
        << abc << QByteArrayList{"hidden:.FaileName_0001.txt"} << QByteArray(".FaileName_") << 0 << Fault{}
        << QByteArrayList{".FaileName_0001.txt", "a.txt", "b.txt", "c.txt"} << Failures{} << 0
        << QStringLiteral("「.」で始まるファイル名は隠しファイルになります") << QByteArray("work")
        << QByteArrayList();

    // A temporary name past NAME_MAX: that file goes straight to its final name in the second pass.
    const QByteArray longExtension = '.' + QByteArray(NAME_MAX - 5, 'e');
    QTest::newRow("temporary name past NAME_MAX")
        << QByteArrayList{"a.txt", "b" + longExtension} << QByteArrayList() << QByteArray() << 0 << Fault{}
        << QByteArrayList{"0000" + longExtension, "0001.txt"}
        << Failures{{"b" + longExtension, "ZORVEL_TMPFILE_0001" + longExtension, ENAMETOOLONG}} << 0
        << QString() << QByteArray("work") << QByteArrayList();

    // One file held by another program for the whole run.
    row("one file busy", abc, {}, refuse([](const QByteArray &n) { return n == "c.txt" ? EBUSY : 0; }),
        {"FaileName_0001.txt", "FaileName_0002.txt", "c.txt"},
        {{"c.txt", "ZORVEL_TMPFILE_0002.txt", EBUSY}, {"c.txt", "FaileName_0000.txt", EBUSY}});
    row("one file denied", abc, {}, refuse([](const QByteArray &n) { return n == "b.txt" ? EACCES : 0; }),
        {"FaileName_0001.txt", "FaileName_0002.txt", "b.txt"},
        {{"b.txt", "ZORVEL_TMPFILE_0001.txt", EACCES}, {"b.txt", "FaileName_0000.txt", EACCES}});

    // No RENAME_NOREPLACE: a hard link and an unlink; without hard links, a check just before the rename.
    for (const bool hardLinks : {true, false}) {
        const char *how = hardLinks ? "link and unlink" : "reserve and rename";
        QTest::addRow("%s, all names free", how)
            << abc << QByteArrayList() << base << 0 << noReplaceFlag(hardLinks) << allFinal << Failures{} << 0
            << QString() << QByteArray("work") << QByteArrayList();
        QTest::addRow("%s, final name held by a fifo", how)
            << abc << QByteArrayList{"fifo:FaileName_0001.txt"} << base << 0 << noReplaceFlag(hardLinks)
            << oneLeftOnTemporary << secondTaken << 0 << QString() << QByteArray("work") << QByteArrayList();
        QTest::addRow("%s, final name held by a subdirectory", how)
            << abc << QByteArrayList{"dir:FaileName_0001.txt"} << base << 0 << noReplaceFlag(hardLinks)
            << oneLeftOnTemporary << secondTaken << 0 << QString() << QByteArray("work") << QByteArrayList();
        QTest::addRow("%s, temporary name held by a listed file", how)
            << QByteArrayList{"a.txt", "b.txt", "c.txt", "ZORVEL_TMPFILE_0001.txt"} << QByteArrayList()
            << base << 0 << noReplaceFlag(hardLinks) << allFinal << Failures{} << 0 << QString()
            << QByteArray("work") << QByteArrayList();
    }

    // The directory after a pass. The run holds the directory it was shown by its descriptor, so it finishes
    // wherever that directory has moved, and never touches one made at its old path; one it cannot read
    // stops it, and it says why.
    const auto after = [&](const char *name, const Fault &fault, const QByteArrayList &after, int code,
                           const char *where, const QByteArrayList &leftAtPath) {
        QTest::newRow(name) << abc << QByteArrayList() << base << 0 << fault << after << Failures{} << code
                            << QString() << QByteArray(where) << leftAtPath;
    };
    after("moved away after the first pass", moveDirectory(1, false), allFinal, 0, "moved", {});
    after("moved away after the second pass", moveDirectory(2, false), allFinal, 0, "moved", {});
    after("replaced after the first pass", moveDirectory(1, true), allFinal, 0, "moved", {"stranger.txt"});
    after("replaced after the second pass", moveDirectory(2, true), allFinal, 0, "moved", {"stranger.txt"});
    after("cannot be read after the first pass", failReading(1), temporary, 21, "work", {});
    after("cannot be read after the second pass", failReading(2), final, 21, "work", {});

    // Nothing can be renamed at all: every file keeps its name, each is reported in both passes.
    row("read-only file system", abc, {}, refuse([](const QByteArray &) { return EROFS; }), untouched,
        everyFileTwice(EROFS));
    row("read-only directory", abc, {}, refuse([](const QByteArray &) { return EACCES; }), untouched,
        everyFileTwice(EACCES));

    // Base names the run refuses before it touches a file.
    const auto refused = [&](const char *name, const QByteArray &baseName, const QString &message) {
        QTest::newRow(name) << abc << QByteArrayList{"dir:sub"} << baseName << 0 << Fault{}
                            << QByteArrayList{"a.txt", "b.txt", "c.txt", "sub"} << Failures{} << 0 << message
                            << QByteArray("work") << QByteArrayList();
    };
    refused("base name with a slash", "sub/x", QStringLiteral("ファイル名に「/」は使えません"));
    refused("base name of two dots", "..", QStringLiteral("「.」で始まるファイル名は隠しファイルになります"));
    refused("base name past NAME_MAX", QByteArray(NAME_MAX - 4, 'x'),
            QStringLiteral("変更後のファイル名が255バイトを超えます"));

    // Names as bytes: whatever a name holds, each file takes the name it should.
    const auto allRenamed = [&](const char *name, const QByteArrayList &files, const QByteArray &baseName,
                                int startNumber) {
        QTest::newRow(name) << files << QByteArrayList() << baseName << startNumber << Fault{} << allFinal
                            << Failures{} << 0 << QString() << QByteArray("work") << QByteArrayList();
    };
    allRenamed("start number 0", abc, base, 0);
    allRenamed("start number 9999", abc, base, 9999);
    allRenamed("start number at the 32-bit limit", abc, base, INT_MAX);
    allRenamed("base name at NAME_MAX", abc, QByteArray(NAME_MAX - 8, 'x'), 0);
    allRenamed("awkward file names",
               {"-rf.txt", " leading space.txt", "trailing space .txt", "new\nline.txt", "back\\slash.txt",
                "co:lon.txt", "a.b:c", "\x83\x5c\x95\x5c.txt", "\xFF\xFE.b\xFF", "caf\xC3\xA9.JPG", "README",
                "--", "\\"},
               base, 0);
    allRenamed("awkward base name", abc, QByteArray("-\\: \n\x83\x5c\xFF"), 0);
}

void TestFaults::nothingLostOrReplaced()
{
    QFETCH(QByteArrayList, files);
    QFETCH(QByteArrayList, others);
    QFETCH(QByteArray, baseName);
    QFETCH(int, startNumber);
    QFETCH(Fault, fault);
    QFETCH(QByteArrayList, after);
    QFETCH(Failures, failures);
    QFETCH(int, ioError);
    QFETCH(QString, refusal);
    QFETCH(QByteArray, where);
    QFETCH(QByteArrayList, leftAtPath);

    const fixture::ScratchDir scratch;
    QVERIFY(scratch.isValid());
    const QByteArray root = scratch.path();
    const QByteArray dir = root + "/work";
    QVERIFY(::mkdir(dir.constData(), 0755) == 0);
    for (int i = 0; i < files.size(); ++i)
        QVERIFY(fixture::write(dir, files[i], inventory::uniqueContents(files[i], i)));
    for (const QByteArray &other : others)
        QVERIFY(make(dir, other));
    const inventory::Files before = inventory::regularFiles(dir);
    const auto specialBefore = specialEntries(dir);

    FaultFileSystem fs;
    FileList list(fs);
    fixture::setDirectory(list, dir);
    const QByteArrayList shown = listed(list);
    QCOMPARE(shown.size(), files.size());
    if (fault.before)
        fault.before(fs);

    RenameReport report;
    QString ioMessage;
    QString message;
    try {
        if (fault.atEndOfPass)
            fixture::afterPass(fs, fault.atEndOfPass, [&] { fault.happen(fs, dir); });
        report = renameAll(list, baseName, startNumber);
    } catch (const IoError &e) {
        ioMessage = e.message();
    } catch (const BaseNameError &e) {
        message = e.message();
    }
    QCOMPARE(ioMessage, ioError ? zorvel::ioErrorMessage(ioError) : QString());
    QCOMPARE(message, refusal);

    // The files are all there, each once, whole, under a name the run may give it.
    const QByteArray now = root + '/' + where;
    QByteArrayList doubled;
    const inventory::Files afterwards = inventory::regularFiles(now, &doubled);
    QCOMPARE(doubled, QByteArrayList());
    QCOMPARE(afterwards.size(), before.size());
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QVERIFY2(afterwards.contains(it.key()), it.value().constData());
        const QByteArray &name = afterwards[it.key()];
        if (shown.contains(it.value()))
            QVERIFY2(inventory::isRunName(name, it.value(), baseName), name.constData());
        else
            QCOMPARE(name, it.value());
    }
    QCOMPARE(specialEntries(now), specialBefore);
    if (where != "work")
        QCOMPARE(entries(dir), leftAtPath);

    if (after.isEmpty()) {
        // Every file under its final name, numbered in the order shown before the run.
        for (qsizetype p = 0; p < shown.size(); ++p) {
            const QByteArray expected = finalName(baseName, startNumber, p, shown[p]);
            QCOMPARE(afterwards.value(before.key(shown[p])), expected);
        }
    } else {
        QCOMPARE(entries(now), after);
    }

    Failures reported;
    for (const RenameFailure &f : report.failures)
        reported.append({f.name, f.newName, f.error});
    QCOMPARE(reported, failures);
}

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
