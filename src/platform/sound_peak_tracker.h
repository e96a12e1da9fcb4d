#pragma once

#include <chrono>
#include <mutex>
#include <span>
#include <vector>

namespace sorvane {

// Turns the stream of per-channel peak frames that the sound server sends (one frame per
// few milliseconds, on the server's thread) into readings taken at the display's pace (on
// the UI thread): a reading is the highest peak since the previous reading of the same
// channel, so no transient falls between two readings.
//
// It also decides when the frames can no longer be trusted. Frames that stop arriving for
// longer than the watchdog mean a stalled server: readings are 0 until frames flow again.
// A server that resumes after a stall first pushes out everything it owed for the stalled
// time in one burst; those frames describe the past and are dropped.
// The highest |x| of each channel of an interleaved block, into peaks (one per channel); a
// value that is not a number counts as silence.
void blockPeaks(std::span<const float> interleaved, std::span<float> peaks);

class SoundPeakTracker {
public:
    using Clock = std::chrono::steady_clock;

    SoundPeakTracker(Clock::duration framePeriod, Clock::duration watchdog);

    // A new stream with this many channels; nothing has arrived from it yet.
    void start(int channels);
    // No stream: every reading is 0.
    void stop();
    // A suspended device sends nothing and is silent; that is not a stall.
    void setSuspended(bool suspended, Clock::time_point now);

    // One frame, a peak per channel in the stream's channel order.
    void addFrame(std::span<const float> peaks, Clock::time_point now);

    // Reading of one stream channel; reading a channel leaves the others' peaks pending.
    float read(int channel, Clock::time_point now);
    // Reading of the highest peak over all channels, kept apart from the per-channel ones.
    float readAll(Clock::time_point now);

    // Some channel holds a peak above zero that has not been read yet.
    bool soundPending() const;

    // True once when a stall has begun: frames stopped arriving for longer than the watchdog.
    bool stallBegan(Clock::time_point now);

private:
    struct Slot {
        float pending = 0.0f; // highest peak since the slot's last reading
        bool hasPending = false;
        float latest = 0.0f; // the newest frame's peak
    };

    bool trustworthy(Clock::time_point now) const;
    float take(Slot& slot, Clock::time_point now);
    void clearSlots();

    const Clock::duration framePeriod_;
    const Clock::duration watchdog_;

    mutable std::mutex mutex_;
    std::vector<Slot> slots_; // one per channel, then one for all channels together
    bool running_ = false;
    bool haveData_ = false;
    bool suspended_ = false;
    bool catchingUp_ = false;
    bool stallReported_ = false;
    Clock::duration catchUpLeft_{};
    Clock::time_point lastArrival_{};
};

} // namespace sorvane
