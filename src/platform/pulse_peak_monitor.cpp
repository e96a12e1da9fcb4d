#include "platform/pulse_peak_monitor.h"

#include <glib.h>
#include <pulse/pulseaudio.h>

#include <span>

namespace sorvane {

namespace {

constexpr std::uint32_t kPeaksPerSecond = 100;
constexpr auto kFramePeriod = std::chrono::microseconds(1000000 / kPeaksPerSecond);
constexpr std::size_t kFramesPerFragment = 2;
// Far longer than the gap between two frames, even on a busy machine; short enough that a
// stalled server shows as silence within a blink.
constexpr auto kWatchdog = std::chrono::milliseconds(500);

} // namespace

PulsePeakMonitor::PulsePeakMonitor(std::shared_ptr<PulseConnection> connection,
                                   const SoundSinkState& sink)
    : connection_(std::move(connection)), sinkName_(sink.name), tracker_(kFramePeriod, kWatchdog),
      speakerToServer_(sink.speakerToServer) {
    connection_->registerMonitor(this);
}

PulsePeakMonitor::~PulsePeakMonitor() {
    PulseConnection::LoopLock lock(connection_->loop_);
    connection_->unregisterMonitor(this);
    dropStream();
}

int PulsePeakMonitor::channelCount() const {
    std::lock_guard lock(layoutMutex_);
    return static_cast<int>(speakerToServer_.size());
}

float PulsePeakMonitor::read(int speakerChannel) {
    std::lock_guard lock(layoutMutex_);
    if (speakerChannel < 0 || static_cast<std::size_t>(speakerChannel) >= speakerToServer_.size()) {
        return 0.0f;
    }
    return tracker_.read(speakerToServer_[static_cast<std::size_t>(speakerChannel)],
                         SoundPeakTracker::Clock::now());
}

float PulsePeakMonitor::readAll() {
    return tracker_.readAll(SoundPeakTracker::Clock::now());
}

void PulsePeakMonitor::sinkAvailable(const SoundSinkState& sink) {
    if (sink.name != sinkName_ || stream_ != nullptr || connection_->context() == nullptr) {
        return;
    }
    const int channels = sink.channelCount();
    if (channels < 1 || channels > static_cast<int>(PA_CHANNELS_MAX) ||
        sink.monitorSource.empty()) {
        return;
    }
    // The stream takes the device's own layout, so the server only measures and never
    // remixes: every channel keeps its own peak.
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kPeaksPerSecond,
                              static_cast<std::uint8_t>(channels)};
    pa_channel_map map{};
    map.channels = static_cast<std::uint8_t>(channels);
    for (int i = 0; i < channels; ++i) {
        map.map[i] =
            static_cast<pa_channel_position_t>(sink.serverPositions[static_cast<std::size_t>(i)]);
    }
    if (pa_channel_map_valid(&map) == 0) {
        pa_channel_map_init_extend(&map, static_cast<unsigned>(channels), PA_CHANNEL_MAP_DEFAULT);
    }
    stream_ = pa_stream_new(connection_->context(), "Peak meter", &spec, &map);
    if (stream_ == nullptr) {
        return;
    }
    streamChannels_ = channels;
    {
        std::lock_guard lock(layoutMutex_);
        speakerToServer_ = sink.speakerToServer;
        tracker_.start(channels);
    }
    goneWarned_ = false;

    pa_stream_set_state_callback(
        stream_,
        [](pa_stream* stream, void* self) {
            auto* monitor = static_cast<PulsePeakMonitor*>(self);
            if (stream == monitor->stream_) {
                monitor->onStreamState();
            }
        },
        this);
    pa_stream_set_read_callback(
        stream_,
        [](pa_stream* stream, std::size_t, void* self) {
            auto* monitor = static_cast<PulsePeakMonitor*>(self);
            if (stream == monitor->stream_) {
                monitor->onReadable();
            }
        },
        this);
    pa_stream_set_suspended_callback(
        stream_,
        [](pa_stream* stream, void* self) {
            auto* monitor = static_cast<PulsePeakMonitor*>(self);
            if (stream == monitor->stream_) {
                monitor->onSuspended();
            }
        },
        this);

