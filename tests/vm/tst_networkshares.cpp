// SPDX-License-Identifier: GPL-3.0-or-later
#include "fixture.h"
#include "guest.h"
#include "realmedia.h"
#include "sequencename.h"

#include <QHash>
#include <QTest>
#include <atomic>
#include <poll.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

using guest::Kind;
using guest::Volume;

Q_DECLARE_METATYPE(guest::Kind)

namespace {

void addShares()
{
    QTest::addColumn<Kind>("kind");
    for (Kind kind : {Kind::Nfs3, Kind::Nfs42, Kind::Smb3})
        QTest::newRow(guest::kindName(kind)) << kind;
}

// The number of a name base + four digits + ".txt"; -1 for any other name.
int numberOf(QByteArrayView name, QByteArrayView baseName)
{
    if (!name.startsWith(baseName) || !name.endsWith(".txt") || name.size() != baseName.size() + 8)
        return -1;
    bool ok = false;
    const int number = name.sliced(baseName.size(), 4).toInt(&ok);
    return ok ? number : -1;
}

// A program on the server, writing straight into the exported directory: each time a final name of the run
// appears there, it makes the next one with an exclusive create, as a camera's uploader or a second copy
// of the tool would, so that its create meets the run's rename of that name.
class ServerRacer
{
public:
    ServerRacer(const QByteArray &directory, const QByteArray &baseName)
        : m_directory(directory), m_baseName(baseName)
    {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0 && ::inotify_add_watch(m_fd, directory.constData(), IN_CREATE | IN_MOVED_TO) >= 0)
            m_thread = std::thread([this] { race(); });
    }
    ~ServerRacer() { stop(); }
    ServerRacer(const ServerRacer &) = delete;
    ServerRacer &operator=(const ServerRacer &) = delete;

    bool isWatching() const { return m_thread.joinable(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // Valid after stop(): the names it made, with what it wrote into each.
    const QHash<QByteArray, QByteArray> &made() const { return m_made; }

private:
    void race()
    {
        alignas(struct inotify_event) char buffer[64 * 1024];
        while (!m_stop) {
            struct pollfd ready = {m_fd, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0)
                continue;
            const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
            for (ssize_t offset = 0; offset < length;) {
                const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + offset);
                offset += ssize_t(sizeof(struct inotify_event) + event->len);
                const QByteArray name(event->len ? event->name : "");
                const int number = numberOf(name, m_baseName);
                if (number < 0 || m_made.contains(name))
                    continue;
                // The run asks for the next name and then renames onto it, a few round trips later: a delay
                // that differs from name to name, up to 3 ms, makes some creates land in between.
                ::usleep(useconds_t((number * 7) % 31) * 100);
                make(m_baseName + QByteArray::number(number + 1).rightJustified(4, '0') + ".txt");
            }
        }
    }

    void make(const QByteArray &name)
    {
        const int fd =
            ::open((m_directory + '/' + name).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        const QByteArray data = "theirs: " + name;
        if (::write(fd, data.constData(), size_t(data.size())) == data.size())
            m_made.insert(name, data);
        ::close(fd);
    }

    QByteArray m_directory;
    QByteArray m_baseName;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    QHash<QByteArray, QByteArray> m_made;
};

} // namespace

class NetworkShares : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString missing = guest::missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
    }

    // The whole cycle on a share, with Japanese names and a Japanese base name, judged by what the server
    // holds afterwards.
    void japaneseNames_data() { addShares(); }
    void japaneseNames()
    {
        QFETCH(Kind, kind);
        Volume volume(kind);
        QVERIFY2(volume.error().isEmpty(), qPrintable(volume.error()));
        const QByteArray dir = volume.directory();
        const QByteArrayList names{"写真　一.jpg", "ﾒﾓ.txt", "データ.tar.gz", "IMG_0001.JPG", "readme"};
        for (const QByteArray &name : names)
            QVERIFY2(fixture::write(dir, name, "data of " + name), name.constData());
        const QByteArray baseName("旅行_");
        const realmedia::RunOutcome outcome = realmedia::runRename(dir, baseName, 1);
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        QVERIFY(outcome.report.failures.empty());
        QCOMPARE(outcome.shown.size(), names.size());

        const QByteArray server = volume.serverDirectory();
        QByteArrayList expected;
        for (qsizetype position = 0; position < outcome.shown.size(); ++position) {
            const QByteArray &shown = outcome.shown[position];
            expected.append(zorvel::finalName(baseName, 1, position, shown));
            QCOMPARE(fixture::contents(server, expected.last()), "data of " + shown);
        }
        std::sort(expected.begin(), expected.end());
        QCOMPARE(fixture::entries(server), expected);
    }

    // Another program on the server makes the run's final names while it runs: none of its files may be
    // replaced, and every file of the run stays there once, with its data.
    void raceOnServer_data() { addShares(); }
    void raceOnServer()
    {
        QFETCH(Kind, kind);
        Volume volume(kind);
        QVERIFY2(volume.error().isEmpty(), qPrintable(volume.error()));
        const QByteArray server = volume.serverDirectory();
        constexpr int files = 300;
        for (int i = 0; i < files; ++i)
            QVERIFY(fixture::write(server, "IMG_" + QByteArray::number(i) + ".txt",
                                   "data " + QByteArray::number(i)));
        const QByteArray baseName("Race_");
        ServerRacer racer(server, baseName);
        QVERIFY(racer.isWatching());
        const realmedia::RunOutcome outcome = realmedia::runRename(volume.directory(), baseName, 0);
        racer.stop();
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));

        int replaced = 0;
        for (auto it = racer.made().cbegin(); it != racer.made().cend(); ++it)
            replaced += fixture::contents(server, it.key()) != it.value();
        QHash<QByteArray, int> runFiles;
        for (const QByteArray &name : fixture::entries(server)) {
            const QByteArray data = fixture::contents(server, name);
            if (data.startsWith("data "))
                ++runFiles[data];
        }
        qInfo(
            "%s: the other program made %lld names; %d of them replaced; the run kept %lld of its %d files, "
            "%zu refused",
            guest::kindName(kind), racer.made().size(), replaced, runFiles.size(), files,
            outcome.report.failures.size());
        QCOMPARE(replaced, 0);
        QCOMPARE(runFiles.size(), files);
        for (auto it = runFiles.cbegin(); it != runFiles.cend(); ++it)
            QCOMPARE(it.value(), 1);
    }
};

QTEST_GUILESS_MAIN(NetworkShares)
#include "tst_networkshares.moc"
