// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

// The log the device-mapper target log-writes keeps of every write that reached a device, in the order the
// device made them durable, read back and replayed onto a copy of the device as it was when logging began.
// On the log: a super sector, then each write as a sector of its own header followed by the data written.
namespace writelog {

enum Flag : std::uint64_t
{
    Flush = 1 << 0, // everything before it is on the medium
    Fua = 1 << 1,   // this write went to the medium past any cache
    Discard = 1 << 2,
    Mark = 1 << 3, // a name the tester put in the log; no write
    Metadata = 1 << 4,
};

struct Entry
{
    std::uint64_t sector = 0;  // in the log's sectors
    std::uint64_t sectors = 0; // how many were written
    std::uint64_t flags = 0;
    QByteArray mark;        // Flag::Mark: its name
    std::int64_t data = -1; // where the written data starts in the log, in bytes

    // A point up to which a crash leaves the device exactly as the log has it.
    bool isDurablePoint() const { return (flags & (Flush | Fua)) != 0; }
};

class Log
{
public:
    // Reads every entry's header from the log device's image.
    explicit Log(const QByteArray &path);
    ~Log();
    Log(const Log &) = delete;
    Log &operator=(const Log &) = delete;

    // Why the log could not be read; empty when it was.
    const QString &error() const { return m_error; }
    const std::vector<Entry> &entries() const { return m_entries; }

    // Does the entry's write on the device image open as fd; a discard leaves zeros. Returns 0 or errno.
    int apply(const Entry &entry, int fd) const;

private:
    bool read();

    int m_fd = -1;
    std::uint32_t m_sectorSize = 0;
    QString m_error;
    std::vector<Entry> m_entries;
};

} // namespace writelog
