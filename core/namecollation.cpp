// SPDX-License-Identifier: GPL-3.0-or-later
#include "namecollation.h"

#include "namedecoding.h"

#include <QLocale>
#include <algorithm>
#include <bit>
#include <numeric>

namespace zorvel {

namespace {

// The longest sequence text: qint64's digits. ICU compares runs of up to 254 digits as numbers.
constexpr qsizetype maxSequenceDigits = 18;
constexpr qsizetype numericRunLimit = 254;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether every name of the form head + digits + anything decodes with head's own text in front: then
// the number alone orders such names. A head in valid UTF-8 is decoded as written in a name that is valid
// UTF-8; a plain ASCII head in any name (Shift-JIS decoders may map "\" and "~" to other characters).
struct Head
{
    QByteArrayView bytes;
    bool numbers = false; // whether names with this head can go by number at all
    bool plainAscii = false;
};

Head headOf(QByteArrayView bytes)
{
    Head head{bytes};
    head.plainAscii = std::all_of(bytes.begin(), bytes.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && c != '\\' && c != '~';
    });
    if (!head.plainAscii && !isValidUtf8(bytes))
        return head;
    // Digits at the head's end join the sequence text in one number: it must stay one number.
    const QString text = QString::fromUtf8(bytes);
    qsizetype digits = 0;
    for (qsizetype i = text.size(); i-- > 0 && text[i].isDigit();)
        ++digits;
    head.numbers = digits + maxSequenceDigits <= numericRunLimit;
    return head;
}

// The number of head + sequence text + ("" or "." + anything), or -1 for a name of another form. A
// sequence text has at least four digits, and no leading zero beyond four.
qint64 sequenceNumber(const Head &head, QByteArrayView name)
{
    if (!name.startsWith(head.bytes))
        return -1;
    const QByteArrayView rest = name.sliced(head.bytes.size());
    qsizetype length = 0;
    while (length < rest.size() && isDigit(rest[length]))
        ++length;
    if (length < 4 || length > maxSequenceDigits || (length > 4 && rest[0] == '0'))
        return -1;
    const QByteArrayView tail = rest.sliced(length);
    if (!tail.isEmpty() && tail[0] != '.')
        return -1;
    if (!head.plainAscii && !isValidUtf8(tail))
        return -1;
    qint64 number = 0;
    for (qsizetype i = 0; i < length; ++i)
        number = number * 10 + (rest[i] - '0');
    return number;
}

// Orders indexes into names as sortNames orders the names.
class CollatedOrder
{
public:
    explicit CollatedOrder(const std::vector<QByteArray> &names) : m_names(names) {}

    QCollatorSortKey key(quint32 i) const { return m_collator.sortKey(decodedName(m_names[i])); }

    bool less(const QCollatorSortKey &a, quint32 i, const QCollatorSortKey &b, quint32 j) const
    {
        const int c = a.compare(b);
        return c != 0 ? c < 0 : m_names[i] < m_names[j];
    }

    // Sorts the indexes, one sort key per name rather than a collation per comparison.
    void sort(std::vector<quint32> &order) const
    {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(order.size());
        for (const quint32 i : order)
            keys.push_back(key(i));
        std::vector<quint32> slots(order.size());
        std::iota(slots.begin(), slots.end(), 0);
        std::sort(slots.begin(), slots.end(),
                  [&](quint32 a, quint32 b) { return less(keys[a], order[a], keys[b], order[b]); });
        std::vector<quint32> sorted(order.size());
        for (size_t s = 0; s < slots.size(); ++s)
            sorted[s] = order[slots[s]];
        order = std::move(sorted);
    }

private:
    const std::vector<QByteArray> &m_names;
    const QCollator m_collator = nameCollator();
};

void arrange(std::vector<QByteArray> &names, const std::vector<quint32> &order)
{
    std::vector<QByteArray> sorted;
    sorted.reserve(names.size());
    for (const quint32 i : order)
        sorted.push_back(std::move(names[i]));
    names = std::move(sorted);
}

} // namespace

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
    // One sort key per name rather than a collation per comparison: a sort compares each name many times.
    std::vector<quint32> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    CollatedOrder(names).sort(order);
    arrange(names, order);
}

qsizetype sortSequenceNames(std::vector<QByteArray> &names, QByteArrayView headBytes)
{
    if (names.size() < 2)
        return 0;
    const Head head = headOf(headBytes);
    std::vector<std::pair<qint64, quint32>> numbered;
    std::vector<quint32> others;
    if (head.numbers) {
        numbered.reserve(names.size());
        for (quint32 i = 0; i < names.size(); ++i) {
            if (const qint64 number = sequenceNumber(head, names[i]); number >= 0)
                numbered.emplace_back(number, i);
            else
                others.push_back(i);
        }
    }
    // Merging costs a few collations per other name; past some share, collating them all costs less.
    const auto steps = qsizetype(std::bit_width(numbered.size() + 1));
    if (qsizetype(others.size()) * steps >= qsizetype(numbered.size())) {
        sortNames(names);
        return qsizetype(names.size());
    }
    std::sort(numbered.begin(), numbered.end());
    // Names that share a number (another extension, say) are told apart by what follows it: the collator's.
    std::vector<quint32> byNumber;
    byNumber.reserve(numbered.size());
    for (size_t i = 0; i < numbered.size();) {
        size_t end = i + 1;
        while (end < numbered.size() && numbered[end].first == numbered[i].first)
            ++end;
        auto &to = end - i == 1 ? byNumber : others;
        for (; i < end; ++i)
            to.push_back(numbered[i].second);
    }
    numbered = {};
    const qsizetype collated = qsizetype(others.size());
    if (others.empty()) {
        arrange(names, byNumber);
        return 0;
    }

    // Each other name goes in before the first numbered one that sorts after it.
    const CollatedOrder collation(names);
    collation.sort(others);
    std::vector<quint32> order;
    order.reserve(names.size());
    auto from = byNumber.begin();
    for (const quint32 other : others) {
        const QCollatorSortKey key = collation.key(other);
        const auto to = std::partition_point(from, byNumber.end(), [&](quint32 i) {
            return !collation.less(key, other, collation.key(i), i);
        });
        order.insert(order.end(), from, to);
        order.push_back(other);
        from = to;
    }
    order.insert(order.end(), from, byNumber.end());
    arrange(names, order);
    return collated;
}

} // namespace zorvel
