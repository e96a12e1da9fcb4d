#include "platform/pulse_peak_monitor.h"

#include <glib.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <array>
#include <span>

namespace sorvane {

namespace {

constexpr std::uint32_t kPeaksPerSecond = 100;
constexpr auto kFramePeriod = std::chrono::microseconds(1000000 / kPeaksPerSecond);
constexpr std::size_t kFramesPerFragment = 2;
// Far longer than the gap between two frames, even on a busy machine; short enough that a
// stalled server shows as silence within a blink.
constexpr auto kWatchdog = std::chrono::milliseconds(500);

std::string describe(const SoundSource& source) {
    switch (source.kind) {
    case SoundSource::Kind::Input:
        return "the input " + source.name;
    case SoundSource::Kind::App:
        return "the application " + source.name;
    default:
        return "the playback device " + source.name;
    }
}

// A stream is abandoned without waiting for the server: one still being made cannot be told
// to go yet, and would live on in the server. This callback finishes the job after its
// meter is gone.
void finishAbandoned(pa_stream* stream, void*) {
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
}

} // namespace

PulsePeakMonitor::Stream::Stream(PulsePeakMonitor& owner, const SoundDeviceState& device)
    : owner(owner), recordSource(device.recordSource), monitorStream(device.monitorStream),
      tracker(kFramePeriod, kWatchdog) {}

PulsePeakMonitor::PulsePeakMonitor(std::shared_ptr<PulseConnection> connection, SoundSource source)
    : connection_(std::move(connection)), source_(std::move(source)) {
    if (source_.kind == SoundSource::Kind::Output) {
        if (const auto device = connection_->sink(source_.name)) {
            channelCount_ = std::max(2, device->channelCount());
        }
    }
    connection_->registerMonitor(this);
}

PulsePeakMonitor::~PulsePeakMonitor() {
    PulseConnection::LoopLock lock(connection_->loop_);
    connection_->unregisterMonitor(this);
    for (auto& stream : streams_) {
        drop(*stream);
    }
}

int PulsePeakMonitor::channelCount() const {
    std::lock_guard lock(streamsMutex_);
    return channelCount_;
}

float PulsePeakMonitor::read(int speakerChannel) {
    const auto now = SoundPeakTracker::Clock::now();
    std::lock_guard lock(streamsMutex_);
    float peak = 0.0f;
    for (auto& stream : streams_) {
        const auto& map = stream->speakerToTracker;
        if (speakerChannel >= 0 && static_cast<std::size_t>(speakerChannel) < map.size()) {
            peak = std::max(
                peak, stream->tracker.read(map[static_cast<std::size_t>(speakerChannel)], now));
        }
    }
    return peak;
}

float PulsePeakMonitor::readAll() {
    const auto now = SoundPeakTracker::Clock::now();
    std::lock_guard lock(streamsMutex_);
    float peak = 0.0f;
    for (auto& stream : streams_) {
        peak = std::max(peak, stream->tracker.readAll(now));
    }
    return peak;
}

std::vector<SoundDeviceState> PulsePeakMonitor::wanted() const {
    std::vector<SoundDeviceState> devices;
    switch (source_.kind) {
    case SoundSource::Kind::App:
        devices = connection_->streamsOf(source_.name);
        break;
    case SoundSource::Kind::Input:
        if (auto device = connection_->device(SoundDeviceState::Kind::Input, source_.name)) {
            devices.push_back(std::move(*device));
        }
        break;
    default:
        if (auto device = connection_->sink(source_.name)) {
            devices.push_back(std::move(*device));
        }
        break;
    }
    std::erase_if(devices, [](const SoundDeviceState& device) {
        return device.recordSource.empty() || device.channelCount() < 1 ||
               device.channelCount() > static_cast<int>(PA_CHANNELS_MAX);
    });
    return devices;
}

void PulsePeakMonitor::devicesChanged() {
    if (connection_->context() == nullptr) {
        return;
    }
    const std::vector<SoundDeviceState> devices = wanted();
    {
        std::lock_guard lock(streamsMutex_);
        std::erase_if(streams_, [&](const std::unique_ptr<Stream>& stream) {
            const bool keep = std::any_of(devices.begin(), devices.end(), [&](const auto& device) {
                return stream->records(device);
            });
            if (!keep) {
                drop(*stream);
            }
            return !keep;
        });
    }
    for (const SoundDeviceState& device : devices) {
        const auto found = std::find_if(streams_.begin(), streams_.end(), [&](const auto& stream) {
            return stream->records(device);
        });
        // A stream that failed while its device stayed is made again at the next change.
        if (found == streams_.end()) {
            open(device, nullptr);
        } else if ((*found)->handle == nullptr) {
            open(device, found->get());
        } else {
            rest(**found, device.quiet);
        }
    }
    const bool present = !devices.empty();
    if (!present) {
        warnAbsent(present_);
    } else {
        absentWarned_ = false;
    }
    present_ = present;
}

void PulsePeakMonitor::warnAbsent(bool wasThere) {
    // Applications come and go by nature; a device the user chose is worth one line.
    if (source_.kind == SoundSource::Kind::App || absentWarned_) {
        return;
    }
    absentWarned_ = true;
    PulseConnection::warn(describe(source_) +
                          (wasThere ? " went away; the meter shows silence until it returns"
                                    : " is not there; the meter shows silence until it appears"));
}

void PulsePeakMonitor::open(const SoundDeviceState& device, Stream* stream) {
    const int channels = device.channelCount();
    // The stream takes the device's own layout, so the server only measures and never
    // remixes: every channel keeps its own peak.
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kPeaksPerSecond,
                              static_cast<std::uint8_t>(channels)};
    pa_channel_map map{};
    map.channels = static_cast<std::uint8_t>(channels);
    for (int i = 0; i < channels; ++i) {
        map.map[i] =
            static_cast<pa_channel_position_t>(device.serverPositions[static_cast<std::size_t>(i)]);
    }
    if (pa_channel_map_valid(&map) == 0) {
        pa_channel_map_init_extend(&map, static_cast<unsigned>(channels), PA_CHANNEL_MAP_DEFAULT);
    }
    pa_stream* handle = pa_stream_new(connection_->context(), "Peak meter", &spec, &map);
    if (handle == nullptr) {
        return;
    }
    if (device.monitorStream >= 0 &&
        pa_stream_set_monitor_stream(handle, static_cast<std::uint32_t>(device.monitorStream)) <
            0) {
        pa_stream_unref(handle);
        return;
    }

