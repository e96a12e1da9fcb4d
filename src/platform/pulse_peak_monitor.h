#pragma once

#include "platform/pulse_connection.h"
#include "platform/sound_peak_tracker.h"
#include "platform/sound_sink_state.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct pa_stream;

namespace sorvane {

// Peak meter of one playback device, named once and kept: a peak-detecting record stream
// on the device's monitor source, about 100 peaks a second, every channel. The stream is
// made again whenever the device or the server comes back, and never follows the server's
// default device elsewhere.
class PulsePeakMonitor {
public:
    PulsePeakMonitor(std::shared_ptr<PulseConnection> connection, const SoundSinkState& sink);
    ~PulsePeakMonitor();
    PulsePeakMonitor(const PulsePeakMonitor&) = delete;
    PulsePeakMonitor& operator=(const PulsePeakMonitor&) = delete;

    const std::string& sinkName() const { return sinkName_; }
    // Channels of the device as last seen (at creation, or when its stream was last made).
    int channelCount() const;
    // Highest peak of a speaker-order channel since its previous reading, 0.0 to 1.0 (or
    // above on a clipping float device); 0 while the device cannot be metered.
    float read(int speakerChannel);
    // Highest peak over all channels since the previous call.
    float readAll();
    // Calls wake once on the main loop when a frame with a peak above zero next arrives, or
    // soon if such a peak is waiting to be read; replaces a wake not yet made.
    void wakeOnSound(std::function<void()> wake);

private:
    friend class PulseConnection;

    // Sound thread only.
    void sinkAvailable(const SoundSinkState& sink);
    void connectionLost();
    void checkWatchdog(SoundPeakTracker::Clock::time_point now);
    void dropStream();
    void onStreamState();
    void onReadable();
    void onSuspended();
    // Any thread.
    void fireWake();

    const std::shared_ptr<PulseConnection> connection_;
    const std::string sinkName_;
    SoundPeakTracker tracker_;
    pa_stream* stream_ = nullptr;
    int streamChannels_ = 0;
    bool goneWarned_ = false;

    std::mutex wakeMutex_;
    std::function<void()> wake_;

    mutable std::mutex layoutMutex_;
    std::vector<int> speakerToServer_;
};

} // namespace sorvane
