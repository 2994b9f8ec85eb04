// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "listingreader.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <functional>
#include <vector>

namespace zorvel {

class FileSystem;
struct RunListing;

// The plain files of one directory, sorted for display, with a single selection that the rename passes
// use as their cursor. Names are kept as the exact bytes the directory gave.
//
// The directory is read on a thread of its own and the listing shown when it comes, so that a medium that
// does not answer holds up nothing else. A read asked for while another is going takes its place.
class FileList : public QAbstractListModel
{
    Q_OBJECT

public:
    // How a read ended: error is null when its listing is shown; otherwise the list is as it was. Not
    // called for a read that another took the place of.
    using ReadEnded = std::function<void(const IoError *error)>;

    // Starts listing the process's current directory, whose path the list shows meanwhile. One that
    // cannot be read leaves the list empty: there is no one to tell at creation, and the next re-read or
    // change of directory tells.
    explicit FileList(FileSystem &fileSystem, QObject *parent = nullptr);
    ~FileList() override;

    FileSystem &fileSystem() const { return m_fileSystem; }

    // Absolute, without a trailing "/" except for "/" itself.
    const QByteArray &directory() const { return m_directory; }

    // The listed directory, open since its last listing (-1 before one succeeded): renames and syncs go
    // through it, so they land in the listed directory wherever the current directory has gone.
    int directoryDescriptor() const { return m_directoryFd; }
    // The medium of the listed directory, as its last listing found it.
    const DirectoryMedium &medium() const { return m_medium; }

    // Enters the path (relative paths from the listed directory) and lists it; the listed directory's own
    // path reads it again, or, when it has left that path, lists what the path leads to now.
    void setDirectory(const QByteArray &path, ReadEnded ended);

    // Lists the listed directory again, entered by its path; keeps the old entries when it fails. A
    // directory whose reading fails part-way counts as one that cannot be read.
    void reread(ReadEnded ended);

    // When the listed directory is known to have left its path (deleted, moved away or put in another's
    // place), lists the nearest directory above its path that can be listed, or, where none can, nothing,
    // under the old path. A path that cannot be looked up for another reason (a share not answering) does
    // not count. Both are asked on a read's thread; ended is told whether the list left.
    using LeaveEnded = std::function<void(bool left)>;
    void leaveIfGone(LeaveEnded ended);

    bool isReading() const { return m_reader.isReading(); }
    // From a change of directory (the first listing too) until it has ended: the entries are not those
    // of the directory the user chose.
    bool isChangingDirectory() const { return m_changingDirectory; }
    // Milliseconds since the read going now was started.
    qint64 readingFor() const { return m_reader.readingFor(); }

    // Shows what a rename run found in the listed directory at its last look, as a re-read would.
    void showListing(RunListing listing);
    // Shows these names in this order in place of the entries, the subdirectories as they were: the run's
    // files in the order of its second pass.
    void showNames(std::vector<QByteArray> names);

    int count() const { return int(m_names.size()); }
    const QByteArray &name(int index) const { return m_names[size_t(index)]; }
    QString displayName(int index) const;
    // Each entry's index, in the order the directory gave the entries when they were listed; empty where
    // that order is not known.
    const std::vector<quint32> &readOrder() const { return m_readOrder; }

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
    // A read was started or has ended: isReading() tells which.
    void readingChanged();

private:
    // Reads what the function lists, on the reader's thread, given the listed directory as it is now.
    void startRead(bool changingDirectory,
                   std::function<DirectoryListing(FileSystem &, const DirectoryListing &)> read,
                   ReadEnded ended);
    // Shows the listing in place of the one shown.
    void takeListing(DirectoryListing listing);

    FileSystem &m_fileSystem;
    ListingReader m_reader;
    bool m_changingDirectory = false;
    QByteArray m_directory;
    int m_directoryFd = -1;
    DirectoryMedium m_medium;
    std::vector<QByteArray> m_names;
    std::vector<quint32> m_readOrder;
    std::vector<QByteArray> m_subdirectories;
    int m_selection = -1;
};

} // namespace zorvel
