// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "namelimit.h"
#include "noreplacerename.h"

namespace zorvel {

class FileSystem;

// What the medium holding a directory means for a run. An open directory holds its filesystem, so this is
// read once with each listing, on the listing's thread: the window's thread never asks the medium.
struct DirectoryMedium
{
    NameLimit nameLimit;
    // FUSE, and the kernel's FAT and exFAT for a file not looked up since the mount (a card just put in),
    // give a new inode number at each look: there a file is known by its type, size and time.
    bool knownByAttributes = false;
    NoReplaceMethod noReplace = NoReplaceMethod::Flag;
};

// Of the directory open as dirFd; the defaults when its filesystem does not say.
DirectoryMedium mediumOf(FileSystem &fs, int dirFd);

} // namespace zorvel
