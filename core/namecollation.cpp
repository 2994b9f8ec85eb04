// SPDX-License-Identifier: GPL-3.0-or-later
#include "namecollation.h"

#include "namedecoding.h"

#include <QLocale>
#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <numeric>
#include <string>
#include <sys/mman.h>
#include <unicode/ucol.h>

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

// Sort keys one after another in large blocks, which never move once written: separately allocated keys
// made the sort's comparisons chase pointers, and one block grown as it filled was copied each time it
// grew, holding every key twice for a moment, which for long names was most of a listing's peak.
class KeyStore
{
public:
    explicit KeyStore(size_t blockSize) : m_blockSize(blockSize) {}
    ~KeyStore()
    {
        for (const Block &block : m_blocks)
            release(block);
    }
    KeyStore(const KeyStore &) = delete;
    KeyStore &operator=(const KeyStore &) = delete;

    // Room for a key of up to size bytes at the end, valid until the next call.
    char *room(size_t size)
    {
        if (m_blocks.empty() || m_used + size > m_blocks.back().size) {
            m_blocks.push_back(allocate(std::max(m_blockSize, size)));
            m_used = 0;
        }
        return m_blocks.back().data + m_used;
    }

    // Keeps the first size bytes of the room as a key.
    const char *keep(size_t size)
    {
        const char *key = m_blocks.back().data + m_used;
        m_used += size;
        return key;
    }

private:
    struct Block
    {
        char *data;
        size_t size;
    };

    // Large blocks are mapped of their own, so that they go back to the system once the sort is done
    // rather than stay with malloc (the listing's thread has an arena of its own, which keeps them).
    static constexpr size_t mappedFrom = 64 * 1024;

    static Block allocate(size_t size)
    {
        if (size < mappedFrom)
            return {new char[size], size};
        void *data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (data == MAP_FAILED)
            throw std::bad_alloc();
        return {static_cast<char *>(data), size};
    }

    static void release(const Block &block)
    {
        if (block.size < mappedFrom)
            delete[] block.data;
        else
            ::munmap(block.data, block.size);
    }

    size_t m_blockSize;
    std::vector<Block> m_blocks;
    size_t m_used = 0; // of the last block
};

