// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <sys/types.h>
#include <vector>

namespace zorvel {

// The drive types the drive box tells apart.
enum class VolumeKind
{
    Removable,
    Fixed,
    CdRom,
    Ram,
    Network
};

// A mounted filesystem a user can hold files on: a "drive", whose root is its mount point.
struct Volume
{
    QByteArray mountPoint;
    QByteArray type;   // filesystem type, "ext4", "fuse.sshfs"
    QByteArray source; // device or remote name, "/dev/sdb1", "server:/export", "//server/share"
    QByteArray root;   // the part of the source mounted there; "/" unless it is a bind mount
    QByteArray label;
    QByteArray device; // the device number its files carry, "major:minor"
    VolumeKind kind = VolumeKind::Fixed;
};
using Volumes = std::vector<Volume>;

// What a block device tells about itself, gathered apart from the mount table so that parsing stays pure.
struct BlockDevice
{
    QByteArray number; // "major:minor"
    QByteArray path;   // "/dev/sdb1"
    QByteArray label;
    bool removable = false; // the device or the disk it is a partition of
};
using BlockDevices = std::vector<BlockDevice>;

// The volumes of a /proc/self/mountinfo text, sorted by mount point: pseudo and kernel filesystems left out,
// one entry per mount point (the last mounted, which hides the others). Devices give labels and removability.
Volumes parseMountInfo(QByteArrayView text, const BlockDevices &devices = {});

// The line the drive box shows: the mount point; then " [label]" for fixed, CD-ROM and RAM volumes,
// or " " and the remote name for network ones.
QString volumeText(const Volume &volume);

// Index of the volume that holds the absolute path (the longest mount point it lies under), or -1.
int volumeHolding(const Volumes &volumes, QByteArrayView path);

// The block devices the volumes are mounted from, with their labels from /dev/disk/by-label.
BlockDevices blockDevicesOf(const Volumes &volumes);

// The volumes mounted now, leaving out bind mounts of single files.
Volumes mountedVolumes();

// The filesystem type of the mount whose files carry the device number ("fuse.fusefat"); empty if none.
QByteArray mountTypeOf(dev_t device);

} // namespace zorvel
