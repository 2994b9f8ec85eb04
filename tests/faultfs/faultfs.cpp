// SPDX-License-Identifier: GPL-3.0-or-later
// A passthrough FUSE filesystem over a backing directory that fails on demand, so that the core can be run
// on a real kernel mount whose operations go wrong the way failing media and drivers do.
//
//   zorvel_faultfs BACKING MOUNTPOINT [--control=FILE] [--held=FILE] [FAULT]... [-- FUSE OPTIONS]
//
// The faults are the options in the table below. With --control, FILE holds faults one a line, and replaces
// those in force whenever it changes (write it anew and rename it into place), so a test can turn faults on
// in the middle of a run. A fault is one line in the table and a check in the operation it spoils.
//
// A hold (--hold=OPERATION[:NAME]) keeps each such operation waiting, as a medium that does not answer
// does, until the control file no longer holds it; the operation then goes on under the faults in force.
// With --held, FILE lists the operations waiting now, one "OPERATION PATH [PATH]" a line, so that a test
// knows when to act. A control file that vanishes releases everything: no mount is left hanging.

#define FUSE_USE_VERSION 31

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A name an operation's path ends in: any name when empty, a prefix when it ends in "*".
struct NameMatch
{
    bool on = false;
    std::string pattern;

    bool matches(std::string_view name) const
    {
        if (!on || pattern.empty())
            return on;
        if (pattern.back() == '*')
            return name.starts_with(std::string_view(pattern).substr(0, pattern.size() - 1));
        return name == pattern;
    }
};

struct Hold
{
    std::string operation;
    NameMatch name;
};

// The faults in force; what each does is said in faultOptions.
struct Faults
{
    int attrTimeout = 0;
    std::vector<Hold> holds;
    NameMatch renameDoneThenEio;
    int readdirEioAfter = -1;
    bool unlinkRemovesThenEnoent = false;
    int unlinkError = 0;
    bool fsyncdirEio = false;
    int linkError = 0;
    bool noRenameFlags = false;
    int renameError = 0;
    bool renameLosesNonAscii = false;
    std::string intrudePrefix;
};

struct ErrnoName
{
    const char *name;
    int value;
};

constexpr ErrnoName errnoNames[] = {
    {"EPERM", EPERM},     {"ENOENT", ENOENT},
    {"EIO", EIO},         {"EACCES", EACCES},
    {"EBUSY", EBUSY},     {"EXDEV", EXDEV},
    {"EINVAL", EINVAL},   {"ENOSPC", ENOSPC},
    {"EROFS", EROFS},     {"EMLINK", EMLINK},
    {"ENOSYS", ENOSYS},   {"ESTALE", ESTALE},
    {"ENOTSUP", ENOTSUP}, {"ENAMETOOLONG", ENAMETOOLONG},
};

bool parseErrno(std::string_view text, int &value)
{
    for (const ErrnoName &e : errnoNames) {
        if (text == e.name) {
            value = e.value;
            return true;
        }
    }
    return false;
}

bool parseCount(std::string_view text, int &value)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    value = std::atoi(std::string(text).c_str());
    return true;
}

bool setFlag(std::string_view text, bool &flag)
{
    flag = true;
    return text.empty();
}

bool setText(std::string_view text, std::string &value)
{
    value = text;
    return !text.empty();
}

bool setMatch(std::string_view text, NameMatch &match)
{
    match.on = true;
    match.pattern = text;
    return true;
}

// The operations a hold can name: the callbacks below, but "create" for both ways of making a file.
constexpr std::string_view holdable[] = {
    "getattr", "readlink", "create", "mkdir", "unlink",   "rmdir",   "symlink",
    "rename",  "link",     "chmod",  "chown", "truncate", "utimens", "open",
    "read",    "write",    "statfs", "fsync", "opendir",  "readdir", "fsyncdir",
};

bool addHold(std::string_view text, std::vector<Hold> &holds)
{
    Hold hold;
    const size_t colon = text.find(':');
    hold.operation = text.substr(0, colon);
    hold.name.on = true;
    if (colon != std::string_view::npos)
        hold.name.pattern = text.substr(colon + 1);
    for (const std::string_view operation : holdable) {
        if (operation == hold.operation) {
            holds.push_back(hold);
            return true;
        }
    }
    return false;
}

// One line a fault: its option, what it does, and how its value is read.
struct FaultOption
{
    const char *option;
    const char *help;
    bool (*set)(Faults &, std::string_view value);
};

