// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace zorvel::bench {

// The cheapest correct program that does the work of a run, and nothing else, all through one directory
// descriptor: three listings (readdir, d_type, no dotfiles, regular files only); the first sorted as the
// tool sorts (sortNames), the other two putting the names it has just made at their numbers' places;
// N no-replace renames to temporary names and N to final names, each checked. Returns the seconds its
// renames took, the part of the run that is the kernel's alone.
double limitRun(const std::string &directory, const std::string &baseName);

} // namespace zorvel::bench
