// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "directorymedium.h"
#include "error.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace zorvel {

class FileSystem;

// One directory as a read found it: the path that leads to it, the directory open as fd, and its plain
// files and subdirectories, sorted.
struct DirectoryListing
{
    QByteArray directory;
    std::vector<QByteArray> names;
    std::vector<QByteArray> subdirectories;
    int fd = -1;
    // Each plain file's index in names, in the order the directory gave them.
    std::vector<quint32> readOrder;
    // Not the directory listed before, even at the same path.
    bool anotherDirectory = false;
    DirectoryMedium medium{};
};

// Reads directories on threads of their own and hands each listing back to the reader's thread by a queued
// signal, so that a medium that does not answer holds up nothing but its read. Each read has a current
// directory of its own, so that reads entering directories by path keep out of each other's way and out
// of the program's. Only the read started last counts: one it overtakes is left to end on its own, and what
// it found is dropped.
class ListingReader : public QObject
{
    Q_OBJECT

public:
    // Runs on the read's thread; throws IoError.
    using Read = std::function<DirectoryListing()>;
    // Called on the reader's thread when the read started last has ended: error is null when it listed.
    using Ended = std::function<void(DirectoryListing listing, const IoError *error)>;

    // The file system must outlast every read started, including those overtaken.
    explicit ListingReader(FileSystem &fileSystem, QObject *parent = nullptr);
    ~ListingReader() override;

    void start(Read read, Ended ended);

    bool isReading() const { return m_current != nullptr; }
    // Reads of every reader still going, those overtaken included.
    static int readsGoing();
    // Milliseconds since the read going now was started.
    qint64 readingFor() const { return m_since.elapsed(); }

Q_SIGNALS:
    // A read was started or has ended: isReading() tells which.
    void readingChanged();

private:
    struct Job;
    void take(const std::shared_ptr<Job> &job);

    FileSystem &m_fileSystem;
    std::shared_ptr<Job> m_current;
    QElapsedTimer m_since;
};

} // namespace zorvel
