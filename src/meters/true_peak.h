#pragma once

#include <array>

namespace sorvane {

// The true peak of one channel: the samples interpolated four times as densely below 96 kHz
// and twice as densely from 96 kHz, by the polyphase interpolator that loudness meters share,
// so that a peak between two samples is seen as well.
class TruePeak {
public:
    explicit TruePeak(int rate);

    // One sample in; the largest magnitude among it and the points interpolated beside it.
    float step(float sample);
    void reset();

private:
    static constexpr int kTaps = 12;

    int phaseStep_;
    int position_ = 0;
    // Every sample twice, kTaps apart, so that each interpolated point reads one contiguous
    // run of the last kTaps samples, newest first.
    std::array<float, 2 * kTaps> history_{};
};

} // namespace sorvane
