// SPDX-License-Identifier: GPL-3.0-or-later
#include "fixture.h"
#include "namelimit.h"

#include <QTest>
#include <fcntl.h>
#include <linux/magic.h>
#include <unistd.h>

using fixture::ScratchDir;
using fixture::TestFileSystem;

class TestNameLimit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void byFileSystemType_data();
    void byFileSystemType();
};

void TestNameLimit::byFileSystemType_data()
{
    QTest::addColumn<long>("type");
    QTest::addColumn<long>("reported"); // f_namelen
    QTest::addColumn<QByteArray>("mountType");
    QTest::addColumn<bool>("windowsNames");
    QTest::addColumn<long>("max");

    QTest::newRow("ext4") << long(EXT4_SUPER_MAGIC) << 255L << QByteArray("ext4") << false << 255L;
    QTest::newRow("what a filesystem reports")
        << long(EXT4_SUPER_MAGIC) << 18L << QByteArray() << false << 18L;
    // They report 1530 or 255 bytes; their limit is 255 UTF-16 units.
    QTest::newRow("vfat") << long(MSDOS_SUPER_MAGIC) << 1530L << QByteArray("vfat") << true << 255L;
    QTest::newRow("exfat") << long(EXFAT_SUPER_MAGIC) << 1530L << QByteArray("exfat") << true << 255L;
    QTest::newRow("ntfs3") << 0x7366746eL << 255L << QByteArray("ntfs3") << true << 255L;
    QTest::newRow("ntfs") << 0x5346544eL << 255L << QByteArray("ntfs") << true << 255L;
    // FUSE tells its drivers apart only in the mount table.
    QTest::newRow("fuseblk") << long(FUSE_SUPER_MAGIC) << 255L << QByteArray("fuseblk") << true << 255L;
    QTest::newRow("ntfs-3g") << long(FUSE_SUPER_MAGIC) << 255L << QByteArray("fuse.ntfs-3g") << true << 255L;
    QTest::newRow("fusefat") << long(FUSE_SUPER_MAGIC) << 1530L << QByteArray("fuse.fusefat") << true << 255L;
    QTest::newRow("sshfs") << long(FUSE_SUPER_MAGIC) << 255L << QByteArray("fuse.sshfs") << false << 255L;
}

void TestNameLimit::byFileSystemType()
{
    QFETCH(long, type);
    QFETCH(long, reported);
    QFETCH(QByteArray, mountType);
    QFETCH(bool, windowsNames);
    QFETCH(long, max);

    const ScratchDir dir;
    const int fd = ::open(dir.path().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    TestFileSystem fs;
    fs.fileSystemType = type;
    fs.nameMax = reported;
    fs.mountTypeName = mountType;
    const zorvel::NameLimit limit = zorvel::nameLimitOf(fs, fd);
    ::close(fd);
    QCOMPARE(limit.windowsNames, windowsNames);
    QCOMPARE(limit.max, max);
}

QTEST_GUILESS_MAIN(TestNameLimit)
#include "tst_namelimit.moc"
