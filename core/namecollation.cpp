#include "namecollation.h"

#include "namedecoding.h"
#include "pageallocator.h"

#include <QLocale>
#include <algorithm>
#include <climits>
#include <cstring>
#include <thread>
#include <unicode/ucol.h>

namespace zorvel {

namespace {

// Below this many names per thread, starting another one costs more than it saves.
constexpr size_t namesPerThread = 4096;
// Sample names per slice from which the slice boundaries are chosen.
constexpr size_t samplesPerPart = 64;

// Runs work(0) .. work(parts - 1) at the same time, the first on the calling thread.
template<class Work> void inParallel(size_t parts, const Work &work)
{
    std::vector<std::jthread> threads;
    threads.reserve(parts - 1);
    for (size_t part = 1; part < parts; ++part)
        threads.emplace_back(work, part);
    work(0);
}

QLocale collationLocale()
{
    const QLocale locale = QLocale::system();
    return locale.language() == QLocale::C ? QLocale(QLocale::English) : locale;
}

// The ICU collator behind nameCollator(), opened and set as QCollator opens and sets it (normalization
// on, secondary strength for case-insensitivity, numeric order, punctuation not ignored), so that its
// sort keys are the ones QCollator::sortKey() makes. Used directly, the keys can be written end to end
// into one buffer rather than two allocations each.
class IcuCollator
{
public:
    IcuCollator()
    {
        UErrorCode status = U_ZERO_ERROR;
        const QByteArray name = collationLocale().bcp47Name().replace(u'-', u'_').toLatin1();
        m_collator = ucol_open(name.constData(), &status);
        if (U_FAILURE(status)) {
            m_collator = nullptr;
            return;
        }
        ucol_setAttribute(m_collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        ucol_setAttribute(m_collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
        ucol_setAttribute(m_collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        ucol_setAttribute(m_collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    }
    ~IcuCollator()
    {
        if (m_collator)
            ucol_close(m_collator);
    }
    IcuCollator(const IcuCollator &) = delete;
    IcuCollator &operator=(const IcuCollator &) = delete;

    // The length of the text's key, its terminating zero included; written to out only when it fits.
    // Without a collator every key is empty, and the names go by their bytes.
    size_t sortKey(const QString &text, char *out, size_t room) const
    {
        if (!m_collator) {
            if (room > 0)
                *out = '\0';
            return 1;
        }
        return size_t(ucol_getSortKey(m_collator, reinterpret_cast<const UChar *>(text.utf16()),
                                      int32_t(text.size()), reinterpret_cast<uint8_t *>(out),
                                      int32_t(std::min<size_t>(room, INT_MAX))));
    }

private:
    UCollator *m_collator = nullptr;
};

using KeyBytes = std::vector<char, PageAllocator<char>>;

} // namespace

QCollator nameCollator()
{
    QCollator collator(collationLocale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

// Directories run to 100,000 names, so this sorts by sort keys rather than a collation per comparison,
// and with several threads: each makes the keys of one slice of the names with a collator of its own,
// then the names are dealt into ranges of the order, cut at sampled names, and each range is sorted.
void sortNames(std::vector<QByteArray> &names)
{
    const size_t count = names.size();
    if (count < 2)
        return;
    const size_t parts =
        std::clamp<size_t>(count / namesPerThread, 1, std::max(1u, std::thread::hardware_concurrency()));
    const auto sliceBegin = [&](size_t part) { return count * part / parts; };

    // Each thread writes the keys of its slice end to end into a buffer of its own.
    std::vector<KeyBytes> keyBytes(parts);
    std::vector<size_t, PageAllocator<size_t>> keyStart(count);
    std::vector<const char *, PageAllocator<const char *>> keys(count);
    inParallel(parts, [&](size_t part) {
        const IcuCollator collator;
        KeyBytes &bytes = keyBytes[part];
        // Room enough for the keys of most names; the buffer doubles for the others.
        size_t room = 0;
        for (size_t i = sliceBegin(part); i < sliceBegin(part + 1); ++i)
            room += 16 + 2 * size_t(names[i].size());
        bytes.resize(room);
        size_t used = 0;
        for (size_t i = sliceBegin(part); i < sliceBegin(part + 1); ++i) {
            const QString shown = displayName(names[i]);
            size_t length;
            while ((length = collator.sortKey(shown, bytes.data() + used, bytes.size() - used)) >
                   bytes.size() - used)
                bytes.resize(bytes.size() * 2);
            keyStart[i] = used;
            used += length;
        }
        for (size_t i = sliceBegin(part); i < sliceBegin(part + 1); ++i)
            keys[i] = bytes.data() + keyStart[i];
    });
    const auto before = [&](quint32 a, quint32 b) {
        const int c = std::strcmp(keys[a], keys[b]);
        return c != 0 ? c < 0 : names[a] < names[b];
    };

    // Range r holds the names after cut r-1 and up to cut r.
    std::vector<quint32> sample;
    const size_t sampleSize = std::min(count, parts * samplesPerPart);
    for (size_t k = 0; k < sampleSize; ++k)
        sample.push_back(quint32(k * count / sampleSize));
    std::sort(sample.begin(), sample.end(), before);
    std::vector<quint32> cuts;
    for (size_t range = 1; range < parts; ++range)
        cuts.push_back(sample[range * sampleSize / parts]);

    // dealt[part][range]: the names of one slice that fall into one range.
    std::vector<std::vector<std::vector<quint32>>> dealt(parts, std::vector<std::vector<quint32>>(parts));
    inParallel(parts, [&](size_t part) {
        for (size_t i = sliceBegin(part); i < sliceBegin(part + 1); ++i) {
            const auto range = std::upper_bound(cuts.begin(), cuts.end(), quint32(i), before) - cuts.begin();
            dealt[part][size_t(range)].push_back(quint32(i));
        }
    });

    std::vector<size_t> rangeBegin(parts + 1, 0);
    for (size_t range = 0; range < parts; ++range) {
        rangeBegin[range + 1] = rangeBegin[range];
        for (size_t part = 0; part < parts; ++part)
            rangeBegin[range + 1] += dealt[part][range].size();
    }
    std::vector<quint32> order(count);
    inParallel(parts, [&](size_t range) {
        auto out = order.begin() + std::ptrdiff_t(rangeBegin[range]);
        for (size_t part = 0; part < parts; ++part)
            out = std::copy(dealt[part][range].begin(), dealt[part][range].end(), out);
        std::sort(order.begin() + std::ptrdiff_t(rangeBegin[range]), out, before);
    });

    std::vector<QByteArray> sorted;
    sorted.reserve(count);
    for (const quint32 i : order)
        sorted.push_back(std::move(names[i]));
    names = std::move(sorted);
}

} // namespace zorvel
