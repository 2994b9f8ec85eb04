// SPDX-License-Identifier: GPL-3.0-or-later
#include "writelog.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <endian.h>
#include <fcntl.h>
#include <unistd.h>

namespace writelog {

namespace {

constexpr std::uint64_t logMagic = 0x6a736677736872;
constexpr std::uint64_t logVersion = 1;

// Both little-endian on the log, each at the start of a sector of its own.
struct Super
{
    std::uint64_t magic;
    std::uint64_t version;
    std::uint64_t entries;
    std::uint32_t sectorSize;
} __attribute__((packed));

// Four 64-bit fields make 32 bytes with no padding, so the header can be copied straight out of
// its sector and a mark's name begins at byte 32.
struct Header
{
    std::uint64_t sector;
    std::uint64_t sectors;
    std::uint64_t flags;
    std::uint64_t dataLength; // a mark's name, which follows the header in its sector
};

// A short read counts as a failure too, so callers never see a half-filled buffer as data.
bool readExactly(int fd, void *buffer, size_t size, off_t offset)
{
    return ::pread(fd, buffer, size, offset) == ssize_t(size);
}

} // namespace

// When read() fails midway, the entries gathered so far are dropped, so a log with an error has no
// entries. The descriptor stays open after a good read because apply() fetches the written data
// through it later.
Log::Log(const QByteArray &path)
{
    m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        m_error = QStringLiteral("%1: %2").arg(QString::fromUtf8(path), QString::fromUtf8(::strerror(errno)));
    else if (!read())
        m_entries.clear();
}

Log::~Log()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool Log::read()
{
    Super super;
    if (!readExactly(m_fd, &super, sizeof super, 0) || le64toh(super.magic) != logMagic ||
        le64toh(super.version) != logVersion) {
        m_error = QStringLiteral("no write log there");
        return false;
    }
    m_sectorSize = le32toh(super.sectorSize);
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 520 & 519 is
    // 512 and is refused. The minimum of 512 also ensures that a header fits in the sector buffer.
    if (m_sectorSize < 512 || (m_sectorSize & (m_sectorSize - 1)) != 0) {
        m_error = QStringLiteral("sector size %1 in the log").arg(m_sectorSize);
        return false;
    }
    const std::uint64_t count = le64toh(super.entries);
    std::vector<char> sector(m_sectorSize);
    off_t offset = m_sectorSize;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!readExactly(m_fd, sector.data(), sector.size(), offset)) {
            m_error = QStringLiteral("the log ends at entry %1 of %2").arg(i).arg(count);
            return false;
        }
        Header header;
        std::memcpy(&header, sector.data(), sizeof header);
        Entry entry;
        entry.sector = le64toh(header.sector);
        entry.sectors = le64toh(header.sectors);
        entry.flags = le64toh(header.flags);
        const std::uint64_t dataLength = le64toh(header.dataLength);
        offset += m_sectorSize;
        if (entry.flags & Mark) {
            if (dataLength > m_sectorSize - sizeof header) {
                m_error = QStringLiteral("a mark of %1 bytes at entry %2").arg(dataLength).arg(i);
                return false;
            }
            entry.mark = QByteArray(sector.data() + sizeof header, qsizetype(dataLength));
        } else if (dataLength != 0) {
            // Data kept in the header's place, which only writes through DAX have.
            m_error = QStringLiteral("inline data at entry %1").arg(i);
            return false;
        } else if (!(entry.flags & Discard)) {
            // Only the data's position is kept, and the offset skips to the next header. With
            // 512-byte sectors, a first entry of 8 sectors has its header at 512, its data at 1024
            // and the next header at 5120. A discard has no data in the log, so its successor's
            // header follows at once.
            entry.data = offset;
            offset += off_t(entry.sectors * m_sectorSize);
        }
        m_entries.push_back(std::move(entry));
    }
    return true;
}

// Copies in pieces of at most 1 MiB, so a large write needs little memory. On failure the pieces
// already written stay on the device image.
int Log::apply(const Entry &entry, int fd) const
{
    if (entry.flags & Mark || entry.sectors == 0)
        return 0;
    constexpr size_t chunk = 1 << 20;
    std::vector<char> buffer(std::min<size_t>(chunk, entry.sectors * m_sectorSize));
    const off_t start = off_t(entry.sector * m_sectorSize);
    const off_t length = off_t(entry.sectors * m_sectorSize);
    for (off_t done = 0; done < length;) {
        const size_t size = size_t(std::min<off_t>(off_t(buffer.size()), length - done));
        if (entry.flags & Discard)
            std::memset(buffer.data(), 0, size);
        else if (!readExactly(m_fd, buffer.data(), size, entry.data + done))
            return EIO;
        const ssize_t written = ::pwrite(fd, buffer.data(), size, start + done);
        // A short write sets no errno, so it is reported as EIO.
        if (written != ssize_t(size))
            return written < 0 ? errno : EIO;
        done += off_t(size);
    }
    return 0;
}

} // namespace writelog
