// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZORVELOK.h"
#include "Zorvel100.h"
#include "application.h"
#include "endsignals.h"
#include "fixture.h"
#include "inventory.h"
#include "programwindows.h"
#include "realmedia.h"
#include "sequencename.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstring>

using realmedia::Medium;
using namespace Qt::StringLiterals;

namespace {

const QByteArray baseName("FaileName_");
const QByteArrayList files{"IMG_0001.jpg", "IMG_0002.jpg", "IMG_0003.jpg", "IMG_0004.jpg", "IMG_0005.jpg"};
// The medium leaves only the last resort of a no-replace rename: an empty file of the run's own on the new
// name, then the rename over it.
const QStringList reservationOnly{u"--no-rename-flags"_s, u"--link-error=EPERM"_s};

void say(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The program as main() makes it, in the directory it was started in, driven as the user would:
//   idle      says "ready" with the main window up;
//   finished  runs, and says "ready" in the finished view;
//   run       runs, says "asked" once an end signal has reached it, and the dialog's two lines at the end;
//   close     runs, closes the dialog and the main window at once, and says "closed" if both are still up.
int runChild(int argc, char **argv, const QByteArray &mode)
{
    zorvel::Application app(argc, argv);
    zorvel::installEndSignalHandlers();
    zorvel::ProgramWindows windows;
    Form1->show();

    if (mode == "run") {
        QObject::connect(&app, &QCoreApplication::aboutToQuit, [] {
            say(qPrintable(OKBottomDlg->Label1->text()));
            say(qPrintable(OKBottomDlg->Label2->text()));
        });
    }
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (mode == "run" && zorvel::endSignalReceived() != 0) {
            say("asked");
            watch.stop();
        } else if (mode == "finished" && OKBottomDlg->Button1->isVisible()) {
            say("ready");
            watch.stop();
        }
    });
    QTimer::singleShot(0, [&] {
        if (mode == "idle") {
            say("ready");
            return;
        }
        // The list and the confirmation come once the directory has answered.
        fixture::settle();
        Form1->Button1->click();
        fixture::settle();
        OKBottomDlg->OKBtn->click();
        if (mode == "close") {
            OKBottomDlg->close();
            Form1->close();
            say(OKBottomDlg->isVisible() && OKBottomDlg->isRunning() && Form1->isVisible() ? "closed"
                                                                                           : "gone");
        }
        watch.start(10);
    });
    return app.exec();
}

// The next line the child says.
QByteArray nextLine(QProcess &child)
{
    while (!child.canReadLine()) {
        if (!child.waitForReadyRead(60000))
            return {};
    }
    return child.readLine().trimmed();
}

bool writeFiles(const QByteArray &dir)
{
    for (int i = 0; i < files.size(); ++i) {
        if (!fixture::write(dir, files[i], inventory::uniqueContents(files[i], i)))
            return false;
    }
    return true;
}

} // namespace

// How the program ends when asked to during a run, by a signal or by closing its window, on a medium that
// holds an operation so that the request lands in the middle of a rename.
class TestProgramEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signalStopsTheRunSafely_data();
    void signalStopsTheRunSafely();
    void signalEndsAtOnceOutsideARun_data();
    void signalEndsAtOnceOutsideARun();
    void closeEndsAfterTheRun();
    void laterSignalEndsAHeldRun();

private:
    void start(QProcess &child, const QByteArray &dir, const char *mode);
};

void TestProgramEnd::start(QProcess &child, const QByteArray &dir, const char *mode)
{
    child.setWorkingDirectory(QFile::decodeName(dir));
    child.start(QCoreApplication::applicationFilePath(), {u"--child"_s, QString::fromLatin1(mode)});
    QVERIFY(child.waitForStarted());
}

