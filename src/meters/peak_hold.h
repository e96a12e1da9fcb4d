#pragma once

#include <cstddef>

namespace sorvane {

// A peak that stays where it was for a while, then falls at a fixed rate in dB per second
// (or at once to what is playing, with no fall rate), never below what is playing. Works in
// whole blocks: the sound arrives in them and nobody sees finer.
class PeakHold {
public:
    // fallDbPerSecond 0: the held value drops straight to the current peak once the hold ends.
    PeakHold(double holdSeconds, double fallDbPerSecond, int rate);

    // The block's own peak (linear) and its length.
    void update(double blockPeak, std::size_t frames);
    double value() const { return value_; }
    void reset();

private:
    std::size_t holdFrames_;
    double fallPerFrame_;
    std::size_t holdLeft_ = 0;
    double value_ = 0;
};

} // namespace sorvane
