// SPDX-License-Identifier: GPL-3.0-or-later
#include "comparison.h"

#include "clock.h"
#include "testdirectory.h"

#include <sys/resource.h>

namespace zorvel::bench {

namespace {

struct ProcessorTime
{
    double user = 0;
    double system = 0;
};

double seconds(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) * 1e-6;
}

ProcessorTime processorTime()
{
    rusage self, children;
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return {seconds(self.ru_utime) + seconds(children.ru_utime),
            seconds(self.ru_stime) + seconds(children.ru_stime)};
}

} // namespace

Comparison compareAlternating(const std::vector<Contender> &contenders, const std::vector<std::string> &names,
                              const std::string &directory, int repetitions)
{
    Comparison timings{Timings(contenders.size()), Timings(contenders.size()), Timings(contenders.size())};
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        for (size_t turn = 0; turn < contenders.size(); ++turn) {
            const size_t which = (size_t(repetition) + turn) % contenders.size();
            const Contender &contender = contenders[which];
            const CreatedFiles created = createTestDirectory(directory, names);
            if (contender.prepare)
                contender.prepare(directory);
            const ProcessorTime before = processorTime();
            const double start = now();
            contender.run(directory);
            const double wall = now() - start;
            const ProcessorTime after = processorTime();
            contender.verify(directory, created);
            contender.park();
            timings.wall[which].push_back(wall);
            timings.user[which].push_back(after.user - before.user);
            timings.system[which].push_back(after.system - before.system);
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
