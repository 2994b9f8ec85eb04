// SPDX-License-Identifier: GPL-3.0-or-later
#include "error.h"
#include "filelist.h"
#include "fixture.h"

#include <QDir>
#include <QTest>
#include <cerrno>
#include <cstdio>
#include <linux/magic.h>

using fixture::entries;
using fixture::renameAll;
using fixture::ScratchDir;
using fixture::touch;

namespace {

// Renames three files through a FileList and checks which sync calls make the renaming durable on
// each filesystem type, and what is reported when a write-back fails. The data rows pair a type
// with a Medium, which decides whether a fault is installed in the TestFileSystem and what that
// fault does to the directory. The test then compares the recorded sync calls, the names left on
// disk and the detail of the error, if one was thrown.
enum class Medium
{
    Sound,
    FailsKeepingNames, // the write-back fails, and the directory shows the names the pass gave
    FailsLosingNames,  // the write-back fails, and the directory shows the names from before the pass
};

} // namespace

// Lets the enum travel through QTest's columns as a QVariant; the macro has to stand outside the
// namespace.
Q_DECLARE_METATYPE(Medium)

// How each pass is made durable, by the filesystem the directory is on, and what a failure tells.
class TestPassSync : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each row, a failed one included, so no row starts in a directory an
    // earlier one left current.
    void cleanup() { QDir::setCurrent(m_startDirectory); }

    void syncsByFileSystem_data()
    {
        QTest::addColumn<long>("fileSystemType");
        QTest::addColumn<Medium>("medium");
        QTest::addColumn<QByteArrayList>("synced");
        QTest::addColumn<QByteArrayList>("after");
        QTest::addColumn<QString>("detail"); // where the stopped run says the files stand; empty: no stop
        // One fsync for each of the two passes: first to temporary names, then to the final ones.
        const QByteArrayList directoryOnly{"fsync", "fsync"};
        // Numbering runs on across extensions: c.jpg is third, so it becomes 0002 and keeps .jpg.
        const QByteArrayList renamed{"FaileName_0000.txt", "FaileName_0001.txt", "FaileName_0002.jpg"};
        QTest::newRow("tmpfs") << 0L << Medium::Sound << directoryOnly << renamed << QString();
        QTest::newRow("ext4") << long(EXT4_SUPER_MAGIC) << Medium::Sound << directoryOnly << renamed
                              << QString();
        QTest::newRow("exfat") << long(EXFAT_SUPER_MAGIC) << Medium::Sound << directoryOnly << renamed
                               << QString();
        // The kernel's FAT writes a renamed entry whole only with its file: all written back, then flushed.
        QTest::newRow("vfat") << long(MSDOS_SUPER_MAGIC) << Medium::Sound
                              << QByteArrayList{"syncfs", "fsync", "syncfs", "fsync"} << renamed << QString();
        // The first syncfs fails, so neither its fsync nor the second pass follows, and the files
        // still bear their temporary names.
        QTest::newRow("vfat, write-back fails, names kept")
            << long(MSDOS_SUPER_MAGIC) << Medium::FailsKeepingNames << QByteArrayList{"syncfs"}
            << QByteArrayList{"ZORVEL_TMPFILE_0000.txt", "ZORVEL_TMPFILE_0001.txt", "ZORVEL_TMPFILE_0002.jpg"}
            << QStringLiteral("ファイルは一時ファイル名（ZORVEL_TMPFILE_…）3個（ZORVEL_TMPFILE_0000.txt、"
                              "ZORVEL_TMPFILE_0001.txt、ZORVEL_TMPFILE_0002.jpg）です。");
        // The same calls as in the row before, but the detail names the original files: it follows
        // what the directory shows after the failure, not what the pass did.
        QTest::newRow("vfat, write-back fails, names lost")
            << long(MSDOS_SUPER_MAGIC) << Medium::FailsLosingNames << QByteArrayList{"syncfs"}
            << QByteArrayList{"a.txt", "b.txt", "c.jpg"}
            << QStringLiteral("ファイルは元の名前のまま3個（a.txt、b.txt、c.jpg）です。");
    }
    void syncsByFileSystem()
    {
        QFETCH(long, fileSystemType);
        QFETCH(Medium, medium);
        QFETCH(QByteArrayList, synced);
        QFETCH(QByteArrayList, after);
        QFETCH(QString, detail);
        const ScratchDir tmp;
        const QByteArray dir = tmp.path();
        const QByteArrayList names{"a.txt", "b.txt", "c.jpg"};
        for (const QByteArray &name : names)
            QVERIFY(touch(dir, name));
        fixture::TestFileSystem fs;
        fs.fileSystemType = fileSystemType;
        if (medium != Medium::Sound) {
            // Runs in place of a successful syncfs, while renameAll is still at work; what it
            // captures by reference must outlive that call.
            fs.syncFileSystemFault = [&] {
                const QByteArrayList now = entries(dir);
                // Pairs names by position, which relies on entries() listing them in order:
                // ZORVEL_TMPFILE_0000.txt goes back to a.txt, 0001 to b.txt, 0002 to c.jpg. With
                // FailsKeepingNames the loop never runs.
                for (qsizetype i = 0; medium == Medium::FailsLosingNames && i < now.size(); ++i)
                    std::rename((dir + '/' + now[i]).constData(), (dir + '/' + names[i]).constData());
                return EIO;
            };
        }
        // Declared after fs, which it is built on, so it is destroyed first.
        zorvel::FileList list(fs);
        fixture::setDirectory(list, dir);
        QString message;
        QString stoppedDetail;
        try {
            const zorvel::RenameReport report = renameAll(list, "FaileName_", 0);
            QVERIFY(report.failures.empty());
        } catch (const zorvel::Error &e) {
            message = e.message();
            stoppedDetail = e.detail();
        }
        // These checks run whether or not the run threw; in a row without a stop, both detail
        // strings are empty.
        QCOMPARE(fs.synced, synced);
        QCOMPARE(entries(dir), after);
        QCOMPARE(stoppedDetail, detail);
        // Only the start of the message is compared; the reason in brackets matches the EIO the
        // fault returned.
        if (!detail.isEmpty())
            QVERIFY2(
                message.startsWith(QStringLiteral("ディスクへの書き込みを確かめられませんでした（ディスクの"
                                                  "読み書きに失敗しました）")),
                qPrintable(message));
    }

private:
    // Set when the test object is constructed, before any slot can change the directory.
    QString m_startDirectory = QDir::currentPath();
};

QTEST_GUILESS_MAIN(TestPassSync)
#include "tst_passsync.moc"
