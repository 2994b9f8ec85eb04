// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <vector>

namespace zorvel {

class FileSystem;
struct RunListing;

// The plain files of one directory, sorted for display, with a single selection that the rename passes
// use as their cursor. Names are kept as the exact bytes the directory gave.
class FileList : public QAbstractListModel
{
    Q_OBJECT

public:
    // Lists the process's current directory. One that cannot be read leaves the list empty: there is no
    // one to tell at creation, and the next re-read or change of directory raises the error.
    explicit FileList(FileSystem &fileSystem, QObject *parent = nullptr);
    ~FileList() override;

    FileSystem &fileSystem() const { return m_fileSystem; }

    // Absolute, without a trailing "/" except for "/" itself.
    const QByteArray &directory() const { return m_directory; }

    // The listed directory, open since its last listing (-1 before one succeeded): renames and syncs go
    // through it, so they land in the listed directory wherever the current directory has gone.
    int directoryDescriptor() const { return m_directoryFd; }

    // Enters the path (relative paths from the listed directory) and lists it; the listed directory's own
    // path reads it again, or, when it has left that path, lists what the path leads to now. Throws IoError.
    void setDirectory(const QByteArray &path);

    // Makes the listed directory current and lists it again; throws IoError and keeps the old entries.
    // A directory whose reading fails part-way counts as one that cannot be read.
    void reread();

    // Whether the listed directory is known to have left its path: deleted, moved away or put in another's
    // place. A path that cannot be looked up for another reason (a share not answering) does not count.
    bool hasLeftItsPath() const;
    // Lists the nearest directory above the listed one's path that can be listed, or, where none can,
    // nothing, under the old path.
    void leaveForNearestParent();

    // Shows what a rename run found in the listed directory at its last look, as a re-read would.
    void showListing(RunListing listing);
    // Shows these names in this order in place of the entries, the subdirectories as they were: the run's
    // files in the order of its second pass.
    void showNames(std::vector<QByteArray> names);

    int count() const { return int(m_names.size()); }
    const QByteArray &name(int index) const { return m_names[size_t(index)]; }
    QString displayName(int index) const;

    // -1 when nothing is selected; an index outside the entries selects nothing.
    int selectionIndex() const { return m_selection; }
    void setSelectionIndex(int index);

    // The listed directory's subdirectories, links to directories included, hidden ones left out, sorted
    // as the names are.
    const std::vector<QByteArray> &subdirectories() const { return m_subdirectories; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void selectionIndexChanged(int index);
    void directoryChanged(const QByteArray &directory);

private:
    struct Listing
    {
        std::vector<QByteArray> names;          // sorted
        std::vector<QByteArray> subdirectories; // sorted
        int fd = -1;                            // the directory, open
    };

    void enter(const QByteArray &path);
    Listing listCurrentDirectory();
    // The path of the current directory, which is open as fd; throws IoError.
    QByteArray pathOfCurrent(int fd);
    // Lists the current directory, opened once, as the listed one, under the path that leads to it.
    void listCurrentAsListed();
    // Enters the listed directory by its path, checked to be the one held open when one is.
    void enterListed();
    // Shows the listing in place of the one shown; another directory is announced, even at the same path.
    void takeListing(QByteArray directory, Listing listing, bool anotherDirectory);

    FileSystem &m_fileSystem;
    QByteArray m_directory;
    int m_directoryFd = -1;
    std::vector<QByteArray> m_names;
    std::vector<QByteArray> m_subdirectories;
    int m_selection = -1;
};

} // namespace zorvel
