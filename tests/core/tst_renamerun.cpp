// SPDX-License-Identifier: GPL-3.0-or-later
#include "error.h"
#include "filelist.h"
#include "fixture.h"
#include "renamerun.h"
#include "sequencename.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <linux/magic.h>
#include <numeric>

using namespace zorvel;
using fixture::entries;
using fixture::inode;
using fixture::listed;
using fixture::makeDirectory;
using fixture::renameAll;
using fixture::ScratchDir;
using fixture::touch;

namespace {

// The files in the order the list shows them, known by their inodes.
QList<ino_t> inodes(const FileList &list)
{
    QList<ino_t> result;
    for (int i = 0; i < list.count(); ++i)
        result.append(inode(list.directory(), list.name(i)));
    return result;
}

// A number as the names carry it: four digits, more from 10000 on.
QByteArray digits(qint64 n)
{
    return QByteArray::number(n).rightJustified(4, '0');
}

bool operator==(const RenameFailure &a, const RenameFailure &b)
{
    return a.name == b.name && a.newName == b.newName && a.error == b.error;
}

// A medium that fails the run in the ways real ones do.
class FailingMedium : public fixture::TestFileSystem
{
public:
    int syncError = 0;
    // Its driver destroys a file renamed to a name with a non-ASCII byte and answers EPERM.
    bool losesOnNonAscii = false;
    int losses = 0;

    // Its driver destroys a file whose rename to a name is tried a second time.
    bool losesOnSecondTry = false;
    QHash<QByteArray, int> tries;

    int sync(int fd) override { return syncError ? syncError : TestFileSystem::sync(fd); }
    int renameAt2(int dirFd, const QByteArray &from, const QByteArray &to, unsigned flags) override
    {
        if (losesOnSecondTry && ++tries[to] == 2) {
            ++losses;
            ::unlinkat(dirFd, from.constData(), 0);
            return EPERM;
        }
        if (losesOnNonAscii && std::any_of(to.begin(), to.end(), [](char c) { return c & 0x80; })) {
            ++losses;
            ::unlinkat(dirFd, from.constData(), 0);
            return EPERM;
        }
        return TestFileSystem::renameAt2(dirFd, from, to, flags);
    }
};

// Something that happens in the directory at the end of the first pass, before its re-read.
using BetweenPasses = std::function<void(const QByteArray &dir)>;

// What the medium and the world do to a run, set up once it has been made.
using RunSetup = std::function<void(FailingMedium &fs, RenameRun &run, const QByteArray &dir)>;

} // namespace

Q_DECLARE_METATYPE(BetweenPasses)
Q_DECLARE_METATYPE(RunSetup)

class TestRenameRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_startDirectory = QDir::currentPath(); }
    void cleanup() { QDir::setCurrent(m_startDirectory); }

    void numbersFollowShownOrder_data();
    void numbersFollowShownOrder();
    void emptyListTouchesNothing();
    void occupiedFinalName_data();
    void occupiedFinalName();
    void fileRefusedWholeRun();
    void baseNameChecked_data();
    void baseNameChecked();
    void nonUtf8NamesKeepExtensionBytes();
    void tenThousandFiftyFilesKeepShownOrder();
    void renamesLandInListedDirectory();
    void directoryMovedBetweenPasses();
    void filesReplacedDuringConfirmation();
    void directoryChangedDuringConfirmation_data();
    void directoryChangedDuringConfirmation();
    void fileLostOnASecondTry();
    void filesDeletedDuringPass();
    void progressFollowsEachFile();
    void mediumFaults_data();
    void mediumFaults();
    void stopSaysWhereFilesStand_data();
    void stopSaysWhereFilesStand();
    void namesFoldingCase_data();
    void namesFoldingCase();

private:
    QString m_startDirectory;
};

void TestRenameRun::numbersFollowShownOrder_data()
{
    QTest::addColumn<int>("startNumber");
    QTest::addColumn<bool>("flagRefused");
    QTest::addColumn<QByteArrayList>("final");
    const QByteArrayList fromZero{"FaileName_0000.doc", "FaileName_0001.txt", "FaileName_0002.TXT"};
    QTest::newRow("start 0") << 0 << false << fromZero;
    QTest::newRow("start 10") << 10 << false
                              << QByteArrayList{"FaileName_0010.doc", "FaileName_0011.txt",
                                                "FaileName_0012.TXT"};
    QTest::newRow("start 9998") << 9998 << false
                                << QByteArrayList{"FaileName_10000.TXT", "FaileName_9998.doc",
                                                  "FaileName_9999.txt"};
    QTest::newRow("start 0, no-replace flag refused") << 0 << true << fromZero;
}

void TestRenameRun::numbersFollowShownOrder()
{
    QFETCH(int, startNumber);
    QFETCH(bool, flagRefused);
    QFETCH(QByteArrayList, final);
    const ScratchDir tmp;
    const QByteArray dir = tmp.path();
    for (const char *name : {"b.txt", "a.doc", "C.TXT"})
        QVERIFY(touch(dir, name));
    fixture::TestFileSystem fs;
    fs.refuseNoReplaceFlag = flagRefused;
    FileList list(fs);
    fixture::setDirectory(list, dir);
    QCOMPARE(listed(list), (QByteArrayList{"a.doc", "b.txt", "C.TXT"}));
    const QList<ino_t> files = inodes(list);

    const RenameReport report = renameAll(list, "FaileName_", startNumber);
    QVERIFY(report.failures.empty());
    QCOMPARE(report.count, 3);
    QCOMPARE(entries(dir), final);
    QCOMPARE(inodes(list), files);
    QCOMPARE(list.selectionIndex(), -1);

    // A second run numbers the files again, in the order of their current names.
    renameAll(list, "x", 5);
    QCOMPARE(listed(list), (QByteArrayList{"x0005.doc", "x0006.txt", "x0007.TXT"}));
    QCOMPARE(inodes(list), files);
}