// ICU's collator set as nameCollator() sets Qt's, for sort keys in a store of their own.
class Collator
{
public:
    Collator()
    {
        const QCollator qt = nameCollator();
        const QByteArray locale = qt.locale().bcp47Name().toLatin1().replace('-', '_');
        UErrorCode status = U_ZERO_ERROR;
        m_collator = ucol_open(locale.constData(), &status);
        // Case-insensitive is ICU's secondary strength; normalization on and punctuation significant, as
        // in Qt's collator.
        ucol_setAttribute(m_collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        ucol_setAttribute(m_collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
        ucol_setAttribute(m_collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        ucol_setAttribute(m_collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
        if (U_FAILURE(status)) {
            ucol_close(m_collator);
            m_collator = nullptr;
        }
    }
    ~Collator() { ucol_close(m_collator); }
    Collator(const Collator &) = delete;
    Collator &operator=(const Collator &) = delete;

    // Writes the name's sort key, with its closing 0, at the end of the store; returns where.
    const char *storeKey(QByteArrayView name, KeyStore &store) const
    {
        const std::u16string_view text = decoded(name);
        for (size_t room = 16 + 4 * text.size();;) {
            char *key = store.room(room);
            const int32_t length = m_collator
                                       ? ucol_getSortKey(m_collator, text.data(), int32_t(text.size()),
                                                         reinterpret_cast<uint8_t *>(key), int32_t(room))
                                       : 0;
            if (length == 0) {
                key[0] = '\0';
                return store.keep(1);
            }
            if (size_t(length) <= room)
                return store.keep(size_t(length));
            room = size_t(length);
        }
    }

private:
    // Most names are ASCII: widened in place, without a string of their own.
    std::u16string_view decoded(QByteArrayView name) const
    {
        m_text.clear();
        if (std::all_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            m_text.assign(name.begin(), name.end());
        } else {
            const QString text = decodedName(name);
            m_text.assign(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
        }
        return m_text;
    }

    UCollator *m_collator = nullptr;
    mutable std::u16string m_text;
};

// The sort keys of some of the names, in one block, and their order as sortNames orders the names.
class SortKeys
{
public:
    SortKeys(const std::vector<QByteArray> &names, const std::vector<quint32> &which) : m_names(names)
    {
        m_entries.reserve(which.size());
        std::vector<const char *> keys;
        keys.reserve(which.size());
        for (const quint32 i : which)
            keys.push_back(m_collator.storeKey(names[i], m_keys));
        // Keys share long beginnings ("img_0..."): the eight bytes after what all share mostly decide.
        size_t common = keys.empty() ? 0 : std::strlen(keys.front());
        for (const char *key : keys) {
            size_t n = 0;
            while (n < common && key[n] == keys.front()[n])
                ++n;
            common = n;
        }
        for (size_t k = 0; k < which.size(); ++k)
            m_entries.push_back({leading(keys[k] + common), keys[k] + common, which[k]});
    }

    // The names' indexes, in order.
    std::vector<quint32> sorted()
    {
        std::sort(m_entries.begin(), m_entries.end(), [&](const Entry &a, const Entry &b) {
            if (a.leading != b.leading)
                return a.leading < b.leading;
            return less(a.key, a.name, b.key, b.name);
        });
        std::vector<quint32> order;
        order.reserve(m_entries.size());
        for (const Entry &entry : m_entries)
            order.push_back(entry.name);
        return order;
    }

    // The key of any of the names, for a comparison with less().
    std::string keyOf(quint32 i) const
    {
        KeyStore one(keyOfBlock);
        return m_collator.storeKey(m_names[i], one);
    }

    // Keys compared as unsigned bytes, as Qt compares its sort keys; equal ones go by the names' bytes.
    bool less(const char *a, quint32 i, const char *b, quint32 j) const
    {
        const int c = std::strcmp(a, b);
        return c != 0 ? c < 0 : m_names[i] < m_names[j];
    }

private:
    struct Entry
    {
        quint64 leading; // the first eight bytes of what follows the common part, big-endian
        const char *key; // what follows the common part
        quint32 name;
    };

    static quint64 leading(const char *key)
    {
        quint64 value = 0;
        bool ended = false;
        for (int b = 0; b < 8; ++b) {
            ended = ended || key[b] == '\0';
            value = value << 8 | (ended ? 0 : static_cast<unsigned char>(key[b]));
        }
        return value;
    }

    // Large enough that a block holds thousands of keys; a block's pages are taken only as keys fill them.
    static constexpr size_t keysBlock = 1 << 20;
    static constexpr size_t keyOfBlock = 256;

    const std::vector<QByteArray> &m_names;
    Collator m_collator;
    KeyStore m_keys{keysBlock};
    std::vector<Entry> m_entries;
};

// Puts the names in the order given as indices into them; returns where each one went.
std::vector<quint32> arrange(std::vector<QByteArray> &names, const std::vector<quint32> &order)
{
    std::vector<QByteArray> sorted;
    std::vector<quint32> places(names.size());
    sorted.reserve(names.size());
    for (const quint32 i : order) {
        places[i] = quint32(sorted.size());
        sorted.push_back(std::move(names[i]));
    }
    names = std::move(sorted);
    return places;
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

std::vector<quint32> sortNames(std::vector<QByteArray> &names)
{
    std::vector<quint32> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    if (names.size() < 2)
        return order;
    // One sort key per name rather than a collation per comparison: a sort compares each name many times.
    order = SortKeys(names, order).sorted();
    return arrange(names, order);
}

std::vector<quint32> sequenceNameOrder(const std::vector<QByteArray> &names, QByteArrayView headBytes,
                                       qsizetype *collated)
{
    std::vector<quint32> all(names.size());
    std::iota(all.begin(), all.end(), 0);
    if (collated)
        *collated = 0;
    if (names.size() < 2)
        return all;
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
        if (collated)
            *collated = qsizetype(names.size());
        return SortKeys(names, all).sorted();
    }
    // The run's own names come in the order of their numbers already.
    if (!std::is_sorted(numbered.begin(), numbered.end()))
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
    if (collated)
        *collated = qsizetype(others.size());
    if (others.empty())
        return byNumber;

    // Each other name goes in before the first numbered one that sorts after it.
    SortKeys collation(names, others);
    others = collation.sorted();
    std::vector<quint32> order;
    order.reserve(names.size());
    auto from = byNumber.begin();
    for (const quint32 other : others) {
        const std::string key = collation.keyOf(other);
        const auto to = std::partition_point(from, byNumber.end(), [&](quint32 i) {
            return !collation.less(key.c_str(), other, collation.keyOf(i).c_str(), i);
        });
        order.insert(order.end(), from, to);
        order.push_back(other);
        from = to;
    }
    order.insert(order.end(), from, byNumber.end());
    return order;
}

std::vector<quint32> sortSequenceNames(std::vector<QByteArray> &names, QByteArrayView head,
                                       qsizetype *collated)
{
    return arrange(names, sequenceNameOrder(names, head, collated));
}

} // namespace zorvel