    // Two frames per fragment: peaks leave the server within 20 ms of being measured, and
    // the server is not kept waking at the pace of single frames (with one frame per
    // fragment a silent null sink cost the server ten times the processor time). A reading
    // between two fragments shows the newest peak still standing.
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(-1);
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(kFramesPerFragment * pa_frame_size(&spec));
    // The meter watches one device for good (never moved to another) and does not keep a
    // device awake that would otherwise sleep: a sleeping device is silent anyway.
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY |
                                       PA_STREAM_DONT_MOVE | PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
    if (pa_stream_connect_record(stream_, sink.monitorSource.c_str(), &attributes, flags) < 0) {
        dropStream();
    }
}

void PulsePeakMonitor::connectionLost() {
    dropStream();
}

void PulsePeakMonitor::checkWatchdog(SoundPeakTracker::Clock::time_point now) {
    if (tracker_.stallBegan(now)) {
        PulseConnection::warn("the sound server stopped sending peaks of " + sinkName_ +
                              "; the meter shows silence until it resumes");
    }
}

void PulsePeakMonitor::dropStream() {
    if (stream_ == nullptr) {
        return;
    }
    const pa_stream_state_t state = pa_stream_get_state(stream_);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_set_suspended_callback(stream_, nullptr, nullptr);
    if (state == PA_STREAM_CREATING) {
        // The server is still making it and cannot be told to drop it yet; a stream
        // abandoned now would live on in the server. This callback finishes the job after
        // the monitor is gone.
        pa_stream_set_state_callback(
            stream_,
            [](pa_stream* stream, void*) {
                switch (pa_stream_get_state(stream)) {
                case PA_STREAM_READY:
                    pa_stream_disconnect(stream);
                    break;
                case PA_STREAM_FAILED:
                case PA_STREAM_TERMINATED:
                    pa_stream_set_state_callback(stream, nullptr, nullptr);
                    pa_stream_unref(stream);
                    break;
                default:
                    break;
                }
            },
            nullptr);
    } else {
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        if (state == PA_STREAM_READY) {
            pa_stream_disconnect(stream_);
        }
        pa_stream_unref(stream_);
    }
    stream_ = nullptr;
    tracker_.stop();
}

void PulsePeakMonitor::onStreamState() {
    switch (pa_stream_get_state(stream_)) {
    case PA_STREAM_READY:
        if (pa_stream_is_suspended(stream_) == 1) {
            tracker_.setSuspended(true, SoundPeakTracker::Clock::now());
        }
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        dropStream();
        // The device went away while the server stayed; its stream is made again when a
        // device of the same name appears.
        if (connection_->synced() && !goneWarned_) {
            goneWarned_ = true;
            PulseConnection::warn("the playback device " + sinkName_ +
                                  " went away; the meter shows silence until it returns");
        }
        break;
    default:
        break;
    }
}

void PulsePeakMonitor::onReadable() {
    const auto now = SoundPeakTracker::Clock::now();
    const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(streamChannels_);
    bool sound = false;
    while (stream_ != nullptr && pa_stream_readable_size(stream_) > 0) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(stream_, &data, &bytes) < 0 || bytes == 0) {
            break;
        }
        // A hole (no data) is a gap in the record, not silence: it carries no peaks.
        if (data != nullptr) {
            const auto* samples = static_cast<const float*>(data);
            const std::size_t frames = bytes / frameBytes;
            for (std::size_t i = 0; i < frames * static_cast<std::size_t>(streamChannels_); ++i) {
                sound = sound || samples[i] > 0.0f;
            }
            for (std::size_t f = 0; f < frames; ++f) {
                tracker_.addFrame(std::span(samples + f * static_cast<std::size_t>(streamChannels_),
                                            static_cast<std::size_t>(streamChannels_)),
                                  now);
            }
        }
        pa_stream_drop(stream_);
    }
    if (sound) {
        fireWake();
    }
}

void PulsePeakMonitor::onSuspended() {
    tracker_.setSuspended(pa_stream_is_suspended(stream_) == 1, SoundPeakTracker::Clock::now());
}

void PulsePeakMonitor::wakeOnSound(std::function<void()> wake) {
    {
        std::lock_guard lock(wakeMutex_);
        wake_ = std::move(wake);
    }
    if (tracker_.soundPending()) {
        fireWake();
    }
}

void PulsePeakMonitor::fireWake() {
    std::function<void()> wake;
    {
        std::lock_guard lock(wakeMutex_);
        wake.swap(wake_);
    }
    if (!wake) {
        return;
    }
    // Always through the main loop, never inside the caller: the caller arms the wake and
    // only then stops looking.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(wake)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

} // namespace sorvane
