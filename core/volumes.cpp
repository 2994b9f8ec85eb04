// SPDX-License-Identifier: GPL-3.0-or-later
#include "volumes.h"

#include "namedecoding.h"

#include <QFile>
#include <QVarLengthArray>
#include <algorithm>
#include <dirent.h>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace zorvel {

namespace {

// Kernel interfaces and helpers that hold no user files.
constexpr QByteArrayView pseudoTypes[] = {
    "proc",       "sysfs",      "cgroup",      "cgroup2",         "devpts", "devtmpfs",   "mqueue",
    "securityfs", "debugfs",    "tracefs",     "pstore",          "bpf",    "configfs",   "fusectl",
    "hugetlbfs",  "autofs",     "binfmt_misc", "efivarfs",        "nsfs",   "rpc_pipefs", "nfsd",
    "selinuxfs",  "fuse.lxcfs", "fuse.portal", "fuse.gvfsd-fuse",
};

constexpr QByteArrayView networkTypes[] = {
    "nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "afs", "ceph", "ncpfs", "davfs", "sshfs", "fuse.sshfs",
};

template<size_t N> bool isOneOf(QByteArrayView type, const QByteArrayView (&types)[N])
{
    return std::ranges::find(types, type) != std::end(types);
}

bool isUnder(QByteArrayView path, QByteArrayView dir)
{
    if (dir == "/")
        return path.startsWith('/');
    return path.startsWith(dir) && (path.size() == dir.size() || path[dir.size()] == '/');
}

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

// The kernel writes a blank, tab, newline or backslash in a mountinfo field as "\ooo".
QByteArray unescapeOctal(QByteArrayView field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
            isOctal(field[i + 3])) {
            out += char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// udev writes the characters a link name cannot hold (a blank, "/") as "\xHH".
QByteArray unescapeHex(QByteArrayView name)
{
    QByteArray out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && hexValue(name[i + 2]) >= 0 &&
            hexValue(name[i + 3]) >= 0) {
            out += char(hexValue(name[i + 2]) << 4 | hexValue(name[i + 3]));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

// Mounts no user browses: the kernel's trees, and the read-only images snap packages run from.
bool isPseudo(const Volume &volume)
{
    if (isOneOf(volume.type, pseudoTypes))
        return true;
    if (isUnder(volume.mountPoint, "/proc") || isUnder(volume.mountPoint, "/sys") ||
        isUnder(volume.mountPoint, "/dev"))
        return true;
    return (volume.type == "squashfs" || volume.type == "fuse.snapfuse") &&
           isUnder(volume.mountPoint, "/snap");
}

// A FUSE mount is taken for a network one when its source reads as host:path or //host/share.
bool looksRemote(QByteArrayView source)
{
    if (source.startsWith("//"))
        return true;
    const qsizetype colon = source.indexOf(':');
    return colon > 0 && !source.first(colon).contains('/');
}

bool isNetwork(const Volume &volume)
{
    if (isOneOf(volume.type, networkTypes))
        return true;
    return (volume.type == "fuse" || volume.type.startsWith("fuse.")) && looksRemote(volume.source);
}

const BlockDevice *findDevice(const BlockDevices &devices, QByteArrayView number, QByteArrayView source)
{
    // Btrfs and others report an anonymous device number, so the source path is the fallback.
    for (const BlockDevice &device : devices) {
        if (device.number == number)
            return &device;
    }
    for (const BlockDevice &device : devices) {
        if (device.path == source)
            return &device;
    }
    return nullptr;
}

VolumeKind kindOf(const Volume &volume, const BlockDevice *device)
{
    if (isNetwork(volume))
        return VolumeKind::Network;
    if (volume.type == "iso9660" || volume.type == "udf")
        return VolumeKind::CdRom;
    if (volume.type == "tmpfs" || volume.type == "ramfs")
        return VolumeKind::Ram;
    if ((device && device->removable) || isUnder(volume.mountPoint, "/media") ||
        isUnder(volume.mountPoint, "/run/media"))
        return VolumeKind::Removable;
    return VolumeKind::Fixed;
}

QByteArray readSmallFile(const QByteArray &path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

template<class Visit> void forEachEntry(const char *dirPath, Visit visit)
{
    DIR *dir = ::opendir(dirPath);
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            visit(QByteArray(entry->d_name));
    }
    ::closedir(dir);
}

QByteArray deviceNumber(dev_t device)
{
    return QByteArray::number(major(device)) + ':' + QByteArray::number(minor(device));
}

bool isDirectory(const QByteArray &path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Calls visit with each piece of text between separators, empty pieces included.
template<class Visit> void forEachPiece(QByteArrayView text, char separator, Visit visit)
{
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = text.indexOf(separator, start);
        if (end < 0)
            end = text.size();
        visit(text.sliced(start, end - start));
        start = end + 1;
    }
}

// The mount table's volumes, sorted by mount point, without what their devices tell. Fields: id, parent
// id, major:minor, root, mount point, options, optional fields, "-", type, source, ...; each line is
// split in place, and only the fields a volume keeps are copied.
Volumes mountTable(QByteArrayView text)
{
    std::map<QByteArray, Volume> byMountPoint;
    QVarLengthArray<QByteArrayView, 16> fields;
    forEachPiece(text, '\n', [&](QByteArrayView line) {
        fields.clear();
        forEachPiece(line, ' ', [&](QByteArrayView field) { fields.push_back(field); });
        const auto dash =
            std::find(fields.begin() + std::min<qsizetype>(6, fields.size()), fields.end(), "-");
        if (fields.size() < 6 || fields.end() - dash < 3)
            return;
        Volume volume;
        volume.root = unescapeOctal(fields[3]);
        volume.mountPoint = unescapeOctal(fields[4]);
        volume.type = unescapeOctal(dash[1]);
        volume.source = unescapeOctal(dash[2]);
        volume.device = fields[2].toByteArray();
        // A later mount on the same point hides the earlier one.
        byMountPoint.insert_or_assign(volume.mountPoint, std::move(volume));
    });
    Volumes volumes;
    for (auto &[mountPoint, volume] : byMountPoint) {
        if (!isPseudo(volume))
            volumes.push_back(std::move(volume));
    }
    return volumes;
}

// What each volume's device tells: its label, and whether it is removable.
void describe(Volumes &volumes, const BlockDevices &devices)
{
    for (Volume &volume : volumes) {
        const BlockDevice *device = findDevice(devices, volume.device, volume.source);
        if (device)
            volume.label = device->label;
        volume.kind = kindOf(volume, device);
    }
}

} // namespace

Volumes parseMountInfo(QByteArrayView text, const BlockDevices &devices)
{
    Volumes volumes = mountTable(text);
    describe(volumes, devices);
    return volumes;
}

QString volumeText(const Volume &volume)
{
    const QString mountPoint = displayName(volume.mountPoint);
    switch (volume.kind) {
    case VolumeKind::Removable:
        return mountPoint;
    case VolumeKind::Network:
        return mountPoint + u' ' + displayName(volume.source);
    case VolumeKind::Fixed:
    case VolumeKind::CdRom:
    case VolumeKind::Ram:
        break;
    }
    return mountPoint + QStringLiteral(" [") + displayName(volume.label) + u']';
}

int volumeHolding(const Volumes &volumes, QByteArrayView path)
{
    int best = -1;
    for (int i = 0; i < int(volumes.size()); ++i) {
        const QByteArray &mountPoint = volumes[size_t(i)].mountPoint;
        if (isUnder(path, mountPoint) &&
            (best < 0 || mountPoint.size() > volumes[size_t(best)].mountPoint.size()))
            best = i;
    }
    return best;
}

BlockDevices blockDevicesOf(const Volumes &volumes)
{
    // Only the devices the mounts stand on: a machine has dozens under /sys/class/block (loop and zram
    // devices, whole disks beside their partitions), and each one read costs start-up two files.
    BlockDevices devices;
    const auto add = [&](const QByteArray &number, const QByteArray &path) {
        if (number.isEmpty() || number.startsWith("0:") ||
            std::ranges::find(devices, number, &BlockDevice::number) != devices.end())
            return;
        BlockDevice device;
        device.number = number;
        device.path = path;
        const QByteArray sysPath = "/sys/dev/block/" + number;
        // A partition has no flag of its own; its disk, the directory above it, has.
        device.removable = readSmallFile(sysPath + "/removable").trimmed() == "1" ||
                           readSmallFile(sysPath + "/../removable").trimmed() == "1";
        devices.push_back(std::move(device));
    };
    for (const Volume &volume : volumes) {
        // Btrfs and others report an anonymous device number; the source names the device then.
        struct stat st;
        if (volume.source.startsWith("/dev/") && ::stat(volume.source.constData(), &st) == 0 &&
            S_ISBLK(st.st_mode))
            add(deviceNumber(st.st_rdev), volume.source);
        add(volume.device, {});
    }
    forEachEntry("/dev/disk/by-label", [&](const QByteArray &name) {
        struct stat st;
        if (::stat(("/dev/disk/by-label/" + name).constData(), &st) != 0 || !S_ISBLK(st.st_mode))
            return;
        const auto device = std::ranges::find(devices, deviceNumber(st.st_rdev), &BlockDevice::number);
        if (device != devices.end())
            device->label = unescapeHex(name);
    });
    return devices;
}

// QStorageInfo (Qt 6.4) lists a mount point once per mount stacked on it, says nothing of removable
// devices, bind-mount roots or network shares mounted through FUSE, and calls statfs on every mount,
// which stalls on a share that no longer answers; so the mount table is read here.
Volumes mountedVolumes()
{
    Volumes volumes = mountTable(readSmallFile("/proc/self/mountinfo"));
    describe(volumes, blockDevicesOf(volumes));
    // Containers bind single files such as /etc/hosts; only a directory can be a drive.
    std::erase_if(volumes,
                  [](const Volume &volume) { return volume.root != "/" && !isDirectory(volume.mountPoint); });
    return volumes;
}

QByteArray mountTypeOf(dev_t device)
{
    const QByteArray number = deviceNumber(device);
    for (const Volume &volume : mountTable(readSmallFile("/proc/self/mountinfo"))) {
        if (volume.device == number)
            return volume.type;
    }
    return {};
}

} // namespace zorvel
