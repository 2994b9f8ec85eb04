// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace zorvel::bench {

// What the idle main window cost while it watched a directory that another process flooded.
struct FloodCost
{
    int names = 0;             // listed before the flood
    double listedBytes = 0;    // resident once listed
    double peakBefore = 0;     // the resident peak up to then, the first listing's
    double peakAfter = 0;      // the resident peak once the flood was over
    double processorShare = 0; // processor time over wall time during the flood, all threads
    int rereads = 0;           // listings shown during the flood
    long changes = 0;          // files made and removed by the flooding process
};

// The window, in a child process, lists the directory (made afresh with count empty files whose names
// are nameBytes long); then this process makes and removes one file in it as fast as it can for the given
// seconds, while the child only watches.
FloodCost floodCost(const std::string &self, const std::string &directory, int count, int nameBytes,
                    int seconds);

// The child's side: lists its current directory in the main window, says so in one line, then idles for
// the seconds and prints what it cost.
int floodChild(int argc, char **argv, const std::string &directory, int seconds);

} // namespace zorvel::bench
