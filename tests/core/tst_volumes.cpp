// SPDX-License-Identifier: GPL-3.0-or-later
#include "volumes.h"

#include <QTest>

using namespace zorvel;

// Checks three things about volumes: that mountinfo text becomes a list of them, that one is
// written as a drive line, and that a path finds the one holding it. Nothing is read from the
// running system: the mountinfo lines come from line(), the block devices from the fixed table
// devices, and the later tests fill in Volume objects by hand. Tables of rows feed most checks,
// each row stating its input and the expected outcome. The macro makes VolumeKind known to the
// meta-type system, which lets the rows carry it as a column.
Q_DECLARE_METATYPE(zorvel::VolumeKind)

namespace {

// One mountinfo line with the fields the parser reads; the rest as the kernel writes them.
QByteArray line(QByteArrayView number, QByteArrayView mountPoint, QByteArrayView type, QByteArrayView source,
                QByteArrayView root = "/")
{
    // The arguments go in as they are, so a space in a mount point must already be written as
    // \040. line("8:1", "/", "ext4", "/dev/sda1") gives "36 25 8:1 / / rw,relatime shared:1 - ext4
    // /dev/sda1 rw" and a newline, so that calls can be joined with +. The ids 36 and 25 are the
    // same in each line, so only the order of lines tells mounts apart in time.
    return "36 25 " + number.toByteArray() + ' ' + root.toByteArray() + ' ' + mountPoint.toByteArray() +
           " rw,relatime shared:1 - " + type.toByteArray() + ' ' + source.toByteArray() + " rw\n";
}

// The values are device number, device path, label and whether the device is removable. Numbers
// used below that are not here, such as 8:99 or 0:50, stand for mounts without a known block
// device. 8:2 has no label, so rows on it expect an empty one.
const BlockDevices devices = {
    {"8:1", "/dev/sda1", "System", false},
    {"8:2", "/dev/sda2", "", false},
    {"8:17", "/dev/sdb1", "USB STICK", true},
    {"11:0", "/dev/sr0", "写真 2024", true},
};

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot with the suffix _data fills
// the table for the slot of the same name, which then runs once for each row; a slot without one
// runs once.
class TestVolumes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesOneVolume_data();
    void parsesOneVolume();
    void leavesOutPseudoFilesystems_data();
    void leavesOutPseudoFilesystems();
    void keepsTheLastMountOfAPoint();
    void sortsByMountPoint();
    void formatsTheDriveLine_data();
    void formatsTheDriveLine();
    void findsTheVolumeHoldingAPath_data();
    void findsTheVolumeHoldingAPath();
};

