// SPDX-License-Identifier: GPL-3.0-or-later
#include "directorylistbox.h"
#include "drivecombobox.h"
#include "filelistbox.h"
#include "filesystem.h"
#include "fixture.h"
#include "hints.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMessageBox>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace zorvel;
using namespace Qt::StringLiterals;

namespace {

const QByteArray shiftJisName = "\x83\x65\x83\x58\x83\x67"; // テスト, not valid UTF-8

// Plain system calls with byte strings, so names that are not valid text reach the disk unchanged;
// a failure reports the path.
void makeDir(const QByteArray &path)
{
    QVERIFY2(::mkdir(path.constData(), 0755) == 0, path.constData());
}

// O_EXCL makes an existing file an error, so a test cannot take over one by mistake.
void makeFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_EXCL, 0644);
    QVERIFY2(fd >= 0, path.constData());
    ::close(fd);
}

// The kernel's own idea of the working directory, free of symbolic links. "(none)" is not an
// absolute path, so after a failure a comparison with a real directory fails.
QByteArray currentDirectory()
{
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? QByteArray(buffer) : QByteArray("(none)");
}

// Reads the bytes kept with each line instead of its text, since text made from a name that is not
// UTF-8 cannot be turned back into the name.
QByteArrayList linePaths(const DirectoryListBox &list)
{
    QByteArrayList paths;
    for (int row = 0; row < list.count(); ++row)
        paths << list.item(row)->data(DirectoryListBox::pathRole).toByteArray();
    return paths;
}

// Copies the names in list order, so a test can compare them later although the list has changed.
QByteArrayList fileNames(const FileList &list)
{
    QByteArrayList names;
    for (int i = 0; i < list.count(); ++i)
        names << list.name(i);
    return names;
}

// Runs the action and returns the text of the error box it raised, closing the box; empty when none came.
QString errorBoxText(const std::function<void()> &action)
{
    // Declared outside the timer's lambda, which fills it by reference. If several boxes come, the
    // last one's text is returned.
    QString text;
    QTimer poll;
    poll.setInterval(10);
    // Polling works while the action itself is stuck in the box's event loop, which a check after
    // the action would not.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box && box->objectName() == QLatin1String("ErrorBox")) {
            text = box->text();
            box->done(QMessageBox::Ok);
        }
    });
    poll.start();
    action();
    // Gives a box raised after the action returned the chance to come up and be closed while the
    // timer still runs.
    fixture::settle();
    return text;
}

// Counts the calls the controls make, doing each for real.
class CountingFileSystem : public FileSystem
{
public:
    int changeDirectory(const QByteArray &path) override
    {
        // The real call is made first, as an argument, and count() passes its result on; failed
        // calls are therefore counted like successful ones.
        return count("chdir", FileSystem::changeDirectory(path));
    }
    int currentDirectory(QByteArray &path) override
    {
        return count("getcwd", FileSystem::currentDirectory(path));
    }
    int openDirectory(const QByteArray &path, int &fd) override
    {
        // The descriptor comes back through the reference exactly as the base class set it.
        return count("open", FileSystem::openDirectory(path, fd));
    }
    int readDirectory(int dirFd, const EntryVisitor &visit) override
    {
        return count("read", FileSystem::readDirectory(dirFd, visit));
    }
    int statAt(int dirFd, const QByteArray &name, int flags, struct stat &st) override
    {
        return count("stat", FileSystem::statAt(dirFd, name, flags, st));
    }

    // Calls by name. A name that was not called has no entry at all, so comparing whole maps also
    // catches a call of an unexpected kind.
    QMap<QByteArray, int> calls;

private:
    // The index operator inserts 0 for a new name, so the first call gives 1.
    int count(const QByteArray &call, int result)
    {
        ++calls[call];
        return result;
    }
};

// The three controls as the main window links them.
struct Chooser
{
    // The file list gets the file system, which is how a counting one sees the calls of all three
    // controls. Settling at the end leaves the starting directory listed.
    explicit Chooser(FileSystem &fileSystem = FileSystem::system()) : files(nullptr, fileSystem)
    {
        directories.setFileList(&files);
        drives.setDirectoryList(&directories);
        fixture::settle();
    }

