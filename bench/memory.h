#pragma once

#include <string>

namespace zorvel::bench {

// In a child process: lists the directory with the core's file list alone, or in the shown main window,
// and prints the growth of the resident memory per listed entry, in bytes. The list is made in the
// parking directory first, so that only the listing of the directory counts.
int memoryChild(int argc, char **argv, bool window, const std::string &directory, const std::string &parking);

// Spawns that child of this program and returns what it printed.
double residentBytesPerEntry(const std::string &self, bool window, const std::string &directory,
                             const std::string &parking);

} // namespace zorvel::bench
