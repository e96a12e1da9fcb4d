#pragma once

#include "meters/gated_loudness.h"

#include <cstddef>
#include <ebur128.h>

namespace sorvane {

// Momentary (400 ms) and short-term (3 s) loudness of a stereo pair, asked for every 100 ms
// of sound: the gating blocks of the integrated loudness come from the same queries, and the
// short-term window, the costly one, is summed ten times a second and no more. A window
// reads only once the sound has filled it.
class LoudnessWindows {
public:
    // Allocates the K-weighting filters and the 3 s of history; nothing after.
    explicit LoudnessWindows(int rate);
    ~LoudnessWindows();
    LoudnessWindows(const LoudnessWindows&) = delete;
    LoudnessWindows& operator=(const LoudnessWindows&) = delete;

    bool valid() const { return state_ != nullptr; }
    int rate() const { return rate_; }
    // Interleaved left/right frames; each completed 400 ms block goes to the gate.
    void add(const float* stereo, std::size_t frames, GatedLoudness& gate);
    // The highest momentary and short-term loudness since the last call, -infinity for none.
    struct Highest {
        double momentary;
        double shortTerm;
    };
    Highest takeHighest();
    // The gate takes no block that holds sound from before this call.
    void restartGating();

private:
    void tenthDone(GatedLoudness& gate);

    ebur128_state* state_ = nullptr;
    int rate_;
    std::size_t tenthFrames_;
    std::size_t framesToTenth_;
    int tenths_ = 0;
    // Whole tenths since the gating restarted, up to the momentary window's four.
    int gatingTenths_ = 0;
    Highest highest_;
};

} // namespace sorvane
