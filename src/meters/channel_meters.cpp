/*
 * Turns blocks of one channel's samples into the levels its meters show. Each block passes through
 * the one needle filter that the type selects, and through the true-peak filter for every type.
 * The block's true peak then drives the hold, the overload lamp and, for the K types, the peak
 * bar. Filters and holds carry state from block to block, so blocks must arrive in order and once
 * each.
 */
#include "meters/channel_meters.h"

#include <algorithm>
#include <cmath>

namespace sorvane {
namespace {

// The K-System's peak bar.
constexpr double kPeakBarHoldSeconds = 0.5;
constexpr double kPeakBarFallDbPerSecond = 15;
constexpr double kTruePeakHoldSeconds = 2;
constexpr double kOverloadDbtp = -1;
constexpr double kOverloadHoldSeconds = 2;

bool isK(MeterType type) {
    return type == MeterType::K20 || type == MeterType::K14 || type == MeterType::K12;
}

// The skin's needle has no law of its own here: the sample peak stands in for it.
struct SamplePeak {
    double step(float sample) const { return std::fabs(sample); }
};

} // namespace

ChannelMeters::ChannelMeters(MeterType type, double zeroDbfs, int rate)
    : type_(type), gain_(static_cast<float>(std::pow(10.0, -zeroDbfs / 20))), vu_(rate),
      ppm_(quasiPeakLaw(type), rate), rms_(rate), truePeak_(rate),
      peakBar_(kPeakBarHoldSeconds, kPeakBarFallDbPerSecond, rate),
      heldTruePeak_(kTruePeakHoldSeconds, 0, rate),
      lamp_(std::pow(10.0, kOverloadDbtp / 20), kOverloadHoldSeconds, rate) {}

template <typename Filter>
double ChannelMeters::needlePeak(Filter& filter, const float* samples, std::size_t frames,
                                 std::size_t stride) {
    double highest = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        highest = std::max(highest, filter.step(samples[i * stride] * gain_));
    }
    return highest;
}

// No gain here: the true peak stays relative to full scale.
double ChannelMeters::truePeakOf(const float* samples, std::size_t frames, std::size_t stride) {
    float highest = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        highest = std::max(highest, truePeak_.step(samples[i * stride]));
    }
    return highest;
}

ChannelLevels ChannelMeters::process(const float* samples, std::size_t frames, std::size_t stride) {
    ChannelLevels levels;
    switch (type_) {
    case MeterType::Skin: {
        SamplePeak peak;
        levels.needle = needlePeak(peak, samples, frames, stride);
        break;
    }
    case MeterType::Vu:
        levels.needle = needlePeak(vu_, samples, frames, stride);
        break;
    case MeterType::PpmBbc:
    case MeterType::PpmEbu:
    case MeterType::PpmDin:
    case MeterType::PpmNordic:
        levels.needle = needlePeak(ppm_, samples, frames, stride);
        break;
    case MeterType::K20:
    case MeterType::K14:
    case MeterType::K12:
        // One root of the block's highest value equals the highest of the roots, since the square
        // root preserves order.
        levels.needle = std::sqrt(needlePeak(rms_, samples, frames, stride));
        break;
    }
    levels.truePeak = truePeakOf(samples, frames, stride);
    heldTruePeak_.update(levels.truePeak, frames);
    levels.heldTruePeak = heldTruePeak_.value();
    lamp_.update(levels.truePeak, frames);
    levels.overload = lamp_.lit();
    if (isK(type_)) {
        // The bar shares the needle's scale, so the gain is applied now: a true peak of 0.5 at
        // gain 10 becomes 5.
        peakBar_.update(levels.truePeak * gain_, frames);
        levels.peakBar = peakBar_.value();
    }
    return levels;
}

// The type and the gain stay as constructed.
void ChannelMeters::reset() {
    vu_.reset();
    ppm_.reset();
    rms_.reset();
    truePeak_.reset();
    peakBar_.reset();
    heldTruePeak_.reset();
    lamp_.reset();
}

} // namespace sorvane