constexpr FaultOption faultOptions[] = {
    {"--attr-timeout",
     "=SECONDS: the kernel keeps names and attributes that long (0 unless given, libfuse's default 1; read "
     "when mounting)",
     [](Faults &f, std::string_view v) { return parseCount(v, f.attrTimeout); }},
    {"--hold",
     "=OPERATION[:NAME]: the operation waits until the hold is lifted; NAME (a prefix when it ends in *) "
     "is the last part of a path it takes",
     [](Faults &f, std::string_view v) { return addHold(v, f.holds); }},
    {"--rename-done-then-eio",
     "[=NAME]: a rename from or to NAME (any when not given) is done, then answered with EIO",
     [](Faults &f, std::string_view v) { return setMatch(v, f.renameDoneThenEio); }},
    {"--readdir-eio-after", "=N: a listing gives N names, then fails with EIO",
     [](Faults &f, std::string_view v) { return parseCount(v, f.readdirEioAfter); }},
    {"--unlink-removes-then-enoent", ": unlink removes the name, then answers ENOENT",
     [](Faults &f, std::string_view v) { return setFlag(v, f.unlinkRemovesThenEnoent); }},
    {"--unlink-error", "=ERRNO: unlink refused, the name kept",
     [](Faults &f, std::string_view v) { return parseErrno(v, f.unlinkError); }},
    {"--fsyncdir-eio", ": fsync on a directory answers EIO",
     [](Faults &f, std::string_view v) { return setFlag(v, f.fsyncdirEio); }},
    {"--link-error", "=ERRNO: no hard links, link answers ERRNO",
     [](Faults &f, std::string_view v) { return parseErrno(v, f.linkError); }},
    {"--no-rename-flags", ": renameat2 with flags (RENAME_NOREPLACE) answers EINVAL",
     [](Faults &f, std::string_view v) { return setFlag(v, f.noRenameFlags); }},
    {"--rename-error", "=ERRNO: every rename that --no-rename-flags lets through refused",
     [](Faults &f, std::string_view v) { return parseErrno(v, f.renameError); }},
    {"--rename-loses-non-ascii", ": a rename to a non-ASCII name destroys the file and answers EPERM",
     [](Faults &f, std::string_view v) { return setFlag(v, f.renameLosesNonAscii); }},
    {"--intrude",
     "=PREFIX: a name with PREFIX that create, link or rename makes is made by another program first",
     [](Faults &f, std::string_view v) { return setText(v, f.intrudePrefix); }},
};

bool parseFault(std::string_view arg, Faults &faults)
{
    for (const FaultOption &o : faultOptions) {
        const std::string_view option = o.option;
        if (arg.substr(0, option.size()) != option)
            continue;
        std::string_view value = arg.substr(option.size());
        if (!value.empty() && value.front() != '=')
            continue;
        if (!value.empty())
            value.remove_prefix(1);
        return o.set(faults, value);
    }
    return false;
}

int backingFd = -1;
// One operation at a time meets the faults; a held one lets the others go on while it waits.
std::mutex operationMutex;
Faults faults;
std::string controlPath;
struct timespec controlStamp = {};
ino_t controlInode = 0;
std::string heldPath;
std::vector<std::string> heldNow;

// The control file's faults, whenever it was replaced or changed since the last look.
void reloadFaults()
{
    struct stat st;
    if (controlPath.empty())
        return;
    if (::stat(controlPath.c_str(), &st) != 0) {
        if (errno == ENOENT && controlInode != 0) {
            faults = Faults{};
            controlInode = 0;
        }
        return;
    }
    if (st.st_ino == controlInode && st.st_mtim.tv_sec == controlStamp.tv_sec &&
        st.st_mtim.tv_nsec == controlStamp.tv_nsec)
        return;
    controlInode = st.st_ino;
    controlStamp = st.st_mtim;
    Faults loaded;
    if (FILE *file = std::fopen(controlPath.c_str(), "re")) {
        char line[4096];
        while (std::fgets(line, sizeof line, file)) {
            std::string_view fault(line);
            while (!fault.empty() && (fault.back() == '\n' || fault.back() == ' '))
                fault.remove_suffix(1);
            if (!fault.empty() && !parseFault(fault, loaded))
                std::fprintf(stderr, "zorvel_faultfs: unknown fault %s\n", line);
        }
        std::fclose(file);
    }
    faults = loaded;
}

