// SPDX-License-Identifier: GPL-3.0-or-later
#include "directorywatcher.h"
#include "filelist.h"
#include "filesystem.h"
#include "fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using zorvel::DirectoryWatcher;
using zorvel::FileList;

namespace {

// Checks that a DirectoryWatcher keeps a FileList in step with the disk. For each test init()
// makes a temporary directory with a.txt and b.txt and makes it current, and cleanup() leaves and
// deletes it. The tests build the list, then the watcher, let both settle, and only then change
// files or directories. Results arrive through the event loop, so they are awaited with QTRY
// macros; modelReset signals count the readings and directoryGone signals tell that the listed
// directory went.
QStringList names(const FileList &list)
{
    QStringList shown;
    for (int i = 0; i < list.count(); ++i)
        shown << list.displayName(i);
    return shown;
}

// How the test changes the directory.
enum class Change
{
    Add,
    Remove,
    Rename,
    AddSubdirectory
};

// How the listed directory goes.
enum class Going
{
    DeletedWithFiles,
    Emptied,
    MovedAway,
    // The path exists again afterwards but names a different directory, so looking at the path
    // alone would not reveal the change.
    Replaced,
    ParentDeleted,
};

} // namespace

// QTest stores data columns as QVariant, so both enumerations must be known to the meta-type
// system before addColumn() and QFETCH use them.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Going)

class TestDirectoryWatcher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before, and cleanup() after, each data row, so no row sees the files of
    // another.
    void init();
    void cleanup();

    void followsTheDirectory_data();
    void followsTheDirectory();
    void burst_data();
    void burst();
    void waitsWhileBusy();
    void followsAnotherDirectory();
    void leavesTheDirectoryThatWent_data();
    void leavesTheDirectoryThatWent();
    void followsTheDirectoryMadeAgain();

private:
    // Creates an empty file. The name may hold subdirectories, but they must exist already, or
    // open() fails and the result is false.
    bool make(const QString &name) const
    {
        QFile file(m_dir->filePath(name));
        return file.open(QIODevice::WriteOnly);
    }

    // Held by pointer so that each test can have a new directory and cleanup() can choose when it
    // is deleted.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_start;
};

void TestDirectoryWatcher::init()
{
    m_start = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(make(u"a.txt"_s));
    QVERIFY(make(u"b.txt"_s));
    // The tests build their lists without naming a directory, and such a list shows the current
    // one.
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void TestDirectoryWatcher::cleanup()
{
    // The process has to step out of the directory before reset() deletes it.
    QDir::setCurrent(m_start);
    m_dir.reset();
}

void TestDirectoryWatcher::followsTheDirectory_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("subdirectories");

    const QStringList none;
    QTest::newRow("file added") << Change::Add << QStringList{u"a.txt"_s, u"b.txt"_s, u"c.txt"_s} << none;
    QTest::newRow("file removed") << Change::Remove << QStringList{u"b.txt"_s} << none;
    // The new name sorts after b.txt, so this row checks the order as well as the names.
    QTest::newRow("file renamed") << Change::Rename << QStringList{u"b.txt"_s, u"z.txt"_s} << none;
    // Not listed, but the directory list shows the subdirectories of the same reading.
    QTest::newRow("subdirectory made")
        << Change::AddSubdirectory << QStringList{u"a.txt"_s, u"b.txt"_s} << QStringList{u"sub"_s};
}

void TestDirectoryWatcher::followsTheDirectory()
{
    QFETCH(Change, change);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, subdirectories);

    FileList list(zorvel::FileSystem::system());
    DirectoryWatcher watcher(list);
    fixture::settle();
    // The parentheses keep the macro from taking the comma inside the braces as the end of an
    // argument.
    QCOMPARE(names(list), (QStringList{u"a.txt"_s, u"b.txt"_s}));
    // Attached after settling, so that readings from the setup are not counted.
    QSignalSpy readings(&list, &FileList::modelReset);

    QDir dir(m_dir->path());
    switch (change) {
    case Change::Add:
        QVERIFY(make(u"c.txt"_s));
        break;
    case Change::Remove:
        QVERIFY(dir.remove(u"a.txt"_s));
        break;
    case Change::Rename:
        QVERIFY(dir.rename(u"a.txt"_s, u"z.txt"_s));
        break;
    case Change::AddSubdirectory:
        QVERIFY(dir.mkdir(u"sub"_s));
        break;
    }
    // A rename touches two names and must still cost one reading.
    QTRY_COMPARE(readings.size(), 1);
    QCOMPARE(names(list), listed);
    QStringList subdirectoriesRead;
    for (const QByteArray &name : list.subdirectories())
        subdirectoriesRead << QString::fromUtf8(name);
    QCOMPARE(subdirectoriesRead, subdirectories);
}