void TestRenameRun::emptyListTouchesNothing()
{
    const ScratchDir tmp;
    const QByteArray dir = tmp.path();
    QVERIFY(touch(dir, ".hidden"));
    QVERIFY(makeDirectory(dir, "sub"));
    FileList list(zorvel::FileSystem::system());
    fixture::setDirectory(list, dir);
    const RenameReport report = renameAll(list, "FaileName_", 0);
    QCOMPARE(report.count, 0);
    QVERIFY(report.failures.empty());
    QCOMPARE(entries(dir), (QByteArrayList{".hidden", "sub"}));
}

void TestRenameRun::occupiedFinalName_data()
{
    QTest::addColumn<QByteArray>("occupant");
    QTest::newRow("subdirectory") << QByteArray("directory");
    QTest::newRow("fifo") << QByteArray("fifo");
    QTest::newRow("dangling link") << QByteArray("link");
}

// Whatever holds a final name keeps it, and the file meant for it stays on its temporary name.
void TestRenameRun::occupiedFinalName()
{
    QFETCH(QByteArray, occupant);
    const ScratchDir tmp;
    const QByteArray dir = tmp.path();
    for (const char *name : {"a.txt", "b.txt", "c.txt", ".hidden"})
        QVERIFY(touch(dir, name));
    const QByteArray taken = dir + "/FaileName_0001.txt";
    if (occupant == "directory")
        QVERIFY(::mkdir(taken.constData(), 0755) == 0);
    else if (occupant == "fifo")
        QVERIFY(::mkfifo(taken.constData(), 0644) == 0);
    else
        QVERIFY(::symlink("nowhere", taken.constData()) == 0);
    const ino_t occupantInode = inode(dir, "FaileName_0001.txt");
    FileList list(zorvel::FileSystem::system());
    fixture::setDirectory(list, dir);

    const RenameReport report = renameAll(list, "FaileName_", 0);
    QCOMPARE(entries(dir), (QByteArrayList{".hidden", "FaileName_0000.txt", "FaileName_0001.txt",
                                           "FaileName_0002.txt", "ZORVEL_TMPFILE_0001.txt"}));
    QCOMPARE(inode(dir, "FaileName_0001.txt"), occupantInode);
    QCOMPARE(report.failures.size(), size_t(1));
    QVERIFY(report.failures[0] == (RenameFailure{"ZORVEL_TMPFILE_0001.txt", "FaileName_0001.txt", EEXIST}));
    QCOMPARE(report.count, 3);
}

void TestRenameRun::fileRefusedWholeRun()
{
    const ScratchDir tmp;
    const QByteArray dir = tmp.path();
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        QVERIFY(touch(dir, name));
    fixture::TestFileSystem fs;
    fs.refuseRename = [](const QByteArray &name) { return name == "c.txt" ? EBUSY : 0; };
    FileList list(fs);
    fixture::setDirectory(list, dir);
    const ino_t a = inode(dir, "a.txt");
    const ino_t b = inode(dir, "b.txt");

    const RenameReport report = renameAll(list, "FaileName_", 0);
    QCOMPARE(entries(dir), (QByteArrayList{"FaileName_0001.txt", "FaileName_0002.txt", "c.txt"}));
    QCOMPARE(inode(dir, "FaileName_0001.txt"), a);
    QCOMPARE(inode(dir, "FaileName_0002.txt"), b);
    QCOMPARE(report.failures.size(), size_t(2));
    QVERIFY(report.failures[0] == (RenameFailure{"c.txt", "ZORVEL_TMPFILE_0002.txt", EBUSY}));
    QVERIFY(report.failures[1] == (RenameFailure{"c.txt", "FaileName_0000.txt", EBUSY}));
}

