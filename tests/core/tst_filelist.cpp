// SPDX-License-Identifier: GPL-3.0-or-later
#include "error.h"
#include "filelist.h"
#include "fixture.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <fcntl.h>
#include <optional>
#include <utility>

using namespace zorvel;
using fixture::bytes;
using fixture::listed;
using fixture::makeDirectory;
using fixture::removeTree;
using fixture::ScratchDir;
using fixture::touch;

namespace {

// The message of the error an operation raises; empty when it raises none.
template<class Operation> QString ioError(Operation operation)
{
    // Only IoError is caught; any other exception passes through to the caller. Success gives an
    // empty string, so a match with a non-empty message also proves that the operation raised.
    try {
        operation();
    } catch (const IoError &e) {
        return e.message();
    }
    return {};
}

QByteArray currentDirectory()
{
    return bytes(QDir::currentPath());
}

// A root directory that holds one file, whatever the real one holds.
class RootWithOneFile : public FileSystem
{
public:
    // The descriptor is ignored, so whichever directory is opened shows the same single entry,
    // typed as a regular file.
    int readDirectory(int, const EntryVisitor &visit) override
    {
        visit("a.txt", DT_REG, 1);
        return 0;
    }
};

// Another user's swap of the shown directory and a link to a private one (RENAME_EXCHANGE in a shared
// directory), made once the path has been looked at.
class SwapAfterPathLook : public FileSystem
{
public:
    // Armed by a test; empty means the class behaves as the real file system does.
    std::function<void()> swap;

    int currentDirectory(QByteArray &path) override
    {
        // The real lookup comes first, so the caller goes on with a path that was right when it
        // was read and leads elsewhere by the time it is used.
        const int err = FileSystem::currentDirectory(path);
        // The member is emptied before the swap runs, so it happens once. A second RENAME_EXCHANGE
        // of the same two names would put both back and undo the case under test.
        if (swap)
            std::exchange(swap, nullptr)();
        return err;
    }
};

// A share that does not answer for the path, while the directory held open still does.
class PathNotAnswering : public FileSystem
{
public:
    QByteArray path;

    int statAt(int dirFd, const QByteArray &name, int flags, struct stat &st) override
    {
        // Only a lookup by this exact path from AT_FDCWD times out. A stat relative to an open
        // descriptor, or of another name, still reaches the real file system.
        return dirFd == AT_FDCWD && name == path ? ETIMEDOUT : FileSystem::statAt(dirFd, name, flags, st);
    }
};

// What befalls the listed directory before the list is asked whether it went. After Replaced the
// path leads to a directory again, but to another one; PathNotAnswering leaves the disk alone and
// makes only the stat of the path fail.
enum class Going
{
    None,
    Deleted,
    MovedAway,
    Replaced,
    DeletedWithItsParent,
    PathNotAnswering,
};

} // namespace

// The macro specialises a Qt template, so it has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Going)

class TestFileList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_startDirectory = QDir::currentPath(); }
    // The working directory belongs to the whole process, and the tests move it, both through the
    // list and by QDir::setCurrent. Qt Test calls cleanup after each data row, so no row starts in
    // the scratch directory of the one before.
    void cleanup() { QDir::setCurrent(m_startDirectory); }

    void listsPlainFilesOnly_data();
    void listsPlainFilesOnly();
    void namesStayBytesAndShowDecoded();
    void selection();
    void listsTheRoot();
    void rereadFollowsDiskAndClearsSelection();
    void rereadFailureKeepsList_data();
    void rereadFailureKeepsList();
    void readErrorKeepsList_data();
    void readErrorKeepsList();
    void setDirectoryFromListedDirectory();
    void setDirectoryFailureKeepsList_data();
    void setDirectoryFailureKeepsList();
    void vanishedDirectoryCanBeLeft();
    void swappedDirectoryIsNeverListed_data();
    void swappedDirectoryIsNeverListed();
    void leavesTheDirectoryThatWent_data();
    void leavesTheDirectoryThatWent();
    void takesTheDirectoryMadeAgainWhenChosen();

