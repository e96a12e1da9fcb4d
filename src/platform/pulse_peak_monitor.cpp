#include "platform/pulse_peak_monitor.h"

#include <glib.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string_view>

namespace sorvane {

namespace {

// A record stream's fragment: the pulse server delivers 50 blocks a second, as often as it
// sent the two-frame fragments of a peak stream of 100 peaks a second.
constexpr auto kFramePeriod = std::chrono::milliseconds(20);
// Longer than a fragment or a quantum takes to reach this process after it was mixed.
constexpr auto kRestDelay = std::chrono::milliseconds(200);
// For a device that did not say its rate.
constexpr int kFallbackRate = 48000;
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

// The pulse server's record stream in place of the graph's own, for comparisons.
bool nativeCaptureAllowed() {
    const char* input = std::getenv("SORVANE_SOUND_INPUT");
    return input == nullptr || std::string_view(input) != "pulse";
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
        } else if (!(*found)->live()) {
            open(device, found->get());
        } else {
            (*found)->quiet = device.quiet;
            rest(**found, device.quiet || paused_);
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
    {
        std::lock_guard lock(streamsMutex_);
        if (stream == nullptr) {
            streams_.push_back(std::make_unique<Stream>(*this, device));
            stream = streams_.back().get();
        }
        stream->serverChannels = channels;
        stream->formatRate = device.rate;
        stream->rate = device.rate > 0 ? device.rate : kFallbackRate;
        // A mono source shows its one channel on both gauges.
        stream->speakerToTracker = channels == 1 ? std::vector<int>{0, 1} : device.speakerToServer;
        stream->speakerToChannel = device.speakerToServer;
        stream->peaks.assign(static_cast<std::size_t>(channels), 0.0f);
        stream->heldPeaks.assign(static_cast<std::size_t>(std::max(channels, 2)), 0.0f);
        stream->heldFrames = 0;
        stream->heldSound = false;
        stream->framesPerPeak = static_cast<std::size_t>(
            stream->rate * std::chrono::duration<double>(kFramePeriod).count());
        stream->tracker.start(std::max(channels, 2));
        stream->quiet = device.quiet;
        stream->resting = device.quiet || paused_;
        stream->restApplied = stream->resting;
        stream->restDue = {};
        stream->deviceSuspended = false;
        stream->tracker.setSuspended(stream->resting, SoundPeakTracker::Clock::now());
        channelCount_ = 2;
        for (const auto& other : streams_) {
            channelCount_ =
                std::max(channelCount_, static_cast<int>(other->speakerToTracker.size()));
        }
    }
    if (connection_->servedByPipeWire() && nativeCaptureAllowed() && openCapture(*stream, device)) {
        return;
    }
    if (!openRecord(*stream, device)) {
        drop(*stream);
    }
}

bool PulsePeakMonitor::openCapture(Stream& stream, const SoundDeviceState& device) {
    Stream* target = &stream;
    auto capture = PipeWireCapture::open(
        device, !stream.resting,
        [target](const float* samples, std::size_t frames) {
            target->owner.deliver(*target, samples, frames);
        },
        // The graph pauses the stream while it rests and starts it again when it wakes;
        // nothing arrives meanwhile, and that is no stall.
        [target](bool flowing) {
            target->tracker.setSuspended(!flowing, SoundPeakTracker::Clock::now());
        });
    if (!capture) {
        return false;
    }
    std::lock_guard lock(streamsMutex_);
    stream.capture = std::move(capture);
    return true;
}

bool PulsePeakMonitor::openRecord(Stream& stream, const SoundDeviceState& device) {
    const int channels = device.channelCount();
    // The stream takes the device's own rate and layout, so the server only hands samples
    // over and never resamples or remixes them.
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(stream.rate),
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
    pa_stream* handle = pa_stream_new(connection_->context(), "Sorvane meter", &spec, &map);
    if (handle == nullptr) {
        return false;
    }
    if (device.monitorStream >= 0 &&
        pa_stream_set_monitor_stream(handle, static_cast<std::uint32_t>(device.monitorStream)) <
            0) {
        pa_stream_unref(handle);
        return false;
    }
    {
        std::lock_guard lock(streamsMutex_);
        stream.handle = handle;
    }

    pa_stream_set_state_callback(
        handle,
        [](pa_stream* handle, void* data) {
            auto* stream = static_cast<Stream*>(data);
            if (handle == stream->handle) {
                stream->owner.onStreamState(*stream);
            }
        },
        &stream);
    pa_stream_set_read_callback(
        handle,
        [](pa_stream* handle, std::size_t, void* data) {
            auto* stream = static_cast<Stream*>(data);
            if (handle == stream->handle) {
                stream->owner.onReadable(*stream);
            }
        },
        &stream);
    pa_stream_set_suspended_callback(
        handle,
        [](pa_stream* handle, void* data) {
            auto* stream = static_cast<Stream*>(data);
            if (handle == stream->handle) {
                stream->owner.onSuspended(*stream);
            }
        },
        &stream);

    // Fragments of 20 ms: samples leave the server within a frame or two of the display, and
    // the server wakes for this stream no more often than it did for a peak stream (with
    // 10 ms fragments music cost PulseAudio about half again as much).
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(-1);
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(
        static_cast<pa_usec_t>(std::chrono::microseconds(kFramePeriod).count()), &spec));
    // The meter watches one source for good (never moved to another) and does not keep a
    // device awake that would otherwise sleep: a sleeping device is silent anyway.
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE |
                                                PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
    if (stream.resting) {
        flags = static_cast<pa_stream_flags_t>(flags | PA_STREAM_START_CORKED);
    }
    return pa_stream_connect_record(handle, device.recordSource.c_str(), &attributes, flags) >= 0;
}

void PulsePeakMonitor::connectionLost() {
    std::lock_guard lock(streamsMutex_);
    for (auto& stream : streams_) {
        drop(*stream);
    }
    streams_.clear();
}

void PulsePeakMonitor::housekeeping(SoundPeakTracker::Clock::time_point now) {
    for (auto& stream : streams_) {
        if (stream->resting != stream->restApplied) {
            applyRest(*stream);
        }
        // An application's paused stream sends nothing, and that is no fault of the server.
        if (stream->tracker.stallBegan(now) && source_.kind != SoundSource::Kind::App) {
            PulseConnection::warn("the sound server stopped sending the samples of " +
                                  source_.name + "; the meter shows silence until it resumes");
        }
    }
}

void PulsePeakMonitor::drop(Stream& stream) {
    if (stream.capture) {
        stream.capture.reset();
        stream.tracker.stop();
        notifyStopped();
    }
    pa_stream* handle = stream.handle;
    if (handle == nullptr) {
        return;
    }
    stream.handle = nullptr;
    stream.tracker.stop();
    notifyStopped();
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
    const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(stream.serverChannels);
    while (stream.handle != nullptr && pa_stream_readable_size(stream.handle) > 0) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(stream.handle, &data, &bytes) < 0 || bytes == 0) {
            break;
        }
        // A hole (no data) is a gap in the record, not silence: it carries no samples.
        if (data != nullptr && bytes >= frameBytes) {
            deliver(stream, static_cast<const float*>(data), bytes / frameBytes);
        }
        pa_stream_drop(stream.handle);
    }
}

