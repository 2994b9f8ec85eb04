// SPDX-License-Identifier: GPL-3.0-or-later
#include "directorywatcher.h"
#include "filelist.h"
#include "filesystem.h"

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

} // namespace

Q_DECLARE_METATYPE(Change)

class TestDirectoryWatcher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void followsTheDirectory_data();
    void followsTheDirectory();
    void burst_data();
    void burst();
    void waitsWhileBusy();
    void followsAnotherDirectory();
    void failedRereadKeepsTheList();

private:
    bool make(const QString &name) const
    {
        QFile file(m_dir->filePath(name));
        return file.open(QIODevice::WriteOnly);
    }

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
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void TestDirectoryWatcher::cleanup()
{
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
    QCOMPARE(names(list), (QStringList{u"a.txt"_s, u"b.txt"_s}));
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
    QFETCH(bool, trickling);

    FileList list(zorvel::FileSystem::system());
    DirectoryWatcher watcher(list);
    QSignalSpy readings(&list, &FileList::modelReset);
    const int files = 100;
    for (int i = 0; i < files; ++i) {
        QVERIFY(make(u"img_%1.jpg"_s.arg(i, 4, 10, QChar(u'0'))));
        if (trickling)
            QCoreApplication::processEvents();
    }
    QTRY_COMPARE(list.count(), files + 2);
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
    QSignalSpy readings(&list, &FileList::modelReset);
    watcher.setBusy(true);
    watcher.setBusy(false);
    QTest::qWait(2 * DirectoryWatcher::shortestPause);
    QCOMPARE(readings.size(), 0);

    watcher.setBusy(true);
    QVERIFY(make(u"c.txt"_s));
    QTest::qWait(2 * DirectoryWatcher::shortestPause);
    QCOMPARE(readings.size(), 0);
    QCOMPARE(list.count(), 2);
    // Meanwhile the directory goes unwatched, and a run reads the list as it goes; what changes after
    // that is read too.
    list.reread();
    QVERIFY(make(u"d.txt"_s));
    QTest::qWait(2 * DirectoryWatcher::shortestPause);
    QCOMPARE(list.count(), 3);

    watcher.setBusy(false);
    QTRY_COMPARE(list.count(), 4);
    QCOMPARE(readings.size(), 2);
    // And watched again.
    QVERIFY(make(u"e.txt"_s));
    QTRY_COMPARE(list.count(), 5);
}

void TestDirectoryWatcher::followsAnotherDirectory()
{
    QVERIFY(QDir(m_dir->path()).mkdir(u"sub"_s));
    FileList list(zorvel::FileSystem::system());
    DirectoryWatcher watcher(list);
    list.setDirectory("sub");
    QSignalSpy readings(&list, &FileList::modelReset);
    QVERIFY(make(u"sub/d.txt"_s));
    QTRY_COMPARE(names(list), QStringList{u"d.txt"_s});
    QCOMPARE(readings.size(), 1);
}

// A reading that fails while nobody asked for one keeps what was listed.
void TestDirectoryWatcher::failedRereadKeepsTheList()
{
    FileList list(zorvel::FileSystem::system());
    DirectoryWatcher watcher(list);
    const QString moved = m_dir->path() + u"-moved"_s;
    QVERIFY(QDir().rename(m_dir->path(), moved));
    QTest::qWait(2 * DirectoryWatcher::shortestPause);
    QCOMPARE(names(list), (QStringList{u"a.txt"_s, u"b.txt"_s}));
    QVERIFY(QDir(moved).removeRecursively());
}

QTEST_GUILESS_MAIN(TestDirectoryWatcher)
#include "tst_directorywatcher.moc"
