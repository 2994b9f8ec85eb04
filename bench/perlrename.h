// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace zorvel::bench {

// The peer: Debian's perl rename numbering the files to their final names in one pass, in the order the
// shell lists them. Timed from its spawn to its exit; throws when it fails.
void perlRenameRun(const std::string &directory, const std::string &baseName);

} // namespace zorvel::bench
