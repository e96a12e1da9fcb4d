/*
 * Spends a quieter block's frames on the hold first and the rest on the fall.
 */
#include "meters/peak_hold.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

PeakHold::PeakHold(double holdSeconds, double fallDbPerSecond, int rate)
    : holdFrames_(static_cast<std::size_t>(std::lround(holdSeconds * rate))),
      fallPerFrame_(fallDbPerSecond > 0 ? std::pow(10.0, -fallDbPerSecond / 20 / rate) : 0) {}

void PeakHold::update(double blockPeak, std::size_t frames) {
    if (blockPeak >= value_) {
        value_ = blockPeak;
        holdLeft_ = holdFrames_;
        return;
    }
    // With 100 held frames left, a block of 512 falls for 412.
    const std::size_t held = std::min(holdLeft_, frames);
    holdLeft_ -= held;
    const std::size_t falling = frames - held;
    if (falling > 0) {
        // Without a fall rate the factor is 0, so the block's peak wins.
        value_ =
            std::max(blockPeak, value_ * std::pow(fallPerFrame_, static_cast<double>(falling)));
    }
}

void PeakHold::reset() {
    holdLeft_ = 0;
    value_ = 0;
}

} // namespace sorvane
