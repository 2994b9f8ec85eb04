// SPDX-License-Identifier: GPL-3.0-or-later
#include "error.h"
#include "filelist.h"
#include "fixture.h"

#include <QDir>
#include <QTest>
#include <cerrno>
#include <linux/magic.h>

using fixture::entries;
using fixture::renameAll;
using fixture::ScratchDir;
using fixture::touch;

// How each pass is made durable, by the filesystem the directory is on.
class TestPassSync : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { QDir::setCurrent(m_startDirectory); }

    void syncsByFileSystem_data()
    {
        QTest::addColumn<long>("fileSystemType");
        QTest::addColumn<int>("syncFileSystemError");
        QTest::addColumn<QByteArrayList>("synced");
        QTest::addColumn<QString>("error");
        const QByteArrayList directoryOnly{"fsync", "fsync"};
        QTest::newRow("tmpfs") << 0L << 0 << directoryOnly << QString();
        QTest::newRow("ext4") << long(EXT4_SUPER_MAGIC) << 0 << directoryOnly << QString();
        QTest::newRow("exfat") << long(EXFAT_SUPER_MAGIC) << 0 << directoryOnly << QString();
        // The kernel's FAT writes a renamed entry whole only with its file: all written back, then flushed.
        QTest::newRow("vfat") << long(MSDOS_SUPER_MAGIC) << 0
                              << QByteArrayList{"syncfs", "fsync", "syncfs", "fsync"} << QString();
        QTest::newRow("vfat, write-back fails")
            << long(MSDOS_SUPER_MAGIC) << EIO << QByteArrayList{"syncfs"}
            << QStringLiteral(
                   "ディスクへの書き込みを確かめられませんでした（ディスクの読み書きに失敗しました）");
    }
    void syncsByFileSystem()
    {
        QFETCH(long, fileSystemType);
        QFETCH(int, syncFileSystemError);
        QFETCH(QByteArrayList, synced);
        QFETCH(QString, error);
        const ScratchDir tmp;
        for (const char *name : {"a.txt", "b.txt", "c.jpg"})
            QVERIFY(touch(tmp.path(), name));
        fixture::TestFileSystem fs;
        fs.fileSystemType = fileSystemType;
        fs.syncFileSystemError = syncFileSystemError;
        zorvel::FileList list(fs);
        fixture::setDirectory(list, tmp.path());
        QString message;
        try {
            const zorvel::RenameReport report = renameAll(list, "FaileName_", 0);
            QVERIFY(report.failures.empty());
        } catch (const zorvel::Error &e) {
            message = e.message();
        }
        QVERIFY2(error.isEmpty() ? message.isEmpty() : message.startsWith(error), qPrintable(message));
        QCOMPARE(fs.synced, synced);
        if (error.isEmpty())
            QCOMPARE(entries(tmp.path()),
                     (QByteArrayList{"FaileName_0000.txt", "FaileName_0001.txt", "FaileName_0002.jpg"}));
    }

private:
    QString m_startDirectory = QDir::currentPath();
};

QTEST_GUILESS_MAIN(TestPassSync)
#include "tst_passsync.moc"
