// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// The kernel's own filesystems, made and mounted inside the test machine (run-in-guest.sh), where the test
// runs as root with Debian's kernel and modules. Each volume is a fresh image on a loop device under the
// guest's tmpfs, or a share of a server started in the guest and mounted over loopback.
namespace guest {

// Why this process cannot have the guest's filesystems, in one line; empty inside the test machine.
QString missing();

struct Shell
{
    int exitCode = -1; // -1 when it could not start, crashed or timed out
    QByteArray output; // standard output and error together
};

// Runs a bash script, stopping at its first failing command.
Shell sh(const QByteArray &script);

// A bash word for the bytes, quoted.
QByteArray quoted(const QByteArray &word);

enum class Kind
{
    Vfat, // mounted as a desktop mounts a card: utf8,shortname=mixed
    Exfat,
    Ext4Casefold, // the run's directory has the casefold attribute
    Nfs3,         // the kernel's nfsd over loopback
    Nfs42,
    Smb3, // samba over loopback, the kernel's cifs client
};

const char *kindName(Kind kind);
bool isBlockDevice(Kind kind);

// The options the kind is mounted with, after "mount -t".
QByteArray mountType(Kind kind);
// Block devices: the filesystem's own check, repairing what it can without asking; succeeds when it is
// sound afterwards.
QByteArray repairCommand(Kind kind, const QByteArray &device);

// A fresh filesystem of the kind, mounted, with an empty directory to run in; all of it gone again when the
// object is. Block devices can be put under dm-flakey, whose writes can then be made to fail, or under
// dm-log-writes, which logs every write that reaches the device.
class Volume
{
public:
    enum class Layer
    {
        None,
        Flakey,
        LogWrites,
    };

    explicit Volume(Kind kind, Layer layer = Layer::None);
    ~Volume();
    Volume(const Volume &) = delete;
    Volume &operator=(const Volume &) = delete;

    // Why the volume could not be made; empty when it is mounted.
    const QString &error() const { return m_error; }
    Kind kind() const { return m_kind; }
    // The directory to run in, on the mount.
    QByteArray directory() const { return m_mountPoint + "/DCIM"; }
    // Network kinds: the same directory as the server has it; empty for block devices.
    QByteArray serverDirectory() const;
    const QByteArray &device() const { return m_device; }

    // Unmounted and mounted again, so that what is read next comes from the medium, not from a cache.
    bool remount();
    bool unmount();
    bool mount();
    // Block devices: the filesystem's own check and repair, on the unmounted device.
    bool repair();
    // Layer::Flakey: from now on every write fails with EIO, or none does.
    bool setWritesFailing(bool failing);
    // Layer::Flakey: unmounted, and the device taken away and made again with its writes working, as a card
    // pulled and put back: nothing of the old device's cache, or of the errors it kept, stays.
    bool reinsert();

    // Layer::LogWrites: the image as the filesystem was made, before the log began; the log device's
    // image.
    QByteArray baseline() const { return m_scratch + "/baseline"; }
    QByteArray log() const { return m_scratch + "/log"; }
    // Puts a named mark in the log.
    bool mark(const QByteArray &name);
    // Unmounts and removes the layer, so that the log holds every write.
    bool endLog();

private:
    bool fail(const QByteArray &what, const Shell &shell);
    bool make();

    Kind m_kind;
    Layer m_layer;
    QString m_error;
    QByteArray m_scratch; // the guest's tmpfs directory holding image, mount point and export
    QByteArray m_mountPoint;
    QByteArray m_loop;       // the image's loop device
    QByteArray m_logLoop;    // Layer::LogWrites: the log's loop device
    QByteArray m_device;     // what is mounted: the loop device, or the device-mapper layer over it
    QByteArray m_mapperName; // the device-mapper layer's name; empty without one
    bool m_mounted = false;
};

} // namespace guest
