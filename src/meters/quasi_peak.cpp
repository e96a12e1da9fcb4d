#include "meters/quasi_peak.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorvane {
namespace {

// The time constant of an exponential fall of db decibels in seconds.
constexpr double fallTimeConstant(double db, double seconds) {
    return seconds * 20 / (std::numbers::ln10 * db);
}

double charge(double timeConstant, int rate) {
    return 1 - std::exp(-1.0 / (timeConstant * rate));
}
double leak(double timeConstant, int rate) {
    return std::exp(-1.0 / (timeConstant * rate));
}

} // namespace

// The falls are the standards' (24 dB in 2.8 s; 20 dB in 1.5 s or 1.7 s). The attacks come
// from the burst readings against the steady tone, which no single charging section meets:
// fitted to them, one reads the 10 ms and 5 ms bursts 0.6 dB high and the 1.5 ms one 0.4 dB
// low. So a fast first section charges from the rectified signal and leaks back, and the
// needle's section charges from the first; their three constants were fitted by least squares
// over a grid at 48 kHz, for Type II to 100 ms 0 dB, 10 ms -2 dB, 5 ms -4 dB, 1.5 ms -9 dB
// and 0.5 ms of 10 kHz -17 dB (met within 0.35 dB at 44.1, 48 and 96 kHz), for Type I to
// 10 ms -1 dB and 5 ms -2 dB (within 0.05 dB).
QuasiPeakLaw quasiPeakLaw(MeterType type) {
    switch (type) {
    case MeterType::PpmDin:
        return {0.00051, 0.0379, 0.00492, fallTimeConstant(20, 1.5)};
    case MeterType::PpmNordic:
        return {0.00051, 0.0379, 0.00492, fallTimeConstant(20, 1.7)};
    default:
        return {0.00159, 0.0662, 0.00721, fallTimeConstant(24, 2.8)};
    }
}

QuasiPeak::QuasiPeak(const QuasiPeakLaw& law, int rate)
    : firstAttack_(charge(law.firstAttack, rate)), firstKeep_(1 - firstAttack_),
      firstRelease_(leak(law.firstRelease, rate)), needleAttack_(charge(law.needleAttack, rate)),
      needleKeep_(1 - needleAttack_), needleRelease_(leak(law.needleRelease, rate)) {
    // Between the crests of a steady tone the first section leaks a little, so the needle
    // settles under the crest: scaled so that a steady 1 kHz sine reads its amplitude.
    const int settle = rate / 2;
    const int period = rate / 1000 + 1;
    double settled = 0;
    for (int i = 0; i < settle + period; ++i) {
        const double reading =
            step(static_cast<float>(std::sin(2 * std::numbers::pi * 1000 * i / rate)));
        if (i >= settle) {
            settled = std::max(settled, reading);
        }
    }
    scale_ = 1 / settled;
    reset();
}

} // namespace sorvane
