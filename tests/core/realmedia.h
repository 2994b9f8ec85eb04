// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "renamerun.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <QTest>

// Real filesystems for the tests: small images mounted through their FUSE drivers on loop devices, and the
// fault-injecting passthrough tests/faultfs over a scratch directory. Each needs root and /dev/fuse; a test
// that cannot have its medium skips with one line saying what is missing.
namespace realmedia {

enum class Medium
{
    FaultFs, // zorvel_faultfs over a directory of the scratch disk, with the faults asked for
    Ntfs,    // ntfs-3g
    Exfat,   // exfat-fuse
    Fat,     // fusefat
    FatCard, // fusefat on FAT16 as mkfs.vfat formats a 64 MB card
};

// "faultfs", "ntfs-3g", "exfat-fuse", "fusefat", "fusefat (FAT16, 64 MiB)".
const char *mediumName(Medium medium);

// A fresh, empty filesystem, mounted at a directory of its own for the life of the object, then unmounted,
// its loop device detached and its scratch files removed, whatever the test did. Mounts left by a test
// process that died are cleaned up by the next one.
class Mount
{
public:
    // faults: options of zorvel_faultfs ("--link-error=EROFS"), for Medium::FaultFs only.
    explicit Mount(Medium medium, const QStringList &faults = {});
    ~Mount();
    Mount(const Mount &) = delete;
    Mount &operator=(const Mount &) = delete;

    // What the machine lacks for this medium, in one line; empty when nothing is missing.
    const QString &missing() const { return m_missing; }
    // Why the mount failed although nothing was missing; empty when it is mounted.
    const QString &error() const { return m_error; }
    bool isMounted() const { return m_mounted; }

    Medium medium() const { return m_medium; }
    // The mount point: the directory to run in.
    const QByteArray &path() const { return m_mountPoint; }
    // Medium::FaultFs: the directory behind the mount, where files can be looked at past the faults.
    const QByteArray &backing() const { return m_backing; }

    // Medium::FaultFs: the faults from the next operation on, in place of those in force. Other media take
    // none. An operation held by a "--hold=..." fault goes on, under the new faults, once they no longer
    // hold it.
    bool setFaults(const QStringList &faults);
    // Medium::FaultFs: the operations waiting now on a hold, one "OPERATION PATH [PATH]" each, the paths
    // from the mount's root ("readdir /", "rename /a.txt /ZORVEL_TMPFILE_0000.txt"), in the order they came.
    QByteArrayList held() const;

private:
    bool mountImage();
    bool mountFaultFs(const QStringList &faults);
    void unmount();

    Medium m_medium;
    QString m_missing;
    QString m_error;
    bool m_mounted = false;
    QByteArray m_scratch;
    QByteArray m_mountPoint;
    QByteArray m_backing;
    QByteArray m_control;
    QByteArray m_held;
    QByteArray m_image;
    QByteArray m_loopDevice;
};

// What a run did.
struct RunOutcome
{
    QByteArrayList shown; // the file list before the run, in its order
    zorvel::RenameReport report;
    QString error;  // the message of the error the run stopped with; empty when it ran to its end
    QString detail; // where that error says the files stand
};

// The run as the program performs it, on the directory: list it, then rename all. The one place where the
// real-media tests call the core's run.
// betweenPasses, if given, is done at the end of the first pass, before the run looks at the directory again;
// beforeRename before each rename the run makes, with the name it is about to give.
RunOutcome runRename(const QByteArray &directory, const QByteArray &baseName, int startNumber = 0,
                     const std::function<void()> &betweenPasses = {},
                     const std::function<void(const QByteArray &newName)> &beforeRename = {});

} // namespace realmedia

// Mounts, or skips the test saying what the machine lacks, or fails it saying why the mount failed.
#define REALMEDIA_MOUNT(mount)                                                                               \
    do {                                                                                                     \
        if (!(mount).missing().isEmpty())                                                                    \
            QSKIP(qPrintable((mount).missing()));                                                            \
        QVERIFY2((mount).isMounted(), qPrintable((mount).error()));                                          \
    } while (false)
