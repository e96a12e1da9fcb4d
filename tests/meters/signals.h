#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace sorvane::test {

inline constexpr int kRates[] = {44100, 48000, 96000};

inline double amplitudeOf(double dbfs) {
    return std::pow(10.0, dbfs / 20);
}

inline std::size_t framesOf(double seconds, int rate) {
    return static_cast<std::size_t>(std::lround(seconds * rate));
}

// A sine of the given peak amplitude, its phase in radians at the first sample, then silence.
inline std::vector<float> toneBurst(int rate, double hz, double amplitude, double seconds,
                                    double silenceSeconds = 0, double phase = 0) {
    std::vector<float> samples(framesOf(seconds, rate) + framesOf(silenceSeconds, rate));
    const std::size_t tone = framesOf(seconds, rate);
    for (std::size_t i = 0; i < tone; ++i) {
        samples[i] = static_cast<float>(
            amplitude *
            std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate + phase));
    }
    return samples;
}

// Each sample taken into a filter, its outputs in order.
template <typename Filter>
std::vector<double> responseOf(Filter& filter, const std::vector<float>& samples) {
    std::vector<double> out;
    out.reserve(samples.size());
    for (float sample : samples) {
        out.push_back(filter.step(sample));
    }
    return out;
}

inline double highestOf(const std::vector<double>& values, std::size_t from = 0) {
    double highest = 0;
    for (std::size_t i = from; i < values.size(); ++i) {
        highest = std::max(highest, values[i]);
    }
    return highest;
}

// Seconds until values first reach the fraction of target.
inline double secondsToReach(const std::vector<double>& values, double target, int rate) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] >= target) {
            return static_cast<double>(i) / rate;
        }
    }
    return INFINITY;
}

inline double decibels(double linear) {
    return 20 * std::log10(linear);
}

} // namespace sorvane::test
