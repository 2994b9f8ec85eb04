#include "comparison.h"

#include "clock.h"
#include "testdirectory.h"

namespace zorvel::bench {

Timings compareAlternating(const std::vector<Contender> &contenders, const std::vector<std::string> &names,
                           const std::string &directory, int repetitions)
{
    Timings timings(contenders.size());
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        for (size_t turn = 0; turn < contenders.size(); ++turn) {
            const size_t which = (size_t(repetition) + turn) % contenders.size();
            const Contender &contender = contenders[which];
            createTestDirectory(directory, names);
            const double start = now();
            contender.run(directory);
            const double seconds = now() - start;
            contender.verify(directory);
            contender.park();
            timings[which].push_back(seconds);
        }
    }
    removeTestDirectory(directory);
    return timings;
}

std::vector<double> pairRatios(const Timings &timings, size_t contender)
{
    std::vector<double> ratios;
    for (size_t repetition = 0; repetition < timings[contender].size(); ++repetition)
        ratios.push_back(timings[contender][repetition] / timings[0][repetition]);
    return ratios;
}

} // namespace zorvel::bench
