// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "filelist.h"

#include <QCoreApplication>
#include <optional>

namespace zorvel::bench {

// The list reads on a thread of its own: waits for the read asked for last to end.
inline void waitForListing(const FileList &list)
{
    while (list.isReading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Lists the directory and waits for the listing; throws IoError where it cannot be read.
inline void listNow(FileList &list, const QByteArray &directory)
{
    bool ended = false;
    std::optional<IoError> failure;
    list.setDirectory(directory, [&](const IoError *error) {
        ended = true;
        if (error)
            failure = *error;
    });
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (failure)
        throw *failure;
}

} // namespace zorvel::bench
