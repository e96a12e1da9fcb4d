#pragma once

#include "platform/pulse_connection.h"
#include "platform/sound_device_state.h"
#include "platform/sound_peak_tracker.h"
#include "platform/sound_source.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct pa_stream;

namespace sorvane {

// Peak meter of one source, named once and kept: an output (its monitor), an input, or an
// application (each of its streams, on its output's monitor restricted to that stream). Each
// is a peak-detecting record stream, about 100 peaks a second, every channel; the readings
// are the loudest of the streams on each channel. Streams are made whenever what they record
// appears (a device plugged in, the server back, an application starting to play) and never
// follow the server's default device elsewhere.
class PulsePeakMonitor {
public:
    // The source is an output, an input or an application, never the default.
    PulsePeakMonitor(std::shared_ptr<PulseConnection> connection, SoundSource source);
    ~PulsePeakMonitor();
    PulsePeakMonitor(const PulsePeakMonitor&) = delete;
    PulsePeakMonitor& operator=(const PulsePeakMonitor&) = delete;

    const SoundSource& source() const { return source_; }
    // Speaker channels as last seen: the widest of the streams, 2 before there is any. A mono
    // source counts 2, its one channel read on both.
    int channelCount() const;
    // Highest peak of a speaker-order channel since its previous reading, 0.0 to 1.0 (or
    // above on a clipping float device); 0 while nothing can be metered.
    float read(int speakerChannel);
    // Highest peak over all channels since the previous call.
    float readAll();
    // Calls wake once on the main loop when a frame with a peak above zero next arrives, or
    // soon if such a peak is waiting to be read; replaces a wake not yet made.
    void wakeOnSound(std::function<void()> wake);

private:
    friend class PulseConnection;

    // One record stream and what it has measured.
    struct Stream {
        Stream(PulsePeakMonitor& owner, const SoundDeviceState& device);
        bool records(const SoundDeviceState& device) const {
            return recordSource == device.recordSource && monitorStream == device.monitorStream;
        }

        PulsePeakMonitor& owner;
        // What it records: the source and the stream it is restricted to.
        std::string recordSource;
        long monitorStream;
        pa_stream* handle = nullptr;
        int serverChannels = 0;
        // Speaker order to tracker channel; a mono stream feeds both front channels.
        std::vector<int> speakerToTracker;
        SoundPeakTracker tracker;
        // Corked because nothing can sound in what it records (see rest), and the device
        // asleep: either way nothing arrives, and that is silence, not a stall.
        bool resting = false;
        bool deviceSuspended = false;
    };

    // Sound thread only.
    // Some stream is meant to bring peaks now, so its silence would be a stall.
    bool flowing() const;
    void devicesChanged();
    void connectionLost();
    void checkWatchdog(SoundPeakTracker::Clock::time_point now);
    std::vector<SoundDeviceState> wanted() const;
    // Opens a stream for the device, in place of stream's failed one when given.
    void open(const SoundDeviceState& device, Stream* stream);
    void drop(Stream& stream);
    void onStreamState(Stream& stream);
    void onReadable(Stream& stream);
    void onSuspended(Stream& stream);
    // Rests a stream (corks it) while nothing can sound in what it records, and wakes it
    // when that changes: a resting stream costs neither the server nor this process a wake.
    void rest(Stream& stream, bool quiet);
    void applyRest(Stream& stream);
    void warnAbsent(bool wasThere);
    // Any thread.
    void fireWake();

    const std::shared_ptr<PulseConnection> connection_;
    const SoundSource source_;
    bool present_ = false;
    bool absentWarned_ = false;

    std::mutex wakeMutex_;
    std::function<void()> wake_;

    // Changed on the sound thread only, under the mutex; read by readers under it.
    mutable std::mutex streamsMutex_;
    std::vector<std::unique_ptr<Stream>> streams_;
    int channelCount_ = 2;
};

} // namespace sorvane