void TestVolumes::parsesOneVolume_data()
{
    // QFETCH finds a column by its name and type, so both must agree with the fetches in
    // parsesOneVolume, and each row must stream its values in this order. A mismatch shows only
    // when the test runs.
    QTest::addColumn<QByteArray>("mountInfo");
    QTest::addColumn<QByteArray>("mountPoint");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<VolumeKind>("kind");
    QTest::addColumn<QByteArray>("label");

    // The mountinfo line holds no label: "System" can only come from the 8:1 entry of devices.
    QTest::newRow("ext4 root") << line("8:1", "/", "ext4", "/dev/sda1") << QByteArray("/")
                               << QByteArray("/dev/sda1") << VolumeKind::Fixed << QByteArray("System");
    QTest::newRow("overlay root of a container")
        << line("0:50", "/", "overlay", "overlay") << QByteArray("/") << QByteArray("overlay")
        << VolumeKind::Fixed << QByteArray();
    // In the text the escapes are \040, octal for 32, a space, and \134, octal for 92, a
    // backslash. The decoded backslash before the x is kept and does not start another escape.
    QTest::newRow("octal escapes in the mount point")
        << line("8:2", "/mnt/my\\040disk\\134x", "ext4", "/dev/sda2") << QByteArray("/mnt/my disk\\x")
        << QByteArray("/dev/sda2") << VolumeKind::Fixed << QByteArray();
    // The number 0:33 is in no entry of devices, but the source /dev/sda2 is. The root /@home is a
    // directory of the filesystem and must not end up in the mount point.
    QTest::newRow("btrfs found by its source path")
        << line("0:33", "/home", "btrfs", "/dev/sda2", "/@home") << QByteArray("/home")
        << QByteArray("/dev/sda2") << VolumeKind::Fixed << QByteArray();
    // /mnt/stick is not a place for removable media, so the kind follows from the device's flag
    // alone.
    QTest::newRow("removable device")
        << line("8:17", "/mnt/stick", "vfat", "/dev/sdb1") << QByteArray("/mnt/stick")
        << QByteArray("/dev/sdb1") << VolumeKind::Removable << QByteArray("USB STICK");
    // The reverse case: 8:2 is not flagged as removable, and the mount point alone decides.
    QTest::newRow("fixed device under /media")
        << line("8:2", "/media/u/data", "ext4", "/dev/sda2") << QByteArray("/media/u/data")
        << QByteArray("/dev/sda2") << VolumeKind::Removable << QByteArray();
    QTest::newRow("unknown device under /run/media")
        << line("8:99", "/run/media/u/X", "exfat", "/dev/sdz1") << QByteArray("/run/media/u/X")
        << QByteArray("/dev/sdz1") << VolumeKind::Removable << QByteArray();
    // The place must match by whole path levels: a plain prefix test on "/media" would take this
    // for Removable.
    QTest::newRow("/mediaplayer is not under /media")
        << line("8:2", "/mediaplayer", "ext4", "/dev/sda2") << QByteArray("/mediaplayer")
        << QByteArray("/dev/sda2") << VolumeKind::Fixed << QByteArray();
    // The device is flagged as removable and mounted under /media, yet the filesystem type comes
    // first and gives CdRom.
    QTest::newRow("iso9660 on a removable drive")
        << line("11:0", "/media/cdrom", "iso9660", "/dev/sr0") << QByteArray("/media/cdrom")
        << QByteArray("/dev/sr0") << VolumeKind::CdRom << QByteArray("写真 2024");
    QTest::newRow("udf") << line("11:1", "/mnt/dvd", "udf", "/dev/sr1") << QByteArray("/mnt/dvd")
                         << QByteArray("/dev/sr1") << VolumeKind::CdRom << QByteArray();
    QTest::newRow("tmpfs") << line("0:24", "/tmp", "tmpfs", "tmpfs") << QByteArray("/tmp")
                           << QByteArray("tmpfs") << VolumeKind::Ram << QByteArray();
    QTest::newRow("ramfs") << line("0:25", "/mnt/ram", "ramfs", "none") << QByteArray("/mnt/ram")
                           << QByteArray("none") << VolumeKind::Ram << QByteArray();
    QTest::newRow("nfs") << line("0:40", "/srv/nfs", "nfs", "server:/export") << QByteArray("/srv/nfs")
                         << QByteArray("server:/export") << VolumeKind::Network << QByteArray();
    QTest::newRow("nfs4") << line("0:41", "/net", "nfs4", "10.0.0.2:/") << QByteArray("/net")
                          << QByteArray("10.0.0.2:/") << VolumeKind::Network << QByteArray();
    QTest::newRow("cifs") << line("0:42", "/mnt/share", "cifs", "//server/share") << QByteArray("/mnt/share")
                          << QByteArray("//server/share") << VolumeKind::Network << QByteArray();
    // Here too the type goes before the place, or /media would make it Removable.
    QTest::newRow("smb3 under /media is still network")
        << line("0:43", "/media/share", "smb3", "//nas/photos") << QByteArray("/media/share")
        << QByteArray("//nas/photos") << VolumeKind::Network << QByteArray();
    QTest::newRow("sshfs") << line("0:44", "/home/u/remote", "fuse.sshfs", "u@host:/data")
                           << QByteArray("/home/u/remote") << QByteArray("u@host:/data")
                           << VolumeKind::Network << QByteArray();
    QTest::newRow("other fuse with a remote source")
        << line("0:45", "/mnt/cloud", "fuse.rclone", "drive:photos") << QByteArray("/mnt/cloud")
        << QByteArray("drive:photos") << VolumeKind::Network << QByteArray();
    QTest::newRow("fuse with a local source")
        << line("0:46", "/mnt/enc", "fuse.encfs", "/home/u/.crypt") << QByteArray("/mnt/enc")
        << QByteArray("/home/u/.crypt") << VolumeKind::Fixed << QByteArray();
}

void TestVolumes::parsesOneVolume()
{
    QFETCH(QByteArray, mountInfo);
    QFETCH(QByteArray, mountPoint);
    QFETCH(QByteArray, source);
    QFETCH(VolumeKind, kind);
    QFETCH(QByteArray, label);

    const Volumes volumes = parseMountInfo(mountInfo, devices);
    // A failed QCOMPARE leaves the function, so the index 0 below is reached only when there is an
    // element.
    QCOMPARE(volumes.size(), size_t(1));
    QCOMPARE(volumes[0].mountPoint, mountPoint);
    QCOMPARE(volumes[0].source, source);
    QCOMPARE(volumes[0].kind, kind);
    QCOMPARE(volumes[0].label, label);
}

