// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <climits>
#include <sys/statfs.h>

namespace zorvel {

class FileSystem;

// What file names a directory takes.
struct NameLimit
{
    long max = NAME_MAX;
    // NTFS, exFAT and FAT: their limit counts UTF-16 units, not bytes (255 of them may take 765 bytes of
    // Japanese), and their names cannot hold the characters windowsForbidden() finds.
    bool windowsNames = false;

    // The name's length as the limit counts it (a UTF-8 name).
    qsizetype lengthOf(QByteArrayView name) const;
    // The first character of the name that such a filesystem cannot hold (: ? * " < > | \ or a control
    // character), or 0 when there is none or the directory is not on one.
    char windowsForbidden(QByteArrayView name) const;
};

// The limit of the directory open as dirFd, from its filesystem (info) and, for FUSE, its mount's type.
NameLimit nameLimitOf(FileSystem &fs, int dirFd, const struct statfs &info);

} // namespace zorvel
