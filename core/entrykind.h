// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>

namespace zorvel {

class FileSystem;

enum class EntryKind
{
    PlainFile,
    Directory,
    Other
};

// What the entry of the open directory is, a symbolic link counting as what it points to. type is the
// entry's d_type: it saves the stat where it tells.
EntryKind entryKind(FileSystem &fs, int dirFd, QByteArrayView name, unsigned char type);

} // namespace zorvel
