// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <vector>

namespace zorvel {

// The directory as the run's last look found it, as the file list shows a directory. A header of its own,
// so that the list can show it without depending on the run that depends on the list.
struct RunListing
{
    std::vector<QByteArray> names; // plain files, sorted
    std::vector<QByteArray> subdirectories;
    // Each plain file's index in names, in about the order the look read them: a guess for the next look.
    std::vector<quint32> readOrder;
};

} // namespace zorvel
