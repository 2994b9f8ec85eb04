// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace zorvel::bench {

// In a child process: lists the directory with the core's file list alone, or in the shown main window,
// and prints the growth of the resident memory, in bytes, and the number of listed entries. The list is
// made in the parking directory first, so that only the listing of the directory counts.
int memoryChild(int argc, char **argv, bool window, const std::string &directory, const std::string &parking);

struct ResidentMemory
{
    double perEntry;         // the growth over the large directory's entries, all told
    double marginalPerEntry; // what each entry beyond the small directory's adds
    double fixedBytes;       // the rest, paid once whatever the count: code and tables loaded for it
};

// Spawns that child of this program on both directories.
ResidentMemory residentMemory(const std::string &self, bool window, const std::string &large,
                              const std::string &small, const std::string &parking);

} // namespace zorvel::bench
