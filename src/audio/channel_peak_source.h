#pragma once

namespace sorvane {

// What the metering loop reads: the peak of one channel of the playback device.
class ChannelPeakSource {
public:
    virtual ~ChannelPeakSource() = default;

    // 0.0 to 1.0, exactly 0.0 in silence. Throws std::out_of_range for a channel the
    // device does not have.
    virtual float GetChannelPeak(int channel) = 0;
};

} // namespace sorvane
