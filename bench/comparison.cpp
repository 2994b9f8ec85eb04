// SPDX-License-Identifier: GPL-3.0-or-later
#include "comparison.h"

#include "clock.h"
#include "testdirectory.h"

#include <sys/resource.h>

namespace zorvel::bench {

namespace {

// Times each contender in alternation with the first one and gathers wall and processor time by
// repetition. The samples are stored only after verify and park have returned, so a run that
// throws leaves none. The wall and around entries of one contender share their index, which is
// what lets pairRatios divide them place by place.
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
    // Children are counted once they have been waited for, so a contender that starts a program is
    // charged for it only if its run waits.
    getrusage(RUSAGE_CHILDREN, &children);
    return {seconds(self.ru_utime) + seconds(children.ru_utime),
            seconds(self.ru_stime) + seconds(children.ru_stime)};
}

} // namespace

Comparison compareAlternating(const std::vector<Contender> &contenders, const std::vector<std::string> &names,
                              const std::string &directory, int repetitions)
{
    const size_t count = contenders.size();
    Comparison timings{Timings(count), Timings(count), Timings(count), Timings(count)};
    const auto runOnce = [&](size_t which) {
        const Contender &contender = contenders[which];
        const CreatedFiles created = createTestDirectory(directory, names);
        if (contender.prepare)
            contender.prepare(directory);
        const ProcessorTime before = processorTime();
        // The wall clock starts after the processor times are read and stops before they are read
        // again, so reading them costs the wall time nothing.
        const double start = now();
        contender.run(directory);
        const double wall = now() - start;
        const ProcessorTime after = processorTime();
        contender.verify(directory, created);
        contender.park();
        timings.wall[which].push_back(wall);
        timings.user[which].push_back(after.user - before.user);
        timings.system[which].push_back(after.system - before.system);
        return wall;
    };
    double before = runOnce(0);
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        for (size_t turn = 0; turn + 1 < count; ++turn) {
            // With 5 contenders repetition 0 runs 1, 2, 3, 4 and repetition 1 runs 2, 3, 4, 1.
            // With one contender the loop body, and so the remainder by 0, is not reached.
            const size_t which = 1 + (size_t(repetition) + turn) % (count - 1);
            runOnce(which);
            const double after = runOnce(0);
            timings.around[which].push_back((before + after) / 2);
            // The run just after this contender is also the run just before the next, across
            // repetitions too.
            before = after;
        }
    }
    removeTestDirectory(directory);
    return timings;
}

std::vector<double> pairRatios(const Comparison &timings, size_t contender)
{
    std::vector<double> ratios;
    for (size_t repetition = 0; repetition < timings.around[contender].size(); ++repetition)
        ratios.push_back(timings.wall[contender][repetition] / timings.around[contender][repetition]);
    return ratios;
}

} // namespace zorvel::bench