    // Members are destroyed in reverse order, so the drive box and the directory list go before
    // the controls they point to.
    FileListBox files;
    DirectoryListBox directories;
    DriveComboBox drives;
};

} // namespace

class TestDirectoryChooser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void showsLevelsThenSubdirectories();
    void reReadKeepsTheLineMovedTo();
    void opensALine_data();
    void opensALine();
    void vanishedDirectoryLeavesAllAsItWas_data();
    void vanishedDirectoryLeavesAllAsItWas();
    void oneChangeOfDirectoryIsOneListing_data();
    void oneChangeOfDirectoryIsOneListing();
    void eachVolumeKeepsItsDirectory();
    void volumeThatCannotBeEntered();
    void openListShowsWholeLines();
    void longNamesAreClipped();

private:
    // An empty name stands for the scratch directory itself, without a trailing slash, so it can
    // be compared with what getcwd returns.
    QByteArray path(QByteArrayView relative) const
    {
        return relative.isEmpty() ? m_root : m_root + '/' + relative.toByteArray();
    }
    // The controls start in the process's directory, so this has to be called before a Chooser is
    // made.
    void enter(QByteArrayView relative) { QCOMPARE(::chdir(path(relative).constData()), 0); }

    // Owns the directory on disk and goes last in cleanup().
    std::unique_ptr<fixture::ScratchDir> m_dir;
    QByteArray m_root; // as getcwd reads it
};

// Builds the tree the tests share: mixed case for the sorting, a hidden directory, a name that is
// not UTF-8, a file, and links with and without a target. The process starts inside it.
void TestDirectoryChooser::init()
{
    m_dir = std::make_unique<fixture::ScratchDir>();
    QVERIFY(m_dir->isValid());
    QCOMPARE(::chdir(m_dir->path().constData()), 0);
    // Read back instead of copied from the ScratchDir, whose path may lead through a link that
    // getcwd resolves.
    m_root = currentDirectory();

    makeDir(path("a"));
    makeFile(path("a/one.txt"));
    makeFile(path("a/two.txt"));
    makeDir(path("a/deep"));
    makeDir(path("B"));
    makeDir(path(".hidden"));
    makeDir(path(shiftJisName));
    makeFile(path(shiftJisName + "/x.jpg"));
    makeFile(path("file.txt"));
    // The target is relative to the link's own directory, so it leads to the a made above.
    QCOMPARE(::symlink("a", path("link").constData()), 0);
    QCOMPARE(::symlink("nowhere", path("dangling").constData()), 0);
}

// One test row takes all permissions from a; they are given back first, since its contents could
// not be removed otherwise. The process then leaves the tree before it is deleted.
void TestDirectoryChooser::cleanup()
{
    ::chmod(path("a").constData(), 0755);
    QCOMPARE(::chdir("/"), 0);
    m_dir.reset();
}

void TestDirectoryChooser::showsLevelsThenSubdirectories()
{
    Chooser chooser;
    DirectoryListBox &list = chooser.directories;
    // Goes down and up again, so the lines checked belong to a directory that was changed to, not
    // to the first listing.
    list.setDirectory(path("a"));
    list.setDirectory(m_root);
    fixture::settle();
    QCOMPARE(list.directory(), m_root);

    // The current directory is the selected line; the levels above it lead down to it from a mount point.
    const QByteArrayList paths = linePaths(list);
    const int current = list.currentRow();
    QVERIFY(current >= 0);
    QCOMPARE(paths[current], m_root);
    // The first line shows its whole path, while the levels below it show just the last part of
    // theirs, as the loop checks.
    QCOMPARE(list.item(0)->text(), QString::fromUtf8(paths[0]));
    for (int row = 1; row <= current; ++row) {
        QVERIFY(paths[row].startsWith(paths[row - 1]));
        QCOMPARE(list.item(row)->text().toUtf8(), paths[row].mid(paths[row].lastIndexOf('/') + 1));
    }

    // No hidden directory, plain file or dangling link; a link to a directory counts; case-insensitive order.
    QStringList texts;
    // The subdirectories follow directly after the current directory's line.
    for (int row = current + 1; row < list.count(); ++row)
        texts << list.item(row)->text();
    QCOMPARE(texts, (QStringList{QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("link"),
                                 QStringLiteral("テスト")}));
    // The link is listed under its own path, not that of its target.
    QCOMPARE(paths.mid(current + 1),
             (QByteArrayList{path("a"), path("B"), path("link"), path(shiftJisName)}));

    // Rows have a fixed height of 16 pixels.
    QCOMPARE(list.sizeHintForRow(0), 16);

    // Choosing the directory again shows what has appeared in it since.
    makeDir(path("C"));
    list.setDirectory(m_root);
    fixture::settle();
    QVERIFY(linePaths(list).contains(path("C")));
}

