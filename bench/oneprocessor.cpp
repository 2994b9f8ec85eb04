// SPDX-License-Identifier: GPL-3.0-or-later
#include "oneprocessor.h"

#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace zorvel::bench {

namespace {

// Of the processors allowed, the one /proc/stat shows to have spent the least time on hard and soft
// interrupts since boot.
int quietestProcessor(const cpu_set_t &allowed)
{
    std::ifstream stat("/proc/stat");
    int quietest = -1;
    unsigned long long least = 0;
    for (std::string line; std::getline(stat, line);) {
        // cpuN user nice system idle iowait irq softirq ...; the first line, "cpu", is their sum.
        std::istringstream fields(line);
        std::string label;
        unsigned long long user, nice, system, idle, iowait, irq, softirq;
        if (!(fields >> label >> user >> nice >> system >> idle >> iowait >> irq >> softirq))
            continue;
        if (!label.starts_with("cpu"))
            continue;
        int processor = -1;
        if (std::from_chars(label.data() + 3, label.data() + label.size(), processor).ec != std::errc() ||
            processor < 0 || processor >= CPU_SETSIZE || !CPU_ISSET(processor, &allowed))
            continue;
        if (quietest < 0 || irq + softirq < least) {
            quietest = processor;
            least = irq + softirq;
        }
    }
    return quietest;
}

} // namespace

OneProcessor::OneProcessor()
{
    if (sched_getaffinity(0, sizeof m_before, &m_before) != 0) {
        m_failure = errno;
        return;
    }
    int processor = quietestProcessor(m_before);
    if (processor < 0)
        processor = sched_getcpu();
    if (processor < 0) {
        m_failure = errno;
        return;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0)
        m_failure = errno;
    else
        m_processor = processor;
}

OneProcessor::~OneProcessor()
{
    if (m_processor >= 0)
        sched_setaffinity(0, sizeof m_before, &m_before);
}

} // namespace zorvel::bench
