#include "noreplacerename.h"

#include "filesystem.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace zorvel {

namespace {

// linkat answers these where the file system keeps no hard links (or no more of them for this file).
bool noHardLinks(int err)
{
    return err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EXDEV || err == EMLINK;
}

// Where hard links are missing too: the narrower guarantee of checking that the name is free just before.
int renameIfFree(FileSystem &fs, int dirFd, const QByteArray &from, const QByteArray &to)
{
    struct stat st;
    const int err = fs.statAt(dirFd, to, AT_SYMLINK_NOFOLLOW, st);
    if (err == 0)
        return EEXIST;
    if (err != ENOENT)
        return err;
    return fs.renameAt(dirFd, from, to);
}

} // namespace

int renameNoReplace(FileSystem &fs, int dirFd, const QByteArray &from, const QByteArray &to)
{
    const int err = fs.renameAt2(dirFd, from, to, RENAME_NOREPLACE);
    // EINVAL: the file system refuses the flag (some network and FUSE ones); ENOSYS: an old kernel.
    if (err != EINVAL && err != ENOSYS)
        return err;

    // A second name, then the old one removed: the link fails when the new name exists.
    if (const int linkErr = fs.linkAt(dirFd, from, to))
        return noHardLinks(linkErr) ? renameIfFree(fs, dirFd, from, to) : linkErr;
    if (const int unlinkErr = fs.unlinkAt(dirFd, from)) {
        // Leave the file as it was rather than under two names.
        fs.unlinkAt(dirFd, to);
        return unlinkErr;
    }
    return 0;
}

} // namespace zorvel
