// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zorvel::bench {

// Runs the program (argv[0] a path) with the bench's environment and waits for it; throws unless it
// exits with 0.
void runProgram(const std::vector<std::string> &argv);

// Runs the program and returns what it wrote to its standard output, once it has exited with 0.
std::string programOutput(const std::vector<std::string> &argv);

// The same, calling duringRun once the program has written its first line, while it goes on.
std::string programOutput(const std::vector<std::string> &argv, const std::function<void()> &duringRun);

} // namespace zorvel::bench