private:
    QString m_startDirectory;
};

void TestFileList::listsPlainFilesOnly_data()
{
    // Both rows expect the same result: what is listed must not depend on whether the directory
    // read supplies the entry types.
    QTest::addColumn<bool>("unknownTypes");
    QTest::newRow("types from the directory") << false;
    QTest::newRow("types unknown") << true;
}

void TestFileList::listsPlainFilesOnly()
{
    QFETCH(bool, unknownTypes);
    const ScratchDir tmp;
    const QByteArray dir = tmp.path();
    QVERIFY(touch(dir, "a.txt"));
    QVERIFY(touch(dir, "README"));
    QVERIFY(touch(dir, ".hidden"));
    QVERIFY(makeDirectory(dir, "sub"));
    QVERIFY(makeDirectory(dir, ".hiddendir"));
    // A link counts as what it leads to: link.txt is listed as a file and dirlink as a
    // subdirectory. The dangling link and the fifo are neither, so they appear nowhere, and names
    // with a leading dot are left out of both lists.
    QVERIFY(::symlink("a.txt", (dir + "/link.txt").constData()) == 0);
    QVERIFY(::symlink("a.txt", (dir + "/.hiddenlink").constData()) == 0);
    QVERIFY(::symlink("sub", (dir + "/dirlink").constData()) == 0);
    QVERIFY(::symlink("nowhere", (dir + "/dangling").constData()) == 0);
    QVERIFY(::mkfifo((dir + "/fifo").constData(), 0644) == 0);

    fixture::TestFileSystem fs;
    fs.unknownTypes = unknownTypes;
    FileList list(fs);
    fixture::setDirectory(list, dir);
    QCOMPARE(list.directory(), dir);
    // The order ignores case. By plain byte values README would come first, as 'R' (0x52) is below
    // 'a' (0x61).
    QCOMPARE(listed(list), (QByteArrayList{"a.txt", "link.txt", "README"}));
    QCOMPARE(QByteArrayList(list.subdirectories().begin(), list.subdirectories().end()),
             (QByteArrayList{"dirlink", "sub"}));
}

void TestFileList::namesStayBytesAndShowDecoded()
{
    const ScratchDir tmp;
    const QByteArray dir = tmp.path();
    const QByteArray shiftJis("\x83\x65\x83\x58\x83\x67.txt"); // テスト.txt
    // The byte 0xFF occurs in neither UTF-8 nor Shift_JIS, so this name cannot be decoded whole.
    // It must still be listed under its exact bytes, and is shown with U+FFFD in place of that
    // byte.
    const QByteArray broken("z\xFF.dat");
    QVERIFY(touch(dir, shiftJis));
    QVERIFY(touch(dir, broken));
    QVERIFY(touch(dir, "写真.jpg"));

    FileList list(zorvel::FileSystem::system());
    fixture::setDirectory(list, dir);
    QCOMPARE(list.rowCount(), 3);
    // The first bytes (0x7A, 0x83, 0xE5) and the first decoded characters both rise in this order,
    // so the check holds for a sort by either.
    QCOMPARE(listed(list), (QByteArrayList{broken, shiftJis, "写真.jpg"}));
    QCOMPARE(list.data(list.index(0)).toString(), QStringLiteral("z\uFFFD.dat"));
    QCOMPARE(list.data(list.index(1)).toString(), QStringLiteral("テスト.txt"));
    QCOMPARE(list.data(list.index(2)).toString(), QStringLiteral("写真.jpg"));
}

