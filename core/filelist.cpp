// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelist.h"

#include "entrykind.h"
#include "error.h"
#include "filesystem.h"
#include "namecollation.h"
#include "namedecoding.h"
#include "runlisting.h"

#include <QScopeGuard>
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

// What follows runs on a read's thread, with a current directory of the read's own.

void enter(FileSystem &fs, const QByteArray &path)
{
    if (const int err = fs.changeDirectory(path))
        throw IoError(ioErrorCodeFromErrno(err));
}

// The current directory's listing, without its path.
DirectoryListing listCurrentDirectory(FileSystem &fs)
{
    DirectoryListing listing;
    if (const int err = fs.openDirectory(QByteArrayLiteral("."), listing.fd))
        throw IoError(ioErrorCodeFromErrno(err));
    const int err = fs.readDirectory(listing.fd, [&](QByteArrayView name, unsigned char type, ino_t) {
        if (name.startsWith('.'))
            return;
        const EntryKind kind = entryKind(fs, listing.fd, name, type);
        if (kind == EntryKind::Directory) {
            listing.subdirectories.emplace_back(name.data(), name.size());
        } else if (kind == EntryKind::PlainFile) {
            listing.names.emplace_back(name.data(), name.size());
        }
    });
    if (err) {
        fs.close(listing.fd);
        throw IoError(ioErrorCodeFromErrno(err));
    }
    listing.medium = mediumOf(fs, listing.fd);
    listing.readOrder = sortNames(listing.names);
    sortNames(listing.subdirectories);
    return listing;
}

// The path of the current directory, which is open as fd.
QByteArray pathOfCurrent(FileSystem &fs, int fd)
{
    for (int attempt = 0; attempt < pathAttempts; ++attempt) {
        QByteArray path;
        if (const int err = fs.currentDirectory(path))
            throw IoError(ioErrorCodeFromErrno(err));
        // The path is looked up again after a rename or a swap in between: what is shown is what is listed.
        if (leadsTo(fs, path, fd))
            return path;
    }
    throw IoError(ioErrorCodeFromErrno(ENOENT));
}

// Lists the current directory, opened once, under the path that leads to it.
DirectoryListing listCurrentAsListed(FileSystem &fs, const DirectoryListing &listed)
{
    DirectoryListing listing = listCurrentDirectory(fs);
    try {
        listing.directory = pathOfCurrent(fs, listing.fd);
    } catch (const IoError &) {
        fs.close(listing.fd);
        throw;
    }
    // The same path may lead to a directory made again there.
    listing.anotherDirectory =
        listing.directory != listed.directory || listed.fd < 0 || !isSameDirectory(fs, listed.fd, listing.fd);
    return listing;
}

// Enters the listed directory by its path, checked to be the one held open when one is.
void enterListed(FileSystem &fs, const DirectoryListing &listed)
{
    enter(fs, listed.directory);
    // Another directory now at the listed one's path (the listed one moved away, a new one made in its
    // place) is not the listed directory: a run must not go on to rename files nobody was shown.
    if (listed.fd >= 0 && !isSameDirectory(fs, listed.fd, AT_FDCWD))
        throw IoError(ioErrorCodeFromErrno(ENOENT));
}

DirectoryListing rereadListed(FileSystem &fs, const DirectoryListing &listed)
{
    enterListed(fs, listed);
    if (listed.fd < 0)
        return listCurrentAsListed(fs, listed);
    DirectoryListing listing = listCurrentDirectory(fs);
    listing.directory = listed.directory;
    return listing;
}

// Whether the listed directory is known to have left its path.
bool hasLeftItsPath(FileSystem &fs, const QByteArray &path, int fd)
{
    if (fd < 0)
        return false;
    struct stat held;
    struct stat atPath;
    if (fs.statAt(fd, QByteArrayLiteral("."), 0, held) != 0)
        return false;
    if (const int err = fs.statAt(AT_FDCWD, path, 0, atPath))
        return err == ENOENT || err == ENOTDIR;
    // The held directory keeps its inode number, so another one at the path cannot have it.
    return atPath.st_dev != held.st_dev || atPath.st_ino != held.st_ino;
}

} // namespace

FileList::FileList(FileSystem &fileSystem, QObject *parent)
    : QAbstractListModel(parent), m_fileSystem(fileSystem), m_reader(fileSystem)
{
    connect(&m_reader, &ListingReader::readingChanged, this, &FileList::readingChanged);
    // Shown while the first listing is read, and entered by the next re-read where that fails.
    m_fileSystem.currentDirectory(m_directory);
    startRead(true,
              [](FileSystem &fs, const DirectoryListing &listed) { return listCurrentAsListed(fs, listed); },
              {});
}

