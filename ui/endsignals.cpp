// SPDX-License-Identifier: GPL-3.0-or-later
#include "endsignals.h"

#include "listingreader.h"
#include "mediumsilence.h"
#include "renamerun.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <atomic>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace zorvel {

namespace {

std::atomic<RenameRun *> runToStop{nullptr};
std::atomic<int> received{0};
// When the first signal asked the run to stop, in milliseconds of the monotonic clock; 0 before.
std::atomic<qint64> stopAskedAt{0};
// Written by the handler to end the event loop.
int wakeFd = -1;

// As the signal would have ended the program without this handler, once the handler returns.
void endAsWithoutHandler(int signal)
{
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Ends the event loop with 128 + the signal received.
void wakeEventLoop()
{
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd, &byte, 1);
}

qint64 monotonicMilliseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void onEndSignal(int signal)
{
    if (RenameRun *run = runToStop.load()) {
        const qint64 now = monotonicMilliseconds();
        qint64 asked = 0;
        if (stopAskedAt.compare_exchange_strong(asked, now)) {
            received.store(signal);
            run->requestStop();
            return;
        }
        // A run that has not stopped long after it was asked may be held by a medium that never answers:
        // another signal then ends the event loop, and the program leaves the run (leaveHeldRun). One that
        // follows closely is a log-out's SIGHUP after its SIGTERM, and waits with the first.
        if (now - asked >= silenceNoticed) {
            if (wakeFd < 0) {
                endAsWithoutHandler(signal);
                return;
            }
            received.store(signal);
            wakeEventLoop();
        }
        return;
    }
    // A directory read that waits on a medium not answering keeps the process, and with it the windows'
    // connection to the display, until the medium answers, whatever kills it: the event loop ends instead,
    // so that the windows go.
    if (wakeFd >= 0 && ListingReader::readsGoing() > 0) {
        received.store(signal);
        wakeEventLoop();
        return;
    }
    endAsWithoutHandler(signal);
}

} // namespace

void installEndSignalHandlers()
{
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
        auto *notifier = new QSocketNotifier(wake[0], QSocketNotifier::Read, qApp);
        QObject::connect(notifier, &QSocketNotifier::activated, qApp,
                         [] { QCoreApplication::exit(128 + received.load()); });
        wakeFd = wake[1];
    }
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    // The run's system calls go on rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

void setRunToStop(RenameRun *run)
{
    runToStop.store(run);
}

int endSignalReceived()
{
    return received.load();
}

void leaveHeldRun()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        window->hide();
    // The display hears of it before the process ends.
    QCoreApplication::processEvents();
    ::_exit(128 + received.load());
}

} // namespace zorvel
