// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <vector>

namespace zorvel {

class FileSystem;

// Makes the names a pass gave in the directory survive a crash or a pulled medium. renamedNames are the
// names the pass's files bear now. Returns 0 or an errno value.
int syncPass(FileSystem &fs, int dirFd, const std::vector<QByteArray> &renamedNames);

} // namespace zorvel