void TestFileList::selection()
{
    const ScratchDir tmp;
    const QByteArray dir = tmp.path();
    QVERIFY(touch(dir, "a.txt"));
    QVERIFY(touch(dir, "b.txt"));
    FileList list(zorvel::FileSystem::system());
    fixture::setDirectory(list, dir);
    QSignalSpy changed(&list, &FileList::selectionIndexChanged);

    QCOMPARE(list.selectionIndex(), -1);
    list.setSelectionIndex(1);
    list.setSelectionIndex(1);
    QCOMPARE(list.selectionIndex(), 1);
    list.setSelectionIndex(2); // past the end: nothing selected
    QCOMPARE(list.selectionIndex(), -1);
    list.setSelectionIndex(-5);
    // Four calls, two signals: -1 to 1 is a change, the second 1 is not, 2 is past the two rows
    // and changes the selection to -1, and -5 means the -1 already held.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).toInt(), 1);
    QCOMPARE(changed.at(1).at(0).toInt(), -1);

    const ScratchDir empty;
    fixture::setDirectory(list, empty.path());
    QCOMPARE(list.count(), 0);
    // With no rows, even index 0 is past the end.
    list.setSelectionIndex(0);
    QCOMPARE(list.selectionIndex(), -1);
}

void TestFileList::listsTheRoot()
{
    RootWithOneFile fs;
    FileList list(fs);
    // Here the trailing slash is the whole path, so the directory must come back as "/" and not as
    // an empty string.
    fixture::setDirectory(list, "/");
    QCOMPARE(list.directory(), QByteArray("/"));
    QCOMPARE(listed(list), QByteArrayList{"a.txt"});
}

void TestFileList::rereadFollowsDiskAndClearsSelection()
{
    const ScratchDir tmp;
    const QByteArray dir = tmp.path();
    QVERIFY(touch(dir, "b.txt"));
    FileList list(zorvel::FileSystem::system());
    // Checks every signal and answer of the model through the re-read and the changes of directory.
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    fixture::setDirectory(list, dir);
    list.setSelectionIndex(0);
    QVERIFY(touch(dir, "a.txt"));
    QCOMPARE(list.count(), 1); // the list does not follow the disk by itself

    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    QSignalSpy selection(&list, &FileList::selectionIndexChanged);
    // The working directory is moved away to show that a re-read brings it back to the listed
    // directory, which the last check looks at.
    QDir::setCurrent(QDir::rootPath());
    fixture::reread(list);
    QCOMPARE(listed(list), (QByteArrayList{"a.txt", "b.txt"}));
    QCOMPARE(list.selectionIndex(), -1);
    QCOMPARE(reset.count(), 1);
    // One signal, for the change from 0 to -1. Row 0 was b.txt and is a.txt after the re-read, so
    // an index carried over would point at another file.
    QCOMPARE(selection.count(), 1);
    QCOMPARE(currentDirectory(), dir);
}

void TestFileList::rereadFailureKeepsList_data()
{
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QString>("message");
    // The messages are spelled out instead of being taken from ioErrorMessage, so these rows also
    // pin the wording.
    QTest::newRow("directory removed") << true << QStringLiteral("不正なﾌｧｲﾙ名です");
    QTest::newRow("directory unreadable") << false << QStringLiteral("ﾌｧｲﾙへのｱｸｾｽが拒否されました");
}

void TestFileList::rereadFailureKeepsList()
{
    QFETCH(bool, removed);
    QFETCH(QString, message);
    const ScratchDir tmp;
    // The listed directory lies one level below the scratch directory, so it can be deleted while
    // its parent stays.
    const QByteArray dir = tmp.path() + "/work";
    QVERIFY(makeDirectory(tmp.path(), "work"));
    QVERIFY(touch(dir, "a.txt"));
    QVERIFY(touch(dir, "b.txt"));
    fixture::TestFileSystem fs;
    FileList list(fs);
    fixture::setDirectory(list, dir);
    list.setSelectionIndex(1);

    if (removed)
        QVERIFY(removeTree(dir));
    else
        fs.openDirectoryError = EACCES; // root passes any permission bits, so the refusal is injected
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    QCOMPARE(ioError([&] { fixture::reread(list); }), message);
    QCOMPARE(listed(list), (QByteArrayList{"a.txt", "b.txt"}));
    QCOMPARE(list.selectionIndex(), 1);
    QCOMPARE(list.directory(), dir);
    // A failed re-read must not reset the model even to the same rows, since views drop their
    // state on a reset.
    QCOMPARE(reset.count(), 0);
}

