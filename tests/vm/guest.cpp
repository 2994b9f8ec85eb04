// SPDX-License-Identifier: GPL-3.0-or-later
#include "guest.h"

#include <QProcess>
#include <unistd.h>

namespace guest {

namespace {

// Bounds one whole sh() script. It must stay above the share mount's own limit, 60 s plus 10 s of
// grace, so that a hanging mount ends with its own message and not by sh() killing bash.
constexpr int scriptTimeoutMs = 180000;
constexpr int shareMountTimeoutSeconds = 60;
// smbpasswd and the cifs mount must agree on this. It goes unquoted into a bash script and a
// comma-separated option list, so it has to stay one plain word.
const QByteArray password("zorvel");

// The guest's tmpfs for what the tests make (guest-init says which).
QByteArray scratchRoot()
{
    // An unset variable and an empty one both read as empty here, and both fall back to /tmp.
    const QByteArray tmp = qgetenv("TMPDIR");
    return tmp.isEmpty() ? QByteArray("/tmp") : tmp;
}

QByteArray smbRoot()
{
    return scratchRoot() + "/smb";
}

// Each NFS daemon, and the rpcinfo arguments of a call it answers once it is up.
QByteArray nfsDaemonProbes()
{
    return "probes=('rpcbind:-p 127.0.0.1' 'rpc.mountd:-u 127.0.0.1 100005 3' 'nfsd:-t 127.0.0.1 100003 3')\n"
           "answers() { timeout 10 rpcinfo ${1#*:} >/dev/null 2>&1; }\n";
}

// Which NFS daemons no longer answer, and the kernel's last words (a daemon's crash shows there).
QByteArray nfsDaemonsState()
{
    // The || matters under bash -e: a daemon that does not answer is reported and the loop goes on
    // to the next one instead of ending the script.
    const Shell shell =
        sh(nfsDaemonProbes() + "for probe in \"${probes[@]}\"; do\n"
                               "    answers \"$probe\" || echo \"${probe%%:*} does not answer\"\n"
                               "done\n"
                               "dmesg | grep -v ' Code: ' | tail -n 3\n");
    return shell.output;
}

// The servers start once, the first time a share is asked for, and run until the machine powers off.
QString startNfsServer()
{
    // A short grace period: the first OPEN of an NFSv4 client waits for its end.
    const Shell shell = sh(nfsDaemonProbes() +
                           "up() {\n"
                           "    for i in $(seq 50); do answers \"$1\" && return 0; sleep 0.1; done\n"
                           "    echo \"${1%%:*} did not come up\"; return 1\n"
                           "}\n"
                           "modprobe nfsd\n"
                           "mountpoint -q /proc/fs/nfsd || mount -t nfsd nfsd /proc/fs/nfsd\n"
                           "echo 10 >/proc/fs/nfsd/nfsv4leasetime\n"
                           "echo 10 >/proc/fs/nfsd/nfsv4gracetime\n"
                           "mkdir -p /run/rpcbind /var/lib/nfs\n"
                           "touch /var/lib/nfs/etab /var/lib/nfs/rmtab\n"
                           "rpcbind\n"
                           "up \"${probes[0]}\"\n"
                           "rpc.mountd\n"
                           "up \"${probes[1]}\"\n"
                           "rpc.nfsd 8\n"
                           "up \"${probes[2]}\"\n"
                           // The root of NFSv4's names: a volume's export is /volume-N/export below it.
                           "exportfs -o rw,no_root_squash,no_subtree_check,insecure,fsid=0,crossmnt "
                           "127.0.0.1:" +
                           scratchRoot() + '\n');
    // An empty string means success; server() and make() rely on that.
    return shell.exitCode == 0 ? QString() : QString::fromUtf8("nfsd: " + shell.output);
}

QString startSmbServer()
{
    // The local variable hides the function of the same name, so the call needs its namespace.
    const QByteArray smbRoot = guest::smbRoot();
    const QByteArray conf = smbRoot + "/smb.conf";
    // The configuration keeps samba's state, locks and sockets under the scratch directory. The
    // password is piped twice because smbpasswd -s reads it and its repetition from standard
    // input, and root must be in the database before a volume mounts as that user. The last loop
    // opens the port in a subshell, so the connection closes again at once.
    const Shell shell =
        sh("modprobe cifs\n"
           "mkdir -p " +
           smbRoot + "/state " + smbRoot +
           "/share\n"
           "cat >" +
           conf +
           " <<END\n"
           "[global]\n"
           "server role = standalone server\n"
           "interfaces = lo\n"
           "bind interfaces only = yes\n"
           "smb ports = 445\n"
           "server min protocol = SMB3\n"
           "disable netbios = yes\n"
           "load printers = no\n"
           "passdb backend = tdbsam:" +
           smbRoot +
           "/state/passdb.tdb\n"
           "state directory = " +
           smbRoot +
           "/state\n"
           "cache directory = " +
           smbRoot +
           "/state\n"
           "lock directory = " +
           smbRoot +
           "/state\n"
           "private dir = " +
           smbRoot +
           "/state\n"
           "pid directory = " +
           smbRoot +
           "/state\n"
           "ncalrpc dir = " +
           smbRoot +
           "/state/ncalrpc\n"
           "binddns dir = " +
           smbRoot +
           "/state/bind-dns\n"
           "log file = " +
           smbRoot +
           "/state/log\n"
           "[zorvel]\n"
           "path = " +
           smbRoot +
           "/share\n"
           "read only = no\n"
           "END\n"
           "printf '%s\\n%s\\n' " +
           password + ' ' + password + " | smbpasswd -c " + conf +
           " -s -a root >/dev/null\n"
           "smbd -D -s " +
           conf +
           "\n"
           // smbd answers once its port is open.
           "for i in $(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/445) 2>/dev/null && exit 0; sleep 0.1; done\n"
           "echo smbd did not open its port; exit 1\n");
    return shell.exitCode == 0 ? QString() : QString::fromUtf8("smbd: " + shell.output);
}

// Starts the server behind a network kind, or returns what the first start gave. The static locals
// keep a failure too, so later volumes report the same error without another attempt.
QString server(Kind kind)
{
    if (kind == Kind::Smb3) {
        static const QString smb = startSmbServer();
        return smb;
    }
    // Both NFS versions share this one server. make() has dealt with block devices before it calls
    // here.
    static const QString nfs = startNfsServer();
    return nfs;
}

QByteArray makeFsCommand(Kind kind, const QByteArray &image)
{
    switch (kind) {
    case Kind::Vfat:
        return "mkfs.vfat -F 32 " + image + " >/dev/null";
    case Kind::Exfat:
        return "mkfs.exfat " + image + " >/dev/null";
    case Kind::Ext4Casefold:
        // The casefold feature and its encoding have to be in the filesystem from the start:
        // make() sets the directory's casefold attribute, which ext4 refuses without them.
        return "mkfs.ext4 -q -F -O casefold -E encoding=utf8 " + image;
    default:
        return {};
    }
}

// dm-flakey over the device: always up, or always failing its writes (and only them).
QByteArray flakeyTable(const QByteArray &device, bool failing)
{
    // The fields are start, length in 512-byte sectors, target, device, offset, seconds up and
    // seconds down: "0 1 0" is never down, "0 0 1" never up, followed by one feature argument. A
    // 64M image gives a length of 131072. Callers put the table in double quotes so that bash
    // still runs the blockdev call.
    return "0 $(blockdev --getsz " + device + ") flakey " + device +
           (failing ? " 0 0 1 1 error_writes" : " 0 1 0");
}

} // namespace

// Gives the type and any options as one piece of a command line. Network kinds get nothing, as
// mount() writes out their commands itself.
QByteArray mountType(Kind kind)
{
    switch (kind) {
    case Kind::Vfat:
        return "vfat -o utf8,shortname=mixed";
    case Kind::Exfat:
        return "exfat";
    case Kind::Ext4Casefold:
        return "ext4";
    default:
        return {};
    }
}

QByteArray repairCommand(Kind kind, const QByteArray &device)
{
    // 1: errors found and mended.
    switch (kind) {
    case Kind::Vfat:
        // Status 0 passes, and 1 is turned into 0 by the test. With 4, the test itself fails, so
        // the script ends with 1 and not with the checker's own 4. Only standard output is
        // dropped; errors still reach Shell::output.
        return "fsck.vfat -a " + device + " >/dev/null || [ $? = 1 ]";
    case Kind::Exfat:
        return "fsck.exfat -y " + device + " >/dev/null || [ $? = 1 ]";
    case Kind::Ext4Casefold:
        return "e2fsck -fy " + device + " >/dev/null || [ $? = 1 ]";
    default:
        return {};
    }
}

QString missing()
{
    // Asked before the user id, so that root on an ordinary machine is turned away as well.
    if (qgetenv("ZORVEL_GUEST") != "1")
        return QStringLiteral("runs only inside the test machine, which tests/vm/run-in-guest.sh boots");
    if (::geteuid() != 0)
        return QStringLiteral("needs root inside the test machine");
    return {};
}

Shell sh(const QByteArray &script)
{
    // exitCode starts at -1 and is replaced only after a normal exit, so a crash or a timeout
    // cannot pass for success.
    Shell shell;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("/bin/bash"), {QStringLiteral("-ec"), QString::fromUtf8(script)});
    if (!process.waitForFinished(scriptTimeoutMs)) {
        // The second wait lets the killed bash be reaped before the QProcess is destroyed.
        process.kill();
        process.waitForFinished();
        shell.output = "timed out: " + script;
        return shell;
    }
    // Trimming removes the final newline, so make() can use what losetup prints as a device path
    // directly.
    shell.output = process.readAll().trimmed();
    if (process.exitStatus() == QProcess::NormalExit)
        shell.exitCode = process.exitCode();
    return shell;
}

