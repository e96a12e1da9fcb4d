#pragma once

#include "audio/sample_listener.h"
#include "platform/pipewire_capture.h"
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

// The samples of one source, named once and kept: an output (its monitor), an input, or an
// application (each of its streams, on its output's monitor restricted to that stream). Each
// is a float32 capture at the source's own rate, every channel: straight from the graph where
// a PipeWire daemon serves the session, a record stream of the pulse server elsewhere. Every
// delivery goes to the sample listeners; the readings are the loudest |x| of the streams on
// each channel. Streams are made whenever what they record appears (a device plugged in, the
// server back, an application starting to play) and never follow the server's default device
// elsewhere.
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
    // Paused, every stream rests as it does in silence, whatever plays, until unpaused: for an
    // owner that has no use for the sound for a while. Unpausing wakes the streams at once.
    void setPaused(bool paused);
    // The listener hears every delivery until it is removed; once removeListener returns it
    // is not running and never runs again.
    void addListener(SampleListener& listener);
    void removeListener(SampleListener& listener);

private:
    friend class PulseConnection;

    // One record stream and what it has measured.
    struct Stream {
        Stream(PulsePeakMonitor& owner, const SoundDeviceState& device);
        // Also in the device's present format: a device that changed its rate (a server may
        // switch an idle output to a new stream's rate) is recorded afresh, never resampled.
        bool records(const SoundDeviceState& device) const {
            return recordSource == device.recordSource && monitorStream == device.monitorStream &&
                   formatRate == device.rate && serverChannels == device.channelCount();
        }

        // Recording through either path.
        bool live() const { return handle != nullptr || capture != nullptr; }

        PulsePeakMonitor& owner;
        // What it records: the source and the stream it is restricted to.
        std::string recordSource;
        long monitorStream;
        pa_stream* handle = nullptr;
        std::unique_ptr<PipeWireCapture> capture;
        int serverChannels = 0;
        // The device's rate as reported, and the rate recorded at (the same, if it said one).
        int formatRate = 0;
        int rate = 0;
        // Speaker order to tracker channel; a mono stream feeds both front channels.
        std::vector<int> speakerToTracker;
        // Speaker order to the delivered block's channel, as listeners get it.
        std::vector<int> speakerToChannel;
        // On the delivering thread: per-channel peaks of the delivery at hand, and of the
        // deliveries since the last peak handed to the tracker.
        std::vector<float> peaks;
        std::vector<float> heldPeaks;
        std::size_t heldFrames = 0;
        // The last peak handed over was above zero.
        bool heldSound = false;
        std::size_t framesPerPeak = 1;
        SoundPeakTracker tracker;
        // Nothing can sound in what it records (see rest); corked once the tail of the last
        // sound has come in (restApplied), and the device asleep: either way nothing
        // arrives, and that is silence, not a stall.
        bool resting = false;
        bool restApplied = false;
        // The device's own word that nothing can sound in it; resting also while paused.
        bool quiet = false;
        SoundPeakTracker::Clock::time_point restDue{};
        bool deviceSuspended = false;
    };

    // Sound thread only.
    // Some stream is meant to bring peaks now, so its silence would be a stall.
    bool flowing() const;
    void devicesChanged();
    void connectionLost();
    // The connection's regular turn: rests that fell due, stalls.
    void housekeeping(SoundPeakTracker::Clock::time_point now);
    std::vector<SoundDeviceState> wanted() const;
    // Opens a stream for the device, in place of stream's failed one when given.
    void open(const SoundDeviceState& device, Stream* stream);
    void drop(Stream& stream);
    void onStreamState(Stream& stream);
    void onReadable(Stream& stream);
    // Any thread that delivers the stream's samples.
    void deliver(Stream& stream, const float* samples, std::size_t frames);
    bool openCapture(Stream& stream, const SoundDeviceState& device);
    bool openRecord(Stream& stream, const SoundDeviceState& device);
    // The longest silence after the last sound that a listener still wants delivered.
    std::chrono::milliseconds listenersTail();
    void notifyStopped();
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
    // Sound thread only.
    bool paused_ = false;

    std::mutex wakeMutex_;
    std::function<void()> wake_;

    std::mutex listenersMutex_;
    std::vector<SampleListener*> listeners_;

    // Changed on the sound thread only, under the mutex; read by readers under it.
    mutable std::mutex streamsMutex_;
    std::vector<std::unique_ptr<Stream>> streams_;
    int channelCount_ = 2;
};

} // namespace sorvane
