// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <fstream>
#include <string>

namespace zorvel::bench {

// From /proc/self/status, in bytes: field VmRSS for what is resident now, VmHWM for its peak so far.
inline long statusBytes(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field + ":"))
            return std::stol(line.substr(field.size() + 1)) * 1024;
    }
    return 0;
}

inline long residentBytes()
{
    return statusBytes("VmRSS");
}

inline long peakResidentBytes()
{
    return statusBytes("VmHWM");
}

} // namespace zorvel::bench
