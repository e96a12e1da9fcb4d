#pragma once

#include <functional>

namespace sorvane {

// What the metering loop reads: the peak of one channel of the playback device.
class ChannelPeakSource {
public:
    virtual ~ChannelPeakSource() = default;

    // 0.0 to 1.0, exactly 0.0 in silence. Throws std::out_of_range for a channel the
    // device does not have.
    virtual float GetChannelPeak(int channel) = 0;

    // Calls wake once, later, on the main loop, when a channel next has a peak above zero
    // (soon, if one is already waiting to be read); a later call replaces a wake not yet made.
    // False: this source cannot tell, and has to be read to find out.
    virtual bool wakeOnSound(std::function<void()> wake) {
        (void)wake;
        return false;
    }
};

} // namespace sorvane
