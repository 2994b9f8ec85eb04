// SPDX-License-Identifier: GPL-3.0-or-later
#include "passsync.h"

#include "filesystem.h"

#include <linux/magic.h>
#include <sys/statfs.h>

namespace zorvel {

namespace {

// The kernel's FAT (vfat, msdos) writes a renamed file's new entry whole, with its first cluster and size,
// only when the file itself is written back: after the directory's sync alone, a crash leaves the new names
// empty and the data in lost clusters. Each file's own sync would flush the medium once per file, and a
// crash between two of them finds a file under both names.
bool renamesNeedWriteBack(FileSystem &fs, int dirFd)
{
    struct statfs st;
    return fs.statFileSystem(dirFd, st) == 0 && st.f_type == MSDOS_SUPER_MAGIC;
}

} // namespace

int syncPass(FileSystem &fs, int dirFd)
{
    // Everything written back first, then the directory's sync flushes it to the medium in one go.
    if (renamesNeedWriteBack(fs, dirFd)) {
        if (const int err = fs.syncFileSystem(dirFd))
            return err;
    }
    return fs.sync(dirFd);
}

} // namespace zorvel
