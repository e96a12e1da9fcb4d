#pragma once

#include "meters/meter_type.h"
#include "meters/overload_lamp.h"
#include "meters/peak_hold.h"
#include "meters/quasi_peak.h"
#include "meters/rms_ballistics.h"
#include "meters/true_peak.h"
#include "meters/vu_ballistics.h"

#include <cstddef>

namespace sorvane {

// What one channel's meters show after a block, all linear: 1 is the type's zero for the
// needle and the peak bar, full scale for the true peak.
struct ChannelLevels {
    // The needle's highest position during the block.
    double needle = 0;
    // The K-System's held peak bar (0 for the other types).
    double peakBar = 0;
    // The highest true peak of the block, and the one held for display.
    double truePeak = 0;
    double heldTruePeak = 0;
    bool overload = false;
};

// Everything one speaker channel is metered with, for one type at one rate. Plain values:
// building one allocates nothing, so the sound thread may rebuild it when the type changes.
class ChannelMeters {
public:
    // zeroDbfs: the level that reads zero on the type's scale (a gain before the filters).
    ChannelMeters(MeterType type, double zeroDbfs, int rate);

    // frames samples, one every stride floats.
    ChannelLevels process(const float* samples, std::size_t frames, std::size_t stride);
    void reset();

private:
    template <typename Filter>
    double needlePeak(Filter& filter, const float* samples, std::size_t frames, std::size_t stride);
    double truePeakOf(const float* samples, std::size_t frames, std::size_t stride);

    MeterType type_;
    float gain_;
    VuBallistics vu_;
    QuasiPeak ppm_;
    RmsBallistics rms_;
    TruePeak truePeak_;
    PeakHold peakBar_;
    PeakHold heldTruePeak_;
    OverloadLamp lamp_;
};

} // namespace sorvane
