#pragma once

#include "audio/channel_peak_source.h"
#include "audio/metering_host.h"
#include "page/page_access.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace sorvane {

// The meter's heartbeat, one tick per Timer1 tick: reads both channels' peaks, hands them to
// the page's gauges as the levels of the page inputs VU and VU2, keeps the current level and drives
// the opacity cycle. A channel that has read exactly zero 101 times in a row is no longer poked, so
// the page's own idle animation can take over, until it reads something again. The tick returns to
// the main loop as soon as it has poked: the page paints when the window next draws, and its timers
// run from the main loop between ticks.
//
// Once neither channel is poked any more and the opacity cycle is off, a tick would only read
// zeros: the loop pauses the ticks and has the meter wake it when sound comes back.
class MeteringLoop {
public:
    MeteringLoop(PageAccess& page, MeteringHost& host);
    ~MeteringLoop();
    MeteringLoop(const MeteringLoop&) = delete;
    MeteringLoop& operator=(const MeteringLoop&) = delete;

    // The meter to read; none (nullptr) reads 0 on both channels.
    void setMeter(ChannelPeakSource* meter) { meter_ = meter; }

    void tick();

private:
    struct ChannelSilence {
        bool previousWasZero = false;
        std::int16_t counter = 0;
    };

    float peak(int channel);
    double gainFactor() const;
    void cycleOpacity(double gain, float leftPeak);
    void meterChannel(ChannelSilence& silence, float peak, int gauge);
    void restIfSilent();

    PageAccess& page_;
    MeteringHost& host_;
    ChannelPeakSource* meter_ = nullptr;
    ChannelSilence left_;
    ChannelSilence right_;
    std::int16_t opacity_ = 0;
    bool falling_ = false;
    // A wake that arrives after the loop is gone does nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Redraws both gauges with the values they hold: clicks VU, then VU2, without writing a
// value. False when a click fails; the second is then not attempted.
bool forcevudraw(PageAccess& page);

} // namespace sorvane