void TestRenameRun::baseNameChecked_data()
{
    QTest::addColumn<QByteArray>("baseName");
    QTest::addColumn<int>("startNumber");
    QTest::addColumn<long>("nameMax");
    QTest::addColumn<bool>("windowsNames");
    QTest::addColumn<QString>("refusal");
    const QString tooLong = QStringLiteral("変更後のファイル名が18バイトを超えます");
    QTest::newRow("slash") << QByteArray("sub/x") << 0 << 0L << false
                           << QStringLiteral("ファイル名に「/」は使えません");
    QTest::newRow("parent") << QByteArray("../x") << 0 << 0L << false
                            << QStringLiteral("ファイル名に「/」は使えません");
    QTest::newRow("nul") << QByteArray("a\0b", 3) << 0 << 0L << false
                         << QStringLiteral("ファイル名にNUL文字は使えません");
    QTest::newRow("leading dot") << QByteArray(".x") << 0 << 0L << false
                                 << QStringLiteral("「.」で始まるファイル名は隠しファイルになります");
    QTest::newRow("inner dot") << QByteArray("x.y_") << 0 << 0L << false << QString();
    QTest::newRow("empty") << QByteArray() << 0 << 0L << false << QString();
    QTest::newRow("at the limit") << QByteArray("FaileName_") << 0 << 18L << false << QString();
    QTest::newRow("one byte over") << QByteArray("FaileName_x") << 0 << 18L << false << tooLong;
    QTest::newRow("fifth digit over") << QByteArray("FaileName_") << 9999 << 18L << false << tooLong;
    QTest::newRow("real limit") << QByteArray(251, 'x') << 0 << 0L << false
                                << QStringLiteral("変更後のファイル名が255バイトを超えます");
    // NTFS, exFAT and FAT count 255 UTF-16 units, whatever they report: a Japanese character (3 bytes) is
    // one of them, a pair beyond the BMP two. 247 units, four digits and ".txt" make 255.
    const QString tooManyUnits = QStringLiteral("変更後のファイル名が255文字を超えます");
    const QByteArray japanese = QByteArray("あ").repeated(246);
    QTest::newRow("UTF-16 units at the limit") << japanese + "あ" << 0 << 1530L << true << QString();
    QTest::newRow("UTF-16 unit over") << japanese + "ああ" << 0 << 1530L << true << tooManyUnits;
    QTest::newRow("UTF-16 pair over") << japanese + "𠀋" << 0 << 1530L << true << tooManyUnits;
    // Characters that NTFS, exFAT and FAT names cannot hold: every file would stay on its temporary name.
    for (const char *forbidden : {":", "?", "*", "\"", "<", ">", "|", "\\"}) {
        QTest::addRow("%s on a Windows filesystem", forbidden)
            << QByteArray("a") + forbidden + "b" << 0 << 0L << true
            << QStringLiteral("このメディアのファイル名に「%1」は使えません")
                   .arg(QLatin1StringView(forbidden));
    }
    QTest::newRow("control character on a Windows filesystem")
        << QByteArray("a\tb") << 0 << 0L << true
        << QStringLiteral("このメディアのファイル名に「制御文字」は使えません");
    QTest::newRow("colon elsewhere") << QByteArray("a:b") << 0 << 0L << false << QString();
}

// A base name refused is refused before any file is touched.
void TestRenameRun::baseNameChecked()
{
    QFETCH(QByteArray, baseName);
    QFETCH(int, startNumber);
    QFETCH(long, nameMax);
    QFETCH(bool, windowsNames);
    QFETCH(QString, refusal);
    const ScratchDir tmp;
    const QByteArray dir = tmp.path();
    QVERIFY(makeDirectory(dir, "sub"));
    QVERIFY(touch(dir, "a.txt"));
    QVERIFY(touch(dir, "b.txt"));
    fixture::TestFileSystem fs;
    fs.nameMax = nameMax;
    fs.fileSystemType = windowsNames ? MSDOS_SUPER_MAGIC : 0;
    FileList list(fs);
    fixture::setDirectory(list, dir);

    QString message;
    try {
        renameAll(list, baseName, startNumber);
    } catch (const BaseNameError &e) {
        message = e.message();
    }
    QCOMPARE(message, refusal);
    if (!refusal.isEmpty()) {
        QCOMPARE(entries(dir), (QByteArrayList{"a.txt", "b.txt", "sub"}));
        QCOMPARE(entries(dir + "/sub"), QByteArrayList());
    } else if (!windowsNames) {
        // The scratch directory counts bytes: names of 255 units are renamed in the real-media tests.
        QCOMPARE(listed(list), (QByteArrayList{baseName + digits(startNumber) + ".txt",
                                               baseName + digits(startNumber + 1) + ".txt"}));
    }
}

void TestRenameRun::nonUtf8NamesKeepExtensionBytes()
{
    const ScratchDir tmp;
    const QByteArray dir = tmp.path();
    const QByteArray shiftJis("\x83\x65\x83\x58\x83\x67.\x83\x65\x83\x4C"); // テスト.テキ
    const QByteArray broken("\xFF\xFE.d\xFF");
    QVERIFY(touch(dir, shiftJis));
    QVERIFY(touch(dir, broken));
    QVERIFY(touch(dir, "写真.ＪＰＧ"));
    FileList list(zorvel::FileSystem::system());
    fixture::setDirectory(list, dir);
    const QByteArrayList before = listed(list);
    const QList<ino_t> files = inodes(list);

    const RenameReport report = renameAll(list, "FaileName_", 0);
    QVERIFY(report.failures.empty());
    QCOMPARE(report.count, 3);
    QCOMPARE(inodes(list), files);
    for (int p = 0; p < 3; ++p)
        QCOMPARE(list.name(p), "FaileName_" + digits(p) + before[p].mid(before[p].lastIndexOf('.')));
    QVERIFY(entries(dir).contains("FaileName_000" + QByteArray::number(before.indexOf(shiftJis)) +
                                  ".\x83\x65\x83\x4C"));
    QVERIFY(entries(dir).contains("FaileName_000" + QByteArray::number(before.indexOf(broken)) + ".d\xFF"));
}

