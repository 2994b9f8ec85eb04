// SPDX-License-Identifier: GPL-3.0-or-later
#include "namelimit.h"

#include "filesystem.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>

namespace zorvel {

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
bool holdsWindowsNames(FileSystem &fs, int dirFd, const struct statfs &info)
{
    switch (long(info.f_type)) {
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
    case ntfs3Magic:
    case ntfsMagic:
        return true;
    case FUSE_SUPER_MAGIC: {
        struct stat st;
        return fs.statAt(dirFd, {}, AT_EMPTY_PATH, st) == 0 && isWindowsFuseType(fs.mountType(st.st_dev));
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

NameLimit nameLimitOf(FileSystem &fs, int dirFd, const struct statfs &info)
{
    // These report 255 or 1530 (bytes of the widest character set), while the real limit is 255 units.
    if (holdsWindowsNames(fs, dirFd, info))
        return {255, true};
    return {info.f_namelen > 0 ? long(info.f_namelen) : NAME_MAX, false};
}

} // namespace zorvel
