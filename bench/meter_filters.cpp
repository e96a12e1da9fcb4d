// What each standard meter's filter costs per channel at 48 kHz, without a sound server: one
// second of a 1 kHz tone through the filter per iteration, so the time per iteration in
// microseconds divided by 10000 is the share of a core in per cent (100 us: 0.01 %). The last
// is the whole listener for a stereo pair: needles, true peaks, lamps and loudness.
//
//   build/bench/bench_meter_filters [--benchmark_filter=REGEX] [--benchmark_repetitions=N]

#include "meters/quasi_peak.h"
#include "meters/rms_ballistics.h"
#include "meters/standard_meters.h"
#include "meters/true_peak.h"
#include "meters/vu_ballistics.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using namespace sorvane;

constexpr int kRate = 48000;

std::vector<float> tone(int channels) {
    std::vector<float> samples(static_cast<std::size_t>(kRate) * channels);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto frame = static_cast<double>(i / channels);
        samples[i] =
            static_cast<float>(0.25 * std::sin(2 * std::numbers::pi * 1000 * frame / kRate));
    }
    return samples;
}

template <typename Filter> void runFilter(benchmark::State& state, Filter filter) {
    const std::vector<float> samples = tone(1);
    for (auto _ : state) {
        double highest = 0;
        for (float sample : samples) {
            highest = std::max(highest, static_cast<double>(filter.step(sample)));
        }
        benchmark::DoNotOptimize(highest);
    }
}

void BM_Vu(benchmark::State& state) {
    runFilter(state, VuBallistics(kRate));
}
void BM_QuasiPeak(benchmark::State& state) {
    runFilter(state, QuasiPeak(quasiPeakLaw(MeterType::PpmBbc), kRate));
}
void BM_KRms(benchmark::State& state) {
    runFilter(state, RmsBallistics(kRate));
}
void BM_TruePeak(benchmark::State& state) {
    runFilter(state, TruePeak(kRate));
}

// Everything a stereo source costs: needle, true peak, lamp and loudness, in 1024-frame blocks.
void BM_StandardMetersStereo(benchmark::State& state) {
    const std::vector<float> samples = tone(2);
    StandardMeters meters(MeterType::Vu);
    const std::vector<int> map = {0, 1};
    constexpr std::size_t kBlock = 1024;
    for (auto _ : state) {
        for (std::size_t start = 0; start < kRate; start += kBlock) {
            SampleBlock block{samples.data() + 2 * start,
                              std::min<std::size_t>(kBlock, kRate - start), 2, kRate, &map};
            meters.onSamples(block);
        }
        benchmark::DoNotOptimize(meters.read());
    }
}

BENCHMARK(BM_Vu)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuasiPeak)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KRms)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TruePeak)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StandardMetersStereo)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
