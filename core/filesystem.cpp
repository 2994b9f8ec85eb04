// SPDX-License-Identifier: GPL-3.0-or-later
#include "filesystem.h"

#include "volumes.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/statfs.h>
#include <unistd.h>

namespace zorvel {

// Turns the core's file operations into single Linux calls, mostly one each, and the -1 and errno
// convention into a plain return value: 0, or the errno of the call that failed. The object holds
// no data, so one shared instance serves all threads; what state there is lives in the kernel, as
// the current directory and the read position of an open directory. Most operations on names take
// a directory descriptor, so they stay in the directory that was opened even after its path has
// changed.
FileSystem &FileSystem::system()
{
    static FileSystem real;
    return real;
}

int FileSystem::changeDirectory(const QByteArray &path)
{
    // Moves every thread sharing the caller's current directory; a thread that has called
    // unshare(CLONE_FS) moves alone.
    return ::chdir(path.constData()) == 0 ? 0 : errno;
}

int FileSystem::enterDirectory(int fd)
{
    return ::fchdir(fd) == 0 ? 0 : errno;
}

int FileSystem::currentDirectory(QByteArray &path)
{
    // Given null and 0, glibc allocates a buffer as long as the path needs, which is ours to free
    // once copied.
    char *cwd = ::getcwd(nullptr, 0);
    if (!cwd)
        return errno;
    path = QByteArray(cwd);
    ::free(cwd);
    return 0;
}

int FileSystem::openDirectory(const QByteArray &path, int &fd)
{
    const int opened = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0)
        return errno;
    fd = opened;
    return 0;
}

int FileSystem::readDirectory(int dirFd, const EntryVisitor &visit)
{
    // Large reads, so that even a very large directory takes only a handful of calls.
    constexpr size_t bufferSize = 256 * 1024;
    const std::unique_ptr<char[]> buffer(new char[bufferSize]);
    // An earlier read leaves the position at the end, also through a duplicate descriptor; without
    // the rewind no entries would come.
    if (::lseek(dirFd, 0, SEEK_SET) < 0)
        return errno;
    for (;;) {
        const ssize_t length = ::getdents64(dirFd, buffer.get(), bufferSize);
        if (length < 0)
            return errno;
        if (length == 0)
            return 0;
        for (ssize_t offset = 0; offset < length;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(buffer.get() + offset);
            // The name as long as the record holds it: d_name is declared 256 bytes, but names on NTFS and
            // exFAT run past that.
            const char *name = entry->d_name;
            // With d_name at offset 19, a record of 32 bytes is searched for its closing 0 over 13
            // bytes at most. The view points into the buffer, which the next getdents64
            // overwrites, so a visitor must copy any name it keeps.
            visit(QByteArrayView(name, qstrnlen(name, entry->d_reclen - offsetof(dirent64, d_name))),
                  entry->d_type, entry->d_ino);
            offset += entry->d_reclen;
        }
    }
}

int FileSystem::reopenDirectory(int dirFd, int &fd)
{
    const int opened = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0)
        return errno;
    fd = opened;
    return 0;
}

int FileSystem::statAt(int dirFd, const QByteArray &name, int flags, struct stat &st)
{
    return ::fstatat(dirFd, name.constData(), &st, flags) == 0 ? 0 : errno;
}

int FileSystem::renameAt2(int dirFd, const QByteArray &from, const QByteArray &to, unsigned flags)
{
    return ::renameat2(dirFd, from.constData(), dirFd, to.constData(), flags) == 0 ? 0 : errno;
}

int FileSystem::renameAt(int dirFd, const QByteArray &from, const QByteArray &to)
{
    return ::renameat(dirFd, from.constData(), dirFd, to.constData()) == 0 ? 0 : errno;
}

int FileSystem::reserveName(int dirFd, const QByteArray &name, struct stat &st)
{
    const int fd =
        ::openat(dirFd, name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    // Asked of the descriptor, not the name, so the identity is that of the file just made. The
    // errno is taken before close can change it.
    const int err = ::fstat(fd, &st) == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

int FileSystem::linkAt(int dirFd, const QByteArray &from, const QByteArray &to)
{
    // Without AT_SYMLINK_FOLLOW a symbolic link is linked itself, not its target.
    return ::linkat(dirFd, from.constData(), dirFd, to.constData(), 0) == 0 ? 0 : errno;
}

int FileSystem::unlinkAt(int dirFd, const QByteArray &name)
{
    // Without AT_REMOVEDIR a directory is refused.
    return ::unlinkat(dirFd, name.constData(), 0) == 0 ? 0 : errno;
}

int FileSystem::sync(int fd)
{
    return ::fsync(fd) == 0 ? 0 : errno;
}

int FileSystem::syncFileSystem(int fd)
{
    return ::syncfs(fd) == 0 ? 0 : errno;
}

int FileSystem::duplicate(int fd, int &copy)
{
    const int duplicated = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (duplicated < 0)
        return errno;
    copy = duplicated;
    return 0;
}

int FileSystem::close(int fd)
{
    // Linux frees the descriptor even when close reports an error such as EINTR, so a failed close
    // must not be repeated.
    return ::close(fd) == 0 ? 0 : errno;
}

int FileSystem::statFileSystem(int fd, struct statfs &st)
{
    return ::fstatfs(fd, &st) == 0 ? 0 : errno;
}

QByteArray FileSystem::mountType(dev_t dev)
{
    return mountTypeOf(dev);
}

} // namespace zorvel
