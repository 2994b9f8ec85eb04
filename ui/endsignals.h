// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zorvel {

class RenameRun;

// SIGTERM, SIGINT and SIGHUP (a log-out, a shutdown, kill, Ctrl+C) end the program at once, as ever,
// except while a run goes: then the first asks the run to stop at its next safe point, and the program
// ends once it has; one that comes 3 s or more after it ends the event loop, for leaveHeldRun. While a
// directory read goes, they end the event loop. The loop ends with 128 + the signal. Needs the
// application object.
void installEndSignalHandlers();
// The run those signals stop, or nullptr.
void setRunToStop(RenameRun *run);
// The signal that asked the program to end during the run or a directory read, or 0.
int endSignalReceived();
// For the event loop ended during a run: the run's thread may wait in any call, on the dialog's objects,
// for a medium that never answers, so nothing is taken down. The windows go from the screen and the
// process ends with 128 + the signal; the kernel keeps it until the medium answers the call.
[[noreturn]] void leaveHeldRun();

} // namespace zorvel