void PulsePeakMonitor::deliver(Stream& stream, const float* samples, std::size_t frames) {
    const auto channels = static_cast<std::size_t>(stream.serverChannels);
    const std::span<float> peaks(stream.peaks.data(), channels);
    blockPeaks(std::span(samples, frames * channels), peaks);
    bool sound = false;
    for (std::size_t c = 0; c < channels; ++c) {
        stream.heldPeaks[c] = std::max(stream.heldPeaks[c], peaks[c]);
        sound = sound || stream.heldPeaks[c] > 0.0f;
    }
    stream.heldFrames += frames;
    // The server may hand a fragment over in pieces, some a few frames long: the needles get
    // one peak per fragment's worth, or a reading between two would show a piece's dip. The
    // first sound after silence goes at once, so nothing waits for the rest of its fragment.
    if (stream.heldFrames >= stream.framesPerPeak || (sound && !stream.heldSound)) {
        if (channels == 1) {
            stream.heldPeaks[1] = stream.heldPeaks[0];
        }
        stream.tracker.addFrame(stream.heldPeaks, SoundPeakTracker::Clock::now());
        std::fill(stream.heldPeaks.begin(), stream.heldPeaks.end(), 0.0f);
        stream.heldFrames = 0;
        stream.heldSound = sound;
        if (sound) {
            fireWake();
        }
    }
    const SampleBlock block{samples, frames, stream.serverChannels, stream.rate,
                            &stream.speakerToChannel};
    std::lock_guard lock(listenersMutex_);
    for (SampleListener* listener : listeners_) {
        listener->onSamples(block);
    }
}

