#pragma once

#include <cstddef>

namespace sorvane {

// A channel's clip lamp: lit by any peak at or above its threshold, and still lit for a hold
// time after the last such peak, so that a single overloaded sample is seen.
class OverloadLamp {
public:
    OverloadLamp(double thresholdLinear, double holdSeconds, int rate);

    void update(double blockPeak, std::size_t frames);
    bool lit() const { return litLeft_ > 0; }
    void reset() { litLeft_ = 0; }

private:
    double threshold_;
    std::size_t holdFrames_;
    std::size_t litLeft_ = 0;
};

} // namespace sorvane
