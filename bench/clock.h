// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <time.h>

namespace zorvel::bench {

// Seconds on the monotonic clock, which every process of the machine shares.
inline double now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

} // namespace zorvel::bench