FileList::~FileList()
{
    if (m_directoryFd >= 0)
        m_fileSystem.close(m_directoryFd);
}

void FileList::startRead(bool changingDirectory,
                         std::function<DirectoryListing(FileSystem &, const DirectoryListing &)> read,
                         ReadEnded ended)
{
    // The read has the listed directory open as its own, however long it takes: a later listing closes
    // the list's.
    DirectoryListing listed{m_directory, {}, {}, -1, {}};
    const int err = m_directoryFd >= 0 ? m_fileSystem.duplicate(m_directoryFd, listed.fd) : 0;
    m_changingDirectory = changingDirectory;
    m_reader.start(
        [&fs = m_fileSystem, listed, err, read = std::move(read)] {
            const auto closeListed = qScopeGuard([&] {
                if (listed.fd >= 0)
                    fs.close(listed.fd);
            });
            if (err)
                throw IoError(ioErrorCodeFromErrno(err));
            return read(fs, listed);
        },
        [this, ended = std::move(ended)](DirectoryListing listing, const IoError *error) {
            m_changingDirectory = false;
            if (!error)
                takeListing(std::move(listing));
            if (ended)
                ended(error);
        });
}

void FileList::takeListing(DirectoryListing listing)
{
    const bool directoryChanges = listing.anotherDirectory;
    const bool selectionChanges = m_selection != -1;
    beginResetModel();
    m_names = std::move(listing.names);
    m_readOrder = std::move(listing.readOrder);
    m_subdirectories = std::move(listing.subdirectories);
    m_selection = -1;
    m_directory = std::move(listing.directory);
    m_medium = listing.medium;
    if (m_directoryFd >= 0)
        m_fileSystem.close(m_directoryFd);
    m_directoryFd = listing.fd;
    // The process's current directory follows the listed one, as it always has.
    if (m_directoryFd >= 0)
        m_fileSystem.enterDirectory(m_directoryFd);
    endResetModel();
    if (selectionChanges)
        Q_EMIT selectionIndexChanged(-1);
    if (directoryChanges)
        Q_EMIT directoryChanged(m_directory);
}

void FileList::reread(ReadEnded ended)
{
    startRead(false, rereadListed, std::move(ended));
}

void FileList::leaveIfGone(LeaveEnded ended)
{
    startRead(
        true,
        [](FileSystem &fs, const DirectoryListing &listed) {
            // Staying is told as a failure, so that nothing is taken.
            if (!zorvel::hasLeftItsPath(fs, listed.directory, listed.fd))
                throw IoError(ioErrorCodeFromErrno(EEXIST));
            QByteArray path = listed.directory;
            while (path.size() > 1) {
                path.truncate(std::max(qsizetype(1), path.lastIndexOf('/')));
                if (fs.changeDirectory(path) != 0)
                    continue;
                try {
                    return listCurrentAsListed(fs, listed);
                } catch (const IoError &) {
                    // One further up may still be read.
                }
            }
            // Where none can be, nothing is listed, under the old path.
            return DirectoryListing{listed.directory, {}, {}, -1, {}, false};
        },
        [ended = std::move(ended)](const IoError *stayed) {
            if (ended)
                ended(!stayed);
        });
}

void FileList::showListing(RunListing listing)
{
    m_subdirectories = std::move(listing.subdirectories);
    showNames(std::move(listing.names));
    m_readOrder = std::move(listing.readOrder);
}

void FileList::showNames(std::vector<QByteArray> names)
{
    const bool selectionChanges = m_selection != -1;
    beginResetModel();
    m_names = std::move(names);
    m_readOrder.clear();
    m_selection = -1;
    endResetModel();
    if (selectionChanges)
        Q_EMIT selectionIndexChanged(-1);
}

void FileList::setDirectory(const QByteArray &path, ReadEnded ended)
{
    startRead(
        path != m_directory,
        [path](FileSystem &fs, const DirectoryListing &listed) {
            if (path == listed.directory) {
                try {
                    return rereadListed(fs, listed);
                } catch (const IoError &) {
                    // The user chose the path: a directory made again there is taken as the one chosen.
                    if (!zorvel::hasLeftItsPath(fs, listed.directory, listed.fd))
                        throw;
                }
            }
            // A relative path is taken from the listed directory (from wherever we are when none was
            // listed). An absolute one does not need it, so a listed directory that vanished can still be
            // left.
            if (!listed.directory.isEmpty() && !path.startsWith('/'))
                enterListed(fs, listed);
            enter(fs, path);
            return listCurrentAsListed(fs, listed);
        },
        std::move(ended));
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
