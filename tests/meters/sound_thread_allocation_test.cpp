#include "meters/signals.h"
#include "meters/standard_meters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

// The replacements below pair malloc with free themselves; GCC takes the standard library's
// inlined new for the built-in one and would see a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

// Counts the C++ allocations made while a test watches its own thread. The loudness library's
// C allocations are not seen here; it allocates only when a state is made.
thread_local bool watching = false;
thread_local int allocations = 0;

} // namespace

void* operator new(std::size_t size) {
    if (watching) {
        ++allocations;
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace sorvane {
namespace {

using namespace sorvane::test;

int allocationsWhile(StandardMeters& meters, const std::vector<float>& samples, int rate) {
    allocations = 0;
    watching = true;
    for (std::size_t start = 0; start + 2 * 1024 <= samples.size(); start += 2 * 1024) {
        SampleBlock block{samples.data() + start, 1024, 2, rate, nullptr};
        meters.onSamples(block);
    }
    watching = false;
    return allocations;
}

TEST(SoundThreadAllocationTest, OnlyTheFirstBlockAtARateAllocates) {
    const std::vector<float> tone = toneBurst(48000, 1000, 0.25, 5);
    std::vector<float> stereo(2 * tone.size());
    for (std::size_t i = 0; i < tone.size(); ++i) {
        stereo[2 * i] = stereo[2 * i + 1] = tone[i];
    }
    StandardMeters meters(MeterType::Vu);
    EXPECT_GT(allocationsWhile(meters, {stereo.begin(), stereo.begin() + 2048}, 48000), 0);
    EXPECT_EQ(allocationsWhile(meters, stereo, 48000), 0);
    meters.setType(MeterType::PpmBbc);
    meters.setReferenceDbfs(-20);
    meters.resetIntegrated();
    EXPECT_EQ(allocationsWhile(meters, stereo, 48000), 0) << "a new type or reset is no new rate";
    EXPECT_GT(allocationsWhile(meters, stereo, 44100), 0);
    EXPECT_EQ(allocationsWhile(meters, stereo, 44100), 0);
}

} // namespace
} // namespace sorvane