// Past 10,000 files the temporary numbers grow a fifth digit; the final numbers must still follow the
// order shown before the run.
void TestRenameRun::tenThousandFiftyFilesKeepShownOrder()
{
    const ScratchDir tmp;
    const QByteArray dir = tmp.path();
    QList<int> numbers(10050);
    std::iota(numbers.begin(), numbers.end(), 0);
    std::shuffle(numbers.begin(), numbers.end(), QRandomGenerator(7));
    for (const int n : numbers)
        QVERIFY(touch(dir, (n % 3 ? "IMG_" : "img_") + QByteArray::number(n) + (n % 2 ? ".JPG" : ".jpg")));
    FileList list(zorvel::FileSystem::system());
    fixture::setDirectory(list, dir);
    QCOMPARE(list.count(), 10050);
    QCOMPARE(list.name(0), QByteArray("img_0.jpg"));
    QCOMPARE(list.name(10049), QByteArray("IMG_10049.JPG"));
    const QList<ino_t> files = inodes(list);

    const RenameReport report = renameAll(list, "FaileName_", 0);
    QVERIFY(report.failures.empty());
    QCOMPARE(report.count, 10050);
    QCOMPARE(inodes(list), files);
    QCOMPARE(list.name(9999), QByteArray("FaileName_9999.JPG"));
    QCOMPARE(list.name(10000), QByteArray("FaileName_10000.jpg"));
}

// The current directory can move after the listing; the renames still happen in the listed directory.
void TestRenameRun::renamesLandInListedDirectory()
{
    const ScratchDir tmp;
    const ScratchDir elsewhere;
    const QByteArray dir = tmp.path();
    QVERIFY(touch(dir, "a.txt"));
    QVERIFY(touch(elsewhere.path(), "a.txt"));
    FileList list(zorvel::FileSystem::system());
    fixture::setDirectory(list, dir);
    QDir::setCurrent(QFile::decodeName(elsewhere.path()));

    QVERIFY(renameAll(list, "FaileName_", 0).failures.empty());
    QCOMPARE(entries(dir), QByteArrayList{"FaileName_0000.txt"});
    QCOMPARE(entries(elsewhere.path()), QByteArrayList{"a.txt"});
}

// The run holds the directory it was shown, wherever that directory moves: the files take their names there,
// and none in a directory made meanwhile at the old path.
void TestRenameRun::directoryMovedBetweenPasses()
{
    const ScratchDir tmp;
    const QByteArray dir = tmp.path() + "/work";
    const QByteArray moved = tmp.path() + "/moved";
    QVERIFY(makeDirectory(tmp.path(), "work"));
    QVERIFY(touch(dir, "a.txt"));
    QVERIFY(touch(dir, "b.txt"));
    fixture::TestFileSystem fs;
    FileList list(fs);
    fixture::setDirectory(list, dir);
    fixture::afterPass(fs, 1, [&] {
        QVERIFY(::rename(dir.constData(), moved.constData()) == 0);
        QVERIFY(makeDirectory(tmp.path(), "work"));
        QVERIFY(touch(dir, "ZORVEL_TMPFILE_0000.txt"));
    });

    const RenameReport report = renameAll(list, "FaileName_", 0);
    QCOMPARE(report.count, 2);
    QCOMPARE(entries(moved), (QByteArrayList{"FaileName_0000.txt", "FaileName_0001.txt"}));
    QCOMPARE(entries(dir), QByteArrayList{"ZORVEL_TMPFILE_0000.txt"});
}