void TestFileList::readErrorKeepsList_data()
{
    QTest::addColumn<bool>("changeDirectory");
    // How many entries are read before the error. 3 is part-way in both directories: the listed
    // one holds four files and a subdirectory, the other one four files.
    QTest::addColumn<int>("readErrorAfter");
    QTest::newRow("re-read, no entry read") << false << 0;
    QTest::newRow("re-read, part-way") << false << 3;
    QTest::newRow("change of directory, part-way") << true << 3;
}

void TestFileList::readErrorKeepsList()
{
    QFETCH(bool, changeDirectory);
    QFETCH(int, readErrorAfter);
    const ScratchDir tmp;
    const QByteArray dir = tmp.path();
    QVERIFY(makeDirectory(dir, "other"));
    for (const char *name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
        QVERIFY(touch(dir, name));
        QVERIFY(touch(dir + "/other", name));
    }
    fixture::TestFileSystem fs;
    FileList list(fs);
    fixture::setDirectory(list, dir);
    const QByteArrayList before = listed(list);
    list.setSelectionIndex(1);

    // A short list would be renamed as if it were the whole directory.
    fs.readErrorAfter = readErrorAfter;
    QCOMPARE(ioError([&] {
                 changeDirectory ? fixture::setDirectory(list, dir + "/other") : fixture::reread(list);
             }),
             QStringLiteral("I/O ｴﾗｰ (21)"));
    // A change that fails part-way leaves no trace of the new directory: path, rows, selection and
    // working directory all still belong to the old one. The file names are the same in both
    // directories, so the path checks are what tell them apart.
    QCOMPARE(list.directory(), dir);
    QCOMPARE(listed(list), before);
    QCOMPARE(list.selectionIndex(), 1);
    QCOMPARE(currentDirectory(), dir);
}

void TestFileList::setDirectoryFromListedDirectory()
{
    const ScratchDir tmp;
    const QByteArray root = tmp.path();
    QVERIFY(makeDirectory(root, "a"));
    QVERIFY(makeDirectory(root, "b"));
    QVERIFY(touch(root + "/b", "in-b.txt"));
    FileList list(zorvel::FileSystem::system());
    fixture::setDirectory(list, root + "/a");
    QSignalSpy changed(&list, &FileList::directoryChanged);
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);

    fixture::setDirectory(list, root + "/a"); // the listed directory: read again
    QCOMPARE(reset.count(), 1);
    // A relative path starts at the listed directory, not at the working directory. From the root,
    // "../b" would mean /b; from the listed root + "/a" it means root + "/b".
    QDir::setCurrent(QDir::rootPath());
    fixture::setDirectory(list, "../b");
    QCOMPARE(list.directory(), root + "/b");
    QCOMPARE(currentDirectory(), root + "/b");
    QCOMPARE(listed(list), QByteArrayList{"in-b.txt"});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toByteArray(), root + "/b");

    fixture::setDirectory(list, "."); // another path to the same directory: listed again, directory unchanged
    // One reset for each of the three calls since the spies were made: the same directory, "../b"
    // and ".". Only "../b" led to a different directory, so directoryChanged stays at one.
    QCOMPARE(reset.count(), 3);
    QCOMPARE(changed.count(), 1);
}

// Passed through the data table as int, hence the casts in the rows.
enum Fault
{
    MissingPath,
    PathIsFile,
    Unreadable,
    OldDirectoryGone
};