QByteArray quoted(const QByteArray &word)
{
    QByteArray copy = word;
    // A single quote cannot stand inside single quotes, so each one closes the word, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    return '\'' + copy.replace('\'', "'\\''") + '\'';
}

const char *kindName(Kind kind)
{
    // Without a default, a compiler can warn when a new Kind has no name here.
    switch (kind) {
    case Kind::Vfat:
        return "vfat";
    case Kind::Exfat:
        return "exfat";
    case Kind::Ext4Casefold:
        return "ext4-casefold";
    case Kind::Nfs3:
        return "nfs3";
    case Kind::Nfs42:
        return "nfs4.2";
    case Kind::Smb3:
        return "smb3";
    }
    return "";
}

// Decides between the two ways through make(), mount() and repair(): an image on a loop device, or
// a share of a server.
bool isBlockDevice(Kind kind)
{
    return kind == Kind::Vfat || kind == Kind::Exfat || kind == Kind::Ext4Casefold;
}

// Failure shows in error(), not as an exception. The counter starts at 1 and gives each volume of
// the process its own directory, mapper name and, for NFS, fsid.
Volume::Volume(Kind kind, Layer layer) : m_kind(kind), m_layer(layer)
{
    static int volumes = 0;
    const QByteArray number = QByteArray::number(++volumes);
    m_scratch = scratchRoot() + "/volume-" + number;
    m_mountPoint = m_scratch + "/mnt";
    if (m_layer == Layer::Flakey)
        m_mapperName = "zorvel-flakey-" + number;
    if (m_layer == Layer::LogWrites)
        m_mapperName = "zorvel-log-" + number;
    // The result can be dropped because a failing step leaves its reason in m_error. The
    // destructor clears away whatever a half-made volume had reached.
    make();
}