void TestDirectoryWatcher::burst_data()
{
    QTest::addColumn<bool>("trickling");
    QTest::newRow("all at once") << false;
    // The window takes each change as it comes; the pause after the first gathers the others.
    QTest::newRow("one by one") << true;
}

// Files written one after the other, as a camera or a copy does, come in with one reading or a few, not
// one for each.
void TestDirectoryWatcher::burst()
{
    // Both rows write the same 100 files; they differ in whether the event loop runs in between.
    QFETCH(bool, trickling);

    FileList list(zorvel::FileSystem::system());
    DirectoryWatcher watcher(list);
    fixture::settle();
    QSignalSpy readings(&list, &FileList::modelReset);
    const int files = 100;
    for (int i = 0; i < files; ++i) {
        // The number is padded to four digits, so i = 7 gives img_0007.jpg.
        QVERIFY(make(u"img_%1.jpg"_s.arg(i, 4, 10, QChar(u'0'))));
        if (trickling)
            QCoreApplication::processEvents();
    }
    // The two extra files are a.txt and b.txt from init(), which makes 102.
    QTRY_COMPARE(list.count(), files + 2);
    // How many readings a trickle takes depends on timing, so the row just asks for fewer than 10.
    // Without event processing in the loop the changes wait until it is over, and exactly one
    // reading is due.
    if (trickling)
        QVERIFY2(readings.size() < files / 10, qPrintable(QString::number(readings.size())));
    else
        QCOMPARE(readings.size(), 1);
}

// Changes seen while busy are read once it is over, and being busy for nothing costs no reading.
void TestDirectoryWatcher::waitsWhileBusy()
{
    FileList list(zorvel::FileSystem::system());
    DirectoryWatcher watcher(list);
    fixture::settle();
    QSignalSpy readings(&list, &FileList::modelReset);
    watcher.setBusy(true);
    watcher.setBusy(false);
    // Twice the shortest pause leaves time for an unwanted reading to happen, and qWait() keeps
    // the event loop running so that it could.
    QTest::qWait(2 * DirectoryWatcher::shortestPause);
    QCOMPARE(readings.size(), 0);

    watcher.setBusy(true);
    QVERIFY(make(u"c.txt"_s));
    QTest::qWait(2 * DirectoryWatcher::shortestPause);
    QCOMPARE(readings.size(), 0);
    // Still a.txt and b.txt: c.txt is on disk but not yet read.
    QCOMPARE(list.count(), 2);
    // Meanwhile the directory goes unwatched, and a run reads the list as it goes; what changes after
    // that is read too.
    fixture::reread(list);
    QVERIFY(make(u"d.txt"_s));
    QTest::qWait(2 * DirectoryWatcher::shortestPause);
    // The explicit reading took in c.txt; d.txt came after it and has to wait.
    QCOMPARE(list.count(), 3);

    watcher.setBusy(false);
    QTRY_COMPARE(list.count(), 4);
    // One reading is the explicit one made while busy, the other follows the end of being busy.
    QCOMPARE(readings.size(), 2);
    // And watched again.
    QVERIFY(make(u"e.txt"_s));
    QTRY_COMPARE(list.count(), 5);
}

void TestDirectoryWatcher::followsAnotherDirectory()
{
    // Made before the watcher exists, so that it does not count as a change.
    QVERIFY(QDir(m_dir->path()).mkdir(u"sub"_s));
    FileList list(zorvel::FileSystem::system());
    DirectoryWatcher watcher(list);
    fixture::settle();
    fixture::setDirectory(list, "sub");
    // Created after the switch, whose own reading would otherwise be counted.
    QSignalSpy readings(&list, &FileList::modelReset);
    QVERIFY(make(u"sub/d.txt"_s));
    QTRY_COMPARE(names(list), QStringList{u"d.txt"_s});
    QCOMPARE(readings.size(), 1);
}

void TestDirectoryWatcher::leavesTheDirectoryThatWent_data()
{
    QTest::addColumn<Going>("going");
    QTest::addColumn<bool>("busy"); // the directory goes while a run holds the list
    // The directory expected in the list afterwards, as a suffix to the temporary directory's
    // path; empty stands for the temporary directory itself.
    QTest::addColumn<QString>("shown");

    QTest::newRow("deleted with its files") << Going::DeletedWithFiles << false << u"/photos"_s;
    // A directory held open tells of nothing when it is removed: only its parent does.
    QTest::newRow("emptied, then deleted") << Going::Emptied << false << u"/photos"_s;
    QTest::newRow("moved away") << Going::MovedAway << false << u"/photos"_s;
    // The list is expected to go up to the parent and not to take the new directory at the old
    // path for the one it showed.
    QTest::newRow("moved away, another made in its place") << Going::Replaced << false << u"/photos"_s;
    // With photos gone too, the nearest directory left is the temporary one, two levels up.
    QTest::newRow("deleted with its parent") << Going::ParentDeleted << false << QString();
    QTest::newRow("deleted while busy") << Going::DeletedWithFiles << true << u"/photos"_s;
}