void TestFileList::setDirectoryFailureKeepsList_data()
{
    QTest::addColumn<int>("fault");
    // The number from which ioErrorMessage makes the expected text: 3 where the path cannot be
    // followed to a directory, 5 where opening it is refused with EACCES.
    QTest::addColumn<int>("code");
    QTest::newRow("missing path") << int(MissingPath) << 3;
    QTest::newRow("path is a file") << int(PathIsFile) << 3;
    QTest::newRow("new directory unreadable") << int(Unreadable) << 5;
    QTest::newRow("old directory gone") << int(OldDirectoryGone) << 3;
}

void TestFileList::setDirectoryFailureKeepsList()
{
    QFETCH(int, fault);
    QFETCH(int, code);
    const ScratchDir tmp;
    const QByteArray root = tmp.path();
    QVERIFY(makeDirectory(root, "old"));
    QVERIFY(makeDirectory(root, "new"));
    QVERIFY(touch(root + "/old", "a.txt"));
    QVERIFY(touch(root + "/new", "b.txt"));
    fixture::TestFileSystem fs;
    FileList list(fs);
    fixture::setDirectory(list, root + "/old");

    QByteArray path = root + "/new";
    // The relative paths start at the old directory: it holds nothing called "missing", and a.txt
    // is a plain file in it.
    if (fault == MissingPath)
        path = "missing";
    else if (fault == PathIsFile)
        path = "a.txt";
    else if (fault == Unreadable)
        fs.openDirectoryError = EACCES;
    else {
        // The new directory is still there, but "../new" has to start from the deleted one, so the
        // change fails.
        QVERIFY(removeTree(root + "/old"));
        path = "../new";
    }
    QSignalSpy changed(&list, &FileList::directoryChanged);
    QCOMPARE(ioError([&] { fixture::setDirectory(list, path); }), zorvel::ioErrorMessage(code));
    QCOMPARE(list.directory(), root + "/old");
    QCOMPARE(listed(list), QByteArrayList{"a.txt"});
    QCOMPARE(changed.count(), 0);
    // A deleted working directory has no path left to compare.
    if (fault != OldDirectoryGone)
        QCOMPARE(currentDirectory(), root + "/old");
}

void TestFileList::vanishedDirectoryCanBeLeft()
{
    const ScratchDir tmp;
    const QByteArray root = tmp.path();
    QVERIFY(makeDirectory(root, "old"));
    QVERIFY(makeDirectory(root, "new"));
    QVERIFY(touch(root + "/new", "b.txt"));
    FileList list(zorvel::FileSystem::system());
    fixture::setDirectory(list, root + "/old");
    QVERIFY(removeTree(root + "/old"));

    // An absolute path does not start from the deleted directory, so this change succeeds where a
    // relative one is refused.
    fixture::setDirectory(list, root + "/new");
    QCOMPARE(list.directory(), root + "/new");
    QCOMPARE(listed(list), QByteArrayList{"b.txt"});
    QCOMPARE(currentDirectory(), root + "/new");
}

// When the two names are exchanged: inside the path lookup of the first listing, inside that of a
// change of directory, or after a finished listing and before a relative change.
enum class Swap
{
    AtFirstListing,
    AtChangeOfDirectory,
    BeforeRelativeChange,
};

void TestFileList::swappedDirectoryIsNeverListed_data()
{
    QTest::addColumn<Swap>("swap");
    QTest::newRow("the first listing, of the start directory") << Swap::AtFirstListing;
    QTest::newRow("a change of directory") << Swap::AtChangeOfDirectory;
    QTest::newRow("a relative change from the listed directory") << Swap::BeforeRelativeChange;
}

