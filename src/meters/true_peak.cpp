#include "meters/true_peak.h"

#include <algorithm>
#include <cmath>

namespace sorvane {
namespace {

// The 48 coefficients of the interpolator the loudness recommendation publishes, as four
// phases of 12 (the last two are the first two reversed): together they interpolate four
// points a quarter of a sample apart around the middle of the last twelve samples.
constexpr float kPhases[4][12] = {
    {0.0017089843750f, 0.0109863281250f, -0.0196533203125f, 0.0332031250000f, -0.0594482421875f,
     0.1373291015625f, 0.9721679687500f, -0.1022949218750f, 0.0476074218750f, -0.0266113281250f,
     0.0148925781250f, -0.0083007812500f},
    {-0.0291748046875f, 0.0292968750000f, -0.0517578125000f, 0.0891113281250f, -0.1665039062500f,
     0.4650878906250f, 0.7797851562500f, -0.2003173828125f, 0.1015625000000f, -0.0582275390625f,
     0.0330810546875f, -0.0189208984375f},
    {-0.0189208984375f, 0.0330810546875f, -0.0582275390625f, 0.1015625000000f, -0.2003173828125f,
     0.7797851562500f, 0.4650878906250f, -0.1665039062500f, 0.0891113281250f, -0.0517578125000f,
     0.0292968750000f, -0.0291748046875f},
    {-0.0083007812500f, 0.0148925781250f, -0.0266113281250f, 0.0476074218750f, -0.1022949218750f,
     0.9721679687500f, 0.1373291015625f, -0.0594482421875f, 0.0332031250000f, -0.0196533203125f,
     0.0109863281250f, 0.0017089843750f},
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
    float peak = std::fabs(sample);
    for (int phase = 0; phase < 4; phase += phaseStep_) {
        float sum = 0;
        for (int tap = 0; tap < kTaps; ++tap) {
            sum += kPhases[phase][tap] * newest[tap];
        }
        peak = std::max(peak, std::fabs(sum));
    }
    return peak;
}

void TruePeak::reset() {
    history_.fill(0);
    position_ = 0;
}

} // namespace sorvane
