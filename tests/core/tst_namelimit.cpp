// SPDX-License-Identifier: GPL-3.0-or-later
#include "directorymedium.h"
#include "fixture.h"

#include <QTest>
#include <fcntl.h>
#include <linux/magic.h>
#include <unistd.h>

using fixture::ScratchDir;
using fixture::TestFileSystem;

// Checks what zorvel::mediumOf concludes about a directory: its longest name, whether Windows
// naming rules hold, and whether files are known by their attributes. Each data row gives a
// filesystem type, a reported name length and a mount type name. The test opens a real scratch
// directory but has a TestFileSystem answer with the row's values, so none of these filesystems
// needs to be mounted.
class TestNameLimit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void byFileSystemType_data();
    void byFileSystemType();
};

void TestNameLimit::byFileSystemType_data()
{
    // The column type must match both what the rows stream in and what QFETCH takes out, hence the
    // long() casts and L suffixes below.
    QTest::addColumn<long>("type");
    QTest::addColumn<long>("reported"); // f_namelen
    QTest::addColumn<QByteArray>("mountType");
    QTest::addColumn<bool>("windowsNames");
    QTest::addColumn<long>("max");
    QTest::addColumn<bool>("byAttributes"); // files known by type, size and time, not by inode

    // This row and the next share a type and differ in the reported length: 255 gives 255 and 18
    // gives 18, so here the limit follows the report.
    QTest::newRow("ext4") << long(EXT4_SUPER_MAGIC) << 255L << QByteArray("ext4") << false << 255L << false;
    QTest::newRow("what a filesystem reports")
        << long(EXT4_SUPER_MAGIC) << 18L << QByteArray() << false << 18L << false;
    // They report 1530 or 255 bytes; their limit is 255 UTF-16 units.
    QTest::newRow("vfat") << long(MSDOS_SUPER_MAGIC) << 1530L << QByteArray("vfat") << true << 255L << true;
    QTest::newRow("exfat") << long(EXFAT_SUPER_MAGIC) << 1530L << QByteArray("exfat") << true << 255L << true;
    QTest::newRow("ntfs3") << 0x7366746eL << 255L << QByteArray("ntfs3") << true << 255L << false;
    QTest::newRow("ntfs") << 0x5346544eL << 255L << QByteArray("ntfs") << true << 255L << false;
    // FUSE tells its drivers apart only in the mount table.
    QTest::newRow("fuseblk") << long(FUSE_SUPER_MAGIC) << 255L << QByteArray("fuseblk") << true << 255L
                             << true;
    // Type and length equal those of the sshfs row; only the mount type name turns windowsNames
    // on.
    QTest::newRow("ntfs-3g") << long(FUSE_SUPER_MAGIC) << 255L << QByteArray("fuse.ntfs-3g") << true << 255L
                             << true;
    QTest::newRow("fusefat") << long(FUSE_SUPER_MAGIC) << 1530L << QByteArray("fuse.fusefat") << true << 255L
                             << true;
    QTest::newRow("sshfs") << long(FUSE_SUPER_MAGIC) << 255L << QByteArray("fuse.sshfs") << false << 255L
                           << true;
}

void TestNameLimit::byFileSystemType()
{
    QFETCH(long, type);
    QFETCH(long, reported);
    QFETCH(QByteArray, mountType);
    QFETCH(bool, windowsNames);
    QFETCH(long, max);
    QFETCH(bool, byAttributes);

    const ScratchDir dir;
    const int fd = ::open(dir.path().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    TestFileSystem fs;
    fs.fileSystemType = type;
    fs.nameMax = reported;
    fs.mountTypeName = mountType;
    const zorvel::DirectoryMedium medium = zorvel::mediumOf(fs, fd);
    ::close(fd);
    // Compared after the close, because a failing QCOMPARE returns at once and would leak the
    // descriptor.
    QCOMPARE(medium.nameLimit.windowsNames, windowsNames);
    QCOMPARE(medium.nameLimit.max, max);
    QCOMPARE(medium.knownByAttributes, byAttributes);
}

QTEST_GUILESS_MAIN(TestNameLimit)
#include "tst_namelimit.moc"
