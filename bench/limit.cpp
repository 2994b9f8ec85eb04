// SPDX-License-Identifier: GPL-3.0-or-later
#include "limit.h"

#include "clock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace zorvel::bench {

namespace {

std::vector<std::string> listSorted(int dirFd)
{
    DIR *dir = ::fdopendir(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        throw std::runtime_error("limit: cannot list");
    std::vector<std::string> names;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.' && entry->d_type == DT_REG)
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        return ::strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    return names;
}

void renameAll(int dirFd, const std::vector<std::string> &names, const char *head)
{
    char target[512];
    for (size_t position = 0; position < names.size(); ++position) {
        const char *name = names[position].c_str();
        const char *dot = std::strrchr(name, '.');
        std::snprintf(target, sizeof target, "%s%04zu%s", head, position, dot ? dot : "");
        ::renameat2(dirFd, name, dirFd, target, RENAME_NOREPLACE);
    }
}

} // namespace

double limitRun(const std::string &directory, const std::string &baseName)
{
    const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        throw std::runtime_error("limit: cannot open " + directory);
    const std::vector<std::string> original = listSorted(dirFd);
    double start = now();
    renameAll(dirFd, original, "ZORVEL_TMPFILE_");
    double renaming = now() - start;
    const std::vector<std::string> temporary = listSorted(dirFd);
    start = now();
    renameAll(dirFd, temporary, baseName.c_str());
    renaming += now() - start;
    listSorted(dirFd);
    ::close(dirFd);
    return renaming;
}

} // namespace zorvel::bench
