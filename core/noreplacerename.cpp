// SPDX-License-Identifier: GPL-3.0-or-later
#include "noreplacerename.h"

#include "error.h"
#include "filesystem.h"
#include "sequencename.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace zorvel {

namespace {

bool isSameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name stands for the file, without following a link.
bool isNameOf(FileSystem &fs, int dirFd, const QByteArray &name, const struct stat &file)
{
    struct stat st;
    return fs.statAt(dirFd, name, AT_SYMLINK_NOFOLLOW, st) == 0 && isSameFile(st, file);
}

// Which of the two names the directory lists now, read from the directory itself: after an error answer the
// kernel's name and attribute caches (a FUSE mount keeps them for a second) can still show what was before.
struct Listed
{
    bool read = false;
    bool from = false;
    bool to = false;
};

Listed listedNow(FileSystem &fs, int dirFd, const QByteArray &from, const QByteArray &to)
{
    Listed listed;
    int fd = -1;
    if (fs.reopenDirectory(dirFd, fd) != 0)
        return listed;
    const int err = fs.readDirectory(fd, [&](QByteArrayView name, unsigned char, ino_t) {
        listed.from = listed.from || name == from;
        listed.to = listed.to || name == to;
    });
    fs.close(fd);
    listed.read = err == 0;
    return listed;
}

// Where there are neither RENAME_NOREPLACE nor hard links, the new name is taken first by an empty file of
// our own, so that another program making that name from now on finds it taken; the rename then replaces
// only that file. This has a race left: a program that writes into or renames over the reservation between
// the check and the rename loses what it wrote.
int renameOverReservation(FileSystem &fs, int dirFd, const QByteArray &from, const QByteArray &to)
{
    struct stat reserved;
    if (const int err = fs.reserveName(dirFd, to, reserved))
        return err;
    const auto isStillOurs = [&] {
        struct stat st;
        return fs.statAt(dirFd, to, AT_SYMLINK_NOFOLLOW, st) == 0 && isSameFile(st, reserved) &&
               st.st_size == 0;
    };
    // Someone else's now: leave it to them.
    if (!isStillOurs())
        return EEXIST;
    const int err = fs.renameAt(dirFd, from, to);
    if (err == 0)
        return 0;
    // An error answer may come after a rename that was done, and then the new name holds the file. Our
    // empty file goes only when the directory still lists the old name; where it cannot tell, both stay.
    const Listed listed = listedNow(fs, dirFd, from, to);
    if (!listed.read)
        return err;
    if (!listed.from)
        return listed.to ? 0 : err;
    if (isStillOurs())
        fs.unlinkAt(dirFd, to);
    return err;
}

// The file is under both names after the link; the unlink of the old one reported err.
int finishLink(FileSystem &fs, int dirFd, const QByteArray &from, const QByteArray &to, int err)
{
    struct stat file;
    if (fs.statAt(dirFd, to, AT_SYMLINK_NOFOLLOW, file) != 0)
        return 0;
    // The old name can be gone all the same (a retransmitted NFS request answers ENOENT to a removal that
    // was done): then the rename is done, and removing the new name would remove the file's last name. The
    // directory says so; a cached look could still show the old name.
    const Listed listed = listedNow(fs, dirFd, from, to);
    if (!listed.read)
        throw TwoNamesError(from, to);
    if (!listed.from || !isNameOf(fs, dirFd, from, file))
        return 0;
    // Leave the file as it was rather than under two names.
    if (fs.unlinkAt(dirFd, to) != 0 && isNameOf(fs, dirFd, to, file))
        throw TwoNamesError(from, to);
    return err;
}

// One rename by the method, before any look at letter case.
int renameByMethod(FileSystem &fs, int dirFd, NoReplaceMethod method, const QByteArray &from,
                   const QByteArray &to)
{
    if (method == NoReplaceMethod::Flag) {
        const int err = fs.renameAt2(dirFd, from, to, RENAME_NOREPLACE);
        // EINVAL: the file system refuses the flag (some network and FUSE ones); ENOSYS: an old kernel.
        if (err != EINVAL && err != ENOSYS)
            return err;
    }

    // A second name, then the old one removed: the link fails when the new name exists. Any other failure
    // (no hard links here, EROFS from a FUSE filesystem without link) leaves the last resort.
    if (const int linkErr = fs.linkAt(dirFd, from, to))
        return linkErr == EEXIST ? EEXIST : renameOverReservation(fs, dirFd, from, to);
    if (const int unlinkErr = fs.unlinkAt(dirFd, from))
        return finishLink(fs, dirFd, from, to, unlinkErr);
    return 0;
}

// Whether the name taken is the file's own, as a filesystem that folds letter case finds it: the same
// file under both names, and not two hard links of it, which the directory would list apart.
bool isOwnName(FileSystem &fs, int dirFd, const QByteArray &from, const QByteArray &to)
{
    struct stat file;
    if (fs.statAt(dirFd, from, AT_SYMLINK_NOFOLLOW, file) != 0 || !isNameOf(fs, dirFd, to, file))
        return false;
    if (file.st_nlink <= 1)
        return true;
    const Listed listed = listedNow(fs, dirFd, from, to);
    return listed.read && listed.from && !listed.to;
}

// A name of the run's own to pass through: the temporary prefix keeps it apart from the run's other names.
QByteArray detourName(const QByteArray &to, int attempt, bool withExtension)
{
    const QByteArray name = temporaryPrefix + QByteArray("CASE") + QByteArray::number(attempt);
    return withExtension ? name + extensionOf(to).toByteArray() : name;
}

// Such a filesystem takes a rename onto a name the file bears for a rename onto itself and does nothing
// (vfat, exfat and ext4 with casefold answer 0 and keep the old letters), so the file goes by a free name
// of its own first. Both steps refuse to replace; between them another program can take the name.
NoReplaceResult changeCase(FileSystem &fs, int dirFd, NoReplaceMethod method, const QByteArray &from,
                           const QByteArray &to)
{
    QByteArray detour;
    int err = EEXIST;
    bool withExtension = true;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
        detour = detourName(to, attempt, withExtension);
        err = renameByMethod(fs, dirFd, method, from, detour);
        // A long extension can make the name too long: the detour goes without it.
        if (err == ENAMETOOLONG && withExtension) {
            withExtension = false;
            detour = detourName(to, attempt, withExtension);
            err = renameByMethod(fs, dirFd, method, from, detour);
        }
    }
    if (err != 0) {
        // An error answer may come after a rename that was done: the directory says where the file is,
        // and the run's look after the pass checks that it is the file.
        const Listed listed = err == EEXIST ? Listed{} : listedNow(fs, dirFd, from, detour);
        return {err, listed.read && !listed.from && listed.to ? detour : QByteArray()};
    }
    err = renameByMethod(fs, dirFd, method, detour, to);
    if (err == 0)
        return {};
    if (renameByMethod(fs, dirFd, method, detour, from) == 0)
        return {err, {}};
    return {err, detour};
}

} // namespace

