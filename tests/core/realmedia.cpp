// SPDX-License-Identifier: GPL-3.0-or-later
#include "realmedia.h"

#include "error.h"
#include "filelist.h"
#include "fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace realmedia {

namespace {

// Gives tests small mounted filesystems and performs a rename run on them. The Mount constructor
// checks the machine, clears what dead test processes left, makes a scratch directory, then either
// starts the fault filesystem over a backing directory or goes from image to format, loop device
// and FUSE driver. Paths and devices are kept in members as the steps go on, so the destructor can
// undo a mount that stopped halfway. What the machine lacks goes to m_missing and other failures
// to m_error, since a test skips on the first and fails on the second. runRename() works on a
// directory path and needs no Mount object.
constexpr int commandTimeoutMs = 30000;
constexpr qint64 imageSize = 16 * 1024 * 1024;
constexpr qint64 cardSize = 64 * 1024 * 1024;

// output holds the program's own text, or a message made by run() when the program did not start
// or timed out.
struct Command
{
    int exitCode = -1; // -1 when it could not start, crashed or timed out
    QString output;
};

// Blocks until the program ends. The timeout applies to the start and to the finish separately, so
// a slow program can take up to about a minute before it is given up.
Command run(const QString &program, const QStringList &arguments)
{
    Command command;
    QProcess process;
    // readAll() below reads standard output, so merging the channels is what brings error text
    // into the messages.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // An empty program name, which findProgram() returns for a tool it did not find, also ends
    // here with exitCode still -1.
    if (!process.waitForStarted(commandTimeoutMs)) {
        command.output = program + QStringLiteral(": ") + process.errorString();
        return command;
    }
    // The FUSE drivers fork their daemon and return once the mount is made.
    if (!process.waitForFinished(commandTimeoutMs)) {
        // The wait after the kill reaps the child before the QProcess goes out of scope.
        process.kill();
        process.waitForFinished();
        command.output = program + QStringLiteral(" timed out");
        return command;
    }
    // Trimming matters beyond messages: mountImage() uses the output of losetup as a device path,
    // and a trailing newline would spoil it.
    command.output = QString::fromLocal8Bit(process.readAll()).trimmed();
    // After a crash the exit code means nothing, so -1 stays, while the output is still kept.
    if (process.exitStatus() == QProcess::NormalExit)
        command.exitCode = process.exitCode();
    return command;
}

// With program "mkfs.vfat", argument "img" and exit code 1 the text starts "mkfs.vfat img failed
// (1): ". The arg() call binds to the literal alone, so a percent sign in a path is left as it is.
QString describe(const QString &program, const QStringList &arguments, const Command &command)
{
    return program + u' ' + arguments.join(u' ') + QStringLiteral(" failed (%1): ").arg(command.exitCode) +
           command.output;
}

// The program, also from the system directories that a root shell has on its PATH but a test may not.
QString findProgram(const QString &name)
{
    // PATH wins over the fixed directories below; the result is empty when neither has the
    // program.
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty())
        return found;
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                 QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

struct Driver
{
    const char *makeFs;  // the program that formats an image
    const char *mount;   // the FUSE driver
    const char *package; // where both come from
};

// FaultFs has no image, so it falls through to three null pointers; mountImage() is called for the
// other media only.
Driver driverOf(Medium medium)
{
    switch (medium) {
    case Medium::Ntfs:
        return {"mkntfs", "ntfs-3g", "ntfs-3g"};
    case Medium::Exfat:
        return {"mkfs.exfat", "mount.exfat-fuse", "exfatprogs, exfat-fuse"};
    case Medium::Fat:
    case Medium::FatCard:
        return {"mkfs.vfat", "fusefat", "dosfstools, fusefat"};
    case Medium::FaultFs:
        break;
    }
    return {};
}

QStringList makeFsArguments(Medium medium, const QString &image)
{
    switch (medium) {
    case Medium::Ntfs:
        // The target is a plain file and not a block device, which mkntfs refuses unless forced;
        // the quick format skips zeroing the volume.
        return {QStringLiteral("-q"), QStringLiteral("-Q"), QStringLiteral("-F"), image};
    case Medium::Exfat:
    case Medium::Fat:
        return {image};
    case Medium::FatCard:
        // Without the explicit width mkfs.vfat would choose the FAT type from the size of the
        // image.
        return {QStringLiteral("-F"), QStringLiteral("16"), image};
    case Medium::FaultFs:
        break;
    }
    return {};
}

QStringList mountArguments(Medium medium, const QString &device, const QString &mountPoint)
{
    // Without the kernel's cache of attributes: what the run reads is what the driver says now.
    if (medium == Medium::Fat || medium == Medium::FatCard)
        return {QStringLiteral("-o"), QStringLiteral("rw+,attr_timeout=0"), device, mountPoint};
    return {device, mountPoint};
}

// What every medium needs, in one line; empty when the machine has it.
QString machineMissing()
{
    // The checks stop at the first lack, so a test reports one reason at a time.
    if (::geteuid() != 0)
        return QStringLiteral("needs root to mount filesystems");
    // Opening the device, and not just looking for it, also shows a node whose module does not
    // answer.
    const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("needs /dev/fuse (the fuse module): %1")
            .arg(QString::fromLocal8Bit(strerror(errno)));
    ::close(fd);
    // Checked before anything is mounted, because unmount() could not release the mount without
    // it.
    if (findProgram(QStringLiteral("umount")).isEmpty())
        return QStringLiteral("needs umount (package mount)");
    return {};
}

// A full path, not a bare name: with /tmp as the temporary directory it is "/tmp/zorvel-media-".
// The callers compare and cut whole paths with it.
QByteArray scratchPrefix()
{
    return QFile::encodeName(QDir::tempPath()) + "/zorvel-media-";
}

// remove() takes files and empty directories, so a directory must come after its contents, which
// FTW_DEPTH sees to. A nonzero result ends the walk and leaves the remaining entries in place.
int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return ::remove(path);
}

