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

[[noreturn]] void fail(const std::string &what, const std::string &path)
{
    throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

} // namespace

std::vector<std::string> testFileNames(int count)
{
    static const char *const extensions[] = {".jpg", ".JPG", ".png", ".jpeg", ".tif", ".pdf"};
    std::vector<std::string> names;
    names.reserve(size_t(count));
    char name[32];
    for (int i = 0; i < count; ++i) {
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

void createTestDirectory(const std::string &path, const std::vector<std::string> &names)
{
    removeTestDirectory(path);
    if (::mkdir(path.c_str(), 0755) != 0)
        fail("cannot create", path);
    const int dirFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        fail("cannot open", path);
    std::vector<size_t> order(names.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(12345));
    for (const size_t i : order) {
        const std::string &name = names[i];
        const int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, name.data(), name.size()) != ssize_t(name.size()) || ::close(fd) != 0)
            fail("cannot create", path + "/" + name);
    }
    ::syncfs(dirFd);
    ::close(dirFd);
}

void removeTestDirectory(const std::string &path)
{
    const int dirFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        if (errno == ENOENT)
            return;
        fail("cannot open", path);
    }
    DIR *dir = ::fdopendir(dirFd);
    std::vector<std::pair<std::string, bool>> entries; // name, whether a directory
    while (const dirent *entry = ::readdir(dir)) {
        if (std::string_view(entry->d_name) != "." && std::string_view(entry->d_name) != "..")
            entries.emplace_back(entry->d_name, entry->d_type == DT_DIR);
    }
    ::closedir(dir);
    for (const auto &[name, isDirectory] : entries) {
        const std::string entryPath = path + "/" + name;
        if (isDirectory)
            removeTestDirectory(entryPath);
        else if (::unlink(entryPath.c_str()) != 0)
            fail("cannot remove", entryPath);
    }
    if (::rmdir(path.c_str()) != 0)
        fail("cannot remove", path);
}

} // namespace zorvel::bench