// Returns false in every case, so that callers can record the error and leave in one statement.
bool Volume::fail(const QByteArray &what, const Shell &shell)
{
    m_error =
        QString::fromUtf8(what + " failed (" + QByteArray::number(shell.exitCode) + "): " + shell.output);
    return false;
}

QByteArray Volume::serverDirectory() const
{
    // For /tmp/volume-3 this gives /tmp/smb/share/volume-3/DCIM: the share has one directory per
    // volume, and mount() attaches that one.
    if (m_kind == Kind::Smb3)
        return smbRoot() + "/share/" + m_scratch.mid(m_scratch.lastIndexOf('/') + 1) + "/DCIM";
    if (m_kind == Kind::Nfs3 || m_kind == Kind::Nfs42)
        return m_scratch + "/export/DCIM";
    return {};
}

bool Volume::make()
{
    Shell shell = sh("mkdir -p " + m_mountPoint);
    if (shell.exitCode != 0)
        return fail("mkdir", shell);
    if (isBlockDevice(m_kind)) {
        const QByteArray image = m_scratch + "/image";
        // mkfs has its output silenced because losetup's line must be all that comes back: the
        // whole output becomes the device path, and anything printed before it would fail the
        // /dev/ test below.
        shell = sh("modprobe loop\ntruncate -s 64M " + image + '\n' + makeFsCommand(m_kind, image) +
                   "\nlosetup --find --show " + image);
        if (shell.exitCode != 0 || !shell.output.startsWith("/dev/"))
            return fail("making the image", shell);
        // m_loop stays the bare loop device, which the mapper tables and the destructor need,
        // while m_device moves up to the layer if there is one.
        m_loop = m_device = shell.output;
        if (m_layer == Layer::Flakey) {
            shell = sh("modprobe dm_flakey\ndmsetup create " + m_mapperName + " --table \"" +
                       flakeyTable(m_loop, false) + '"');
            if (shell.exitCode != 0)
                return fail("dmsetup create", shell);
            m_device = "/dev/mapper/" + m_mapperName;
        }
        // The baseline is copied before the layer exists and before the first mount, so that
        // replaying the log onto it starts from the state the logged writes started from.
        if (m_layer == Layer::LogWrites) {
            // Ample room: the log holds each write's data.
            shell = sh("modprobe dm_log_writes\ncp --sparse=always " + image + ' ' + baseline() +
                       "\ntruncate -s 256M " + log() + "\nlosetup --find --show " + log());
            if (shell.exitCode != 0 || !shell.output.startsWith("/dev/"))
                return fail("making the log", shell);
            // Kept before the next step can fail, so that the destructor detaches it in that case
            // too.
            m_logLoop = shell.output;
            shell = sh("dmsetup create " + m_mapperName + " --table \"0 $(blockdev --getsz " + m_loop +
                       ") log-writes " + m_loop + ' ' + m_logLoop + "\"");
            if (shell.exitCode != 0)
                return fail("dmsetup create", shell);
            m_device = "/dev/mapper/" + m_mapperName;
        }
        if (!mount())
            return false;
        // The attribute is set right after mkdir because ext4 accepts it on an empty directory
        // only.
        shell =
            sh("mkdir " + directory() + (m_kind == Kind::Ext4Casefold ? "\nchattr +F " + directory() : ""));
        if (shell.exitCode != 0)
            return fail("making the directory", shell);
        return true;
    }
    if (const QString error = server(m_kind); !error.isEmpty()) {
        m_error = error;
        return false;
    }
    // Made on the server's side before the mount. The client then mounts its parent, so it appears
    // there as directory().
    const QByteArray made = serverDirectory();
    shell = sh("mkdir -p " + made);
    if (shell.exitCode != 0)
        return fail("mkdir", shell);
    // The number comes from the directory's name: volume-3 gets fsid=3. It cannot meet the fsid=0
    // of the root export, as the counter starts at 1.
    if (m_kind != Kind::Smb3) {
        // Each export has an fsid of its own: tmpfs has no device number nfsd could name it by.
        shell = sh("exportfs -o rw,no_root_squash,no_subtree_check,insecure,fsid=" +
                   m_scratch.mid(m_scratch.lastIndexOf('-') + 1) + " 127.0.0.1:" + m_scratch + "/export");
        if (shell.exitCode != 0)
            return fail("exportfs", shell);
    }
    return mount();
}

