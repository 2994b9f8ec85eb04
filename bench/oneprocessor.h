// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sched.h>

namespace zorvel::bench {

// Holds the calling thread, and every thread and process it starts meanwhile, to one processor: each
// contender then runs on the same processor as the others, rather than partly on one the scheduler picked
// for a new thread, whose caches held another's memory a moment before. The processor is the one of those
// allowed that has spent the least time on interrupts, so that no disk's interrupts share it. Where the
// kernel will not hold it, the runs go on unheld.
class OneProcessor
{
public:
    OneProcessor();
    ~OneProcessor();
    OneProcessor(const OneProcessor &) = delete;
    OneProcessor &operator=(const OneProcessor &) = delete;

    // -1 where the kernel would not hold it; failure() then says why (errno).
    int processor() const { return m_processor; }
    int failure() const { return m_failure; }

private:
    cpu_set_t m_before;
    int m_processor = -1;
    int m_failure = 0;
};

} // namespace zorvel::bench