void TestDirectoryWatcher::leavesTheDirectoryThatWent()
{
    QFETCH(Going, going);
    QFETCH(bool, busy);
    QFETCH(QString, shown);

    QDir dir(m_dir->path());
    QVERIFY(dir.mkpath(u"photos/day"_s));
    // Each level gets a file of its own, so the names in the list show which directory it ended
    // in.
    QVERIFY(make(u"photos/p.jpg"_s) && make(u"photos/day/d.jpg"_s));
    FileList list(zorvel::FileSystem::system());
    DirectoryWatcher watcher(list);
    fixture::settle();
    // An absolute path in the file system's encoding, to be compared byte for byte with
    // list.directory() and the signal's argument.
    const QByteArray day = QFile::encodeName(dir.filePath(u"photos/day"_s));
    fixture::setDirectory(list, day);
    QSignalSpy gone(&watcher, &DirectoryWatcher::directoryGone);
    watcher.setBusy(busy);

    switch (going) {
    case Going::DeletedWithFiles:
        QVERIFY(QDir(dir.filePath(u"photos/day"_s)).removeRecursively());
        break;
    case Going::Emptied:
        QVERIFY(dir.remove(u"photos/day/d.jpg"_s));
        // Waits until the removal of the file has been read, so that the directory's own removal
        // comes as a separate change.
        QTRY_COMPARE(list.count(), 0);
        QVERIFY(dir.rmdir(u"photos/day"_s));
        break;
    case Going::MovedAway:
        QVERIFY(dir.rename(u"photos/day"_s, u"day"_s));
        break;
    case Going::Replaced:
        QVERIFY(dir.rename(u"photos/day"_s, u"day"_s) && dir.mkdir(u"photos/day"_s));
        break;
    case Going::ParentDeleted:
        QVERIFY(QDir(dir.filePath(u"photos"_s)).removeRecursively());
        break;
    }
    // While busy the list must stay on the vanished directory and no signal may come; both are due
    // once setBusy(false) is called.
    if (busy) {
        QTest::qWait(2 * DirectoryWatcher::shortestPause);
        QCOMPARE(gone.size(), 0);
        QCOMPARE(list.directory(), day);
        watcher.setBusy(false);
    }
    QTRY_COMPARE(gone.size(), 1);
    // The signal carries the path that went, not the one now listed.
    QCOMPARE(gone.at(0).at(0).toByteArray(), day);
    QCOMPARE(list.directory(), QFile::encodeName(m_dir->path() + shown));
    // The temporary directory itself holds a.txt and b.txt, photos holds p.jpg.
    const QStringList files = shown.isEmpty() ? QStringList{u"a.txt"_s, u"b.txt"_s} : QStringList{u"p.jpg"_s};
    QCOMPARE(names(list), files);

    // The directory now listed is watched in its turn.
    QVERIFY(make(shown.isEmpty() ? u"new.jpg"_s : shown.mid(1) + u"/new.jpg"_s));
    QTRY_VERIFY(names(list).contains(u"new.jpg"_s));
    // Moving to the parent and reading a new file there must not report a second departure.
    QCOMPARE(gone.size(), 1);
}

// A directory made again at the path the list left is listed once chosen, and followed.
void TestDirectoryWatcher::followsTheDirectoryMadeAgain()
{
    QDir dir(m_dir->path());
    QVERIFY(dir.mkdir(u"day"_s) && make(u"day/old.jpg"_s));
    FileList list(zorvel::FileSystem::system());
    DirectoryWatcher watcher(list);
    fixture::settle();
    const QByteArray day = QFile::encodeName(dir.filePath(u"day"_s));
    fixture::setDirectory(list, day);
    QSignalSpy gone(&watcher, &DirectoryWatcher::directoryGone);
    QVERIFY(dir.rename(u"day"_s, u"day-old"_s));
    // The list must have left the path before a directory is made there again; otherwise this
    // would be the replaced case of the test above.
    QTRY_COMPARE(gone.size(), 1);
    QVERIFY(dir.mkdir(u"day"_s) && make(u"day/new.jpg"_s));

    fixture::setDirectory(list, day);
    // Compared without waiting, since choosing a directory reads it at once.
    QCOMPARE(names(list), QStringList{u"new.jpg"_s});
    QVERIFY(make(u"day/newer.jpg"_s));
    // Shows that the watch is on the new directory and not on the one renamed to day-old, although
    // both had the same path.
    QTRY_COMPARE(names(list), (QStringList{u"new.jpg"_s, u"newer.jpg"_s}));
    QCOMPARE(list.directory(), day);
}

// No window is needed, so the test runs without a display, yet there is an application object for
// the event loop that the waits rely on.
QTEST_GUILESS_MAIN(TestDirectoryWatcher)
#include "tst_directorywatcher.moc"