void TestDirectoryChooser::reReadKeepsTheLineMovedTo()
{
    Chooser chooser;
    DirectoryListBox &list = chooser.directories;
    FileList &files = chooser.files.fileList();
    // Starts from the scratch directory with events settled, so the later row numbers refer to a
    // complete list.
    list.setDirectory(m_root);
    fixture::settle();
    // The callback gets null when the reading worked. Waiting for it and then settling makes sure
    // the directory lines have caught up with the files.
    const auto reread = [&] {
        bool ended = false, failed = false;
        files.reread([&](const IoError *error) {
            failed = error != nullptr;
            ended = true;
        });
        QTRY_VERIFY(ended);
        QVERIFY(!failed);
        fixture::settle();
    };
    // Moved to with the keys, not opened.
    const int b = int(linePaths(list).indexOf(path("B")));
    // Below the current directory's line, so the move goes to a subdirectory and not to a level
    // above.
    QVERIFY(b > list.currentRow());
    list.setCurrentRow(b);
    const QListWidgetItem *line = list.item(b);

    // A file came: the same lines stay, the user on theirs.
    makeFile(path("new.txt"));
    reread();
    QVERIFY(fileNames(files).contains("new.txt"));
    QCOMPARE(list.currentRow(), b);
    // The same item object, not just an equal one: the lines were not rebuilt for a change that
    // concerns files alone.
    QCOMPARE(list.item(b), line);

    // A subdirectory came: it is listed, and the user is still on the line they moved to.
    makeDir(path("C"));
    reread();
    QVERIFY(linePaths(list).contains(path("C")));
    // Compared by path, since lines have been added and the row number or the item may be new.
    QCOMPARE(list.currentItem()->data(DirectoryListBox::pathRole).toByteArray(), path("B"));

    // The line moved to is gone: the user is back on the directory's line.
    QCOMPARE(::rmdir(path("B").constData()), 0);
    // With its line gone there is nothing to stay on, and the selection falls back to the
    // directory that is still open.
    reread();
    QVERIFY(!linePaths(list).contains(path("B")));
    QCOMPARE(list.currentItem()->data(DirectoryListBox::pathRole).toByteArray(), m_root);
}

// Names are relative to the scratch directory and empty means the directory itself. A line of "/"
// stands for the first line, whose path depends on the machine.
void TestDirectoryChooser::opensALine_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("key"); // 0 for a double click, -1 for a single click
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QByteArrayList>("files");

    QTest::newRow("double click on a subdirectory")
        << QByteArray() << QByteArray("a") << 0 << QByteArray("a") << QByteArrayList{"one.txt", "two.txt"};
    QTest::newRow("Return on a subdirectory") << QByteArray() << QByteArray("a") << int(Qt::Key_Return)
                                              << QByteArray("a") << QByteArrayList{"one.txt", "two.txt"};
    QTest::newRow("Enter on a level above") << QByteArray("a/deep") << QByteArray("a") << int(Qt::Key_Enter)
                                            << QByteArray("a") << QByteArrayList{"one.txt", "two.txt"};
    // No files are given because the mount point's contents are not known; the test skips that
    // comparison.
    QTest::newRow("the mount point line")
        << QByteArray("a") << QByteArray("/") << 0 << QByteArray("/") << QByteArrayList();
    QTest::newRow("name that is not UTF-8")
        << QByteArray() << shiftJisName << 0 << shiftJisName << QByteArrayList{"x.jpg"};
    // Opening the link ends in a, since the directory is read back from the system, which resolves
    // links.
    QTest::newRow("link to a directory")
        << QByteArray() << QByteArray("link") << 0 << QByteArray("a") << QByteArrayList{"one.txt", "two.txt"};
    // The directory and its files stay those of the start; just the selected line moves.
    QTest::newRow("single click only selects")
        << QByteArray() << QByteArray("a") << -1 << QByteArray() << QByteArrayList{"file.txt"};
}