void TestProgramEnd::signalStopsTheRunSafely_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QStringList>("holds"); // one after the other, each until the next is held
    QTest::addColumn<QByteArrayList>("held");
    QTest::addColumn<QString>("standing"); // what the program says of the files before it ends

    const QString firstPassStopped =
        u"ファイルは元の名前のまま2個（IMG_0004.jpg、IMG_0005.jpg）、一時ファイル名（ZORVEL_TMPFILE_…）3個"
        u"（ZORVEL_TMPFILE_0000.jpg、ZORVEL_TMPFILE_0001.jpg、ZORVEL_TMPFILE_0002.jpg）です。"_s;
    QTest::newRow("SIGTERM while the first pass reserves a name")
        << SIGTERM << QStringList{u"--hold=create:ZORVEL_TMPFILE_0002*"_s}
        << QByteArrayList{"create /ZORVEL_TMPFILE_0002.jpg"} << firstPassStopped;
    QTest::newRow("SIGINT between the reservation and the rename over it")
        << SIGINT
        << QStringList{u"--hold=create:ZORVEL_TMPFILE_0002*"_s, u"--hold=rename:ZORVEL_TMPFILE_0002*"_s}
        << QByteArrayList{"create /ZORVEL_TMPFILE_0002.jpg", "rename /IMG_0003.jpg /ZORVEL_TMPFILE_0002.jpg"}
        << firstPassStopped;
    QTest::newRow("SIGHUP while the second pass reserves a name")
        << SIGHUP << QStringList{u"--hold=create:FaileName_0001*"_s}
        << QByteArrayList{"create /FaileName_0001.jpg"}
        << u"ファイルは一時ファイル名（ZORVEL_TMPFILE_…）3個（ZORVEL_TMPFILE_0002.jpg、ZORVEL_TMPFILE_0003."
           u"jpg、"
           u"ZORVEL_TMPFILE_0004.jpg）、新しい名前2個です。"_s;
}

// The run finishes the rename it is in, leaves no empty reservation behind, says where the files stand and
// the program ends as the signal asked: every file is there once, whole, under a name the run may give it.
void TestProgramEnd::signalStopsTheRunSafely()
{
    QFETCH(int, signal);
    QFETCH(QStringList, holds);
    QFETCH(QByteArrayList, held);
    QFETCH(QString, standing);

    realmedia::Mount mount(Medium::FaultFs, reservationOnly + QStringList{holds.first()});
    REALMEDIA_MOUNT(mount);
    const QByteArray dir = mount.path();
    QVERIFY(writeFiles(dir));
    const inventory::Files before = inventory::regularFiles(dir);

    QProcess child;
    start(child, dir, "run");
    for (qsizetype i = 0; i < holds.size(); ++i) {
        QVERIFY(mount.setFaults(reservationOnly + QStringList{holds[i]}));
        QTRY_COMPARE_WITH_TIMEOUT(mount.held(), QByteArrayList{held[i]}, 60000);
    }
    QCOMPARE(child.state(), QProcess::Running);
    QCOMPARE(::kill(pid_t(child.processId()), signal), 0);
    QCOMPARE(nextLine(child), QByteArray("asked"));
    QVERIFY(mount.setFaults(reservationOnly));

    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 128 + signal);
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()),
             u"ファイル名変更を中止しました。\nプログラムを終了します。\n"_s);
    const QString said = QString::fromUtf8(child.readAllStandardError());
    QVERIFY2(said.contains(u"終了を求められたため、名前の変更を中止しました。\n"_s + standing),
             qPrintable(said));

    QByteArrayList doubled;
    const inventory::Files afterwards = inventory::regularFiles(dir, &doubled);
    QCOMPARE(doubled, QByteArrayList());
    QCOMPARE(fixture::entries(dir).size(), files.size());
    QCOMPARE(afterwards.size(), before.size());
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QVERIFY2(afterwards.contains(it.key()), it.value().constData());
        QVERIFY2(inventory::isRunName(afterwards[it.key()], it.value(), baseName),
                 afterwards[it.key()].constData());
    }
}

void TestProgramEnd::signalEndsAtOnceOutsideARun_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QByteArray>("mode");
    QTest::newRow("SIGTERM, main window") << SIGTERM << QByteArray("idle");
    QTest::newRow("SIGINT, main window") << SIGINT << QByteArray("idle");
    QTest::newRow("SIGHUP, main window") << SIGHUP << QByteArray("idle");
    QTest::newRow("SIGTERM, finished view") << SIGTERM << QByteArray("finished");
}