NoReplaceMethod noReplaceMethodOf(const struct statfs &fileSystem)
{
    constexpr unsigned long nfsMagic = 0x6969;
    constexpr unsigned long cifsMagic = 0xFF534D42;
    constexpr unsigned long smb2Magic = 0xFE534D42;
    const auto type = static_cast<unsigned long>(fileSystem.f_type) & 0xFFFFFFFF;
    return type == nfsMagic || type == cifsMagic || type == smb2Magic ? NoReplaceMethod::Link
                                                                      : NoReplaceMethod::Flag;
}

NoReplaceResult renameNoReplace(FileSystem &fs, int dirFd, NoReplaceMethod method, const QByteArray &from,
                                const QByteArray &to)
{
    // Names that differ only in ASCII letter case go by the detour at once, whether or not the filesystem
    // folds them: asking for the new name first makes the SMB client keep it as a second name of the file,
    // which it then answers from its cache as taken, also once the file has left it.
    if (from.compare(to, Qt::CaseInsensitive) == 0)
        return changeCase(fs, dirFd, method, from, to);
    const int err = renameByMethod(fs, dirFd, method, from, to);
    if (err != EEXIST || !isOwnName(fs, dirFd, from, to))
        return {err, {}};
    return changeCase(fs, dirFd, method, from, to);
}

} // namespace zorvel
