/*
 * Counts the hold down in frames of sound, not clock time.
 */
#include "meters/overload_lamp.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

OverloadLamp::OverloadLamp(double thresholdLinear, double holdSeconds, int rate)
    : threshold_(thresholdLinear),
      holdFrames_(static_cast<std::size_t>(std::lround(holdSeconds * rate))) {}

void OverloadLamp::update(double blockPeak, std::size_t frames) {
    if (blockPeak >= threshold_) {
        litLeft_ = holdFrames_;
    } else {
        // Subtracting no more than what is left keeps the unsigned count from wrapping.
        litLeft_ -= std::min(litLeft_, frames);
    }
}

} // namespace sorvane
