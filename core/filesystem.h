// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <sys/stat.h>
#include <sys/statfs.h>

namespace zorvel {

// The POSIX calls the core makes, behind one virtual seam so that tests can refuse a rename or lose a
// directory without root. Every call returns 0 or an errno value. The program only ever uses system().
class FileSystem
{
public:
    // Called for each entry of a directory with its name, d_type (DT_UNKNOWN when the file system does
    // not tell) and d_ino.
    using EntryVisitor = std::function<void(QByteArrayView name, unsigned char type, ino_t inode)>;

    virtual ~FileSystem() = default;

    static FileSystem &system();

    virtual int changeDirectory(const QByteArray &path);
    // Makes the directory open as fd the current one.
    virtual int enterDirectory(int fd);
    virtual int currentDirectory(QByteArray &path);
    // Opens a directory for reading (O_DIRECTORY | O_CLOEXEC); fd is set on success.
    virtual int openDirectory(const QByteArray &path, int &fd);
    // Opens the directory open as dirFd once more, with a read position of its own.
    virtual int reopenDirectory(int dirFd, int &fd);
    // Visits every entry, "." and ".." included. An error part-way returns it after the entries before.
    virtual int readDirectory(int dirFd, const EntryVisitor &visit);
    virtual int statAt(int dirFd, const QByteArray &name, int flags, struct stat &st);
    // renameat2 within one directory.
    virtual int renameAt2(int dirFd, const QByteArray &from, const QByteArray &to, unsigned flags);
    // Plain renameat within one directory: replaces the target, so only over a name of our own.
    virtual int renameAt(int dirFd, const QByteArray &from, const QByteArray &to);
    // Makes an empty file under the name, which must be free (O_CREAT | O_EXCL: EEXIST otherwise), and
    // gives its identity. The file is closed again.
    virtual int reserveName(int dirFd, const QByteArray &name, struct stat &st);
    virtual int linkAt(int dirFd, const QByteArray &from, const QByteArray &to);
    virtual int unlinkAt(int dirFd, const QByteArray &name);
    virtual int sync(int fd);
    // Writes back all that is dirty of the filesystem holding fd (syncfs); flushes no medium's cache.
    virtual int syncFileSystem(int fd);
    // A second descriptor of the same open file (F_DUPFD_CLOEXEC); asks nothing of the medium.
    virtual int duplicate(int fd, int &copy);
    virtual int close(int fd);
    virtual int statFileSystem(int fd, struct statfs &st);
    // The mount table's type of the filesystem whose files carry the device number ("fuse.ntfs-3g");
    // empty when none does.
    virtual QByteArray mountType(dev_t dev);
};

} // namespace zorvel
