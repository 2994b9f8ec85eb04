// SPDX-License-Identifier: GPL-3.0-or-later
#include "verification.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <strings.h>
#include <unistd.h>

namespace zorvel::bench {

namespace {

// Works out which file each name must hold after a run, then compares that with a directory read
// from disk. The expected lists come from names alone: these are sorted in the given order and
// numbered from 0, and each new name is paired with the name its file was created with.
// verifyDirectory reads the real entries, ties each to its creation name through the inode, and
// reports the first difference as an exception.
std::vector<std::string> sorted(std::vector<std::string> names, NameOrder order)
{
    std::sort(names.begin(), names.end(), order);
    return names;
}

std::string createdAs(const DirectoryEntry &entry, const CreatedFiles &created)
{
    // Some file systems do not give the type; the inode still tells the file.
    if (entry.type != DT_REG && entry.type != DT_UNKNOWN)
        return "(not a plain file)";
    const auto file = created.find(entry.inode);
    return file == created.end() ? "(a file made since)" : file->second;
}

} // namespace

bool caseInsensitiveOrder(const std::string &a, const std::string &b)
{
    const int c = ::strcasecmp(a.c_str(), b.c_str());
    // Names that differ only in case fall back to a byte comparison, so "A.jpg" comes before
    // "a.jpg" whatever order they arrived in.
    return c != 0 ? c < 0 : a < b;
}

bool naturalOrder(const std::string &a, const std::string &b)
{
    const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // Runs of digits are compared as text, never converted, so a run of any length cannot
        // overflow. Without leading zeros the longer run is the larger number: "9" comes before
        // "10".
        if (digit(a[i]) && digit(b[j])) {
            const size_t aStart = i, bStart = j;
            while (i < a.size() && digit(a[i]))
                ++i;
            while (j < b.size() && digit(b[j]))
                ++j;
            const std::string_view x = std::string_view(a).substr(aStart, i - aStart);
            const std::string_view y = std::string_view(b).substr(bStart, j - bStart);
            // A run of zeros alone has no other digit to find; the min turns npos into the size,
            // which leaves an empty view that sorts below every other number.
            const std::string_view xs = x.substr(std::min(x.find_first_not_of('0'), x.size()));
            const std::string_view ys = y.substr(std::min(y.find_first_not_of('0'), y.size()));
            if (xs.size() != ys.size())
                return xs.size() < ys.size();
            if (xs != ys)
                return xs < ys;
            // Equal values such as "007" and "7" decide nothing yet; both indexes already stand
            // past their runs.
            continue;
        }
        const int x = std::tolower(static_cast<unsigned char>(a[i++]));
        const int y = std::tolower(static_cast<unsigned char>(b[j++]));
        if (x != y)
            return x < y;
    }
    // One name is used up here, and the one with less left comes first: "img" before "img1". If
    // both are used up, bytes decide, so "a01" precedes "a1".
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    return a < b;
}

std::string sequenceName(const std::string &head, long number, const std::string &oldName)
{
    char digits[24];
    // Four digits are a minimum: 7 gives "0007", 12345 stays whole.
    std::snprintf(digits, sizeof digits, "%04ld", number);
    const size_t dot = oldName.rfind('.');
    return head + digits + (dot == std::string::npos ? std::string() : oldName.substr(dot));
}

ExpectedFiles afterTwoPasses(const std::vector<std::string> &names, NameOrder order,
                             const std::string &baseName)
{
    // temporary name -> the name created, then the temporary names in their listed order
    std::vector<std::pair<std::string, std::string>> temporary;
    long position = 0;
    for (const std::string &name : sorted(names, order))
        temporary.emplace_back(sequenceName("ZORVEL_TMPFILE_", position++, name), name);
    // This sort can change the order. With caseInsensitiveOrder and more than 10000 names, number
    // 10000 sorts before 1001, so the final numbers differ from those of the first pass.
    std::sort(temporary.begin(), temporary.end(),
              [&](const auto &a, const auto &b) { return order(a.first, b.first); });
    ExpectedFiles expected;
    position = 0;
    for (const auto &[name, created] : temporary)
        expected.push_back({sequenceName(baseName, position++, name), created});
    return expected;
}

ExpectedFiles afterOnePass(const std::vector<std::string> &names, NameOrder order,
                           const std::string &baseName)
{
    ExpectedFiles expected;
    long position = 0;
    for (const std::string &name : sorted(names, order))
        expected.push_back({sequenceName(baseName, position++, name), name});
    return expected;
}

void verifyDirectory(const std::string &path, const ExpectedFiles &expected, const CreatedFiles &created)
{
    const int dirFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        throw std::runtime_error("cannot open " + path);
    std::vector<DirectoryEntry> present = readEntries(dirFd);
    ::close(dirFd);
    std::sort(present.begin(), present.end(), [](const auto &a, const auto &b) { return a.name < b.name; });

    ExpectedFiles wanted = expected;
    std::sort(wanted.begin(), wanted.end(), [](const auto &a, const auto &b) { return a.name < b.name; });
    std::string problem;
    if (present.size() != wanted.size())
        problem = std::to_string(present.size()) + " files instead of " + std::to_string(wanted.size());
    // Both lists are sorted by name and equally long once this loop runs, so one index serves
    // both. Two files with swapped names pass the name check and are caught by their inodes.
    for (size_t i = 0; problem.empty() && i < wanted.size(); ++i) {
        if (present[i].name != wanted[i].name)
            problem = "found " + present[i].name + " where " + wanted[i].name + " should be";
        else if (const std::string file = createdAs(present[i], created); file != wanted[i].created)
            problem = present[i].name + " is " + file + " instead of " + wanted[i].created;
    }
    if (!problem.empty())
        throw std::runtime_error(path + ": " + problem);
}

} // namespace zorvel::bench
