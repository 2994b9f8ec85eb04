// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace zorvel::bench {

// The cheapest correct program that does the work of a run, and nothing else, all through one directory
// descriptor: three listings (readdir, d_type, no dotfiles, regular files only); the first sorted as the
// tool sorts (sortNames), the other two putting the names it has just made at their numbers' places;
// N no-replace renames to temporary names and N to final names, each checked.
struct LimitTimes
{
    double renames = 0; // its 2N renames: the part of the run that is the kernel's alone
    double listing = 0; // its first reading of the directory, before the sort
};
LimitTimes limitRun(const std::string &directory, const std::string &baseName);

} // namespace zorvel::bench