// Between the confirmation and the run, other programs put a directory, a FIFO and a link to a directory in
// place of listed files: those entries keep their names, and the run says so; the rest are renamed.
void TestRenameRun::filesReplacedDuringConfirmation()
{
    const ScratchDir tmp;
    const QByteArray dir = tmp.path();
    for (const char *name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        QVERIFY(touch(dir, name));
    FileList list(FileSystem::system());
    fixture::setDirectory(list, dir);
    RenameRun run(list, "FaileName_", 0);
    for (const char *name : {"b.txt", "c.txt", "d.txt"})
        QVERIFY(::unlink((dir + '/' + name).constData()) == 0);
    QVERIFY(makeDirectory(dir, "b.txt"));
    QVERIFY(::mkfifo((dir + "/c.txt").constData(), 0644) == 0);
    QVERIFY(::symlink(".", (dir + "/d.txt").constData()) == 0);

    const RenameReport report = run.perform();
    QCOMPARE(entries(dir), (QByteArrayList{"FaileName_0000.txt", "b.txt", "c.txt", "d.txt"}));
    QCOMPARE(report.standing.final, 1);
    QCOMPARE(report.standing.left, 3);
    QCOMPARE(standingText(report.standing),
             QStringLiteral(
                 "ファイルは新しい名前1個です。ほかのプログラムが変えたため手を付けなかったもの3個（b.txt、"
                 "c.txt、d.txt）。"));
    QCOMPARE(report.count, 1);
}

// The look before the first pass takes each name read for the next file listed: whatever another program did
// to the order meanwhile, every file still there is renamed in the shown order and nothing else is touched.
// removed and remade: the places, in the order the list shows the files, of those removed and of those
// removed and made again (new files under listed names, which the run takes as they are at OK).
void TestRenameRun::directoryChangedDuringConfirmation_data()
{
    QTest::addColumn<QList<int>>("removed");
    QTest::addColumn<QList<int>>("remade");
    QTest::addColumn<int>("newcomers");
    QTest::newRow("unchanged") << QList<int>{} << QList<int>{} << 0;
    QTest::newRow("one removed") << QList<int>{7} << QList<int>{} << 0;
    QTest::newRow("three in a row removed") << QList<int>{3, 4, 5} << QList<int>{} << 0;
    QTest::newRow("every other removed")
        << QList<int>{0, 2, 4, 6, 8, 10, 12, 14, 16, 18} << QList<int>{} << 0;
    QTest::newRow("newcomers") << QList<int>{} << QList<int>{} << 12;
    QTest::newRow("removed and made again") << QList<int>{} << QList<int>{1, 9, 20, 29} << 0;
    QTest::newRow("all of it") << QList<int>{5, 6, 7, 8, 25} << QList<int>{0, 29} << 6;
}

void TestRenameRun::directoryChangedDuringConfirmation()
{
    QFETCH(QList<int>, removed);
    QFETCH(QList<int>, remade);
    QFETCH(int, newcomers);
    const ScratchDir tmp;
    const QByteArray dir = tmp.path();
    QList<int> made(30);
    std::iota(made.begin(), made.end(), 0);
    std::shuffle(made.begin(), made.end(), QRandomGenerator(30));
    for (const int n : made)
        QVERIFY(touch(dir, "f" + QByteArray::number(n) + (n % 3 ? ".jpg" : ".png")));
    FileList list(FileSystem::system());
    fixture::setDirectory(list, dir);
    QCOMPARE(list.count(), 30);
    RenameRun run(list, "FaileName_", 0);
    QByteArrayList kept;
    for (int i = 0; i < list.count(); ++i) {
        const QByteArray path = dir + '/' + list.name(i);
        if (removed.contains(i) || remade.contains(i))
            QCOMPARE(::unlink(path.constData()), 0);
        if (!removed.contains(i))
            kept.append(list.name(i));
    }
    for (const int i : remade)
        QVERIFY(fixture::write(dir, list.name(i), "made again"));
    QByteArrayList expected;
    for (int n = 0; n < newcomers; ++n) {
        expected.append("new" + QByteArray::number(n) + ".jpg");
        QVERIFY(touch(dir, expected.back()));
    }
    QList<ino_t> keptInodes;
    for (const QByteArray &name : kept)
        keptInodes.append(inode(dir, name));

    const RenameReport report = run.perform();
    for (int k = 0; k < kept.size(); ++k) {
        const QByteArray name = "FaileName_" + digits(k) + kept[k].mid(kept[k].lastIndexOf('.'));
        QCOMPARE(inode(dir, name), keptInodes[k]);
        expected.append(name);
    }
    std::sort(expected.begin(), expected.end());
    QCOMPARE(entries(dir), expected);
    QCOMPARE(report.standing.final, int(kept.size()));
    QCOMPARE(report.standing.left, int(removed.size()));
    QCOMPARE(report.arrived, newcomers);
}

// Names left by an interrupted run are taken when the first files want them; tried again at the end of the
// pass, the rename destroys the file: the run stops at the first and names it, before it loses another.
void TestRenameRun::fileLostOnASecondTry()
{
    const ScratchDir tmp;
    const QByteArray dir = tmp.path();
    for (const char *name : {"a.txt", "b.txt", "ZORVEL_TMPFILE_0000.txt", "ZORVEL_TMPFILE_0001.txt"})
        QVERIFY(touch(dir, name));
    FailingMedium fs;
    fs.losesOnSecondTry = true;
    FileList list(fs);
    fixture::setDirectory(list, dir);
    QString message;
    try {
        renameAll(list, "FaileName_", 0);
    } catch (const LostFileError &e) {
        message = e.message();
    }
    QCOMPARE(fs.losses, 1);
    QVERIFY2(message.startsWith(QStringLiteral("「b.txt」の名前を変えようとしたところ")),
             qPrintable(message));
    QCOMPARE(entries(dir), (QByteArrayList{"ZORVEL_TMPFILE_0002.txt", "ZORVEL_TMPFILE_0003.txt", "a.txt"}));
}

// Another program deletes two files of the run while the first pass goes: their renames find nothing, and
// the run stops naming the first as gone, without laying the loss on the medium, and counts both as gone.
void TestRenameRun::filesDeletedDuringPass()
{
    const ScratchDir tmp;
    const QByteArray dir = tmp.path();
    for (const char *name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        QVERIFY(touch(dir, name));
    fixture::TestFileSystem fs;
    FileList list(fs);
    fixture::setDirectory(list, dir);
    fs.meanwhile = [&](QByteArrayView call, const QByteArray &name) {
        if (call == "rename" && name == "ZORVEL_TMPFILE_0000.txt") {
            for (const char *gone : {"/b.txt", "/c.txt"})
                ::unlink((dir + gone).constData());
        }
    };
    QString message, standing;
    try {
        renameAll(list, "FaileName_", 0);
    } catch (const LostFileError &e) {
        message = e.message();
        standing = e.detail();
    }
    QCOMPARE(message,
             QStringLiteral("「b.txt」がなくなっていたため、中止しました。ほかのプログラムが名前を変えたか"
                            "消したおそれがあります"));
    QCOMPARE(standing,
             QStringLiteral("ファイルは一時ファイル名（ZORVEL_TMPFILE_…）2個（ZORVEL_TMPFILE_0000.txt、"
                            "ZORVEL_TMPFILE_0003.txt）、見つからないもの2個（b.txt、c.txt）です。"));
    QCOMPARE(entries(dir), (QByteArrayList{"ZORVEL_TMPFILE_0000.txt", "ZORVEL_TMPFILE_0003.txt"}));
}

// Each pass tells how far it has come before each rename, and ends synced.
void TestRenameRun::progressFollowsEachFile()
{
    const ScratchDir tmp;
    const QByteArray dir = tmp.path();
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        QVERIFY(touch(dir, name));
    fixture::TestFileSystem fs;
    FileList list(fs);
    fixture::setDirectory(list, dir);

    RenameRun run(list, "FaileName_", 0);
    QList<QList<int>> steps;
    fs.meanwhile = [&](QByteArrayView, const QByteArray &) {
        const RunProgress progress = run.progress();
        steps.append({progress.pass, progress.done, progress.total});
    };
    run.perform();
    const QList<QList<int>> expected{{1, 0, 3}, {1, 1, 3}, {1, 2, 3}, {2, 0, 3}, {2, 1, 3}, {2, 2, 3}};
    QCOMPARE(steps, expected);
    QCOMPARE(run.secondPassNames(),
             (std::vector<QByteArray>{"ZORVEL_TMPFILE_0000.txt", "ZORVEL_TMPFILE_0001.txt",
                                      "ZORVEL_TMPFILE_0002.txt"}));
    QCOMPARE(fs.syncs, 2);
}

void TestRenameRun::mediumFaults_data()
{
    QTest::addColumn<QByteArray>("baseName");
    QTest::addColumn<int>("syncError");
    QTest::addColumn<bool>("losesOnNonAscii");
    QTest::addColumn<BetweenPasses>("betweenPasses");
    QTest::addColumn<QByteArrayList>("after"); // the directory afterwards, in byte order
    QTest::addColumn<int>("arrived");
    QTest::addColumn<QString>("error");  // the start of the message the run stops with; empty: none
    QTest::addColumn<QString>("detail"); // where the files stand, as the error says

    const QByteArrayList temporary{"ZORVEL_TMPFILE_0000.txt", "ZORVEL_TMPFILE_0001.txt",
                                   "ZORVEL_TMPFILE_0002.txt"};
    QTest::newRow("directory sync fails")
        << QByteArray("FaileName_") << EIO << false << BetweenPasses() << temporary << 0
        << QStringLiteral("ディスクへの書き込みを確かめられませんでした（ディスクの読み書きに失敗しました）")
        << QStringLiteral("ファイルは一時ファイル名（ZORVEL_TMPFILE_…）3個（ZORVEL_TMPFILE_0000.txt、"
                          "ZORVEL_TMPFILE_0001.txt、ZORVEL_TMPFILE_0002.txt）です。");
    // The first file is lost to the driver; the run stops before it loses the others.
    QTest::newRow("medium loses a renamed file")
        << QByteArray("写真_") << 0 << true << BetweenPasses() << temporary.mid(1) << 0
        << QStringLiteral("「ZORVEL_TMPFILE_0000.txt」の名前を変えようとしたところ、ファイルがなくなりました")
        << QStringLiteral("ファイルは一時ファイル名（ZORVEL_TMPFILE_…）2個（ZORVEL_TMPFILE_0001.txt、"
                          "ZORVEL_TMPFILE_0002.txt）、見つからないもの1個（ZORVEL_TMPFILE_0000.txt）です。");
    QTest::newRow("a file arrives during the run")
        << QByteArray("FaileName_") << 0 << false
        << BetweenPasses([](const QByteArray &dir) { QVERIFY(touch(dir, "IMG_0001.txt")); })
        << QByteArrayList{"FaileName_0000.txt", "FaileName_0001.txt", "FaileName_0002.txt", "IMG_0001.txt"}
        << 1 << QString() << QString();
    QTest::newRow("a temporary name taken away")
        << QByteArray("FaileName_") << 0 << false << BetweenPasses([](const QByteArray &dir) {
               QVERIFY(::rename((dir + "/ZORVEL_TMPFILE_0001.txt").constData(),
                                (dir + "/../away.txt").constData()) == 0);
           })
        << QByteArrayList{"ZORVEL_TMPFILE_0000.txt", "ZORVEL_TMPFILE_0002.txt"} << 0
        << QStringLiteral("「ZORVEL_TMPFILE_0001.txt」がなくなっていたため、中止しました")
        << QStringLiteral("ファイルは一時ファイル名（ZORVEL_TMPFILE_…）2個（ZORVEL_TMPFILE_0000.txt、"
                          "ZORVEL_TMPFILE_0002.txt）、見つからないもの1個（ZORVEL_TMPFILE_0001.txt）です。");
    const auto replaced = [](const char *how) {
        return BetweenPasses([how](const QByteArray &dir) {
            const QByteArray name = dir + "/ZORVEL_TMPFILE_0001.txt";
            QVERIFY(::rename(name.constData(), (dir + "/../away.txt").constData()) == 0);
            QVERIFY(QByteArray(how) == "fifo" ? ::mkfifo(name.constData(), 0644) == 0
                                              : fixture::write(dir, "ZORVEL_TMPFILE_0001.txt", "theirs"));
        });
    };
    // Another program's entry at a temporary name is not the run's: it keeps its name, and the run stops.
    for (const char *how : {"file", "fifo"}) {
        QTest::addRow("a temporary name taken over by another program's %s", how)
            << QByteArray("FaileName_") << 0 << false << replaced(how) << temporary << 0
            << QStringLiteral("「ZORVEL_TMPFILE_0001.txt」がほかのものに置き換わっていたため、中止しました")
            << QStringLiteral(
                   "ファイルは一時ファイル名（ZORVEL_TMPFILE_…）2個（ZORVEL_TMPFILE_0000.txt、"
                   "ZORVEL_TMPFILE_0002.txt）、見つからないもの1個（ZORVEL_TMPFILE_0001.txt）です。");
    }
    QTest::newRow("a link to a listed file") << QByteArray("FaileName_") << 0 << false << BetweenPasses()
                                             << QByteArrayList{} << 0 << QString() << QString();
}

void TestRenameRun::mediumFaults()
{
    QFETCH(QByteArray, baseName);
    QFETCH(int, syncError);
    QFETCH(bool, losesOnNonAscii);
    QFETCH(BetweenPasses, betweenPasses);
    QFETCH(QByteArrayList, after);
    QFETCH(int, arrived);
    QFETCH(QString, error);
    QFETCH(QString, detail);

    const ScratchDir tmp;
    const QByteArray dir = tmp.path() + "/work";
    QVERIFY(::mkdir(dir.constData(), 0755) == 0);
    const bool withLink = QByteArray(QTest::currentDataTag()) == "a link to a listed file";
    QVERIFY(touch(dir, "a.txt"));
    QVERIFY(touch(dir, "b.txt"));
    if (withLink)
        QVERIFY(::symlink("a.txt", (dir + "/b.txt.link").constData()) == 0);
    else
        QVERIFY(touch(dir, "c.txt"));
    FailingMedium fs;
    fs.losesOnNonAscii = losesOnNonAscii;
    FileList list(fs);
    fixture::setDirectory(list, dir);
    QCOMPARE(list.count(), 3);

    RenameReport report;
    QString message, standing;
    try {
        fs.syncError = syncError;
        if (betweenPasses)
            fixture::afterPass(fs, 1, [&] { betweenPasses(dir); });
        report = renameAll(list, baseName, 0);
    } catch (const Error &e) {
        message = e.message();
        standing = e.detail();
    }
    QVERIFY2(message.startsWith(error) && message.isEmpty() == error.isEmpty(), qPrintable(message));
    QCOMPARE(standing, detail);
    QCOMPARE(report.arrived, arrived);
    QVERIFY(fs.losses <= 1);
    if (withLink) {
        // The link dangles once its target is renamed, and still takes its final name.
        QCOMPARE(entries(dir),
                 (QByteArrayList{"FaileName_0000.txt", "FaileName_0001.txt", "FaileName_0002.link"}));
        QVERIFY(report.failures.empty());
    } else if (!after.isEmpty()) {
        QCOMPARE(entries(dir), after);
    }
}

void TestRenameRun::stopSaysWhereFilesStand_data()
{
    QTest::addColumn<RunSetup>("setup");
    QTest::addColumn<QByteArrayList>("after"); // the directory afterwards, in byte order
    QTest::addColumn<QString>("error");        // the start of the message the run stops with
    QTest::addColumn<QString>("detail");
    QTest::addColumn<int>("failures"); // kept in the report for the user
    QTest::addColumn<int>("syncs");    // the directory synced after the renames before the stop

    const QString temporaryLeft = QStringLiteral(
        "ファイルは一時ファイル名（ZORVEL_TMPFILE_…）1個（ZORVEL_TMPFILE_0001.txt）、新しい名前2個です。");
    const QString allFinal = QStringLiteral("ファイルは新しい名前3個です。");
    const QString stopped = QStringLiteral("終了を求められたため、名前の変更を中止しました");
    const QString syncFailed = QStringLiteral("ディスクへの書き込みを確かめられませんでした");
    const QByteArrayList final{"FaileName_0000.txt", "FaileName_0001.txt", "FaileName_0002.txt"};
    const auto stopAt = [](const char *name) {
        return RunSetup([name](FailingMedium &fs, RenameRun &run, const QByteArray &) {
            fs.meanwhile = [&run, name](QByteArrayView call, const QByteArray &to) {
                if (call == "rename" && to == name)
                    run.requestStop();
            };
        });
    };

    QTest::newRow("second-pass sync fails, a file refused throughout")
        << RunSetup([](FailingMedium &fs, RenameRun &, const QByteArray &) {
               fs.refuseRename = [](const QByteArray &name) { return name == "c.txt" ? EBUSY : 0; };
               fixture::afterPass(fs, 1, [&fs] { fs.syncError = EIO; });
           })
        << QByteArrayList{"FaileName_0001.txt", "FaileName_0002.txt", "c.txt"} << syncFailed
        << QStringLiteral("ファイルは元の名前のまま1個（c.txt）、新しい名前2個です。") << 2 << 1;
    QTest::newRow("second-pass sync fails, every file renamed")
        << RunSetup([](FailingMedium &fs, RenameRun &, const QByteArray &) {
               fixture::afterPass(fs, 1, [&fs] { fs.syncError = EIO; });
           })
        << final << syncFailed << allFinal << 0 << 1;
    QTest::newRow("last re-read fails after a second-pass failure")
        << RunSetup([](FailingMedium &fs, RenameRun &, const QByteArray &dir) {
               QVERIFY(makeDirectory(dir, "FaileName_0001.txt"));
               fixture::afterPass(fs, 2, [&fs] { fs.readErrorAfter = 0; });
           })
        << QByteArrayList{"FaileName_0000.txt", "FaileName_0001.txt", "FaileName_0002.txt",
                          "ZORVEL_TMPFILE_0001.txt"}
        << ioErrorMessage(ioErrorCodeFromErrno(EIO)) << temporaryLeft << 1 << 2;
    QTest::newRow("a final name taken away before the last look")
        << RunSetup([](FailingMedium &fs, RenameRun &, const QByteArray &dir) {
               fixture::afterPass(fs, 2, [dir] {
                   QVERIFY(::rename((dir + "/FaileName_0001.txt").constData(),
                                    (dir + "/../away.txt").constData()) == 0);
               });
           })
        << QByteArrayList{"FaileName_0000.txt", "FaileName_0002.txt"}
        << QStringLiteral("「FaileName_0001.txt」がなくなっていたため、中止しました")
        << QStringLiteral("ファイルは見つからないもの1個（FaileName_0001.txt）、新しい名前2個です。") << 0
        << 2;
    QTest::newRow("stop asked in the first pass")
        << stopAt("ZORVEL_TMPFILE_0001.txt")
        << QByteArrayList{"ZORVEL_TMPFILE_0000.txt", "ZORVEL_TMPFILE_0001.txt", "c.txt"} << stopped
        << QStringLiteral("ファイルは元の名前のまま1個（c.txt）、一時ファイル名（ZORVEL_TMPFILE_…）2個（"
                          "ZORVEL_TMPFILE_0000.txt、ZORVEL_TMPFILE_0001.txt）です。")
        << 0 << 1;
    QTest::newRow("stop asked in the second pass")
        << stopAt("FaileName_0001.txt")
        << QByteArrayList{"FaileName_0000.txt", "FaileName_0001.txt", "ZORVEL_TMPFILE_0002.txt"} << stopped
        << QStringLiteral("ファイルは一時ファイル名（ZORVEL_TMPFILE_…）1個（ZORVEL_TMPFILE_0002."
                          "txt）、新しい名前2個です。")
        << 0 << 2;
    QTest::newRow("stop asked at the last rename")
        << stopAt("FaileName_0002.txt") << final << stopped << allFinal << 0 << 2;
}

// Wherever the run stops, its error says truly where each file stands, the failures met before the stop
// stay in its report, and what it renamed is synced.
void TestRenameRun::stopSaysWhereFilesStand()
{
    QFETCH(RunSetup, setup);
    QFETCH(QByteArrayList, after);
    QFETCH(QString, error);
    QFETCH(QString, detail);
    QFETCH(int, failures);
    QFETCH(int, syncs);

    const ScratchDir tmp;
    const QByteArray dir = tmp.path() + "/work";
    QVERIFY(makeDirectory(tmp.path(), "work"));
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        QVERIFY(touch(dir, name));
    FailingMedium fs;
    FileList list(fs);
    fixture::setDirectory(list, dir);
    RenameRun run(list, "FaileName_", 0);
    setup(fs, run, dir);

    QString message, standing;
    try {
        run.perform();
    } catch (const Error &e) {
        message = e.message();
        standing = e.detail();
    }
    QVERIFY2(!message.isEmpty() && message.startsWith(error), qPrintable(message));
    QCOMPARE(standing, detail);
    QCOMPARE(entries(dir), after);
    QCOMPARE(int(run.report().failures.size()), failures);
    QCOMPARE(fs.syncs, syncs);
}

void TestRenameRun::namesFoldingCase_data()
{
    QTest::addColumn<long>("fileSystemType");
    QTest::addColumn<int>("linkError");
    QTest::addColumn<QByteArrayList>("files"); // in the order the list shows them
    QTest::addColumn<QByteArray>("baseName");
    QTest::addColumn<QByteArrayList>("after"); // the names the files take, in the same order

    for (const auto &[medium, type, linkError] :
         {std::tuple{"a card", long(MSDOS_SUPER_MAGIC), 0},
          {"a share", long(int(0xFE534D42)), 0},
          {"a share without hard links", long(int(0xFE534D42)), EPERM}}) {
        // Every final name differs from the temporary one only in letter case.
        QTest::addRow("%s, base name like the temporary prefix", medium)
            << type << linkError << QByteArrayList{"a.txt", "b.jpg"} << QByteArray("zorvel_tmpfile_")
            << QByteArrayList{"zorvel_tmpfile_0000.txt", "zorvel_tmpfile_0001.jpg"};
        QTest::addRow("%s, a file named like its temporary name", medium)
            << type << linkError << QByteArrayList{"a.txt", "zorvel_tmpfile_0001.txt"}
            << QByteArray("FaileName_") << QByteArrayList{"FaileName_0000.txt", "FaileName_0001.txt"};
    }
}

// On a filesystem that folds letter case, a new name the file already bears in other letters is its own:
// the run changes the case and reports nothing.
void TestRenameRun::namesFoldingCase()
{
    QFETCH(long, fileSystemType);
    QFETCH(int, linkError);
    QFETCH(QByteArrayList, files);
    QFETCH(QByteArray, baseName);
    QFETCH(QByteArrayList, after);
    const ScratchDir tmp;
    const QByteArray dir = tmp.path();
    for (const QByteArray &name : files)
        QVERIFY(fixture::write(dir, name, "data of " + name));
    fixture::TestFileSystem fs;
    fs.foldCase = true;
    fs.fileSystemType = fileSystemType;
    fs.linkError = linkError;
    FileList list(fs);
    fixture::setDirectory(list, dir);
    QCOMPARE(listed(list), files);

    const RenameReport report = renameAll(list, baseName, 0);
    QVERIFY(report.failures.empty());
    QCOMPARE(listed(list), after);
    for (qsizetype i = 0; i < files.size(); ++i)
        QCOMPARE(fixture::contents(dir, after[i]), "data of " + files[i]);
    QByteArrayList sorted = after;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(entries(dir), sorted);
}

QTEST_GUILESS_MAIN(TestRenameRun)
#include "tst_renamerun.moc"
