// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCollator>
#include <vector>

namespace zorvel {

// The collator names are sorted with: the user's locale, case-insensitive, digits compared as numbers.
// Under the C or POSIX locale Qt's collator gives up numeric order, so English collation stands in there.
// Declared here for the tests that hold the sorts, which go by ICU's sort keys, to its order.
QCollator nameCollator();

// Sorts file names in the order the lists show them; names that collate equal go by their bytes. Returns
// where each name went: its index after the sort, by its index before.
std::vector<quint32> sortNames(std::vector<QByteArray> &names);

// Sorts exactly as sortNames does, for a listing made mostly of names a pass has just made: those of the
// form head + sequence text + extension (sequencename.h) go by their number, which is the order the
// collator gives them, and only the other names are collated and merged in. Returns where each name went,
// as sortNames does; collated, if given, says how many names went through the collator.
std::vector<quint32> sortSequenceNames(std::vector<QByteArray> &names, QByteArrayView head,
                                       qsizetype *collated = nullptr);
// The same order as indices into names, which stay as they are; collated, if given, says how many names
// went through the collator.
std::vector<quint32> sequenceNameOrder(const std::vector<QByteArray> &names, QByteArrayView head,
                                       qsizetype *collated = nullptr);

} // namespace zorvel
