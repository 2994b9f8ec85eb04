// SPDX-License-Identifier: GPL-3.0-or-later
#include "limit.h"

#include "clock.h"
#include "namecollation.h"
#include "sequencename.h"

#include <QByteArray>
#include <charconv>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace zorvel::bench {

namespace {

// Renames the plain files of a directory twice with bare system calls, giving the other runs a
// floor to be measured against. limitRun sorts the first listing, and renameAll turns each
// position into a number in a new name. listMade then reads the directory back, checks it against
// the names made and returns them in number order for the second pass. Only the first listing and
// the two rename passes are timed here.
template<class Take> void listPlainFiles(int dirFd, Take take)
{
    // closedir also closes the descriptor that fdopendir took over, so each listing opens one of
    // its own and dirFd stays usable. The fresh open also starts at the first entry. A failed
    // openat passes -1, for which fdopendir returns null.
    DIR *dir = ::fdopendir(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        throw std::runtime_error("limit: cannot list");
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.' && entry->d_type == DT_REG)
            take(QByteArrayView(entry->d_name, qsizetype(std::strlen(entry->d_name))));
    }
    ::closedir(dir);
}

// The names the limit made are head + number + extension, each number once: the listing puts each at
// its number's place and checks that it is the name made there.
std::vector<QByteArray> listMade(int dirFd, const std::vector<QByteArray> &made, QByteArrayView head)
{
    std::vector<QByteArray> names(made.size());
    listPlainFiles(dirFd, [&](QByteArrayView name) {
        size_t number = 0;
        const char *digits = name.data() + head.size();
        // from_chars stops at the first character that is no digit: after the head FaileName_,
        // 12.jpg gives 12, and the name must equal made[12]. The head is tested first, because
        // digits would point past the end of a shorter name. A place already filled means a name
        // listed twice.
        if (!name.startsWith(head) ||
            std::from_chars(digits, name.data() + name.size(), number).ec != std::errc() ||
            number >= made.size() || made[number] != name || !names[number].isNull())
            throw std::runtime_error("limit: listed a name it did not make: " +
                                     name.toByteArray().toStdString());
        names[number] = name.toByteArray();
    });
    // Each listed name filled a place of its own, so an empty place is a name that was made but
    // not listed.
    for (const QByteArray &name : names) {
        if (name.isNull())
            throw std::runtime_error("limit: a renamed file is gone");
    }
    return names;
}

template<class NewName>
std::vector<QByteArray> renameAll(int dirFd, const std::vector<QByteArray> &names, NewName newName)
{
    std::vector<QByteArray> made;
    made.reserve(names.size());
    for (size_t position = 0; position < names.size(); ++position) {
        const QByteArray &name = names[position];
        QByteArray target = newName(qint64(position), name);
        // With RENAME_NOREPLACE a target that exists makes the call fail, so a clash ends the run
        // instead of overwriting a file.
        if (::renameat2(dirFd, name.constData(), dirFd, target.constData(), RENAME_NOREPLACE) != 0)
            throw std::runtime_error("limit: cannot rename " + name.toStdString());
        made.push_back(std::move(target));
    }
    return made;
}

} // namespace

LimitTimes limitRun(const std::string &directory, const std::string &baseName)
{
    LimitTimes times;
    const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        throw std::runtime_error("limit: cannot open " + directory);
    std::vector<QByteArray> original;
    double start = now();
    listPlainFiles(dirFd, [&](QByteArrayView name) { original.push_back(name.toByteArray()); });
    times.listing = now() - start;
    // Sorted after the listing time is taken and before the rename clock starts, so it counts in
    // neither.
    sortNames(original);
    const QByteArray base = QByteArray::fromStdString(baseName);
    start = now();
    std::vector<QByteArray> made = renameAll(dirFd, original, temporaryName);
    times.renames = now() - start;
    // Number order is the order of the first pass, so a file keeps its position in the second pass
    // without another sort.
    const std::vector<QByteArray> temporary = listMade(dirFd, made, temporaryPrefix);
    start = now();
    made = renameAll(dirFd, temporary, [&](qint64 position, const QByteArray &name) {
        return finalName(base, 0, position, name);
    });
    times.renames += now() - start;
    listMade(dirFd, made, base);
    ::close(dirFd);
    return times;
}

} // namespace zorvel::bench
