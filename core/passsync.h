// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zorvel {

class FileSystem;

// Makes the names a pass gave in the directory survive a crash or a pulled medium. Returns 0 or an errno
// value.
int syncPass(FileSystem &fs, int dirFd);

} // namespace zorvel
