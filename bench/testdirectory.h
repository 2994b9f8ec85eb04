// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace zorvel::bench {

// The names a test directory holds, short and with a few extensions mixed, in the order of their numbers:
// img_000000.jpg, img_000001.JPG, img_000002.png, ...
std::vector<std::string> testFileNames(int count);

// An entry as the directory gives it, "." and ".." aside.
struct DirectoryEntry
{
    std::string name;
    ino_t inode;
    unsigned char type;
};
// Every entry of the directory, read through a descriptor of its own: the one given stays open, where it was.
std::vector<DirectoryEntry> readEntries(int dirFd);

// Each file a test directory was made with, by its inode: the name it was created with. Renames keep the
// inode the directory gives with a name, so it tells which file the name holds after a run.
using CreatedFiles = std::unordered_map<ino_t, std::string>;

// Makes the directory afresh holding those files, empty, created in a shuffled order so that the directory
// does not list them sorted. Then flushes the file system, so that no timed run pays for the creation.
// Empty, they have no blocks to write and free: on the disk, freeing a block a file held (with its discard)
// took ten times as long as all else the set-up does.
CreatedFiles createTestDirectory(const std::string &path, const std::vector<std::string> &names);

// Removes the directory and everything in it; a missing directory is fine.
void removeTestDirectory(const std::string &path);

// Makes a directory that may exist already.
void makeDirectory(const std::string &path);

} // namespace zorvel::bench
