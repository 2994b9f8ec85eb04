// SPDX-License-Identifier: GPL-3.0-or-later
// A passthrough FUSE filesystem over a backing directory that fails on demand, so that the core can be run
// on a real kernel mount whose operations go wrong the way failing media and drivers do.
//
//   zorvel_faultfs BACKING MOUNTPOINT [--control=FILE] [FAULT]... [-- FUSE OPTIONS]
//
// The faults are the options in the table below. With --control, FILE holds faults one a line, and replaces
// those in force whenever it changes (write it anew and rename it into place), so a test can turn faults on
// in the middle of a run. A fault is one line in the table and a check in the operation it spoils.

#define FUSE_USE_VERSION 31

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

// The faults in force; what each does is said in faultOptions.
struct Faults
{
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

// One line a fault: its option, what it does, and how its value is read.
struct FaultOption
{
    const char *option;
    const char *help;
    bool (*set)(Faults &, std::string_view value);
};

constexpr FaultOption faultOptions[] = {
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
Faults faults;
std::string controlPath;
struct timespec controlStamp = {};
ino_t controlInode = 0;

// The control file's faults, whenever it was replaced or changed since the last look.
void reloadFaults()
{
    struct stat st;
    if (controlPath.empty() || ::stat(controlPath.c_str(), &st) != 0)
        return;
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
    // Inode numbers of the backing files, and no caching: every look goes to the backing directory, as
    // the faults must see it.
    config->use_ino = 1;
    config->entry_timeout = 0;
    config->attr_timeout = 0;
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
    reloadFaults();
    return result(::fstatat(backingFd, relative(path), st, AT_SYMLINK_NOFOLLOW));
}

int readlink(const char *path, char *buffer, size_t size)
{
    const ssize_t length = ::readlinkat(backingFd, relative(path), buffer, size - 1);
    if (length < 0)
        return -errno;
    buffer[length] = '\0';
    return 0;
}

int mknod(const char *path, mode_t mode, dev_t device)
{
    if (S_ISFIFO(mode))
        return result(::mkfifoat(backingFd, relative(path), mode));
    return result(::mknodat(backingFd, relative(path), mode, device));
}

int mkdir(const char *path, mode_t mode)
{
    return result(::mkdirat(backingFd, relative(path), mode));
}

int unlink(const char *path)
{
    reloadFaults();
    if (faults.unlinkError)
        return -faults.unlinkError;
    const int rc = result(::unlinkat(backingFd, relative(path), 0));
    // A retransmitted request after a reply that was lost: the name is gone, the answer says it was not
    // there.
    return rc == 0 && faults.unlinkRemovesThenEnoent ? -ENOENT : rc;
}

int rmdir(const char *path)
{
    return result(::unlinkat(backingFd, relative(path), AT_REMOVEDIR));
}

int symlink(const char *target, const char *path)
{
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
    reloadFaults();
    if (flags && faults.noRenameFlags)
        return -EINVAL;
    if (faults.renameError)
        return -faults.renameError;
    if (faults.renameLosesNonAscii && !isAscii(baseName(to))) {
        ::unlinkat(backingFd, relative(from), 0);
        return -EPERM;
    }
    intrude(to);
    return result(::renameat2(backingFd, relative(from), backingFd, relative(to), flags));
}

int link(const char *from, const char *to)
{
    reloadFaults();
    if (faults.linkError)
        return -faults.linkError;
    intrude(to);
    return result(::linkat(backingFd, relative(from), backingFd, relative(to), 0));
}

int chmod(const char *path, mode_t mode, struct fuse_file_info *)
{
    return result(::fchmodat(backingFd, relative(path), mode, 0));
}

int chown(const char *path, uid_t uid, gid_t gid, struct fuse_file_info *)
{
    return result(::fchownat(backingFd, relative(path), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int truncate(const char *path, off_t size, struct fuse_file_info *fi)
{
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
    return result(::utimensat(backingFd, relative(path), times, AT_SYMLINK_NOFOLLOW));
}

int create(const char *path, mode_t mode, struct fuse_file_info *fi)
{
    reloadFaults();
    intrude(path);
    const int fd = ::openat(backingFd, relative(path), fi->flags | O_CLOEXEC, mode);
    if (fd < 0)
        return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int open(const char *path, struct fuse_file_info *fi)
{
    const int fd = ::openat(backingFd, relative(path), fi->flags | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int read(const char *, char *buffer, size_t size, off_t offset, struct fuse_file_info *fi)
{
    const ssize_t length = ::pread(int(fi->fh), buffer, size, offset);
    return length < 0 ? -errno : int(length);
}

int write(const char *, const char *buffer, size_t size, off_t offset, struct fuse_file_info *fi)
{
    const ssize_t length = ::pwrite(int(fi->fh), buffer, size, offset);
    return length < 0 ? -errno : int(length);
}

int statfs(const char *, struct statvfs *st)
{
    return result(::fstatvfs(backingFd, st));
}

int release(const char *, struct fuse_file_info *fi)
{
    ::close(int(fi->fh));
    return 0;
}

int fsync(const char *, int dataOnly, struct fuse_file_info *fi)
{
    return result(dataOnly ? ::fdatasync(int(fi->fh)) : ::fsync(int(fi->fh)));
}

// An open directory keeps the names it read when it was rewound, so that one listing is one reading.
struct OpenDirectory
{
    std::vector<std::pair<std::string, struct stat>> entries;
};

int opendir(const char *path, struct fuse_file_info *fi)
{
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
    reloadFaults();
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

int releasedir(const char *, struct fuse_file_info *fi)
{
    delete reinterpret_cast<OpenDirectory *>(fi->fh);
    return 0;
}

int fsyncdir(const char *path, int, struct fuse_file_info *)
{
    reloadFaults();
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
    std::fprintf(stderr,
                 "usage: zorvel_faultfs BACKING MOUNTPOINT [--control=FILE] [FAULT]... [-- FUSE OPTIONS]\n");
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
    // Single-threaded: one operation at a time meets the faults.
    std::vector<char *> fuseArgs{argv[0], argv[2], const_cast<char *>("-s"), const_cast<char *>("-o"),
                                 const_cast<char *>("fsname=zorvel_faultfs,subtype=zorvel_faultfs")};
    int i = 3;
    for (; i < argc && std::string_view(argv[i]) != "--"; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--control=")) {
            controlPath = arg.substr(std::strlen("--control="));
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
