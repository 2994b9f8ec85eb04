// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "filelist.h"
#include "filesystem.h"
#include "renamerun.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

// Test fixtures work on byte paths, as the core does: a name that is not UTF-8 does not survive a trip
// through QString.
namespace fixture {

inline QByteArray bytes(const QString &path)
{
    return QFile::encodeName(path);
}

inline int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return ::remove(path);
}

// Removes the tree and all it holds, whatever bytes its names are made of.
inline bool removeTree(const QByteArray &path)
{
    return ::nftw(path.constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

// A directory of its own under the temporary directory, by its canonical path (as the file list names
// directories), removed with all it holds at the end of the test.
class ScratchDir
{
public:
    ScratchDir()
    {
        QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/zorvel-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            return;
        if (char *canonical = ::realpath(pattern.constData(), nullptr)) {
            m_path = canonical;
            std::free(canonical);
        } else {
            ::rmdir(pattern.constData());
        }
    }
    ~ScratchDir()
    {
        if (!m_path.isEmpty())
            removeTree(m_path);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    const QByteArray &path() const { return m_path; }

private:
    QByteArray m_path;
};

inline bool touch(const QByteArray &dir, const QByteArray &name)
{
    const int fd = ::open((dir + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

inline bool makeDirectory(const QByteArray &dir, const QByteArray &name)
{
    return ::mkdir((dir + '/' + name).constData(), 0755) == 0;
}

inline bool write(const QByteArray &dir, const QByteArray &name, const QByteArray &data)
{
    const int fd = ::open((dir + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, data.constData(), size_t(data.size())) == data.size();
    return ::close(fd) == 0 && written;
}

// Null when the file cannot be read.
inline QByteArray contents(const QByteArray &dir, const QByteArray &name)
{
    const int fd = ::open((dir + '/' + name).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray data("");
    char buffer[4096];
    ssize_t length;
    while ((length = ::read(fd, buffer, sizeof buffer)) > 0)
        data.append(buffer, length);
    ::close(fd);
    return length < 0 ? QByteArray() : data;
}

// Every name in the directory but "." and "..", in byte order.
inline QByteArrayList entries(const QByteArray &dir)
{
    QByteArrayList names;
    DIR *d = ::opendir(dir.constData());
    if (!d)
        return names;
    while (const dirent *e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

inline ino_t inode(const QByteArray &dir, const QByteArray &name)
{
    struct stat st;
    return ::lstat((dir + '/' + name).constData(), &st) == 0 ? st.st_ino : 0;
}

// Waits until no read of any list is going, the lists' first listings and reads overtaken included: the
// file systems they read through may then be looked at and changed from the test alone.
inline void settle()
{
    while (zorvel::ListingReader::readsGoing() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The list's reads as the program asks for them, waited for: each throws the IoError it ended with.
template<class Ask> void readNow(Ask ask)
{
    settle();
    std::optional<zorvel::IoError> failure;
    bool ended = false;
    ask([&](const zorvel::IoError *error) {
        ended = true;
        if (error)
            failure = *error;
    });
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (failure)
        throw *failure;
}

inline void setDirectory(zorvel::FileList &list, const QByteArray &path)
{
    readNow([&](zorvel::FileList::ReadEnded ended) { list.setDirectory(path, std::move(ended)); });
}

inline void reread(zorvel::FileList &list)
{
    readNow([&](zorvel::FileList::ReadEnded ended) { list.reread(std::move(ended)); });
}

// The names the list shows, in its order.
inline QByteArrayList listed(const zorvel::FileList &list)
{
    QByteArrayList names;
    for (int i = 0; i < list.count(); ++i)
        names.append(list.name(i));
    return names;
}

// The real calls, with the faults a test asks for.
class TestFileSystem : public zorvel::FileSystem
{
public:
    bool refuseNoReplaceFlag = false; // renameat2 answers EINVAL, as some network file systems do
    // renameat2 takes RENAME_NOREPLACE and replaces all the same, as a network client whose check sees
    // only what it has cached, not what a program on the server has just made.
    bool noReplaceFlagReplaces = false;
    // Names are found whatever their letter case, as on FAT, exFAT, SMB or ext4 with casefold: a
    // name made keeps the letters it was made with; a rename onto a name the file itself bears does nothing.
    bool foldCase = false;
    int linkError = 0; // linkat answers this where there are no hard links (EPERM; EROFS from some FUSE ones)
    std::function<int(const QByteArray &name)> refuseRename; // errno for a file that cannot be renamed
    bool unknownTypes = false;                               // readdir gives DT_UNKNOWN throughout
    int readErrorAfter = -1;                                 // readdir fails with EIO after this many
    std::function<int(const QByteArray &name)> refuseUnlink; // errno for a name that cannot be removed
    // errno for a name that unlink removes and then reports as not removed (a retransmitted NFS request)
    std::function<int(const QByteArray &name)> failAfterUnlink;
    // errno for a file that a plain rename moves and then reports as not moved (a reply lost on the way)
    std::function<int(const QByteArray &name)> failAfterRename;
    // Each name's stat answered as first seen, as a kernel's attribute cache answers for a while.
    bool cachedStats = false;
    // Another program at work in the directory: called with "link", "reserve" and "rename" before each
    // call that makes a name, and with "reserved" after a reservation was made.
    std::function<void(QByteArrayView call, const QByteArray &name)> meanwhile;
    // Called before each directory read; reads counts them.
    std::function<void()> beforeRead;
    int reads = 0;
    int openDirectoryError = 0;
    // What fstatfs answers for every directory where set: its type (f_type) and name limit (f_namelen).
    long fileSystemType = 0;
    long nameMax = 0;
    QByteArray mountTypeName; // what the mount table says of every device where set
    int syncs = 0;
    QByteArrayList synced; // "fsync" and "syncfs", in the order they were made
    // Where set, what syncfs answers after doing its work: a medium that fails, having done what it did.
    std::function<int()> syncFileSystemFault;
    int links = 0;
    int plainRenames = 0;
    int reservations = 0;

    int openDirectory(const QByteArray &path, int &fd) override
    {
        return openDirectoryError ? openDirectoryError : FileSystem::openDirectory(path, fd);
    }

    int readDirectory(int dirFd, const EntryVisitor &visit) override
    {
        if (beforeRead)
            beforeRead();
        ++reads;
        int seen = 0;
        bool failed = false;
        const int err =
            FileSystem::readDirectory(dirFd, [&](QByteArrayView name, unsigned char type, ino_t inode) {
                failed = failed || (readErrorAfter >= 0 && seen >= readErrorAfter);
                if (!failed) {
                    ++seen;
                    visit(name, unknownTypes ? static_cast<unsigned char>(DT_UNKNOWN) : type, inode);
                }
            });
        return failed ? EIO : err;
    }

    int renameAt2(int dirFd, const QByteArray &from, const QByteArray &to, unsigned flags) override
    {
        if (refuseNoReplaceFlag)
            return EINVAL;
        if (const int err = refused(from))
            return err;
        happen("rename", to);
        if (noReplaceFlagReplaces)
            flags &= ~unsigned(RENAME_NOREPLACE);
        return FileSystem::renameAt2(dirFd, folded(dirFd, from), folded(dirFd, to), flags);
    }

    int renameAt(int dirFd, const QByteArray &from, const QByteArray &to) override
    {
        ++plainRenames;
        happen("rename", to);
        if (const int err = refused(from))
            return err;
        const int err = FileSystem::renameAt(dirFd, folded(dirFd, from), folded(dirFd, to));
        return err == 0 && failAfterRename ? failAfterRename(from) : err;
    }

    int statAt(int dirFd, const QByteArray &name, int flags, struct stat &st) override
    {
        if (!cachedStats)
            return FileSystem::statAt(dirFd, folded(dirFd, name), flags, st);
        const auto cached = m_stats.constFind({name, flags});
        if (cached != m_stats.cend()) {
            st = cached->second;
            return cached->first;
        }
        const int err = FileSystem::statAt(dirFd, name, flags, st);
        m_stats.insert({name, flags}, {err, st});
        return err;
    }

    int reserveName(int dirFd, const QByteArray &name, struct stat &st) override
    {
        ++reservations;
        happen("reserve", name);
        const int err = FileSystem::reserveName(dirFd, folded(dirFd, name), st);
        if (err == 0)
            happen("reserved", name);
        return err;
    }

    int linkAt(int dirFd, const QByteArray &from, const QByteArray &to) override
    {
        ++links;
        if (const int err = refused(from))
            return err;
        if (linkError)
            return linkError;
        happen("link", to);
        return FileSystem::linkAt(dirFd, folded(dirFd, from), folded(dirFd, to));
    }

    int unlinkAt(int dirFd, const QByteArray &name) override
    {
        if (const int err = refuseUnlink ? refuseUnlink(name) : 0)
            return err;
        const int err = FileSystem::unlinkAt(dirFd, folded(dirFd, name));
        return err == 0 && failAfterUnlink ? failAfterUnlink(name) : err;
    }

    int sync(int fd) override
    {
        ++syncs;
        synced.append("fsync");
        return FileSystem::sync(fd);
    }

    int syncFileSystem(int fd) override
    {
        synced.append("syncfs");
        const int err = FileSystem::syncFileSystem(fd);
        return syncFileSystemFault ? syncFileSystemFault() : err;
    }

    int statFileSystem(int fd, struct statfs &st) override
    {
        const int err = FileSystem::statFileSystem(fd, st);
        if (err == 0 && fileSystemType)
            st.f_type = fileSystemType;
        if (err == 0 && nameMax)
            st.f_namelen = nameMax;
        return err;
    }

    QByteArray mountType(dev_t dev) override
    {
        return mountTypeName.isEmpty() ? FileSystem::mountType(dev) : mountTypeName;
    }

private:
    int refused(const QByteArray &name) const { return refuseRename ? refuseRename(name) : 0; }

    // With foldCase, the entry the name finds: one that differs only in letter case, or the name itself.
    QByteArray folded(int dirFd, const QByteArray &name)
    {
        int fd = -1;
        if (!foldCase || FileSystem::reopenDirectory(dirFd, fd) != 0)
            return name;
        QByteArray found = name;
        FileSystem::readDirectory(fd, [&](QByteArrayView entry, unsigned char, ino_t) {
            if (QString::fromUtf8(entry).compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0)
                found = entry.toByteArray();
        });
        FileSystem::close(fd);
        return found;
    }

    QHash<std::pair<QByteArray, int>, std::pair<int, struct stat>> m_stats;
    void happen(QByteArrayView call, const QByteArray &name)
    {
        if (meanwhile)
            meanwhile(call, name);
    }
};

// The run as the program makes and performs it: made from the list as the start button makes it, then
// performed, and the list showing what the run's last look found.
inline zorvel::RenameReport renameAll(zorvel::FileList &list, const QByteArray &baseName, int startNumber)
{
    zorvel::RenameRun run(list, baseName, startNumber);
    zorvel::RenameReport report = run.perform();
    list.showListing(run.takeListing());
    return report;
}

// Has the action done at the end of the run's pass (1 or 2), before the run looks at the directory after
// it. The run's looks are counted from now: the first is before its first pass.
inline void afterPass(TestFileSystem &fs, int pass, std::function<void()> action)
{
    const int first = fs.reads;
    fs.beforeRead = [&fs, first, pass, action = std::move(action)] {
        if (fs.reads == first + pass)
            action();
    };
}

} // namespace fixture
