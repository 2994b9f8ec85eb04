#pragma once

#include "filesystem.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

// Test fixtures work on byte paths, as the core does.
namespace fixture {

inline QByteArray bytes(const QString &path)
{
    return QFile::encodeName(path);
}

inline bool touch(const QByteArray &dir, const QByteArray &name)
{
    const int fd = ::open((dir + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    return fd >= 0 && ::close(fd) == 0;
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

inline QByteArray contents(const QByteArray &dir, const QByteArray &name)
{
    QFile file(QFile::decodeName(dir + '/' + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool write(const QByteArray &dir, const QByteArray &name, const QByteArray &data)
{
    QFile file(QFile::decodeName(dir + '/' + name));
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.write(data) == data.size();
}

inline ino_t inode(const QByteArray &dir, const QByteArray &name)
{
    struct stat st;
    return ::lstat((dir + '/' + name).constData(), &st) == 0 ? st.st_ino : 0;
}

// The real calls, with the faults a test asks for.
class TestFileSystem : public zorvel::FileSystem
{
public:
    bool refuseNoReplaceFlag = false; // renameat2 answers EINVAL, as some network file systems do
    bool noHardLinks = false;         // linkat answers EPERM, as file systems without hard links do
    std::function<int(const QByteArray &name)> refuseRename; // errno for a file that cannot be renamed
    bool unknownTypes = false;                               // readdir gives DT_UNKNOWN throughout
    int readErrorAfter = -1;                                 // readdir fails with EIO after this many
    std::function<int(const QByteArray &name)> refuseUnlink; // errno for a name that cannot be removed
    int openDirectoryError = 0;
    long nameMaxValue = 0;
    int syncs = 0;
    int links = 0;
    int plainRenames = 0;

    int openDirectory(const QByteArray &path, int &fd) override
    {
        return openDirectoryError ? openDirectoryError : FileSystem::openDirectory(path, fd);
    }

    int readDirectory(int dirFd, const EntryVisitor &visit) override
    {
        int seen = 0;
        bool failed = false;
        FileSystem::readDirectory(dirFd, [&](QByteArrayView name, unsigned char type) {
            failed = failed || (readErrorAfter >= 0 && seen >= readErrorAfter);
            if (!failed) {
                ++seen;
                visit(name, unknownTypes ? static_cast<unsigned char>(DT_UNKNOWN) : type);
            }
        });
        return failed ? EIO : 0;
    }

    int renameAt2(int dirFd, const QByteArray &from, const QByteArray &to, unsigned flags) override
    {
        if (const int err = refused(from))
            return err;
        return refuseNoReplaceFlag ? EINVAL : FileSystem::renameAt2(dirFd, from, to, flags);
    }

    int renameAt(int dirFd, const QByteArray &from, const QByteArray &to) override
    {
        ++plainRenames;
        if (const int err = refused(from))
            return err;
        return FileSystem::renameAt(dirFd, from, to);
    }

    int linkAt(int dirFd, const QByteArray &from, const QByteArray &to) override
    {
        ++links;
        if (const int err = refused(from))
            return err;
        return noHardLinks ? EPERM : FileSystem::linkAt(dirFd, from, to);
    }

    int unlinkAt(int dirFd, const QByteArray &name) override
    {
        if (const int err = refuseUnlink ? refuseUnlink(name) : 0)
            return err;
        return FileSystem::unlinkAt(dirFd, name);
    }

    int sync(int fd) override
    {
        ++syncs;
        return FileSystem::sync(fd);
    }

    long nameMax(int dirFd) override { return nameMaxValue ? nameMaxValue : FileSystem::nameMax(dirFd); }

private:
    int refused(const QByteArray &name) const { return refuseRename ? refuseRename(name) : 0; }
};

} // namespace fixture