// Outside a run the signals end the program as they would without a handler.
void TestProgramEnd::signalEndsAtOnceOutsideARun()
{
    QFETCH(int, signal);
    QFETCH(QByteArray, mode);

    const fixture::ScratchDir scratch;
    QVERIFY(scratch.isValid());
    QVERIFY(writeFiles(scratch.path()));
    QProcess child;
    start(child, scratch.path(), mode.constData());
    QCOMPARE(nextLine(child), QByteArray("ready"));
    QCOMPARE(::kill(pid_t(child.processId()), signal), 0);
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(child.exitCode(), signal);
}

// A close given while the run goes is kept: the program ends once the run has renamed every file.
void TestProgramEnd::closeEndsAfterTheRun()
{
    realmedia::Mount mount(Medium::FaultFs, {u"--hold=rename:ZORVEL_TMPFILE_0002*"_s});
    REALMEDIA_MOUNT(mount);
    const QByteArray dir = mount.path();
    QVERIFY(writeFiles(dir));
    const inventory::Files before = inventory::regularFiles(dir);

    QProcess child;
    start(child, dir, "close");
    QCOMPARE(nextLine(child), QByteArray("closed"));
    QTRY_COMPARE_WITH_TIMEOUT(mount.held(), QByteArrayList{"rename /IMG_0003.jpg /ZORVEL_TMPFILE_0002.jpg"},
                              60000);
    QCOMPARE(child.state(), QProcess::Running);
    QVERIFY(mount.setFaults({}));

    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const inventory::Files afterwards = inventory::regularFiles(dir);
    QCOMPARE(fixture::entries(dir).size(), files.size());
    for (qsizetype p = 0; p < files.size(); ++p)
        QCOMPARE(afterwards.value(before.key(files[p])), zorvel::finalName(baseName, 0, p, files[p]));
}

// A run that a medium holds does not keep the program for good. A signal soon after the first, as a
// log-out sends SIGHUP after SIGTERM, leaves the run to stop; one 3 s or more after it ends the event loop
// at once, and the program without going on with the run once the medium answers: every file is where
// the held run left it.
void TestProgramEnd::laterSignalEndsAHeldRun()
{
    realmedia::Mount mount(Medium::FaultFs, {u"--hold=rename:ZORVEL_TMPFILE_0002*"_s});
    REALMEDIA_MOUNT(mount);
    const QByteArray dir = mount.path();
    QVERIFY(writeFiles(dir));
    const inventory::Files before = inventory::regularFiles(dir);

    QProcess child;
    start(child, dir, "run");
    QTRY_COMPARE_WITH_TIMEOUT(mount.held(), QByteArrayList{"rename /IMG_0003.jpg /ZORVEL_TMPFILE_0002.jpg"},
                              60000);
    QCOMPARE(::kill(pid_t(child.processId()), SIGTERM), 0);
    QCOMPARE(nextLine(child), QByteArray("asked"));
    QCOMPARE(::kill(pid_t(child.processId()), SIGHUP), 0);
    QVERIFY(!child.waitForReadyRead(1000));
    QTest::qWait(3000);
    QCOMPARE(::kill(pid_t(child.processId()), SIGINT), 0);
    // The event loop has ended: the dialog still shows the run.
    QCOMPARE(nextLine(child), QByteArray("ファイル名変更中．．．"));
    QCOMPARE(child.state(), QProcess::Running);

    QVERIFY(mount.setFaults({}));
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 128 + SIGINT);
    QByteArrayList doubled;
    const inventory::Files afterwards = inventory::regularFiles(dir, &doubled);
    QCOMPARE(doubled, QByteArrayList());
    QCOMPARE(afterwards.size(), before.size());
    for (qsizetype p = 0; p < files.size(); ++p) {
        const QByteArray expected = p < 3 ? zorvel::temporaryName(p, files[p]) : files[p];
        QCOMPARE(afterwards.value(before.key(files[p])), expected);
    }
}

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argc, argv, argv[2]);
    QCoreApplication app(argc, argv);
    TestProgramEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_programend.moc"
