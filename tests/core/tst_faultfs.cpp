// SPDX-License-Identifier: GPL-3.0-or-later
#include "fixture.h"
#include "realmedia.h"

#include <QTest>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

using realmedia::Medium;
using namespace Qt::StringLiterals;

namespace {

// The operations a row can put on hold. perform() carries each one out with plain system calls on
// the mounted path.
enum class Action
{
    List,
    Rename,
    SyncDirectory,
    Create,
};

// What each action does through the mount: 0 or the errno it ended with.
int perform(Action action, const QByteArray &dir)
{
    switch (action) {
    case Action::List: {
        DIR *stream = ::opendir(dir.constData());
        if (!stream)
            return errno;
        // readdir() returns null both at the end and on an error, and only errno tells them apart,
        // so it has to be cleared before the loop.
        errno = 0;
        while (::readdir(stream)) {
        }
        // Saved before closedir(), which may change errno.
        const int err = errno;
        ::closedir(stream);
        return err;
    }
    case Action::Rename:
        // The first is not held by a hold that names the second.
        if (::rename((dir + "/x.txt").constData(), (dir + "/y.txt").constData()) != 0 ||
            ::rename((dir + "/a.txt").constData(), (dir + "/b.txt").constData()) != 0)
            return errno;
        return 0;
    case Action::SyncDirectory: {
        const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return errno;
        // fsync() on a directory's descriptor is what reaches the mount as fsyncdir. Its errno is
        // taken before close() can overwrite it.
        const int err = ::fsync(fd) == 0 ? 0 : errno;
        ::close(fd);
        return err;
    }
    case Action::Create: {
        // O_EXCL makes this a real creation: if new.txt already existed, the call would end with
        // EEXIST instead of opening it.
        const int fd = ::open((dir + "/new.txt").constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return errno;
        ::close(fd);
        return 0;
    }
    }
    // Reached only by a value outside the enum, as each case returns.
    return EINVAL;
}

// An action on a thread of its own, released and joined however the test ends.
class Background
{
public:
    // The thread starts in the initialiser list and writes to m_result and m_done, so m_thread
    // must stay the last member: members are initialised in the order they are declared.
    Background(realmedia::Mount &mount, std::function<int()> work)
        : m_mount(mount), m_thread([this, work] {
              // Stored before m_done, so whoever sees isDone() return true also reads the final
              // result.
              m_result = work();
              m_done = true;
          })
    {
    }
    ~Background()
    {
        // The faults go first, because join() would wait forever for an action that is still held.
        // This also covers a test that returns early from a failed check.
        m_mount.setFaults({});
        m_thread.join();
    }
    bool isDone() const { return m_done; }
    // Stays -1 until the work has returned.
    int result() const { return m_result; }

private:
    // Used again in the destructor, so the mount has to outlive this object.
    realmedia::Mount &m_mount;
    std::atomic<int> m_result = -1;
    std::atomic<bool> m_done = false;
    std::thread m_thread;
};

} // namespace

// Lets Action be the type of a test data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Action)

// The fault filesystem's own promises, which the tests of media that do not answer build on.
class TestFaultFs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void holdUntilReleased_data();
    void holdUntilReleased();
    void renameDoneThenEio();
};

void TestFaultFs::holdUntilReleased_data()
{
    QTest::addColumn<QString>("hold");
    QTest::addColumn<Action>("action");
    // The operation and its paths as the mount reports them, counted from the root of the mount.
    QTest::addColumn<QByteArray>("held");
    QTest::addColumn<QByteArrayList>("whileHeld"); // the backing directory while the action waits
    QTest::addColumn<QByteArrayList>("afterwards");

    const QByteArrayList start{"a.txt", "x.txt"};
    QTest::newRow("readdir") << u"--hold=readdir"_s << Action::List << QByteArray("readdir /") << start
                             << start;
    // The pattern b* matches only the second rename. x.txt has already become y.txt while a.txt
    // waits, and the release turns a.txt into b.txt.
    QTest::newRow("rename, matched to the target's name")
        << u"--hold=rename:b*"_s << Action::Rename << QByteArray("rename /a.txt /b.txt")
        << QByteArrayList{"a.txt", "y.txt"} << QByteArrayList{"b.txt", "y.txt"};
    QTest::newRow("fsyncdir") << u"--hold=fsyncdir"_s << Action::SyncDirectory << QByteArray("fsyncdir /")
                              << start << start;
    QTest::newRow("create") << u"--hold=create"_s << Action::Create << QByteArray("create /new.txt") << start
                            << QByteArrayList{"a.txt", "new.txt", "x.txt"};
}

void TestFaultFs::holdUntilReleased()
{
    QFETCH(QString, hold);
    QFETCH(Action, action);
    QFETCH(QByteArray, held);
    QFETCH(QByteArrayList, whileHeld);
    QFETCH(QByteArrayList, afterwards);

    realmedia::Mount mount(Medium::FaultFs);
    REALMEDIA_MOUNT(mount);
    // Both files are written before the hold is set, since the create hold would otherwise stop
    // the test's own writes.
    QVERIFY(fixture::write(mount.path(), "a.txt", "a") && fixture::write(mount.path(), "x.txt", "x"));
    QVERIFY(mount.setFaults({hold}));
    const QByteArray dir = mount.path();
    Background background(mount, [action, dir] { return perform(action, dir); });

    // The thread reaches the mount at a moment of its own, so this polls until the operation shows
    // up as held.
    QTRY_COMPARE(mount.held(), QByteArrayList{held});
    // Read from the backing directory, past the mount, to show that the held operation hasn't
    // taken effect yet.
    QCOMPARE(fixture::entries(mount.backing()), whileHeld);
    // Only the held operation waits.
    struct statvfs st;
    // A request from this thread must be answered while the other one waits.
    QCOMPARE(::statvfs(dir.constData(), &st), 0);
    QVERIFY(!background.isDone());

    // An empty list of faults releases the held operation, which then has to finish with 0, not
    // with an error.
    QVERIFY(mount.setFaults({}));
    QTRY_VERIFY(background.isDone());
    QCOMPARE(background.result(), 0);
    QCOMPARE(mount.held(), QByteArrayList());
    QCOMPARE(fixture::entries(mount.backing()), afterwards);
}

// A reply lost on the way back, with the kernel's caches as most FUSE media keep them.
void TestFaultFs::renameDoneThenEio()
{
    realmedia::Mount mount(Medium::FaultFs, {u"--attr-timeout=1"_s, u"--rename-done-then-eio=b.txt"_s});
    REALMEDIA_MOUNT(mount);
    const QByteArray dir = mount.path();
    QVERIFY(fixture::write(dir, "a.txt", "a") && fixture::write(dir, "c.txt", "c"));

    // The caller sees a failure although the rename has taken place: the backing directory checked
    // below holds b.txt and no a.txt.
    QCOMPARE(::rename((dir + "/a.txt").constData(), (dir + "/b.txt").constData()), -1);
    QCOMPARE(errno, EIO);
    // A target other than b.txt isn't matched, so this rename succeeds and reports it.
    QCOMPARE(::rename((dir + "/c.txt").constData(), (dir + "/d.txt").constData()), 0);
    QCOMPARE(fixture::entries(mount.backing()), (QByteArrayList{"b.txt", "d.txt"}));
    // The contents written as a.txt show that the file itself moved.
    QCOMPARE(fixture::contents(mount.backing(), "b.txt"), QByteArray("a"));
}

QTEST_GUILESS_MAIN(TestFaultFs)
#include "tst_faultfs.moc"
