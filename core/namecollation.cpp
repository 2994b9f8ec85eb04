// SPDX-License-Identifier: GPL-3.0-or-later
#include "namecollation.h"

#include "namedecoding.h"

#include <QLocale>
#include <algorithm>
#include <numeric>

namespace zorvel {

QCollator nameCollator()
{
    QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

void sortNames(std::vector<QByteArray> &names)
{
    if (names.size() < 2)
        return;
    // Directories run to 100,000 names: one sort key per name rather than a collation per comparison.
    const QCollator collator = nameCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(names.size());
    for (const QByteArray &name : names)
        keys.push_back(collator.sortKey(decodedName(name)));
    std::vector<quint32> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        const int c = keys[a].compare(keys[b]);
        return c != 0 ? c < 0 : names[a] < names[b];
    });
    keys = {};

    std::vector<QByteArray> sorted;
    sorted.reserve(names.size());
    for (const quint32 i : order)
        sorted.push_back(std::move(names[i]));
    names = std::move(sorted);
}

} // namespace zorvel
