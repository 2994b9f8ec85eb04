#include "namecollation.h"

#include "namedecoding.h"

#include <QLocale>
#include <algorithm>
#include <malloc.h>
#include <numeric>
#include <optional>
#include <thread>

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

    std::vector<QCollator> collators;
    for (size_t part = 0; part < parts; ++part)
        collators.push_back(nameCollator());
    std::vector<std::optional<QCollatorSortKey>> keys(count);
    inParallel(parts, [&](size_t part) {
        for (size_t i = sliceBegin(part); i < sliceBegin(part + 1); ++i)
            keys[i].emplace(collators[part].sortKey(displayName(names[i])));
    });
    const auto before = [&](quint32 a, quint32 b) {
        const int c = keys[a]->compare(*keys[b]);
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

#ifdef __GLIBC__
    // The keys, some 110 bytes a name, were made in the heaps of the threads that made them, and malloc
    // keeps freed memory for later: 100,000 names would leave 11 MB behind for as long as the program
    // runs. malloc_trim gives back the free pages inside a heap, but not the free end of a thread's heap;
    // so the keys go while the dealt lists, made after them on the same threads, still stand behind them.
    keys = {};
    if (parts > 1)
        malloc_trim(0);
#endif
}

} // namespace zorvel
