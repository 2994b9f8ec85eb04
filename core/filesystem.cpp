// SPDX-License-Identifier: GPL-3.0-or-later
#include "filesystem.h"

#include "volumes.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <memory>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace zorvel {

FileSystem &FileSystem::system()
{
    static FileSystem real;
    return real;
}

int FileSystem::changeDirectory(const QByteArray &path)
{
    return ::chdir(path.constData()) == 0 ? 0 : errno;
}

int FileSystem::currentDirectory(QByteArray &path)
{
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
    // Large reads: a directory of 100,000 names then takes a handful of calls.
    constexpr size_t bufferSize = 256 * 1024;
    const std::unique_ptr<char[]> buffer(new char[bufferSize]);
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
    return ::unlinkat(dirFd, name.constData(), 0) == 0 ? 0 : errno;
}

int FileSystem::sync(int fd)
{
    return ::fsync(fd) == 0 ? 0 : errno;
}

int FileSystem::close(int fd)
{
    return ::close(fd) == 0 ? 0 : errno;
}

int FileSystem::statFileSystem(int fd, struct statfs &st)
{
    return ::fstatfs(fd, &st) == 0 ? 0 : errno;
}

namespace {

constexpr long ntfs3Magic = 0x7366746e;
constexpr long ntfsMagic = 0x5346544e;

// FUSE drivers of these filesystems, by the type they mount as.
bool isWindowsFuseType(QByteArrayView type)
{
    // fuseblk: a FUSE filesystem on a block device, in practice ntfs-3g or exfat-fuse.
    return type == "fuseblk" || type == "fuse.fusefat" || type == "fuse.exfat" || type == "fuse.ntfs-3g" ||
           type == "fuse.lowntfs-3g";
}

// NTFS, exFAT and FAT, by the kernel's drivers or through FUSE.
bool holdsWindowsNames(int dirFd)
{
    struct statfs fs;
    if (::fstatfs(dirFd, &fs) != 0)
        return false;
    switch (long(fs.f_type)) {
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
    case ntfs3Magic:
    case ntfsMagic:
        return true;
    case FUSE_SUPER_MAGIC: {
        struct stat st;
        return ::fstat(dirFd, &st) == 0 && isWindowsFuseType(mountTypeOf(st.st_dev));
    }
    default:
        return false;
    }
}

} // namespace

qsizetype NameLimit::lengthOf(QByteArrayView name) const
{
    if (!windowsNames)
        return name.size();
    // One unit for each character's first byte, two for a character beyond the BMP.
    qsizetype units = 0;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) != 0x80;
        units += byte >= 0xF0;
    }
    return units;
}

char NameLimit::windowsForbidden(QByteArrayView name) const
{
    if (!windowsNames)
        return 0;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || QByteArrayView(":?*\"<>|\\").contains(c))
            return c;
    }
    return 0;
}

NameLimit FileSystem::nameLimit(int dirFd)
{
    // These report 255 or 1530 (bytes of the widest character set), while the real limit is 255 units.
    if (holdsWindowsNames(dirFd))
        return {255, true};
    const long max = ::fpathconf(dirFd, _PC_NAME_MAX);
    return {max > 0 ? max : NAME_MAX, false};
}

} // namespace zorvel