void TestDirectoryChooser::opensALine()
{
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, line);
    QFETCH(int, key);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArrayList, files);

    // Entered before the controls are made, because that is how they learn where to start.
    enter(start);
    Chooser chooser;
    DirectoryListBox &list = chooser.directories;
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    // The first line is the mount point, whatever it is here.
    const QByteArray target = line == "/" ? linePaths(list).first() : path(line);
    const int row = int(linePaths(list).indexOf(target));
    QVERIFY(row >= 0);
    QListWidgetItem *item = list.item(row);
    // A line outside the visible part could not be clicked, so it is scrolled into view before its
    // position is taken.
    list.scrollToItem(item);
    // Through the window, as the platform delivers clicks: press, release, press, double click, release.
    const QPoint centre = list.viewport()->mapTo(&list, list.visualItemRect(item).center());

    const QString error = errorBoxText([&] {
        // A positive value is a key code; 0 and -1 cannot be keys and select the two kinds of
        // click.
        if (key > 0) {
            list.setCurrentItem(item);
            QTest::keyClick(&list, Qt::Key(key));
        } else if (key == 0) {
            QTest::mouseDClick(list.windowHandle(), Qt::LeftButton, {}, centre);
        } else {
            QTest::mouseClick(list.windowHandle(), Qt::LeftButton, {}, centre);
        }
    });
    QCOMPARE(error, QString());

    const QByteArray directory = line == "/" ? target : path(expected);
    // Directory list, process and file list must agree, since a directory is opened in all three
    // together.
    QCOMPARE(list.directory(), directory);
    QCOMPARE(currentDirectory(), directory);
    QCOMPARE(chooser.files.fileList().directory(), directory);
    if (line != "/")
        QCOMPARE(fileNames(chooser.files.fileList()), files);
    // After an opening the selected line is the directory now open; after a single click it is the
    // line clicked, although the directory has not changed.
    QCOMPARE(linePaths(list)[list.currentRow()], key < 0 ? target : directory);
}

// The first two rows give the same message although one path is missing and the other is a file; a
// refusal of access has a message of its own.
void TestDirectoryChooser::vanishedDirectoryLeavesAllAsItWas_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("shell"); // what happens to it before it is opened
    QTest::addColumn<QString>("message");

    QTest::newRow("removed") << QByteArray("B") << QByteArray("rmdir") << QStringLiteral("不正なﾌｧｲﾙ名です.");
    QTest::newRow("replaced by a file")
        << QByteArray("B") << QByteArray("file") << QStringLiteral("不正なﾌｧｲﾙ名です.");
    QTest::newRow("no longer accessible")
        << QByteArray("a") << QByteArray("chmod") << QStringLiteral("ﾌｧｲﾙへのｱｸｾｽが拒否されました.");
}

