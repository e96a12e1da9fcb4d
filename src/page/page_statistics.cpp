/*
 * Keeps one zeroed block of counters for the process and hands out its address.
 */
#include "page/page_statistics.h"

#include <ctime>

namespace {

SorvanePageStatistics statistics{};

} // namespace

extern "C" SorvanePageStatistics* sorvane_page_statistics() {
    return &statistics;
}

namespace sorvane {

std::int64_t statisticsClockNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before multiplying, so the product is computed in 64 bits.
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace sorvane
