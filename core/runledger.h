// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <sys/types.h>
#include <vector>

namespace zorvel {

// Which name a file of the run bears.
enum class NameState : quint8
{
    Old,
    Temporary,
    Final,
    // Another program changed or removed the entry during the run: it is left as it is.
    Left,
    // Gone from the directory without the run's doing, or lost by the medium.
    Lost,
};

// What a file of the run is known by: its inode, or where a renamed or newly read file may be numbered anew
// (FUSE servers such as fusefat and exfat-fuse, the kernel's FAT and exFAT), its size and modification time.
struct FileIdentity
{
    bool known = false;
    bool link = false; // a symbolic link to a plain file
    ino_t inode = 0;
    off_t size = 0;
    qint64 modified = 0; // nanoseconds

    bool operator==(const FileIdentity &) const = default;
};

struct LedgerEntry
{
    QByteArray name; // the name it bears now
    FileIdentity identity;
    NameState state = NameState::Old;
};

// How many of the run's files bear which kind of name, with the names where they are few.
struct FileStanding
{
    int old = 0;
    int temporary = 0;
    int final = 0;
    int left = 0;
    int lost = 0;
    QByteArrayList oldNames, temporaryNames, leftNames, lostNames;
};

FileStanding standingOf(const std::vector<LedgerEntry> &ledger);

// Where the files stand, for the user: empty when every file of the run bears its new name.
QString standingText(const FileStanding &standing);
// The same after an error, which leaves the user asking even when every file bears its new name: empty
// only for a run without files.
QString standingAfterError(const FileStanding &standing);

} // namespace zorvel
