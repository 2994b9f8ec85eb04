// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace zorvel::bench {

// The names a test directory holds, short and with a few extensions mixed, in the order of their numbers:
// img_000000.jpg, img_000001.JPG, img_000002.png, ...
std::vector<std::string> testFileNames(int count);

// Makes the directory afresh holding those files, each with its own name as its contents, created in a
// shuffled order so that the directory does not list them sorted. Then flushes the file system, so that no
// timed run pays for the creation.
void createTestDirectory(const std::string &path, const std::vector<std::string> &names);

// Removes the directory and everything in it; a missing directory is fine.
void removeTestDirectory(const std::string &path);

// Makes a directory that may exist already.
void makeDirectory(const std::string &path);

} // namespace zorvel::bench
