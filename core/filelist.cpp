// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelist.h"

#include "entrykind.h"
#include "error.h"
#include "filesystem.h"
#include "namecollation.h"
#include "namedecoding.h"
#include "runlisting.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace zorvel {

namespace {

// Whether the two descriptors (AT_FDCWD included) stand for one directory.
bool isSameDirectory(FileSystem &fs, int fd, int otherFd)
{
    struct stat st;
    struct stat other;
    return fs.statAt(fd, QByteArrayLiteral("."), 0, st) == 0 &&
           fs.statAt(otherFd, QByteArrayLiteral("."), 0, other) == 0 && st.st_dev == other.st_dev &&
           st.st_ino == other.st_ino;
}

// Whether the path leads to the directory open as fd.
bool leadsTo(FileSystem &fs, const QByteArray &path, int fd)
{
    struct stat st;
    struct stat opened;
    return fs.statAt(AT_FDCWD, path, 0, st) == 0 && fs.statAt(fd, QByteArrayLiteral("."), 0, opened) == 0 &&
           st.st_dev == opened.st_dev && st.st_ino == opened.st_ino;
}

// A directory swapped at its path again and again is given up on after this many looks.
constexpr int pathAttempts = 3;

} // namespace

FileList::FileList(FileSystem &fileSystem, QObject *parent)
    : QAbstractListModel(parent), m_fileSystem(fileSystem)
{
    try {
        listCurrentAsListed();
    } catch (const IoError &) {
        // Shown all the same; the next re-read enters it by this path.
        m_fileSystem.currentDirectory(m_directory);
    }
}

FileList::~FileList()
{
    if (m_directoryFd >= 0)
        m_fileSystem.close(m_directoryFd);
}

void FileList::enter(const QByteArray &path)
{
    if (const int err = m_fileSystem.changeDirectory(path))
        throw IoError(ioErrorCodeFromErrno(err));
}

FileList::Listing FileList::listCurrentDirectory()
{
    Listing listing;
    if (const int err = m_fileSystem.openDirectory(QByteArrayLiteral("."), listing.fd))
        throw IoError(ioErrorCodeFromErrno(err));
    const int err =
        m_fileSystem.readDirectory(listing.fd, [&](QByteArrayView name, unsigned char type, ino_t) {
            if (name.startsWith('.'))
                return;
            const EntryKind kind = entryKind(m_fileSystem, listing.fd, name, type);
            if (kind == EntryKind::Directory) {
                listing.subdirectories.emplace_back(name.data(), name.size());
            } else if (kind == EntryKind::PlainFile) {
                listing.names.emplace_back(name.data(), name.size());
            }
        });
    if (err) {
        m_fileSystem.close(listing.fd);
        throw IoError(ioErrorCodeFromErrno(err));
    }
    sortNames(listing.names);
    sortNames(listing.subdirectories);
    return listing;
}

QByteArray FileList::pathOfCurrent(int fd)
{
    for (int attempt = 0; attempt < pathAttempts; ++attempt) {
        QByteArray path;
        if (const int err = m_fileSystem.currentDirectory(path))
            throw IoError(ioErrorCodeFromErrno(err));
        // The path is looked up again after a rename or a swap in between: what is shown is what is listed.
        if (leadsTo(m_fileSystem, path, fd))
            return path;
    }
    throw IoError(ioErrorCodeFromErrno(ENOENT));
}

void FileList::listCurrentAsListed()
{
    Listing listing = listCurrentDirectory();
    QByteArray directory;
    try {
        directory = pathOfCurrent(listing.fd);
    } catch (const IoError &) {
        m_fileSystem.close(listing.fd);
        throw;
    }
    // The same path may lead to a directory made again there.
    const bool another = directory != m_directory || m_directoryFd < 0 ||
                         !isSameDirectory(m_fileSystem, m_directoryFd, listing.fd);
    takeListing(std::move(directory), std::move(listing), another);
}