// Removes the tree without crossing into a filesystem still mounted below it.
void removeTree(const QByteArray &path)
{
    ::nftw(path.constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

// The process that made a scratch directory, from its name "zorvel-media-PID-XXXXXX".
pid_t ownerOf(const QByteArray &scratchName)
{
    // For "/tmp/zorvel-media-4711-ab12cd/mnt" the rest is "4711-ab12cd/mnt" and the result 4711,
    // so paths below the scratch directory work as well. Text that is no number gives 0.
    const QByteArray rest = scratchName.mid(scratchPrefix().size());
    return pid_t(rest.left(rest.indexOf('-')).toInt());
}

bool isDeadOwner(const QByteArray &path)
{
    // Signal 0 sends nothing and just asks whether the process exists. ESRCH alone counts as dead,
    // since EPERM means a live process of someone else. The test for a positive number keeps
    // kill() from addressing a process group when the name held no number.
    const pid_t owner = ownerOf(path);
    return owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH;
}

// Mounts, loop devices and scratch directories of test processes that died before they could clean up.
void cleanUpAfterDeadProcesses()
{
    // The order matters: a mount keeps its loop device in use, and a loop device keeps its image,
    // so mounts go first, then devices, then directories.
    const QByteArray prefix = scratchPrefix();
    QFile mountInfo(QStringLiteral("/proc/self/mountinfo"));
    if (mountInfo.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : mountInfo.readAll().split('\n')) {
            // The fifth field of a mountinfo line is the mount point: "36 35 0:50 / /tmp/x rw"
            // gives "/tmp/x". For the empty text after the last newline value(4) is empty and
            // matches no prefix.
            const QByteArray mountPoint = line.split(' ').value(4);
            if (mountPoint.startsWith(prefix) && isDeadOwner(mountPoint))
                run(findProgram(QStringLiteral("umount")),
                    {QStringLiteral("-l"), QFile::decodeName(mountPoint)});
        }
    }
    const QDir block(QStringLiteral("/sys/block"));
    for (const QString &loop : block.entryList({QStringLiteral("loop*")}, QDir::Dirs | QDir::System)) {
        // The kernel shows this file while something is attached to the device, so a free loop
        // device fails to open and is passed over.
        QFile backing(block.filePath(loop) + QStringLiteral("/loop/backing_file"));
        if (!backing.open(QIODevice::ReadOnly))
            continue;
        const QByteArray file = backing.readAll().trimmed();
        if (file.startsWith(prefix) && isDeadOwner(file))
            run(findProgram(QStringLiteral("losetup")),
                {QStringLiteral("-d"), QStringLiteral("/dev/") + loop});
    }
    const QDir temp(QDir::tempPath());
    for (const QString &name : temp.entryList({QStringLiteral("zorvel-media-*")}, QDir::Dirs)) {
        const QByteArray path = QFile::encodeName(temp.filePath(name));
        if (isDeadOwner(path))
            removeTree(path);
    }
}

bool isMountPoint(const QByteArray &path)
{
    // A mounted filesystem has a device number of its own, so a directory whose number differs
    // from its parent's is a mount point. If either stat() fails the answer is no.
    struct stat st;
    struct stat parent;
    return ::stat(path.constData(), &st) == 0 && ::stat((path + "/..").constData(), &parent) == 0 &&
           st.st_dev != parent.st_dev;
}

} // namespace

const char *mediumName(Medium medium)
{
    switch (medium) {
    case Medium::FaultFs:
        return "faultfs";
    case Medium::Ntfs:
        return "ntfs-3g";
    case Medium::Exfat:
        return "exfat-fuse";
    case Medium::Fat:
        return "fusefat";
    case Medium::FatCard:
        return "fusefat (FAT16, 64 MiB)";
    }
    return "";
}

