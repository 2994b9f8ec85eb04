// SPDX-License-Identifier: GPL-3.0-or-later
#include "endsignals.h"

#include "listingreader.h"
#include "renamerun.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace zorvel {

namespace {

std::atomic<RenameRun *> runToStop{nullptr};
std::atomic<int> received{0};
// Written by the handler to end the event loop.
int wakeFd = -1;

void onEndSignal(int signal)
{
    if (RenameRun *run = runToStop.load()) {
        received.store(signal);
        run->requestStop();
        return;
    }
    // A directory read that waits on a medium not answering keeps the process, and with it the windows'
    // connection to the display, until the medium answers, whatever kills it: the event loop ends instead,
    // so that the windows go.
    if (wakeFd >= 0 && ListingReader::readsGoing() > 0) {
        received.store(signal);
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd, &byte, 1);
        return;
    }
    // No run: end as the signal would have ended the program without this handler.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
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

} // namespace zorvel
