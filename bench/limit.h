#pragma once

#include <string>

namespace zorvel::bench {

// The plainest program that does the work of a run, and nothing else: three listings (readdir, d_type,
// no dotfiles, regular files only), each sorted without regard to case, N no-replace renames to temporary
// names and N to final names, all through one directory descriptor.
void limitRun(const std::string &directory, const std::string &baseName);

} // namespace zorvel::bench
