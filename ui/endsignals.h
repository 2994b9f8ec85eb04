// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zorvel {

class RenameRun;

// SIGTERM, SIGINT and SIGHUP (a log-out, a shutdown, kill, Ctrl+C) end the program at once, as ever,
// except while a run goes: then they ask the run to stop at its next safe point, and the program ends
// once it has. While a directory read goes, they end the event loop, with 128 + the signal. Needs the
// application object.
void installEndSignalHandlers();
// The run those signals stop, or nullptr.
void setRunToStop(RenameRun *run);
// The signal that asked the program to end during the run or a directory read, or 0.
int endSignalReceived();

} // namespace zorvel