void TestVolumes::leavesOutPseudoFilesystems_data()
{
    QTest::addColumn<QByteArray>("mountInfo");

    QTest::newRow("proc") << line("0:21", "/proc", "proc", "proc");
    QTest::newRow("sysfs") << line("0:22", "/sys", "sysfs", "sysfs");
    QTest::newRow("cgroup2") << line("0:26", "/sys/fs/cgroup", "cgroup2", "cgroup2");
    // A tmpfs at /tmp is a Ram volume in parsesOneVolume; here and under /dev the same type is
    // left out because of its place.
    QTest::newRow("tmpfs for cgroups under /sys") << line("0:29", "/sys/fs/cgroup", "tmpfs", "tmpfs");
    QTest::newRow("devtmpfs") << line("0:5", "/dev", "devtmpfs", "udev");
    QTest::newRow("devpts") << line("0:23", "/dev/pts", "devpts", "devpts");
    QTest::newRow("shared memory under /dev") << line("0:24", "/dev/shm", "tmpfs", "tmpfs");
    QTest::newRow("mqueue") << line("0:19", "/dev/mqueue", "mqueue", "mqueue");
    QTest::newRow("debugfs") << line("0:7", "/sys/kernel/debug", "debugfs", "debugfs");
    QTest::newRow("autofs") << line("0:31", "/proc/sys/fs/binfmt_misc", "autofs", "systemd-1");
    QTest::newRow("hugetlbfs") << line("0:20", "/hugepages", "hugetlbfs", "hugetlbfs");
    QTest::newRow("snap image") << line("7:0", "/snap/core/123", "squashfs", "/dev/loop0");
    QTest::newRow("desktop portal") << line("0:50", "/run/user/1000/doc", "fuse.portal", "portal");
    QTest::newRow("too few fields") << QByteArray("36 25 8:1 / /mnt\n");
    // The number of optional fields before the lone "-" varies, so without it the type and source
    // cannot be located.
    QTest::newRow("no separator") << QByteArray("36 25 8:1 / /mnt rw shared:1 ext4 /dev/sda1 rw\n");
}

void TestVolumes::leavesOutPseudoFilesystems()
{
    QFETCH(QByteArray, mountInfo);
    // The valid root line comes first, so a size of 1 means that it was kept and the row's line
    // added nothing. An empty list fails as well.
    QVERIFY(parseMountInfo(line("8:1", "/", "ext4", "/dev/sda1") + mountInfo, devices).size() == 1);
}

void TestVolumes::keepsTheLastMountOfAPoint()
{
    // A stick mounted twice, then a bind mount of a directory over the same point.
    const QByteArray mountInfo = line("8:17", "/mnt/x", "vfat", "/dev/sdb1") +
                                 line("8:17", "/mnt/x", "vfat", "/dev/sdb1") +
                                 line("8:2", "/mnt/x", "ext4", "/dev/sda2", "/srv");
    // The kernel lists mounts in order, and a later one covers the earlier ones at its point. All
    // the values checked below therefore come from the third line, and Fixed shows that nothing of
    // the removable 8:17 is carried over.
    const Volumes volumes = parseMountInfo(mountInfo, devices);
    QCOMPARE(volumes.size(), size_t(1));
    QCOMPARE(volumes[0].source, QByteArray("/dev/sda2"));
    QCOMPARE(volumes[0].root, QByteArray("/srv"));
    QCOMPARE(volumes[0].kind, VolumeKind::Fixed);
}

void TestVolumes::sortsByMountPoint()
{
    const QByteArray mountInfo =
        line("8:2", "/home", "ext4", "/dev/sda2") + line("8:1", "/", "ext4", "/dev/sda1") +
        line("0:24", "/tmp", "tmpfs", "tmpfs") + line("8:17", "/boot", "vfat", "/dev/sdb1");
    QList<QByteArray> mountPoints;
    for (const Volume &volume : parseMountInfo(mountInfo, devices))
        mountPoints << volume.mountPoint;
    // The parentheses are needed: the preprocessor would otherwise split the braced list at its
    // commas into several macro arguments.
    QCOMPARE(mountPoints, (QList<QByteArray>{"/", "/boot", "/home", "/tmp"}));
}

