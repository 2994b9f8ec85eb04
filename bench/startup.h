#pragma once

#include <string>

namespace zorvel::bench {

// In a child process: starts as the program does (the main window, or a bare Qt window for comparison) in
// the given directory, and prints the monotonic clock once the window has been painted.
int startupChild(int argc, char **argv, bool mainWindow, const std::string &directory);

// Spawns that child of this program and returns the seconds from the spawn to the painted window.
double startupSeconds(const std::string &self, bool mainWindow, const std::string &directory);

} // namespace zorvel::bench