    {
        std::lock_guard lock(streamsMutex_);
        if (stream == nullptr) {
            streams_.push_back(std::make_unique<Stream>(*this, device));
            stream = streams_.back().get();
        }
        stream->handle = handle;
        stream->serverChannels = channels;
        // A mono source shows its one channel on both gauges.
        stream->speakerToTracker = channels == 1 ? std::vector<int>{0, 1} : device.speakerToServer;
        stream->tracker.start(std::max(channels, 2));
        stream->resting = device.quiet;
        stream->deviceSuspended = false;
        stream->tracker.setSuspended(stream->resting, SoundPeakTracker::Clock::now());
        channelCount_ = 2;
        for (const auto& other : streams_) {
            channelCount_ =
                std::max(channelCount_, static_cast<int>(other->speakerToTracker.size()));
        }
    }

    pa_stream_set_state_callback(
        handle,
        [](pa_stream* handle, void* data) {
            auto* stream = static_cast<Stream*>(data);
            if (handle == stream->handle) {
                stream->owner.onStreamState(*stream);
            }
        },
        stream);
    pa_stream_set_read_callback(
        handle,
        [](pa_stream* handle, std::size_t, void* data) {
            auto* stream = static_cast<Stream*>(data);
            if (handle == stream->handle) {
                stream->owner.onReadable(*stream);
            }
        },
        stream);
    pa_stream_set_suspended_callback(
        handle,
        [](pa_stream* handle, void* data) {
            auto* stream = static_cast<Stream*>(data);
            if (handle == stream->handle) {
                stream->owner.onSuspended(*stream);
            }
        },
        stream);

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
    // The meter watches one source for good (never moved to another) and does not keep a
    // device awake that would otherwise sleep: a sleeping device is silent anyway.
    auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY |
                                       PA_STREAM_DONT_MOVE | PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
    if (stream->resting) {
        flags = static_cast<pa_stream_flags_t>(flags | PA_STREAM_START_CORKED);
    }
    if (pa_stream_connect_record(handle, device.recordSource.c_str(), &attributes, flags) < 0) {
        drop(*stream);
    }
}

void PulsePeakMonitor::connectionLost() {
    std::lock_guard lock(streamsMutex_);
    for (auto& stream : streams_) {
        drop(*stream);
    }
    streams_.clear();
}

void PulsePeakMonitor::checkWatchdog(SoundPeakTracker::Clock::time_point now) {
    for (auto& stream : streams_) {
        // An application's paused stream sends nothing, and that is no fault of the server.
        if (stream->tracker.stallBegan(now) && source_.kind != SoundSource::Kind::App) {
            PulseConnection::warn("the sound server stopped sending peaks of " + source_.name +
                                  "; the meter shows silence until it resumes");
        }
    }
}