void TestVolumes::formatsTheDriveLine_data()
{
    // Label comes before kind in this table, the other way round from parsesOneVolume_data.
    QTest::addColumn<QByteArray>("mountPoint");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<VolumeKind>("kind");
    QTest::addColumn<QString>("text");

    QTest::newRow("removable, label not shown")
        << QByteArray("/media/u/STICK") << QByteArray("/dev/sdb1") << QByteArray("STICK")
        << VolumeKind::Removable << QStringLiteral("/media/u/STICK");
    QTest::newRow("fixed with label") << QByteArray("/") << QByteArray("/dev/sda1") << QByteArray("System")
                                      << VolumeKind::Fixed << QStringLiteral("/ [System]");
    // The brackets stay even when there is no label to put in them.
    QTest::newRow("fixed without label") << QByteArray("/home") << QByteArray("/dev/sda2") << QByteArray()
                                         << VolumeKind::Fixed << QStringLiteral("/home []");
    QTest::newRow("cdrom with Japanese label")
        << QByteArray("/media/cdrom") << QByteArray("/dev/sr0") << QByteArray("写真 2024")
        << VolumeKind::CdRom << QStringLiteral("/media/cdrom [写真 2024]");
    QTest::newRow("ram disk") << QByteArray("/tmp") << QByteArray("tmpfs") << QByteArray() << VolumeKind::Ram
                              << QStringLiteral("/tmp []");
    QTest::newRow("nfs") << QByteArray("/srv/nfs") << QByteArray("server:/export") << QByteArray()
                         << VolumeKind::Network << QStringLiteral("/srv/nfs server:/export");
    // A network volume shows its source in place of the label, so "ignored" must not appear in the
    // text.
    QTest::newRow("cifs") << QByteArray("/mnt/share") << QByteArray("//server/share") << QByteArray("ignored")
                          << VolumeKind::Network << QStringLiteral("/mnt/share //server/share");
    // The byte 0x83 cannot start a UTF-8 character, so the mount point must be read as Shift-JIS,
    // two bytes to each of the three characters.
    QTest::newRow("Shift-JIS mount point")
        << QByteArray("/mnt/\x83\x65\x83\x58\x83\x67") << QByteArray("/dev/sda3") << QByteArray("D")
        << VolumeKind::Fixed << QStringLiteral("/mnt/テスト [D]");
}

void TestVolumes::formatsTheDriveLine()
{
    QFETCH(QByteArray, mountPoint);
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, label);
    QFETCH(VolumeKind, kind);
    QFETCH(QString, text);

    Volume volume;
    volume.mountPoint = mountPoint;
    volume.source = source;
    volume.label = label;
    volume.kind = kind;
    QCOMPARE(volumeText(volume), text);
}

void TestVolumes::findsTheVolumeHoldingAPath_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("mountPoint");

    QTest::newRow("root itself") << QByteArray("/") << QByteArray("/");
    QTest::newRow("under root only") << QByteArray("/usr/share") << QByteArray("/");
    QTest::newRow("a mount point itself") << QByteArray("/home") << QByteArray("/home");
    QTest::newRow("deep in a mount") << QByteArray("/home/u/photos") << QByteArray("/home");
    // "/", "/home" and "/home/u/nas" all hold this path; the longest wins.
    QTest::newRow("nested mount wins") << QByteArray("/home/u/nas/2024") << QByteArray("/home/u/nas");
    // "/home" is a prefix of the text, but the next character is "w" and not "/", so only the root
    // holds the path.
    QTest::newRow("prefix that is not a level") << QByteArray("/homework/x") << QByteArray("/");
    // Not even "/" holds a relative path. The empty mount point stands for a negative index.
    QTest::newRow("relative path") << QByteArray("home/u") << QByteArray();
}

void TestVolumes::findsTheVolumeHoldingAPath()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, mountPoint);

    // The order is deliberately not the sorted one. Taking the first match would give "/" for
    // /home/u/photos, and taking the last would give "/home" for /home/u/nas/2024, so neither
    // passes every row.
    Volumes volumes(3);
    volumes[0].mountPoint = "/home/u/nas";
    volumes[1].mountPoint = "/";
    volumes[2].mountPoint = "/home";
    const int index = volumeHolding(volumes, path);
    // The sign is tested before the cast, since a negative index turned into size_t would be far
    // beyond the end.
    QCOMPARE(index < 0 ? QByteArray() : volumes[size_t(index)].mountPoint, mountPoint);
}

// This main makes a QCoreApplication, so the tests run without a display. The moc output is
// included below because the Q_OBJECT class is defined in a source file, and it must follow that
// class.
QTEST_GUILESS_MAIN(TestVolumes)
#include "tst_volumes.moc"
