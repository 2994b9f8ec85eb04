// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace zorvel::bench {

// The plainest program that does the work of a run, and nothing else: three listings (readdir, d_type,
// no dotfiles, regular files only), each sorted without regard to case, N no-replace renames to temporary
// names and N to final names, all through one directory descriptor. Returns the seconds its renames took,
// the part of the run that is the kernel's alone.
double limitRun(const std::string &directory, const std::string &baseName);

} // namespace zorvel::bench
