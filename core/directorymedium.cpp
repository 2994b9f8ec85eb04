// SPDX-License-Identifier: GPL-3.0-or-later
#include "directorymedium.h"

#include "filesystem.h"

#include <linux/magic.h>
#include <sys/statfs.h>

namespace zorvel {

// Derives the three fields from one statFileSystem answer for the open descriptor. The
// filesystem's type number alone decides knownByAttributes, and a failed call returns before any
// field is changed from its default.
DirectoryMedium mediumOf(FileSystem &fs, int dirFd)
{
    DirectoryMedium medium;
    struct statfs info;
    if (fs.statFileSystem(dirFd, info) != 0)
        return medium;
    medium.nameLimit = nameLimitOf(fs, dirFd, info);
    medium.knownByAttributes = info.f_type == FUSE_SUPER_MAGIC || info.f_type == MSDOS_SUPER_MAGIC ||
                               info.f_type == EXFAT_SUPER_MAGIC;
    medium.noReplace = noReplaceMethodOf(info);
    return medium;
}

} // namespace zorvel
