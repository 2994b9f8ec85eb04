// SPDX-License-Identifier: GPL-3.0-or-later
#include "entrykind.h"

#include "filesystem.h"

#include <dirent.h>
#include <sys/stat.h>

namespace zorvel {

// Settles plain files and directories from the type alone and calls statAt just for links and
// unknown types. Flags of 0 follow a link, so a dangling one fails there and counts as Other.
EntryKind entryKind(FileSystem &fs, int dirFd, QByteArrayView name, unsigned char type)
{
    if (type == DT_REG)
        return EntryKind::PlainFile;
    if (type == DT_DIR)
        return EntryKind::Directory;
    struct stat st;
    if ((type != DT_LNK && type != DT_UNKNOWN) || fs.statAt(dirFd, name.toByteArray(), 0, st) != 0)
        return EntryKind::Other;
    return S_ISREG(st.st_mode)   ? EntryKind::PlainFile
           : S_ISDIR(st.st_mode) ? EntryKind::Directory
                                 : EntryKind::Other;
}

} // namespace zorvel
