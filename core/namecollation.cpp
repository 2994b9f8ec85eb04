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
    // One sort key per name instead of a collation per comparison: the lists run to 100,000 names.
    const QCollator collator = nameCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(names.size());
    for (const QByteArray &name : names)
        keys.push_back(collator.sortKey(displayName(name)));

    std::vector<size_t> order(names.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int c = keys[a].compare(keys[b]);
        return c != 0 ? c < 0 : names[a] < names[b];
    });

    std::vector<QByteArray> sorted;
    sorted.reserve(names.size());
    for (const size_t i : order)
        sorted.push_back(std::move(names[i]));
    names = std::move(sorted);
}

} // namespace zorvel