void TestFileList::swappedDirectoryIsNeverListed()
{
    QFETCH(Swap, swap);
    const ScratchDir tmp;
    const QByteArray root = tmp.path();
    const QByteArray shown = root + "/shared/photos";
    QVERIFY(makeDirectory(root, "shared") && makeDirectory(root + "/shared", "photos"));
    QVERIFY(makeDirectory(shown, "sub") && touch(shown, "holiday.jpg"));
    // The private directory has a "sub" too, so following the exchanged name would succeed and
    // show secret.txt instead of failing by chance.
    QVERIFY(makeDirectory(root, "private") && makeDirectory(root + "/private", "sub"));
    QVERIFY(touch(root + "/private", "secret.txt") && touch(root + "/private/sub", "secret.txt"));
    QVERIFY(::symlink("../private", (root + "/shared/link").constData()) == 0);
    // Afterwards shared/photos is the link to the private directory, and shared/link is the real
    // directory with holiday.jpg. A QCOMPARE that fails here leaves only the lambda, though the
    // test still counts as failed.
    const auto exchange = [&] {
        QCOMPARE(::renameat2(AT_FDCWD, shown.constData(), AT_FDCWD, (root + "/shared/link").constData(),
                             RENAME_EXCHANGE),
                 0);
    };

    SwapAfterPathLook fs;
    std::optional<FileList> list;
    if (swap == Swap::AtFirstListing) {
        // The working directory and the swap must both be set before the list is built, because
        // its first listing is of the directory it starts in.
        QDir::setCurrent(QFile::decodeName(shown));
        fs.swap = exchange;
        list.emplace(fs);
        fixture::settle();
    } else {
        list.emplace(fs);
        // The first listing must be over before the swap is armed, or its own path lookup would
        // use the swap up.
        fixture::settle();
        if (swap == Swap::AtChangeOfDirectory)
            fs.swap = exchange;
        fixture::setDirectory(*list, shown);
    }
    if (swap == Swap::BeforeRelativeChange) {
        exchange();
        // A "sub" exists on both sides of the exchange, yet the change is refused, because the
        // listed path no longer leads to the listed directory.
        QCOMPARE(ioError([&] { fixture::setDirectory(*list, "sub"); }), zorvel::ioErrorMessage(3));
        QCOMPARE(list->directory(), shown);
    } else {
        // The listed directory under the path that leads to it now.
        QCOMPARE(list->directory(), root + "/shared/link");
        // Read once more, so that the last check also covers a reading by the path now recorded.
        fixture::reread(*list);
    }
    QCOMPARE(listed(*list), QByteArrayList{"holiday.jpg"});
}

void TestFileList::leavesTheDirectoryThatWent_data()
{
    // Where left is false the test uses neither shown nor files: it expects the original directory
    // and d.jpg.
    QTest::addColumn<Going>("going");
    QTest::addColumn<bool>("left");
    QTest::addColumn<QByteArray>("shown"); // below the scratch directory
    QTest::addColumn<QByteArrayList>("files");

    const QByteArrayList parentFiles{"p.jpg"};
    QTest::newRow("still there") << Going::None << false << QByteArray() << QByteArrayList();
    QTest::newRow("deleted") << Going::Deleted << true << QByteArray("/photos") << parentFiles;
    QTest::newRow("moved away") << Going::MovedAway << true << QByteArray("/photos") << parentFiles;
    // The new directory is not the one the user was shown.
    QTest::newRow("another made in its place")
        << Going::Replaced << true << QByteArray("/photos") << parentFiles;
    // The parent went as well, so the list goes up to the nearest directory still there, the
    // scratch directory with r.txt.
    QTest::newRow("deleted with its parent")
        << Going::DeletedWithItsParent << true << QByteArray() << QByteArrayList{"r.txt"};
    // A stat that times out does not prove that the directory went, so the list stays.
    QTest::newRow("path not answering")
        << Going::PathNotAnswering << false << QByteArray() << QByteArrayList();
}

