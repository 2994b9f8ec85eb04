// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "namecollation.h"
#include "namedecoding.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <utility>
#include <vector>

// The order the lists must show, made the slow and plain way: every pair of decoded names compared by
// the collator itself, equal ones by their bytes. The sorts under test go by sort keys and numbers instead.
inline std::vector<QByteArray> collatorOrder(std::vector<QByteArray> names)
{
    const QCollator collator = zorvel::nameCollator();
    std::vector<std::pair<QString, QByteArray>> shown;
    for (const QByteArray &name : names)
        shown.emplace_back(zorvel::decodedName(name), name);
    std::sort(shown.begin(), shown.end(), [&](const auto &a, const auto &b) {
        const int c = collator.compare(a.first, b.first);
        return c != 0 ? c < 0 : a.second < b.second;
    });
    names.clear();
    for (const auto &entry : shown)
        names.push_back(entry.second);
    return names;
}