void TestDirectoryChooser::vanishedDirectoryLeavesAllAsItWas()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, shell);
    QFETCH(QString, message);

    // Permissions do not stop root, so the expected error would not come.
    if (shell == "chmod" && ::geteuid() == 0)
        QSKIP("root enters any directory");
    Chooser chooser;
    DirectoryListBox &list = chooser.directories;
    // Everything is recorded before the directory is spoilt, to be compared after the failed
    // opening.
    const QByteArrayList linesBefore = linePaths(list);
    const QByteArrayList filesBefore = fileNames(chooser.files.fileList());
    const int driveBefore = chooser.drives.currentIndex();

    if (shell == "chmod") {
        QCOMPARE(::chmod(path(line).constData(), 0), 0);
    } else {
        // Removed in both remaining cases; "file" then puts a plain file in its place under the
        // same name.
        QCOMPARE(::rmdir(path(line).constData()), 0);
        if (shell == "file")
            makeFile(path(line));
    }
    // Found in the recorded lines: the list has not been read again, so the vanished directory
    // still has its line.
    list.setCurrentRow(int(linesBefore.indexOf(path(line))));
    QCOMPARE(errorBoxText([&] { QTest::keyClick(&list, Qt::Key_Return); }), message);

    // A failed opening must leave no half-way state: lines, process directory, files and drive are
    // all as recorded, with the stale line still listed.
    QCOMPARE(list.directory(), m_root);
    QCOMPARE(linePaths(list), linesBefore);
    QCOMPARE(currentDirectory(), m_root);
    QCOMPARE(chooser.files.fileList().directory(), m_root);
    QCOMPARE(fileNames(chooser.files.fileList()), filesBefore);
    QCOMPARE(chooser.drives.currentIndex(), driveBefore);
}

// Each row gives the exact number of system calls, so a second listing caused by one control
// informing another would show as a 2.
void TestDirectoryChooser::oneChangeOfDirectoryIsOneListing_data()
{
    using Calls = QMap<QByteArray, int>;
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("line"); // empty: the other volume, chosen in the drive box
    QTest::addColumn<Calls>("expected");

    // The path found is checked to lead to the directory opened (two stats).
    const Calls oneListing = {{"chdir", 1}, {"getcwd", 1}, {"open", 1}, {"read", 1}, {"stat", 2}};
    QTest::newRow("a subdirectory") << QByteArray() << QByteArray("a") << oneListing;
    QTest::newRow("a level above") << QByteArray("a/deep") << QByteArray("a") << oneListing;
    QTest::newRow("another volume") << QByteArray("a") << QByteArray() << oneListing;
    // A re-read: the directory at the path must still be the listed one.
    QTest::newRow("the listed directory again")
        << QByteArray("a") << QByteArray("a") << Calls{{"chdir", 1}, {"open", 1}, {"read", 1}, {"stat", 2}};
}

void TestDirectoryChooser::oneChangeOfDirectoryIsOneListing()
{
    using Calls = QMap<QByteArray, int>;
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, line);
    QFETCH(Calls, expected);

    // A second scratch directory plays the other volume; no real mount is needed, as the drive box
    // goes by mount point paths.
    const fixture::ScratchDir other;
    const QByteArray &otherRoot = other.path();
    makeFile(otherRoot + "/other.txt");
    enter(start);
    // Declared before the controls so that it outlives them.
    CountingFileSystem fileSystem;
    Chooser chooser(fileSystem);
    Volumes volumes(2);
    volumes[0].mountPoint = m_root;
    volumes[1].mountPoint = otherRoot;
    chooser.drives.setVolumes(volumes);
    DirectoryListBox &list = chooser.directories;

    // Drops the calls made while the controls were set up, so that what remains comes from the one
    // change below.
    fileSystem.calls.clear();
    QString error;
    if (line.isEmpty()) {
        // Down moves the drive box from the first volume to the second.
        error = errorBoxText([&] { QTest::keyClick(&chooser.drives, Qt::Key_Down); });
    } else {
        list.setCurrentRow(int(linePaths(list).indexOf(path(line))));
        error = errorBoxText([&] { QTest::keyClick(&list, Qt::Key_Return); });
    }
    QCOMPARE(error, QString());
    QCOMPARE(fileSystem.calls, expected);
    QCOMPARE(chooser.files.fileList().directory(), line.isEmpty() ? otherRoot : path(line));
    QCOMPARE(list.directory(), chooser.files.fileList().directory());
    QCOMPARE(currentDirectory(), chooser.files.fileList().directory());
}

