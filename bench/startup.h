// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace zorvel::bench {

// What a start-up child shows.
enum class StartupWindow
{
    Main,     // the program's windows, made as its start-up makes them
    Bare,     // an empty Qt window
    Labelled, // a Qt window with one line of Japanese text, which starts the font system
};

// The name of the kind on the child's command line, and back; an unknown name gives Bare.
const char *startupWindowName(StartupWindow window);
StartupWindow startupWindowNamed(const std::string &name);

// In a child process: starts with that window in the given directory, and prints the monotonic clock once
// the window has been painted. Qt takes its own options (-platform, -display) from the arguments.
int startupChild(int argc, char **argv, StartupWindow kind, const std::string &directory);

// Spawns that child of this program, with Qt's options, and returns the seconds from the spawn to the
// painted window.
double startupSeconds(const std::string &self, StartupWindow kind, const std::string &directory,
                      const std::vector<std::string> &qtOptions);

} // namespace zorvel::bench
