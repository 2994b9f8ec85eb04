// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "testdirectory.h"

#include <functional>
#include <string>
#include <vector>

namespace zorvel::bench {

// One contender of the rename comparison.
struct Contender
{
    std::string name;
    // Untimed, once the directory is made: what the user does before the run starts.
    std::function<void(const std::string &directory)> prepare;
    // Timed: the run over the directory.
    std::function<void(const std::string &directory)> run;
    // Untimed, after the run: throws unless the directory (made with these files) and the program are as
    // the run must leave them.
    std::function<void(const std::string &directory, const CreatedFiles &created)> verify;
    // Untimed, before the next contender: leaves the directory alone.
    std::function<void()> park = [] {};
};

// seconds[contender][repetition]
using Timings = std::vector<std::vector<double>>;

struct Comparison
{
    Timings wall;
    // Processor time of this process and of the children it waited for, all threads: what the program
    // itself costs, and what the kernel costs on its behalf, whatever else the machine is doing.
    Timings user;
    Timings system;
    // For each run of every contender but the first: the mean wall time of the first contender's runs
    // just before and just after it.
    Timings around;
};

// The first contender runs between every two runs of the others, each on the directory made afresh for
// it; each repetition runs every other contender once, in an order that turns by one place from
// repetition to repetition. The machine's speed drifts over seconds: a run is compared with the first
// contender's runs on either side of it, which share most of its drift. A run counts only once it is
// verified.
Comparison compareAlternating(const std::vector<Contender> &contenders, const std::vector<std::string> &names,
                              const std::string &directory, int repetitions);

// The contender's time over the first contender's around it, repetition by repetition.
std::vector<double> pairRatios(const Comparison &timings, size_t contender);

} // namespace zorvel::bench
