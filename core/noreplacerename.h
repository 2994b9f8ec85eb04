// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <sys/statfs.h>

namespace zorvel {

class FileSystem;

// How a filesystem keeps a rename from replacing a name that exists.
enum class NoReplaceMethod : quint8
{
    // renameat2(RENAME_NOREPLACE), where the filesystem checks the new name itself; a hard link and then
    // the exclusive-create reservation where it refuses the flag.
    Flag,
    // A hard link, else the reservation, never the flag: the SMB and NFS clients take the flag, but the
    // check is the client's, on what it has cached, while the server's own link and exclusive create
    // refuse a name that a program on the server has just made.
    Link,
};

NoReplaceMethod noReplaceMethodOf(const struct statfs &fileSystem);

struct NoReplaceResult
{
    int error = 0; // 0 or an errno value
    // Set on failure when the file bears neither name: a change of letter case only half done, because
    // another program took the name in the middle. The name starts with the temporary prefix.
    QByteArray detour;
};

// Renames a file within the directory open as dirFd, never replacing an existing name: EEXIST then. On
// failure the file keeps its old name, unless result.detour says otherwise. A new name that differs from
// the file's own only in letter case, on a filesystem that takes both for the same name, is done. Throws
// TwoNamesError when a failed rename left the file under both names and that could not be undone.
NoReplaceResult renameNoReplace(FileSystem &fileSystem, int dirFd, NoReplaceMethod method,
                                const QByteArray &from, const QByteArray &to);

} // namespace zorvel