void PulsePeakMonitor::addListener(SampleListener& listener) {
    std::lock_guard lock(listenersMutex_);
    listeners_.push_back(&listener);
}

void PulsePeakMonitor::removeListener(SampleListener& listener) {
    std::lock_guard lock(listenersMutex_);
    std::erase(listeners_, &listener);
}

std::chrono::milliseconds PulsePeakMonitor::listenersTail() {
    std::lock_guard lock(listenersMutex_);
    std::chrono::milliseconds longest(0);
    for (const SampleListener* listener : listeners_) {
        longest = std::max(longest, listener->tail());
    }
    return longest;
}

void PulsePeakMonitor::notifyStopped() {
    std::lock_guard lock(listenersMutex_);
    for (SampleListener* listener : listeners_) {
        listener->onSamplesStopped();
    }
}

void PulsePeakMonitor::onSuspended(Stream& stream) {
    stream.deviceSuspended = pa_stream_is_suspended(stream.handle) == 1;
    stream.tracker.setSuspended(stream.deviceSuspended || stream.restApplied,
                                SoundPeakTracker::Clock::now());
}

// An output with no stream playing on it, or a paused application stream, can only be
// silent: the recording rests until something plays, which the server announces as soon as
// a stream is made, before its first sound is mixed. An input is never quiet: nothing tells
// whether it is silent but recording it. The rest begins a moment after the last stream
// stopped, so that the tail of its sound, still on its way, arrives rather than waiting in
// the server for the next wake.
void PulsePeakMonitor::rest(Stream& stream, bool quiet) {
    if (quiet == stream.resting) {
        return;
    }
    stream.resting = quiet;
    stream.restDue = SoundPeakTracker::Clock::now() + std::max(kRestDelay, listenersTail());
    // The graph's stream says itself when it flows again.
    if (!quiet && stream.capture == nullptr) {
        stream.tracker.setSuspended(stream.deviceSuspended, SoundPeakTracker::Clock::now());
    }
    applyRest(stream);
    connection_->paceHousekeeping();
}

void PulsePeakMonitor::setPaused(bool paused) {
    PulseConnection::LoopLock lock(connection_->loop_);
    if (paused == paused_) {
        return;
    }
    paused_ = paused;
    for (auto& stream : streams_) {
        if (stream->live()) {
            rest(*stream, stream->quiet || paused_);
        }
    }
}

bool PulsePeakMonitor::flowing() const {
    return std::any_of(streams_.begin(), streams_.end(), [](const auto& stream) {
        return stream->live() && !(stream->resting && stream->restApplied);
    });
}

void PulsePeakMonitor::applyRest(Stream& stream) {
    const bool rest = stream.resting && SoundPeakTracker::Clock::now() >= stream.restDue;
    if (stream.capture) {
        if (rest != stream.restApplied) {
            stream.capture->setActive(!rest);
        }
    } else if (stream.handle == nullptr || pa_stream_get_state(stream.handle) != PA_STREAM_READY) {
        return;
    } else if (pa_stream_is_corked(stream.handle) != (rest ? 1 : 0)) {
        if (pa_operation* operation =
                pa_stream_cork(stream.handle, rest ? 1 : 0, nullptr, nullptr)) {
            pa_operation_unref(operation);
        }
    }
    if (rest && !stream.restApplied) {
        stream.tracker.setSuspended(true, SoundPeakTracker::Clock::now());
        notifyStopped();
    }
    stream.restApplied = rest;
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