void TestDirectoryChooser::eachVolumeKeepsItsDirectory()
{
    // Has a subdirectory with a file of its own, so the listing tells the volume's mount point
    // from the directory remembered on it.
    const fixture::ScratchDir other;
    const QByteArray &otherRoot = other.path();
    makeFile(otherRoot + "/other.txt");
    makeDir(otherRoot + "/sub");
    makeFile(otherRoot + "/sub/inner.txt");

    enter("a");
    Chooser chooser;
    Volumes volumes(2);
    volumes[0].mountPoint = m_root;
    volumes[1].mountPoint = otherRoot;
    chooser.drives.setVolumes(volumes);
    // The starting directory a lies under the first mount point, so that volume is selected
    // without the user choosing it.
    QCOMPARE(chooser.drives.currentIndex(), 0);

    // True when all three places agree on the directory, so a control that was left behind is
    // noticed.
    auto inLine = [&](const QByteArray &directory) {
        return chooser.directories.directory() == directory && currentDirectory() == directory &&
               chooser.files.fileList().directory() == directory;
    };

    // The other volume starts at its mount point; moving within it is remembered.
    QCOMPARE(errorBoxText([&] { QTest::keyClick(&chooser.drives, Qt::Key_Down); }), QString());
    QVERIFY(inLine(otherRoot));
    QCOMPARE(fileNames(chooser.files.fileList()), QByteArrayList{"other.txt"});
    // Moved through the directory list and not the drive box, which still has to remember it for
    // the volume.
    chooser.directories.setDirectory(otherRoot + "/sub");
    fixture::settle();

    // The start-up volume kept the start-up directory.
    QCOMPARE(errorBoxText([&] { QTest::keyClick(&chooser.drives, Qt::Key_Up); }), QString());
    QVERIFY(inLine(path("a")));
    QCOMPARE(fileNames(chooser.files.fileList()), (QByteArrayList{"one.txt", "two.txt"}));

    QCOMPARE(errorBoxText([&] { QTest::keyClick(&chooser.drives, Qt::Key_Down); }), QString());
    // Not the mount point this time but the directory left there earlier.
    QVERIFY(inLine(otherRoot + "/sub"));
    QCOMPARE(fileNames(chooser.files.fileList()), QByteArrayList{"inner.txt"});

    // Opening a directory of another volume in the list moves the drive box along.
    chooser.directories.setDirectory(path("B"));
    fixture::settle();
    // The first volume's mount point contains B, so the box goes back to it without a key press.
    QCOMPARE(chooser.drives.currentIndex(), 0);
}

// The second volume's mount point does not exist at first. Choosing it must give an error and
// leave the open directory alone.
void TestDirectoryChooser::volumeThatCannotBeEntered()
{
    enter("a");
    Chooser chooser;
    Volumes volumes(2);
    volumes[0].mountPoint = m_root;
    volumes[1].mountPoint = path("gone");
    chooser.drives.setVolumes(volumes);

    QCOMPARE(errorBoxText([&] { QTest::keyClick(&chooser.drives, Qt::Key_Down); }),
             QStringLiteral("I/O ｴﾗｰ (21)."));
    // The box stays on the volume the user chose, while the other controls keep showing the
    // directory that is still open.
    QCOMPARE(chooser.drives.currentIndex(), 1);
    QCOMPARE(chooser.directories.directory(), path("a"));
    QCOMPARE(currentDirectory(), path("a"));
    QCOMPARE(chooser.files.fileList().directory(), path("a"));
    QCOMPARE(fileNames(chooser.files.fileList()), (QByteArrayList{"one.txt", "two.txt"}));

    // Going back raises no error and finds the directory that was open all along.
    QCOMPARE(errorBoxText([&] { QTest::keyClick(&chooser.drives, Qt::Key_Up); }), QString());
    QCOMPARE(chooser.drives.currentIndex(), 0);
    QCOMPARE(chooser.directories.directory(), path("a"));
    QCOMPARE(currentDirectory(), path("a"));
    QCOMPARE(chooser.files.fileList().directory(), path("a"));

    // Once the volume is there, it can be entered.
    makeDir(path("gone"));
    // The earlier failure is not remembered against the volume: choosing it again tries afresh.
    QCOMPARE(errorBoxText([&] { QTest::keyClick(&chooser.drives, Qt::Key_Down); }), QString());
    QCOMPARE(chooser.files.fileList().directory(), path("gone"));
}

