// SPDX-License-Identifier: GPL-3.0-or-later
#include "endsignals.h"

#include "renamerun.h"

#include <atomic>
#include <csignal>

namespace zorvel {

namespace {

std::atomic<RenameRun *> runToStop{nullptr};
std::atomic<int> received{0};

void onEndSignal(int signal)
{
    if (RenameRun *run = runToStop.load()) {
        received.store(signal);
        run->requestStop();
        return;
    }
    // No run: end as the signal would have ended the program without this handler.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

void installEndSignalHandlers()
{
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