void PulsePeakMonitor::drop(Stream& stream) {
    pa_stream* handle = stream.handle;
    if (handle == nullptr) {
        return;
    }
    stream.handle = nullptr;
    stream.tracker.stop();
    const pa_stream_state_t state = pa_stream_get_state(handle);
    pa_stream_set_read_callback(handle, nullptr, nullptr);
    pa_stream_set_suspended_callback(handle, nullptr, nullptr);
    if (state == PA_STREAM_CREATING) {
        pa_stream_set_state_callback(handle, &finishAbandoned, nullptr);
        return;
    }
    pa_stream_set_state_callback(handle, nullptr, nullptr);
    if (state == PA_STREAM_READY) {
        pa_stream_disconnect(handle);
    }
    pa_stream_unref(handle);
}

void PulsePeakMonitor::onStreamState(Stream& stream) {
    switch (pa_stream_get_state(stream.handle)) {
    case PA_STREAM_READY:
        stream.deviceSuspended = pa_stream_is_suspended(stream.handle) == 1;
        if (stream.deviceSuspended) {
            stream.tracker.setSuspended(true, SoundPeakTracker::Clock::now());
        }
        // The device may have changed while the stream was being made.
        applyRest(stream);
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        // What it recorded went away while the server stayed; the device's removal, which
        // the connection reports next, says so once.
        drop(stream);
        break;
    default:
        break;
    }
}

void PulsePeakMonitor::onReadable(Stream& stream) {
    const auto now = SoundPeakTracker::Clock::now();
    const auto channels = static_cast<std::size_t>(stream.serverChannels);
    const std::size_t frameBytes = sizeof(float) * channels;
    bool sound = false;
    while (stream.handle != nullptr && pa_stream_readable_size(stream.handle) > 0) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(stream.handle, &data, &bytes) < 0 || bytes == 0) {
            break;
        }
        // A hole (no data) is a gap in the record, not silence: it carries no peaks.
        if (data != nullptr) {
            const auto* samples = static_cast<const float*>(data);
            const std::size_t frames = bytes / frameBytes;
            for (std::size_t i = 0; i < frames * channels; ++i) {
                sound = sound || samples[i] > 0.0f;
            }
            for (std::size_t f = 0; f < frames; ++f) {
                const float* frame = samples + f * channels;
                if (channels == 1) {
                    const std::array<float, 2> both{frame[0], frame[0]};
                    stream.tracker.addFrame(both, now);
                } else {
                    stream.tracker.addFrame(std::span(frame, channels), now);
                }
            }
        }
        pa_stream_drop(stream.handle);
    }
    if (sound) {
        fireWake();
    }
}

void PulsePeakMonitor::onSuspended(Stream& stream) {
    stream.deviceSuspended = pa_stream_is_suspended(stream.handle) == 1;
    stream.tracker.setSuspended(stream.deviceSuspended || stream.resting,
                                SoundPeakTracker::Clock::now());
}

// An output with no stream playing on it, or a paused application stream, can only be
// silent: the peak stream rests until something plays, which the server announces as soon
// as a stream starts, before its first sound is mixed. An input is never quiet: nothing
// tells whether it is silent but recording it.
void PulsePeakMonitor::rest(Stream& stream, bool quiet) {
    if (quiet == stream.resting) {
        return;
    }
    stream.resting = quiet;
    stream.tracker.setSuspended(stream.deviceSuspended || stream.resting,
                                SoundPeakTracker::Clock::now());
    applyRest(stream);
    connection_->paceHousekeeping();
}

bool PulsePeakMonitor::flowing() const {
    return std::any_of(streams_.begin(), streams_.end(), [](const auto& stream) {
        return stream->handle != nullptr && !stream->resting;
    });
}

void PulsePeakMonitor::applyRest(Stream& stream) {
    if (stream.handle == nullptr || pa_stream_get_state(stream.handle) != PA_STREAM_READY ||
        pa_stream_is_corked(stream.handle) == (stream.resting ? 1 : 0)) {
        return;
    }
    if (pa_operation* operation =
            pa_stream_cork(stream.handle, stream.resting ? 1 : 0, nullptr, nullptr)) {
        pa_operation_unref(operation);
    }
}

void PulsePeakMonitor::wakeOnSound(std::function<void()> wake) {
    {
        std::lock_guard lock(wakeMutex_);
        wake_ = std::move(wake);
    }
    bool pending = false;
    {
        std::lock_guard lock(streamsMutex_);
        for (const auto& stream : streams_) {
            pending = pending || stream->tracker.soundPending();
        }
    }
    if (pending) {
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
