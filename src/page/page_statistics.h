#pragma once

#include <cstdint>

// What the page has drawn and been given, for a profiler or the benchmark's probe to read from
// outside: the program keeps these few counters always (a clock read per frame), and exports
// them under one C name so that a preloaded probe can find them without the program's help.
extern "C" {

struct SorvanePageStatistics {
    // Frames painted per gauge (0 left, 1 right) and the time spent painting them.
    std::uint64_t frames[2];
    std::uint64_t drawNanoseconds;
    // Level values handed to the left gauge, and those above zero.
    std::uint64_t levelPokes;
    std::uint64_t soundPokes;
    // Monotonic times (CLOCK_MONOTONIC, ns) of the latest onsets: a level above zero after a
    // level of zero. onsets counts them all; the ring keeps the last ones.
    std::uint64_t onsets;
    std::int64_t onsetNanoseconds[64];
    // Steps of each gauge's state (frames counts only those painted: a step that leaves the
    // gauge looking the same paints nothing).
    std::uint64_t steps[2];
};

__attribute__((visibility("default"))) SorvanePageStatistics* sorvane_page_statistics();
}

namespace sorvane {

// Monotonic nanoseconds, as the statistics count them.
std::int64_t statisticsClockNs();

} // namespace sorvane
