#include "meters/true_peak.h"

#include <algorithm>
#include <cmath>

namespace sorvane {
namespace {

// The 48 coefficients of the interpolator the loudness recommendation publishes, by tap: a
// row holds the tap's coefficient in each of the four phases (the last two phases are the
// first two reversed), which together interpolate four points a quarter of a sample apart
// around the middle of the last twelve samples. By tap, the four phases make one vector
// multiply-add per sample of history.
constexpr float kTapPhases[12][4] = {
    {0.0017089843750f, -0.0291748046875f, -0.0189208984375f, -0.0083007812500f},
    {0.0109863281250f, 0.0292968750000f, 0.0330810546875f, 0.0148925781250f},
    {-0.0196533203125f, -0.0517578125000f, -0.0582275390625f, -0.0266113281250f},
    {0.0332031250000f, 0.0891113281250f, 0.1015625000000f, 0.0476074218750f},
    {-0.0594482421875f, -0.1665039062500f, -0.2003173828125f, -0.1022949218750f},
    {0.1373291015625f, 0.4650878906250f, 0.7797851562500f, 0.9721679687500f},
    {0.9721679687500f, 0.7797851562500f, 0.4650878906250f, 0.1373291015625f},
    {-0.1022949218750f, -0.2003173828125f, -0.1665039062500f, -0.0594482421875f},
    {0.0476074218750f, 0.1015625000000f, 0.0891113281250f, 0.0332031250000f},
    {-0.0266113281250f, -0.0582275390625f, -0.0517578125000f, -0.0196533203125f},
    {0.0148925781250f, 0.0330810546875f, 0.0292968750000f, 0.0109863281250f},
    {-0.0083007812500f, -0.0189208984375f, -0.0291748046875f, 0.0017089843750f},
};

constexpr int kDoubleDensityRate = 96000;

} // namespace

// From 96 kHz every other phase is enough: the points stay half a sample apart.
TruePeak::TruePeak(int rate) : phaseStep_(rate >= kDoubleDensityRate ? 2 : 1) {}

float TruePeak::step(float sample) {
    position_ = position_ == 0 ? kTaps - 1 : position_ - 1;
    history_[position_] = sample;
    history_[position_ + kTaps] = sample;
    const float* newest = history_.data() + position_;
    // Two sums over alternate taps halve the chain of additions each point waits on.
    float even[4] = {};
    float odd[4] = {};
    for (int tap = 0; tap < kTaps; tap += 2) {
        for (int phase = 0; phase < 4; ++phase) {
            even[phase] += kTapPhases[tap][phase] * newest[tap];
            odd[phase] += kTapPhases[tap + 1][phase] * newest[tap + 1];
        }
    }
    float sums[4];
    for (int phase = 0; phase < 4; ++phase) {
        sums[phase] = even[phase] + odd[phase];
    }
    float peak = std::fabs(sample);
    for (int phase = 0; phase < 4; phase += phaseStep_) {
        peak = std::max(peak, std::fabs(sums[phase]));
    }
    return peak;
}

void TruePeak::reset() {
    history_.fill(0);
    position_ = 0;
}

} // namespace sorvane
