// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QCollator>
#include <vector>

namespace zorvel {

// The collator names are sorted with: the user's locale, case-insensitive, digits compared as numbers.
// Under the C or POSIX locale Qt's collator gives up numeric order, so English collation stands in there.
QCollator nameCollator();

// Sorts file names in the order the lists show them; names that collate equal go by their bytes.
void sortNames(std::vector<QByteArray> &names);

} // namespace zorvel
