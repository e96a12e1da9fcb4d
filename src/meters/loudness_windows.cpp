/*
 * Feeds stereo sound to libebur128 in pieces that end exactly on each 100 ms boundary, and queries
 * the loudness windows there. Each query raises the stored maxima, which the caller collects and
 * clears, and passes momentary blocks on to the gate.
 */
#include "meters/loudness_windows.h"

#include <algorithm>
#include <limits>

namespace sorvane {
namespace {

constexpr double kNone = -std::numeric_limits<double>::infinity();
constexpr int kMomentaryTenths = 4;
constexpr int kShortTermTenths = 30;

} // namespace

LoudnessWindows::LoudnessWindows(int rate)
    : state_(ebur128_init(2, static_cast<unsigned long>(rate), EBUR128_MODE_S)), rate_(rate),
      tenthFrames_(static_cast<std::size_t>(rate) / 10),
      framesToTenth_(tenthFrames_), highest_{kNone, kNone} {}

LoudnessWindows::~LoudnessWindows() {
    ebur128_destroy(&state_);
}

void LoudnessWindows::add(const float* stereo, std::size_t frames, GatedLoudness& gate) {
    if (!state_) {
        return;
    }
    while (frames > 0) {
        // At 48,000 Hz with 500 frames to go, a block of 1,024 is fed as 500 and then 524, leaving
        // 4,276 to the next boundary.
        const std::size_t part = std::min(frames, framesToTenth_);
        ebur128_add_frames_float(state_, stereo, part);
        stereo += 2 * part;
        frames -= part;
        framesToTenth_ -= part;
        if (framesToTenth_ == 0) {
            framesToTenth_ = tenthFrames_;
            tenthDone(gate);
        }
    }
}

void LoudnessWindows::tenthDone(GatedLoudness& gate) {
    // Both counters stop at their window's length, so they cannot overflow however long the sound
    // runs.
    tenths_ = std::min(tenths_ + 1, kShortTermTenths);
    gatingTenths_ = std::min(gatingTenths_ + 1, kMomentaryTenths);
    double lufs = kNone;
    if (tenths_ >= kMomentaryTenths &&
        ebur128_loudness_momentary(state_, &lufs) == EBUR128_SUCCESS) {
        highest_.momentary = std::max(highest_.momentary, lufs);
        if (gatingTenths_ >= kMomentaryTenths) {
            gate.addBlock(lufs);
        }
    }
    if (tenths_ >= kShortTermTenths &&
        ebur128_loudness_shortterm(state_, &lufs) == EBUR128_SUCCESS) {
        highest_.shortTerm = std::max(highest_.shortTerm, lufs);
    }
}

// Starting at -1 makes the partial tenth count as 0, so the gate's next block comes with the fifth
// boundary. The momentary maxima carry on meanwhile.
void LoudnessWindows::restartGating() {
    // A tenth under way holds sound from before.
    gatingTenths_ = framesToTenth_ == tenthFrames_ ? 0 : -1;
}

LoudnessWindows::Highest LoudnessWindows::takeHighest() {
    const Highest taken = highest_;
    highest_ = {kNone, kNone};
    return taken;
}

} // namespace sorvane