void FileList::takeListing(QByteArray directory, Listing listing, bool anotherDirectory)
{
    const bool selectionChanges = m_selection != -1;
    beginResetModel();
    m_names = std::move(listing.names);
    m_subdirectories = std::move(listing.subdirectories);
    m_selection = -1;
    m_directory = std::move(directory);
    if (m_directoryFd >= 0)
        m_fileSystem.close(m_directoryFd);
    m_directoryFd = listing.fd;
    endResetModel();
    if (selectionChanges)
        Q_EMIT selectionIndexChanged(-1);
    if (anotherDirectory)
        Q_EMIT directoryChanged(m_directory);
}

void FileList::enterListed()
{
    enter(m_directory);
    // Another directory now at the listed one's path (the listed one moved away, a new one made in its
    // place) is not the listed directory: a run must not go on to rename files nobody was shown.
    if (m_directoryFd >= 0 && !isSameDirectory(m_fileSystem, m_directoryFd, AT_FDCWD))
        throw IoError(ioErrorCodeFromErrno(ENOENT));
}

void FileList::reread()
{
    enterListed();
    if (m_directoryFd < 0)
        listCurrentAsListed();
    else
        takeListing(m_directory, listCurrentDirectory(), false);
}

bool FileList::hasLeftItsPath() const
{
    if (m_directoryFd < 0)
        return false;
    struct stat held;
    struct stat atPath;
    if (m_fileSystem.statAt(m_directoryFd, QByteArrayLiteral("."), 0, held) != 0)
        return false;
    if (const int err = m_fileSystem.statAt(AT_FDCWD, m_directory, 0, atPath))
        return err == ENOENT || err == ENOTDIR;
    // The held directory keeps its inode number, so another one at the path cannot have it.
    return atPath.st_dev != held.st_dev || atPath.st_ino != held.st_ino;
}

void FileList::leaveForNearestParent()
{
    QByteArray path = m_directory;
    while (path.size() > 1) {
        path.truncate(std::max(qsizetype(1), path.lastIndexOf('/')));
        if (m_fileSystem.changeDirectory(path) != 0)
            continue;
        try {
            listCurrentAsListed();
            return;
        } catch (const IoError &) {
            // One further up may still be read.
        }
    }
    takeListing(m_directory, {}, false);
}

void FileList::showListing(RunListing listing)
{
    m_subdirectories = std::move(listing.subdirectories);
    showNames(std::move(listing.names));
}

void FileList::showNames(std::vector<QByteArray> names)
{
    const bool selectionChanges = m_selection != -1;
    beginResetModel();
    m_names = std::move(names);
    m_selection = -1;
    endResetModel();
    if (selectionChanges)
        Q_EMIT selectionIndexChanged(-1);
}

void FileList::setDirectory(const QByteArray &path)
{
    if (path == m_directory) {
        try {
            reread();
            return;
        } catch (const IoError &) {
            // The user chose the path: a directory made again there is taken as the one chosen.
            if (!hasLeftItsPath())
                throw;
        }
    }
    // A relative path is taken from the listed directory (from wherever we are when none was listed).
    // An absolute one does not need it, so a listed directory that vanished can still be left.
    if (!m_directory.isEmpty() && !path.startsWith('/'))
        enterListed();
    enter(path);
    try {
        listCurrentAsListed();
    } catch (const IoError &) {
        // The list stays on the old directory; so should the current directory.
        if (!m_directory.isEmpty())
            m_fileSystem.changeDirectory(m_directory);
        throw;
    }
}

QString FileList::displayName(int index) const
{
    return zorvel::displayName(name(index));
}

void FileList::setSelectionIndex(int index)
{
    if (index < 0 || index >= count())
        index = -1;
    if (index == m_selection)
        return;
    m_selection = index;
    Q_EMIT selectionIndexChanged(index);
}

int FileList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant FileList::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return displayName(index.row());
}

} // namespace zorvel
