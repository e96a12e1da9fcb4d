/*
 * Gates the tick timer behind a running flag: between start() and stop() a paused timer can be
 * woken again, outside them a wake does nothing.
 */
#include "host/metering_side.h"

#include <utility>

namespace sorvane {

MeteringSide::MeteringSide(OptionsModel& options, WindowTimer& ticks, std::function<void()> tick,
                           std::function<bool()> minimized)
    : options_(options), ticks_(ticks), tick_(std::move(tick)), minimized_(std::move(minimized)) {
    // The opacity cycle needs the ticks that silence lets rest.
    options_.signal_changed().connect([this](Setting setting) {
        if (setting == Setting::CycleOpacity) {
            resumeTicks();
        }
    });
}

void MeteringSide::start() {
    running_ = true;
    ticks_.setEnabled(true);
}

void MeteringSide::stop() {
    running_ = false;
    ticks_.setEnabled(false);
}

void MeteringSide::resumeTicks() {
    if (!running_ || ticks_.enabled()) {
        return;
    }
    // Enabled before the tick runs, so a tick that calls pauseTicks() again has the last word.
    ticks_.setEnabled(true);
    tick_();
}

} // namespace sorvane