void TestDirectoryChooser::openListShowsWholeLines()
{
    Chooser chooser;
    Volumes volumes(2);
    volumes[0].mountPoint = m_root;
    volumes[1].mountPoint = m_root + "/a";
    // Sixty wide letters make a line that cannot fit a box of 145 pixels.
    volumes[1].label = QByteArray(60, 'L');
    chooser.drives.setVolumes(volumes);
    // As narrow as in the main window, in a style that opens the list no wider than the box by itself.
    chooser.drives.setFixedWidth(145);
    const std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("windows")));
    // Makes sure the style behaves as the test needs, since a style with the other kind of popup
    // might widen the list by itself.
    QVERIFY(style && !style->styleHint(QStyle::SH_ComboBox_Popup));
    chooser.drives.setStyle(style.get());
    chooser.drives.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser.drives));
    chooser.drives.showPopup();
    QAbstractItemView *open = chooser.drives.view();
    QTRY_VERIFY(open->isVisible());
    // The box is narrower than the label's line; the open list is not.
    const int line = open->fontMetrics().horizontalAdvance(chooser.drives.itemText(1));
    QVERIFY(chooser.drives.width() < line);
    // Measured on the viewport, the part the text is drawn in, so frame and scroll bar do not
    // count.
    QVERIFY(open->viewport()->width() > line);
    chooser.drives.hidePopup();
    // setStyle() does not take ownership, and the style is destroyed before the box because it was
    // declared later; the box has to let go of it first.
    chooser.drives.setStyle(nullptr);
}

void TestDirectoryChooser::longNamesAreClipped()
{
    // 201 bytes, which stays under the usual limit of 255 for a file name yet is far too long for
    // the list.
    const QByteArray longName = "z" + QByteArray(200, 'x');
    makeDir(path(longName));
    Chooser chooser;
    DirectoryListBox &list = chooser.directories;
    list.setDirectory(path(longName));
    list.resize(145, 105);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    fixture::settle();
    // The item keeps the whole name; the clipping happens when it is drawn.
    QCOMPARE(list.item(list.currentRow())->text().toUtf8(), longName);

    // Moved on from the keyboard, as a user reaching for the whole name would.
    QTest::keyClick(&list, Qt::Key_End);
    QTest::keyClick(&list, Qt::Key_Right);
    QTest::qWait(0);
    // Not only hidden: with a range of 0 the list cannot be scrolled sideways by keys either.
    QVERIFY(!list.horizontalScrollBar()->isVisible());
    QCOMPARE(list.horizontalScrollBar()->value(), 0);
    QCOMPARE(list.horizontalScrollBar()->maximum(), 0);
    // Cut at the edge, not shortened with an ellipsis, and whole in the hint over it; a line that fits
    // has the list's hint.
    QCOMPARE(list.textElideMode(), Qt::ElideNone);
    // The part before the bar is the short hint, which is what a line that fits shows, here "L".
    list.setProperty("hint", u"L|"_s);
    list.setProperty("showHint", true);
    // Asks for the hint two pixels from the right edge, at the middle of the row, where a long
    // name is cut off.
    const auto hintOver = [&](int row) {
        const QRect line = list.visualItemRect(list.item(row));
        const QPoint at =
            list.viewport()->mapToGlobal(QPoint(list.viewport()->width() - 2, line.center().y()));
        return HintController::hintFor(list.viewport(), at);
    };
    QCOMPARE(hintOver(list.currentRow()), QString::fromLatin1(longName));
    // Row 0 is the mount point's line, short enough here to fit, so the list's own hint comes
    // through.
    QCOMPARE(hintOver(0), u"L"_s);
}

QTEST_MAIN(TestDirectoryChooser)
#include "tst_directorychooser.moc"
