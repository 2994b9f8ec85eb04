// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelist.h"
#include "fixture.h"
#include "inventory.h"
#include "renamerun.h"
#include "sequencename.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <unistd.h>
#include <utility>

using namespace zorvel;
using fixture::listed;
using fixture::renameAll;

namespace {

constexpr int fileCount = 20000;
const QByteArray baseName("FaileName_");

// Where the child stops to be killed. Live: it goes on renaming, slowed down, until the kill lands.
enum class Stop
{
    Live,
    BetweenFiles,
    BetweenLinkAndUnlink
};

[[noreturn]] void announceAndWait()
{
    std::fputs("half\n", stdout);
    std::fflush(stdout);
    for (;;)
        ::pause();
}

// The calls of a file system without RENAME_NOREPLACE; one unlink can be made to wait for the kill.
class FallbackFileSystem : public fixture::TestFileSystem
{
public:
    int waitAtUnlink = -1;

    int unlinkAt(int dirFd, const QByteArray &name) override
    {
        if (m_unlinks++ == waitAtUnlink)
            announceAndWait();
        return TestFileSystem::unlinkAt(dirFd, name);
    }

private:
    int m_unlinks = 0;
};

// The child: a whole run on the directory, told the parent half of the given pass is done, killed then.
int runChild(const QByteArray &dir, int pass, Stop stop)
{
    FallbackFileSystem fs;
    fs.refuseNoReplaceFlag = stop != Stop::Live;
    FileList list(fs);
    fixture::setDirectory(list, dir);
    // Each file's rename makes one name: by a rename, or by a link where there is no RENAME_NOREPLACE.
    const int from = (pass - 1) * list.count() + list.count() / 2;
    if (stop == Stop::BetweenLinkAndUnlink)
        fs.waitAtUnlink = from;
    int made = 0;
    bool announced = false;
    fs.meanwhile = [&](QByteArrayView call, const QByteArray &) {
        if ((call != "rename" && call != "link") || made++ < from)
            return;
        if (stop == Stop::BetweenFiles)
            announceAndWait();
        if (stop == Stop::Live && !std::exchange(announced, true)) {
            std::fputs("half\n", stdout);
            std::fflush(stdout);
        }
        // The rest of the pass goes slowly (ten seconds), so that the kill lands in it even on a busy
        // machine.
        ::usleep(1000);
    };
    renameAll(list, baseName, 0);
    return 0;
}

} // namespace

Q_DECLARE_METATYPE(Stop)

// A run killed with SIGKILL half-way through a pass, on a directory of 20,000 files: every file is still
// there, whole, under its old, temporary or final name, and a second run numbers them all in order.
class TestKilledRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondRunNumbersAll_data();
    void secondRunNumbersAll();
};

void TestKilledRun::secondRunNumbersAll_data()
{
    QTest::addColumn<int>("pass");
    QTest::addColumn<Stop>("stop");
    QTest::addColumn<int>("doubled"); // files found under two names after the kill
    QTest::newRow("first pass") << 1 << Stop::Live << 0;
    QTest::newRow("second pass") << 2 << Stop::Live << 0;
    QTest::newRow("second pass, link and unlink") << 2 << Stop::BetweenFiles << 0;
    // The one window of the fallback: the new name made, the old one not yet removed.
    QTest::newRow("first pass, between link and unlink") << 1 << Stop::BetweenLinkAndUnlink << 1;
}

void TestKilledRun::secondRunNumbersAll()
{
    QFETCH(int, pass);
    QFETCH(Stop, stop);
    QFETCH(int, doubled);

    const fixture::ScratchDir scratch;
    QVERIFY(scratch.isValid());
    const QByteArray dir = scratch.path();
    QList<int> numbers(fileCount);
    std::iota(numbers.begin(), numbers.end(), 0);
    std::shuffle(numbers.begin(), numbers.end(), QRandomGenerator(pass));
    for (const int n : numbers) {
        const QByteArray name = "photo " + QByteArray::number(n) + (n % 3 ? ".jpg" : n % 2 ? ".JPG" : ".png");
        QVERIFY(fixture::write(dir, name, inventory::uniqueContents(name, n)));
    }
    const inventory::Files before = inventory::regularFiles(dir);
    QCOMPARE(before.size(), fileCount);

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QFile::decodeName(dir),
                                                          QString::number(pass), QString::number(int(stop))});
    QVERIFY(child.waitForStarted());
    while (!child.canReadLine())
        QVERIFY2(child.waitForReadyRead(60000), "the child never got half-way");
    QCOMPARE(child.readLine(), QByteArray("half\n"));
    QVERIFY(::kill(pid_t(child.processId()), SIGKILL) == 0);
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    // Every file whole, once (but for the fallback's window), under a name the run may give it; the kill
    // came in the middle of the pass.
    const QHash<QByteArray, QByteArray> afterKill = inventory::digestsByName(dir);
    QCOMPARE(afterKill.size(), fileCount + doubled);
    QSet<QByteArray> seen;
    int old = 0;
    int temporary = 0;
    int final = 0;
    for (auto it = afterKill.cbegin(); it != afterKill.cend(); ++it) {
        const QByteArray &name = it.key();
        QVERIFY2(before.contains(it.value()), name.constData());
        seen.insert(it.value());
        const QByteArray &oldName = before[it.value()];
        QVERIFY2(inventory::isRunName(name, oldName, baseName), name.constData());
        (name == oldName ? old : name.startsWith(temporaryPrefix) ? temporary : final) += 1;
    }
    QCOMPARE(seen.size(), fileCount);
    if (pass == 1) {
        QVERIFY(old > 0 && temporary > 0);
        QCOMPARE(final, 0);
    } else {
        QVERIFY(temporary > 0 && final > 0);
        QCOMPARE(old, 0);
    }

    // A second run renames every name the list shows, numbered in the order shown.
    FileList list(zorvel::FileSystem::system());
    fixture::setDirectory(list, dir);
    const QByteArrayList shown = listed(list);
    QCOMPARE(shown.size(), fileCount + doubled);
    const RenameReport report = renameAll(list, baseName, 0);
    QCOMPARE(report.failures.size(), size_t(0));
    QCOMPARE(report.count, fileCount + doubled);
    const QHash<QByteArray, QByteArray> afterRun = inventory::digestsByName(dir);
    QCOMPARE(afterRun.size(), shown.size());
    for (qsizetype p = 0; p < shown.size(); ++p) {
        const QByteArray name = finalName(baseName, 0, p, shown[p]);
        QCOMPARE(list.name(int(p)), name);
        QVERIFY2(afterRun.value(name) == afterKill.value(shown[p]), name.constData());
    }
}

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        return runChild(argv[2], std::atoi(argv[3]), Stop(std::atoi(argv[4])));
    }
    QCoreApplication app(argc, argv);
    TestKilledRun test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_killedrun.moc"
