// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace zorvel {

class FileSystem;

// Renames a file within the directory open as dirFd, never replacing an existing name: EEXIST then.
// Returns 0 or an errno value; on failure the file keeps its old name. Throws TwoNamesError when a failed
// rename left the file under both names and that could not be undone.
int renameNoReplace(FileSystem &fileSystem, int dirFd, const QByteArray &from, const QByteArray &to);

} // namespace zorvel