// Written aside and renamed into place, so that a reader sees one whole list.
void writeHeld()
{
    if (heldPath.empty())
        return;
    const std::string fresh = heldPath + ".new";
    FILE *file = std::fopen(fresh.c_str(), "we");
    if (!file)
        return;
    for (const std::string &line : heldNow)
        std::fprintf(file, "%s\n", line.c_str());
    if (std::fclose(file) != 0 || ::rename(fresh.c_str(), heldPath.c_str()) != 0)
        std::perror("zorvel_faultfs: held");
}

std::string_view baseName(std::string_view path);

bool isHeld(std::string_view operation, std::string_view path, std::string_view other)
{
    for (const Hold &hold : faults.holds) {
        if (hold.operation == operation &&
            (hold.name.matches(baseName(path)) || (!other.empty() && hold.name.matches(baseName(other)))))
            return true;
    }
    return false;
}

// Every operation starts as one of these: it takes its turn, reads the faults and waits out a hold. A file
// unlinked while open has no path.
class Operation
{
public:
    Operation(std::string_view name, const char *path, const char *other = nullptr) : m_lock(operationMutex)
    {
        reloadFaults();
        const std::string_view first = path ? path : "";
        const std::string_view second = other ? other : "";
        if (!isHeld(name, first, second))
            return;
        std::string line = std::string(name) + ' ' + std::string(first);
        if (other)
            line += ' ' + std::string(second);
        heldNow.push_back(line);
        writeHeld();
        do {
            m_lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            m_lock.lock();
            reloadFaults();
        } while (isHeld(name, first, second));
        heldNow.erase(std::find(heldNow.begin(), heldNow.end(), line));
        writeHeld();
    }

private:
    std::unique_lock<std::mutex> m_lock;
};

// FUSE paths start with "/"; the backing directory's own calls take them relative to it.
const char *relative(const char *path)
{
    return path[1] ? path + 1 : ".";
}

std::string_view baseName(std::string_view path)
{
    return path.substr(path.rfind('/') + 1);
}

int result(int rc)
{
    return rc < 0 ? -errno : 0;
}

void *init(struct fuse_conn_info *, struct fuse_config *config)
{
    // Inode numbers of the backing files, and no caching unless asked for: every look goes to the backing
    // directory, as the faults must see it. A cache shows what a program meets on most FUSE media.
    config->use_ino = 1;
    config->entry_timeout = faults.attrTimeout;
    config->attr_timeout = faults.attrTimeout;
    config->negative_timeout = 0;
    config->hard_remove = 1;
    return nullptr;
}

