#pragma once

#include "audio/metering_host.h"
#include "platform/window_timer.h"
#include "skins/options_model.h"

#include <functional>

namespace sorvane {

// The meter window as the metering tick's host: the options the tick reads and sets, and the
// tick timer, which runs from the page's load to the close request and may rest in between.
class MeteringSide : public MeteringHost {
public:
    // tick: one metering tick, run when the ticks resume; minimized: the window is minimized.
    MeteringSide(OptionsModel& options, WindowTimer& ticks, std::function<void()> tick,
                 std::function<bool()> minimized);

    void start();
    void stop();
    bool running() const { return running_; }

    bool isMinimized() const override { return minimized_(); }
    bool cycleOpacity() const override { return options_.options().cycleOpacity; }
    bool cycleWithPeak() const override { return options_.options().cycleWithPeak; }
    bool screenSaverOn() const override { return options_.options().screenSaver; }
    int cycleLowerBound() const override { return options_.options().cycleLow; }
    int cycleUpperBound() const override { return options_.options().cycleHigh; }
    void setOpacity(int value) override { options_.set(Setting::Opacity, value); }
    void pauseTicks() override { ticks_.setEnabled(false); }
    // Woken by the sound itself or by the opacity cycle: ticks at once, as waiting for the
    // next tick would only add to the lag.
    void resumeTicks() override;

private:
    OptionsModel& options_;
    WindowTimer& ticks_;
    std::function<void()> tick_;
    std::function<bool()> minimized_;
    bool running_ = false;
};

} // namespace sorvane
