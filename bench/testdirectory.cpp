// SPDX-License-Identifier: GPL-3.0-or-later
#include "testdirectory.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvel::bench {

namespace {

// Reads errno, so it must be called before anything else can overwrite it.
[[noreturn]] void fail(const std::string &what, const std::string &path)
{
    throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

} // namespace

std::vector<DirectoryEntry> readEntries(int dirFd)
{
    // closedir() closes the descriptor it was given, so a duplicate is handed over and the
    // caller's stays open. The two share one read position: a second call on the same dirFd would
    // start where this one stopped.
    DIR *dir = ::fdopendir(::fcntl(dirFd, F_DUPFD_CLOEXEC, 0));
    if (!dir)
        throw std::runtime_error(std::string("cannot read a directory: ") + std::strerror(errno));
    std::vector<DirectoryEntry> entries;
    while (const dirent *entry = ::readdir(dir)) {
        // Without this, removeTestDirectory() would descend into the directory itself and its
        // parent.
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            entries.push_back({entry->d_name, entry->d_ino, entry->d_type});
    }
    ::closedir(dir);
    return entries;
}

std::vector<std::string> testFileNames(int count)
{
    static const char *const extensions[] = {".jpg", ".JPG", ".png", ".jpeg", ".tif", ".pdf"};
    std::vector<std::string> names;
    names.reserve(size_t(count));
    char name[32];
    for (int i = 0; i < count; ++i) {
        // For i = 7, 7 % 6 picks the second extension and gives img_000007.JPG.
        std::snprintf(name, sizeof name, "img_%06d%s", i, extensions[i % std::size(extensions)]);
        names.emplace_back(name);
    }
    return names;
}

void makeDirectory(const std::string &path)
{
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        fail("cannot create", path);
}

CreatedFiles createTestDirectory(const std::string &path, const std::vector<std::string> &names)
{
    // Clears what an earlier run left, since the mkdir below fails on an existing directory.
    removeTestDirectory(path);
    if (::mkdir(path.c_str(), 0755) != 0)
        fail("cannot create", path);
    const int dirFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        fail("cannot open", path);
    std::vector<size_t> order(names.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The files are created out of name order, but the fixed seed repeats the same shuffle for the
    // same number of names.
    std::shuffle(order.begin(), order.end(), std::mt19937(12345));
    for (const size_t i : order) {
        // Makes an empty regular file in one call, with no descriptor to open and close.
        if (::mknodat(dirFd, names[i].c_str(), S_IFREG | 0644, 0) != 0)
            fail("cannot create", path + "/" + names[i]);
    }
    CreatedFiles created;
    created.reserve(names.size());
    // Keyed by inode, which a rename within the directory leaves unchanged, so each file can still
    // be matched to its first name.
    for (DirectoryEntry &entry : readEntries(dirFd))
        created.emplace(entry.inode, std::move(entry.name));
    ::syncfs(dirFd);
    ::close(dirFd);
    return created;
}

void removeTestDirectory(const std::string &path)
{
    const int dirFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        // A missing directory counts as removed, which lets createTestDirectory() call this first.
        if (errno == ENOENT)
            return;
        fail("cannot open", path);
    }
    for (const DirectoryEntry &entry : readEntries(dirFd)) {
        // Subdirectories are emptied by recursion; a symbolic link is unlinked itself, not
        // followed.
        if (entry.type == DT_DIR)
            removeTestDirectory(path + "/" + entry.name);
        else if (::unlinkat(dirFd, entry.name.c_str(), 0) != 0)
            fail("cannot remove", path + "/" + entry.name);
    }
    ::close(dirFd);
    // rmdir() takes only an empty directory, so this has to follow the loop.
    if (::rmdir(path.c_str()) != 0)
        fail("cannot remove", path);
}

} // namespace zorvel::bench