bool Volume::mount()
{
    QByteArray command;
    switch (m_kind) {
    case Kind::Nfs3:
        // nolock keeps file locks local to the client, as startNfsServer() starts no lock status
        // daemon.
        command = "mount -t nfs -o vers=3,nolock 127.0.0.1:" + m_scratch + "/export " + m_mountPoint;
        break;
    case Kind::Nfs42:
        // NFSv4 paths count from the fsid=0 export, so the scratch root is cut off: /tmp/volume-3
        // is asked for as /volume-3/export. NFSv3 above takes the full path.
        command = "mount -t nfs -o vers=4.2 127.0.0.1:" + m_scratch.mid(scratchRoot().size()) + "/export " +
                  m_mountPoint;
        break;
    case Kind::Smb3:
        command = "mount -t cifs //127.0.0.1/zorvel/" + m_scratch.mid(m_scratch.lastIndexOf('/') + 1) + ' ' +
                  m_mountPoint + " -o vers=3.1.1,username=root,password=" + password;
        break;
    default:
        command = "mount -t " + mountType(m_kind) + ' ' + m_device + ' ' + m_mountPoint;
    }
    // timeout ends with 124 when the time ran out, which adds the message. The status is saved
    // first and passed on, since the test would otherwise replace it and fail() would report the
    // wrong number.
    if (!isBlockDevice(m_kind)) {
        // A server that does not answer would keep a share's mount retrying for minutes.
        command = "timeout -k 10 " + QByteArray::number(shareMountTimeoutSeconds) + ' ' + command +
                  " || { status=$?; [ $status != 124 ] || echo 'no answer in " +
                  QByteArray::number(shareMountTimeoutSeconds) + " s'; exit $status; }";
    }
    Shell shell = sh(command);
    if (shell.exitCode != 0) {
        if (m_kind == Kind::Nfs3 || m_kind == Kind::Nfs42)
            shell.output += '\n' + nfsDaemonsState();
        return fail("mount", shell);
    }
    m_mounted = true;
    return true;
}