Mount::Mount(Medium medium, const QStringList &faults) : m_medium(medium)
{
    m_missing = machineMissing();
    if (!m_missing.isEmpty())
        return;
    // A static initialiser runs once per process, so later mounts skip the cleanup; the comma
    // expression gives it a value to store.
    static const bool cleaned = (cleanUpAfterDeadProcesses(), true);
    Q_UNUSED(cleaned);

    // mkdtemp() writes the final name over the X's in this buffer. The process id in front is what
    // ownerOf() reads when a later process looks for leftovers.
    QByteArray pattern = scratchPrefix() + QByteArray::number(::getpid()) + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        m_error = QStringLiteral("mkdtemp: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    // Set only once the directory exists, because the destructor removes whatever m_scratch names.
    m_scratch = pattern;
    m_mountPoint = m_scratch + "/mnt";
    if (::mkdir(m_mountPoint.constData(), 0755) != 0) {
        m_error = QStringLiteral("mkdir: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    m_mounted = medium == Medium::FaultFs ? mountFaultFs(faults) : mountImage();
    // An exit code of 0 is not taken as proof: a driver may report success with nothing mounted,
    // and the test would then run on the scratch disk unnoticed.
    if (m_mounted && !isMountPoint(m_mountPoint)) {
        m_mounted = false;
        m_error = QStringLiteral("%1 said it mounted, but nothing is mounted at %2")
                      .arg(QLatin1StringView(mediumName(medium)), QFile::decodeName(m_mountPoint));
    }
}

bool Mount::mountFaultFs(const QStringList &faults)
{
    const QString faultFs = QStringLiteral(ZORVEL_FAULTFS);
    if (faultFs.isEmpty()) {
        m_missing =
            QStringLiteral("needs zorvel_faultfs, which is built only where libfuse3-dev is installed");
        return false;
    }
    // All three lie beside the mount point in the scratch directory, so they go when it is
    // removed. m_control must be set before setFaults(), which writes nothing while it is empty.
    m_backing = m_scratch + "/backing";
    m_control = m_scratch + "/faults";
    m_held = m_scratch + "/held";
    // The faults file is written first, so it is there when the filesystem starts.
    if (::mkdir(m_backing.constData(), 0755) != 0 || !setFaults(faults)) {
        m_error = QStringLiteral("cannot make the backing directory or the faults file");
        return false;
    }
    const QStringList arguments{QFile::decodeName(m_backing), QFile::decodeName(m_mountPoint),
                                QStringLiteral("--control=") + QFile::decodeName(m_control),
                                QStringLiteral("--held=") + QFile::decodeName(m_held)};
    const Command command = run(faultFs, arguments);
    if (command.exitCode != 0) {
        m_error = describe(faultFs, arguments, command);
        return false;
    }
    return true;
}

bool Mount::mountImage()
{
    const Driver driver = driverOf(m_medium);
    const QString makeFs = findProgram(QLatin1StringView(driver.makeFs));
    const QString mount = findProgram(QLatin1StringView(driver.mount));
    const QString losetup = findProgram(QStringLiteral("losetup"));
    // The tools are looked up before the image is made, so a machine without them is reported as
    // lacking something and no image or loop device is left to undo.
    if (makeFs.isEmpty() || mount.isEmpty()) {
        m_missing = QStringLiteral("needs %1 and %2 (packages %3)")
                        .arg(QLatin1StringView(driver.makeFs), QLatin1StringView(driver.mount),
                             QLatin1StringView(driver.package));
        return false;
    }
    if (losetup.isEmpty() || !QFile::exists(QStringLiteral("/dev/loop-control"))) {
        m_missing = QStringLiteral("needs loop devices (/dev/loop-control and losetup)");
        return false;
    }

    m_image = m_scratch + "/image";
    QFile image(QFile::decodeName(m_image));
    // resize() stretches the new file to its full size without writing the contents.
    if (!image.open(QIODevice::WriteOnly) ||
        !image.resize(m_medium == Medium::FatCard ? cardSize : imageSize)) {
        m_error = QStringLiteral("cannot make the image: ") + image.errorString();
        return false;
    }
    image.close();
    const QStringList makeFsArgs = makeFsArguments(m_medium, image.fileName());
    // The formatter works on the image file itself; the loop device is attached afterwards, for
    // the driver.
    const Command formatted = run(makeFs, makeFsArgs);
    if (formatted.exitCode != 0) {
        m_error = describe(makeFs, makeFsArgs, formatted);
        return false;
    }
    // losetup picks a free device and prints its path, for example "/dev/loop3".
    const QStringList loopArgs{QStringLiteral("--find"), QStringLiteral("--show"), image.fileName()};
    const Command loop = run(losetup, loopArgs);
    // The output is checked too, since it is about to be used as a path. Having no loop device to
    // give counts as a lack of the machine, so the test skips.
    if (loop.exitCode != 0 || !loop.output.startsWith(QStringLiteral("/dev/"))) {
        m_missing = QStringLiteral("needs a free loop device: ") + loop.output;
        return false;
    }
    // Stored before the driver starts, so that unmount() detaches the device even when mounting
    // fails.
    m_loopDevice = QFile::encodeName(loop.output);
    const QStringList mountArgs = mountArguments(m_medium, loop.output, QFile::decodeName(m_mountPoint));
    const Command mounted = run(mount, mountArgs);
    if (mounted.exitCode != 0) {
        m_error = describe(mount, mountArgs, mounted);
        return false;
    }
    return true;
}

bool Mount::setFaults(const QStringList &faults)
{
    // Without a control file, as on the image media, asking for no faults succeeds and asking for
    // some fails. unmount() can therefore call this for any medium.
    if (m_control.isEmpty())
        return faults.isEmpty();
    // Written aside and renamed into place, so the filesystem reads either the old faults or the new.
    const QByteArray fresh = m_control + ".new";
    QFile file(QFile::decodeName(fresh));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const QString &fault : faults)
        file.write(fault.toLocal8Bit() + '\n');
    file.close();
    // close() flushes the buffer, so a write that fails, on a full disk for instance, may show up
    // only now. The rename is then skipped and the old faults stay in force.
    return file.error() == QFileDevice::NoError && ::rename(fresh.constData(), m_control.constData()) == 0;
}

QByteArrayList Mount::held() const
{
    QFile file(QFile::decodeName(m_held));
    if (m_held.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    // The newline at the end leaves an empty last piece: "readdir /\n" splits into "readdir /" and
    // "". Empty pieces are dropped so that the size of the result is the number of operations.
    QByteArrayList lines = file.readAll().split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

// Asks isMountPoint() and not just m_mounted, because a driver that timed out may have mounted all
// the same. Steps whose path is empty are skipped, so a constructor that stopped early is handled
// too.
void Mount::unmount()
{
    // Whatever a test left held goes on, so that nothing waits on the mount for ever.
    if (m_mounted)
        setFaults({});
    const QString umount = findProgram(QStringLiteral("umount"));
    const QString mountPoint = QFile::decodeName(m_mountPoint);
    if (!m_mountPoint.isEmpty() && isMountPoint(m_mountPoint)) {
        // A lazy unmount when the plain one fails: it never waits on a process still inside.
        if (run(umount, {mountPoint}).exitCode != 0)
            run(umount, {QStringLiteral("-l"), mountPoint});
    }
    // Comes after the unmount, since the driver has the device open until then.
    if (!m_loopDevice.isEmpty())
        run(findProgram(QStringLiteral("losetup")), {QStringLiteral("-d"), QFile::decodeName(m_loopDevice)});
}

Mount::~Mount()
{
    // Must precede removeTree(), which stays out of mounted filesystems and so could not clear the
    // mount point.
    unmount();
    if (!m_scratch.isEmpty())
        removeTree(m_scratch);
}

// A zorvel::Error is turned into text in the outcome. Names already gathered in shown survive it,
// while report keeps its default value.
RunOutcome runRename(const QByteArray &directory, const QByteArray &baseName, int startNumber,
                     const std::function<void()> &betweenPasses,
                     const std::function<void(const QByteArray &newName)> &beforeRename)
{
    RunOutcome outcome;
    const QString start = QDir::currentPath();
    {
        // The real calls; the hook only watches them.
        fixture::TestFileSystem fs;
        // Declared after fs and therefore destroyed before it, as the list works through that
        // object.
        zorvel::FileList list(fs);
        try {
            fixture::setDirectory(list, directory);
            // Copied before the run, which changes the names on disk.
            for (int i = 0; i < list.count(); ++i)
                outcome.shown.append(list.name(i));
            if (betweenPasses)
                fixture::afterPass(fs, 1, betweenPasses);
            // Calling an empty std::function throws, so each hook is installed only when the
            // caller gave one.
            if (beforeRename) {
                // The hook is told of calls by name, and just the renames are passed on. Capturing
                // by reference is enough because the parameter outlives fs.
                fs.meanwhile = [&beforeRename](QByteArrayView call, const QByteArray &name) {
                    if (call == "rename")
                        beforeRename(name);
                };
            }
            outcome.report = fixture::renameAll(list, baseName, startNumber);
        } catch (const zorvel::Error &e) {
            outcome.error = e.message();
            outcome.detail = e.detail();
        }
    }
    // The list made the directory current: a medium cannot be unmounted while it is.
    QDir::setCurrent(start);
    return outcome;
}

} // namespace realmedia