// Another program makes the name first, when it is free and has the prefix: the race between a look that
// found the name free and the operation that trusts it.
void intrude(const char *path)
{
    if (faults.intrudePrefix.empty() || !baseName(path).starts_with(faults.intrudePrefix))
        return;
    const int fd = ::openat(backingFd, relative(path), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const std::string contents = std::string("made by another program as ") + path + '\n';
    if (::write(fd, contents.data(), contents.size()) < 0)
        std::perror("zorvel_faultfs: intrude");
    ::close(fd);
}

int getattr(const char *path, struct stat *st, struct fuse_file_info *)
{
    const Operation operation("getattr", path);
    return result(::fstatat(backingFd, relative(path), st, AT_SYMLINK_NOFOLLOW));
}

int readlink(const char *path, char *buffer, size_t size)
{
    const Operation operation("readlink", path);
    const ssize_t length = ::readlinkat(backingFd, relative(path), buffer, size - 1);
    if (length < 0)
        return -errno;
    buffer[length] = '\0';
    return 0;
}

int mknod(const char *path, mode_t mode, dev_t device)
{
    const Operation operation("create", path);
    if (S_ISFIFO(mode))
        return result(::mkfifoat(backingFd, relative(path), mode));
    return result(::mknodat(backingFd, relative(path), mode, device));
}

int mkdir(const char *path, mode_t mode)
{
    const Operation operation("mkdir", path);
    return result(::mkdirat(backingFd, relative(path), mode));
}

int unlink(const char *path)
{
    const Operation operation("unlink", path);
    if (faults.unlinkError)
        return -faults.unlinkError;
    const int rc = result(::unlinkat(backingFd, relative(path), 0));
    // A retransmitted request after a reply that was lost: the name is gone, the answer says it was not
    // there.
    return rc == 0 && faults.unlinkRemovesThenEnoent ? -ENOENT : rc;
}

int rmdir(const char *path)
{
    const Operation operation("rmdir", path);
    return result(::unlinkat(backingFd, relative(path), AT_REMOVEDIR));
}

int symlink(const char *target, const char *path)
{
    const Operation operation("symlink", path);
    return result(::symlinkat(target, backingFd, relative(path)));
}

bool isAscii(std::string_view name)
{
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

int rename(const char *from, const char *to, unsigned int flags)
{
    const Operation operation("rename", from, to);
    if (flags && faults.noRenameFlags)
        return -EINVAL;
    if (faults.renameError)
        return -faults.renameError;
    if (faults.renameLosesNonAscii && !isAscii(baseName(to))) {
        ::unlinkat(backingFd, relative(from), 0);
        return -EPERM;
    }
    intrude(to);
    const int rc = result(::renameat2(backingFd, relative(from), backingFd, relative(to), flags));
    // A reply lost on the way back: the rename is done, the caller hears it failed.
    if (rc == 0 &&
        (faults.renameDoneThenEio.matches(baseName(from)) || faults.renameDoneThenEio.matches(baseName(to))))
        return -EIO;
    return rc;
}

int link(const char *from, const char *to)
{
    const Operation operation("link", from, to);
    if (faults.linkError)
        return -faults.linkError;
    intrude(to);
    return result(::linkat(backingFd, relative(from), backingFd, relative(to), 0));
}

int chmod(const char *path, mode_t mode, struct fuse_file_info *)
{
    const Operation operation("chmod", path);
    return result(::fchmodat(backingFd, relative(path), mode, 0));
}

int chown(const char *path, uid_t uid, gid_t gid, struct fuse_file_info *)
{
    const Operation operation("chown", path);
    return result(::fchownat(backingFd, relative(path), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int truncate(const char *path, off_t size, struct fuse_file_info *fi)
{
    const Operation operation("truncate", path);
    if (fi)
        return result(::ftruncate(int(fi->fh), size));
    const int fd = ::openat(backingFd, relative(path), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    const int rc = result(::ftruncate(fd, size));
    ::close(fd);
    return rc;
}

int utimens(const char *path, const struct timespec times[2], struct fuse_file_info *)
{
    const Operation operation("utimens", path);
    return result(::utimensat(backingFd, relative(path), times, AT_SYMLINK_NOFOLLOW));
}

int create(const char *path, mode_t mode, struct fuse_file_info *fi)
{
    const Operation operation("create", path);
    intrude(path);
    const int fd = ::openat(backingFd, relative(path), fi->flags | O_CLOEXEC, mode);
    if (fd < 0)
        return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int open(const char *path, struct fuse_file_info *fi)
{
    const Operation operation("open", path);
    const int fd = ::openat(backingFd, relative(path), fi->flags | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int read(const char *path, char *buffer, size_t size, off_t offset, struct fuse_file_info *fi)
{
    const Operation operation("read", path);
    const ssize_t length = ::pread(int(fi->fh), buffer, size, offset);
    return length < 0 ? -errno : int(length);
}

int write(const char *path, const char *buffer, size_t size, off_t offset, struct fuse_file_info *fi)
{
    const Operation operation("write", path);
    const ssize_t length = ::pwrite(int(fi->fh), buffer, size, offset);
    return length < 0 ? -errno : int(length);
}

int statfs(const char *path, struct statvfs *st)
{
    const Operation operation("statfs", path);
    return result(::fstatvfs(backingFd, st));
}

int release(const char *path, struct fuse_file_info *fi)
{
    const Operation operation("release", path);
    ::close(int(fi->fh));
    return 0;
}

int fsync(const char *path, int dataOnly, struct fuse_file_info *fi)
{
    const Operation operation("fsync", path);
    return result(dataOnly ? ::fdatasync(int(fi->fh)) : ::fsync(int(fi->fh)));
}

// An open directory keeps the names it read when it was rewound, so that one listing is one reading.
struct OpenDirectory
{
    std::vector<std::pair<std::string, struct stat>> entries;
};

int opendir(const char *path, struct fuse_file_info *fi)
{
    const Operation operation("opendir", path);
    struct stat st;
    if (::fstatat(backingFd, relative(path), &st, 0) != 0)
        return -errno;
    if (!S_ISDIR(st.st_mode))
        return -ENOTDIR;
    fi->fh = reinterpret_cast<uint64_t>(new OpenDirectory);
    return 0;
}

int readEntries(const char *path, OpenDirectory &dir)
{
    const int fd = ::openat(backingFd, relative(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    DIR *stream = ::fdopendir(fd);
    if (!stream) {
        ::close(fd);
        return -errno;
    }
    dir.entries.clear();
    // The kernel drops entries without an inode number.
    struct stat dot = {};
    dot.st_mode = S_IFDIR;
    dot.st_ino = 1;
    dir.entries.push_back({".", dot});
    dir.entries.push_back({"..", dot});
    errno = 0;
    while (const dirent *entry = ::readdir(stream)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st = {};
        st.st_ino = entry->d_ino;
        st.st_mode = mode_t(DTTOIF(entry->d_type));
        dir.entries.push_back({std::string(name), st});
    }
    const int err = errno;
    ::closedir(stream);
    return -err;
}

int readdir(const char *path, void *buffer, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info *fi,
            enum fuse_readdir_flags)
{
    const Operation operation("readdir", path);
    OpenDirectory &dir = *reinterpret_cast<OpenDirectory *>(fi->fh);
    if (offset == 0) {
        if (const int err = readEntries(path, dir))
            return err;
    }
    // Each entry's offset is the place after it, so the kernel asks for the rest from there.
    for (size_t i = size_t(offset); i < dir.entries.size(); ++i) {
        if (faults.readdirEioAfter >= 0 && i >= size_t(faults.readdirEioAfter) + 2)
            return i == size_t(offset) ? -EIO : 0;
        if (fill(buffer, dir.entries[i].first.c_str(), &dir.entries[i].second, off_t(i + 1),
                 fuse_fill_dir_flags(0)))
            break;
    }
    return 0;
}

int releasedir(const char *path, struct fuse_file_info *fi)
{
    const Operation operation("releasedir", path);
    delete reinterpret_cast<OpenDirectory *>(fi->fh);
    return 0;
}

int fsyncdir(const char *path, int, struct fuse_file_info *)
{
    const Operation operation("fsyncdir", path);
    if (faults.fsyncdirEio)
        return -EIO;
    const int fd = ::openat(backingFd, relative(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    const int rc = result(::fsync(fd));
    ::close(fd);
    return rc;
}

fuse_operations operations()
{
    fuse_operations ops = {};
    ops.init = init;
    ops.getattr = getattr;
    ops.readlink = readlink;
    ops.mknod = mknod;
    ops.mkdir = mkdir;
    ops.unlink = unlink;
    ops.rmdir = rmdir;
    ops.symlink = symlink;
    ops.rename = rename;
    ops.link = link;
    ops.chmod = chmod;
    ops.chown = chown;
    ops.truncate = truncate;
    ops.utimens = utimens;
    ops.create = create;
    ops.open = open;
    ops.read = read;
    ops.write = write;
    ops.statfs = statfs;
    ops.release = release;
    ops.fsync = fsync;
    ops.opendir = opendir;
    ops.readdir = readdir;
    ops.releasedir = releasedir;
    ops.fsyncdir = fsyncdir;
    return ops;
}

int usage()
{
    std::fprintf(
        stderr, "usage: zorvel_faultfs BACKING MOUNTPOINT [--control=FILE] [--held=FILE] [FAULT]... [-- FUSE "
                "OPTIONS]\n");
    for (const FaultOption &o : faultOptions)
        std::fprintf(stderr, "  %s%s\n", o.option, o.help);
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3)
        return usage();
    backingFd = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (backingFd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    // Several threads, so that a held operation does not hold the others; operationMutex takes them in turn.
    std::vector<char *> fuseArgs{argv[0], argv[2], const_cast<char *>("-o"),
                                 const_cast<char *>("fsname=zorvel_faultfs,subtype=zorvel_faultfs")};
    int i = 3;
    for (; i < argc && std::string_view(argv[i]) != "--"; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--control=")) {
            controlPath = arg.substr(std::strlen("--control="));
        } else if (arg.starts_with("--held=")) {
            heldPath = arg.substr(std::strlen("--held="));
        } else if (!parseFault(arg, faults)) {
            std::fprintf(stderr, "zorvel_faultfs: unknown fault %s\n", argv[i]);
            return usage();
        }
    }
    for (++i; i < argc; ++i)
        fuseArgs.push_back(argv[i]);
    fuseArgs.push_back(nullptr);
    reloadFaults();
    const fuse_operations ops = operations();
    return fuse_main(int(fuseArgs.size()) - 1, fuseArgs.data(), &ops, nullptr);
}