void TestFileList::leavesTheDirectoryThatWent()
{
    QFETCH(Going, going);
    QFETCH(bool, left);
    QFETCH(QByteArray, shown);
    QFETCH(QByteArrayList, files);
    const ScratchDir tmp;
    const QByteArray root = tmp.path();
    const QByteArray day = root + "/photos/day";
    QVERIFY(makeDirectory(root, "photos") && makeDirectory(root + "/photos", "day"));
    QVERIFY(touch(root, "r.txt") && touch(root + "/photos", "p.jpg") && touch(day, "d.jpg"));
    PathNotAnswering fs;
    FileList list(fs);
    fixture::setDirectory(list, day);

    // A rename keeps the directory itself alive; only the path stops leading to it.
    const auto moveAway = [&] {
        return QDir().rename(QFile::decodeName(day), QFile::decodeName(root + "/day"));
    };
    switch (going) {
    case Going::None:
        break;
    case Going::Deleted:
        QVERIFY(removeTree(day));
        break;
    case Going::MovedAway:
        QVERIFY(moveAway());
        break;
    case Going::Replaced:
        // The old directory is moved, not deleted: while it exists, the new one cannot be given
        // its inode number and pass for it.
        QVERIFY(moveAway() && makeDirectory(root + "/photos", "day"));
        break;
    case Going::DeletedWithItsParent:
        QVERIFY(removeTree(root + "/photos"));
        break;
    case Going::PathNotAnswering:
        // Set only now, so that the first listing could still look the path up.
        fs.path = day;
        break;
    }
    // Asked twice: a list that has left has nothing left to leave.
    for (const bool leaves : {left, false}) {
        QSignalSpy changed(&list, &FileList::directoryChanged);
        // Empty until the callback runs, which tells an answer of false from no answer yet.
        // QTRY_VERIFY runs the event loop while it waits, so the answer may come later than the
        // call.
        std::optional<bool> ended;
        list.leaveIfGone([&](bool hasLeft) { ended = hasLeft; });
        QTRY_VERIFY(ended.has_value());
        QCOMPARE(*ended, leaves);
        // This goes by left, not leaves: in the second round a list that has left must still be
        // where the first round took it.
        QCOMPARE(list.directory(), left ? root + shown : day);
        QCOMPARE(currentDirectory(), left ? root + shown : day);
        QCOMPARE(changed.count(), leaves ? 1 : 0);
        if (left)
            QCOMPARE(listed(list), files);
        else
            QCOMPARE(listed(list), QByteArrayList{"d.jpg"});
        // Once the answer is given, no reading may still be under way.
        QVERIFY(!list.isReading());
    }
}

// Chosen again, the path gives the directory made there since; a re-read, which the start button
// makes, never does.
void TestFileList::takesTheDirectoryMadeAgainWhenChosen()
{
    const ScratchDir tmp;
    const QByteArray root = tmp.path();
    const QByteArray dir = root + "/work";
    QVERIFY(makeDirectory(root, "work") && touch(dir, "old.txt"));
    FileList list(zorvel::FileSystem::system());
    fixture::setDirectory(list, dir);
    // The old directory lives on under another name, so the path now leads to a different
    // directory with the same spelling.
    QVERIFY(QDir().rename(QFile::decodeName(dir), QFile::decodeName(root + "/moved")));
    QVERIFY(makeDirectory(root, "work") && touch(dir, "new.txt"));

    // The re-read finds another directory at the path and is refused, which keeps the old rows.
    QCOMPARE(ioError([&] { fixture::reread(list); }), zorvel::ioErrorMessage(3));
    QCOMPARE(listed(list), QByteArrayList{"old.txt"});
    QSignalSpy changed(&list, &FileList::directoryChanged);
    fixture::setDirectory(list, dir);
    QCOMPARE(list.directory(), dir);
    QCOMPARE(listed(list), QByteArrayList{"new.txt"});
    // The path reads the same as before, but the directory behind it is a different one, so the
    // signal is sent. Listing the same directory again sends none.
    QCOMPARE(changed.count(), 1);
    // The directory chosen last is now the listed one, so a re-read accepts it.
    fixture::reread(list);
    QCOMPARE(listed(list), QByteArrayList{"new.txt"});
}

// Gives the tests a QCoreApplication, whose event loop the waiting checks need, without a display.
QTEST_GUILESS_MAIN(TestFileList)
#include "tst_filelist.moc"