bool Volume::unmount()
{
    // Unmounting twice is harmless, so endLog() and reinsert() can be called whether or not the
    // volume is mounted.
    if (!m_mounted)
        return true;
    const Shell shell = sh("umount " + m_mountPoint);
    if (shell.exitCode != 0)
        return fail("umount", shell);
    m_mounted = false;
    return true;
}

bool Volume::remount()
{
    // A failed unmount stops here, so no second mount is stacked on the first.
    return unmount() && mount();
}

bool Volume::repair()
{
    // Shares have no device to check, which counts as success. For the others the caller unmounts
    // first; this method does not.
    if (!isBlockDevice(m_kind))
        return true;
    const Shell shell = sh(repairCommand(m_kind, m_device));
    return shell.exitCode == 0 || fail("fsck", shell);
}

// Leaves the volume unmounted, so the caller can repair() before mount(). The new layer has the
// same name, so m_device stays valid.
bool Volume::reinsert()
{
    if (!unmount())
        return false;
    const Shell shell = sh("dmsetup remove " + m_mapperName + "\ndmsetup create " + m_mapperName +
                           " --table \"" + flakeyTable(m_loop, false) + '"');
    return shell.exitCode == 0 || fail("dmsetup remove and create", shell);
}

bool Volume::setWritesFailing(bool failing)
{
    const QByteArray table = flakeyTable(m_loop, failing);
    // Load only prepares the new table and resume puts it in force, all while the filesystem stays
    // mounted. Without --nolockfs, suspend would first freeze the filesystem and write out its
    // pending data, which would then escape the failure.
    const Shell shell = sh("dmsetup suspend --nolockfs " + m_mapperName + "\ndmsetup load " + m_mapperName +
                           " --table \"" + table + "\"\ndmsetup resume " + m_mapperName);
    return shell.exitCode == 0 || fail("dmsetup load", shell);
}

// The name goes into the script and the message unquoted, so it must be one plain word.
bool Volume::mark(const QByteArray &name)
{
    const Shell shell = sh("dmsetup message " + m_mapperName + " 0 mark " + name);
    return shell.exitCode == 0 || fail("dmsetup message", shell);
}

bool Volume::endLog()
{
    if (!unmount())
        return false;
    // The unmount comes first, since a device still in use cannot be removed and the last writes
    // belong in the log.
    const Shell shell = sh("dmsetup remove " + m_mapperName);
    if (shell.exitCode != 0)
        return fail("dmsetup remove", shell);
    // Clearing the name keeps the destructor from removing the layer again. A later mount() uses
    // the loop device directly and is not logged.
    m_mapperName.clear();
    m_device = m_loop;
    return true;
}

// Takes things down from the top: mount, layer, loop devices, export, files, as each holds the one
// below. Failures are ignored, because a half-made volume lacks some of them.
Volume::~Volume()
{
    // The lazy unmount is for a mount still in use: it detaches the tree at once, so the rm below
    // does not reach into it.
    sh("umount " + m_mountPoint + " 2>/dev/null || umount -l " + m_mountPoint + " 2>/dev/null || true");
    if (!m_mapperName.isEmpty())
        sh("dmsetup remove " + m_mapperName + " 2>/dev/null || true");
    if (!m_loop.isEmpty())
        sh("losetup -d " + m_loop);
    if (!m_logLoop.isEmpty())
        sh("losetup -d " + m_logLoop);
    if (m_kind == Kind::Nfs3 || m_kind == Kind::Nfs42)
        sh("exportfs -u 127.0.0.1:" + m_scratch + "/export 2>/dev/null || true");
    // The samba directory lies outside m_scratch and has to be named separately; the NFS export
    // goes with m_scratch.
    sh("rm -rf " + m_scratch + ' ' + (m_kind == Kind::Smb3 ? serverDirectory() : QByteArray()));
}

} // namespace guest
