/*
 * Opens capture streams on PipeWire nodes and passes their float samples to a handler. One
 * connection and one loop thread serve every stream: open() takes the loop's lock, connects if
 * needed, checks that the node is known, then creates, listens to and connects a stream. From then
 * on PipeWire's callbacks drive the data, each reaching its object through the data pointer given
 * with the listener. The loop's lock guards the connection, the node table and the stream calls,
 * so code outside the loop's thread must hold it before touching them.
 */
#include "platform/pipewire_capture.h"

#include <pipewire/pipewire.h>
#include <pulse/channelmap.h>
#include <spa/param/audio/format-utils.h>
#include <spa/utils/result.h>

#include <time.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace sorvane {

namespace {

// About 21 ms at 48 kHz: the graph wakes the meter some 47 times a second, and a sound still
// reaches the needles within a frame or two of the display.
constexpr int kQuantumFrames = 1024;
// How long a look-up of the graph's objects may hold up the sound thread: the daemon answers
// within milliseconds unless it is stopped, and then the pulse server is stuck too.
constexpr long kAnswerWaitNs = 500'000'000;

// Translates by name because the two enumerations number their positions differently. A position
// with no counterpart becomes UNKNOWN, so the channel keeps its place in the layout.
spa_audio_channel spaPosition(int pulsePosition) {
    switch (static_cast<pa_channel_position_t>(pulsePosition)) {
    case PA_CHANNEL_POSITION_MONO:
        return SPA_AUDIO_CHANNEL_MONO;
    case PA_CHANNEL_POSITION_FRONT_LEFT:
        return SPA_AUDIO_CHANNEL_FL;
    case PA_CHANNEL_POSITION_FRONT_RIGHT:
        return SPA_AUDIO_CHANNEL_FR;
    case PA_CHANNEL_POSITION_FRONT_CENTER:
        return SPA_AUDIO_CHANNEL_FC;
    case PA_CHANNEL_POSITION_REAR_CENTER:
        return SPA_AUDIO_CHANNEL_RC;
    case PA_CHANNEL_POSITION_REAR_LEFT:
        return SPA_AUDIO_CHANNEL_RL;
    case PA_CHANNEL_POSITION_REAR_RIGHT:
        return SPA_AUDIO_CHANNEL_RR;
    case PA_CHANNEL_POSITION_LFE:
        return SPA_AUDIO_CHANNEL_LFE;
    case PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER:
        return SPA_AUDIO_CHANNEL_FLC;
    case PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER:
        return SPA_AUDIO_CHANNEL_FRC;
    case PA_CHANNEL_POSITION_SIDE_LEFT:
        return SPA_AUDIO_CHANNEL_SL;
    case PA_CHANNEL_POSITION_SIDE_RIGHT:
        return SPA_AUDIO_CHANNEL_SR;
    case PA_CHANNEL_POSITION_TOP_CENTER:
        return SPA_AUDIO_CHANNEL_TC;
    case PA_CHANNEL_POSITION_TOP_FRONT_LEFT:
        return SPA_AUDIO_CHANNEL_TFL;
    case PA_CHANNEL_POSITION_TOP_FRONT_RIGHT:
        return SPA_AUDIO_CHANNEL_TFR;
    case PA_CHANNEL_POSITION_TOP_FRONT_CENTER:
        return SPA_AUDIO_CHANNEL_TFC;
    case PA_CHANNEL_POSITION_TOP_REAR_LEFT:
        return SPA_AUDIO_CHANNEL_TRL;
    case PA_CHANNEL_POSITION_TOP_REAR_RIGHT:
        return SPA_AUDIO_CHANNEL_TRR;
    case PA_CHANNEL_POSITION_TOP_REAR_CENTER:
        return SPA_AUDIO_CHANNEL_TRC;
    default:
        break;
    }
    // The numbered auxiliary positions are consecutive in both enumerations, so the distance from
    // AUX0 carries over: pulse AUX3 is three past AUX0 and becomes SPA_AUDIO_CHANNEL_AUX0 + 3.
    if (pulsePosition >= PA_CHANNEL_POSITION_AUX0 && pulsePosition <= PA_CHANNEL_POSITION_AUX31) {
        return static_cast<spa_audio_channel>(SPA_AUDIO_CHANNEL_AUX0 + pulsePosition -
                                              PA_CHANNEL_POSITION_AUX0);
    }
    return SPA_AUDIO_CHANNEL_UNKNOWN;
}

// Returns a copy, since the dictionary belongs to the event being delivered and the node table
// outlives it. A missing dictionary or key gives "".
std::string dictValue(const spa_dict* props, const char* key) {
    const char* value = props != nullptr ? spa_dict_lookup(props, key) : nullptr;
    return value != nullptr ? value : "";
}

} // namespace

// The process's one connection to the daemon, on PipeWire's own thread, with the names and
// serials of the graph's nodes, so that a stream is only made for a node this daemon has.
struct PipeWireCapture::Graph {
    Graph() {
        pw_init(nullptr, nullptr);
        loop = pw_thread_loop_new("sorvane-pw", nullptr);
        if (loop != nullptr) {
            context = pw_context_new(pw_thread_loop_get_loop(loop), nullptr, 0);
        }
        // The context is made before the thread starts, so nothing else uses the loop meanwhile.
        // If the start fails the context is dropped, and a null context is what open() and
        // connected() take as "no PipeWire here".
        if (context != nullptr && pw_thread_loop_start(loop) < 0) {
            pw_context_destroy(context);
            context = nullptr;
        }
    }

    // The thread is stopped first, without the lock held, so no callback can run while the
    // listeners, core and context are taken down. The context goes before the loop it was built
    // on.
    ~Graph() {
        if (loop != nullptr) {
            pw_thread_loop_stop(loop);
        }
        disconnect();
        if (context != nullptr) {
            pw_context_destroy(context);
        }
        if (loop != nullptr) {
            pw_thread_loop_destroy(loop);
        }
    }

    // Made on first use. Each capture holds a share as well, so the loop outlives the last stream
    // even when the static itself is destroyed first at exit.
    static std::shared_ptr<Graph> shared() {
        static const auto graph = std::make_shared<Graph>();
        return graph;
    }

    // Needs the loop's lock. A daemon that went away leaves a broken core; the next stream
    // connects again, to whichever daemon serves the session by then.
    bool connected() {
        if (core != nullptr && !broken) {
            return true;
        }
        disconnect();
        if (context == nullptr) {
            return false;
        }
        core = pw_context_connect(context, nullptr, 0);
        if (core == nullptr) {
            return false;
        }
        broken = false;
        // A new core numbers its answers afresh.
        answered = -1;
        // The listener keeps a pointer to this table rather than a copy, so the table has to be
        // static.
        static const pw_core_events coreEvents = [] {
            pw_core_events events{};
            events.version = PW_VERSION_CORE_EVENTS;
            events.done = [](void* data, std::uint32_t id, int seq) {
                auto* graph = static_cast<Graph*>(data);
                if (id == PW_ID_CORE) {
                    graph->answered = seq;
                    pw_thread_loop_signal(graph->loop, false);
                }
            };
            events.error = [](void* data, std::uint32_t id, int, int res, const char*) {
                auto* graph = static_cast<Graph*>(data);
                // Only notes the loss and wakes a waiting roundTrip(). Tearing the core down here
                // would destroy it inside its own callback, so that is left to the next
                // connected().
                if (id == PW_ID_CORE && res == -EPIPE) {
                    graph->broken = true;
                    pw_thread_loop_signal(graph->loop, false);
                }
            };
            return events;
        }();
        pw_core_add_listener(core, &coreListener, &coreEvents, this);
        registry = pw_core_get_registry(core, PW_VERSION_REGISTRY, 0);
        static const pw_registry_events registryEvents = [] {
            pw_registry_events events{};
            events.version = PW_VERSION_REGISTRY_EVENTS;
            events.global = [](void* data, std::uint32_t id, std::uint32_t, const char* type,
                               std::uint32_t, const spa_dict* props) {
                if (std::string_view(type) == PW_TYPE_INTERFACE_Node) {
                    // The name comes first and the serial second, the order hasNode() reads them
                    // in. Assigning by id replaces whatever an earlier node with the same id left
                    // behind.
                    static_cast<Graph*>(data)->nodes[id] = {dictValue(props, PW_KEY_NODE_NAME),
                                                            dictValue(props, PW_KEY_OBJECT_SERIAL)};
                }
            };
            events.global_remove = [](void* data, std::uint32_t id) {
                static_cast<Graph*>(data)->nodes.erase(id);
            };
            return events;
        }();
        pw_registry_add_listener(registry, &registryListener, &registryEvents, this);
        return true;
    }

    // Works on a half-made or already closed connection, because each pointer is checked and then
    // cleared. The registry is a proxy living on the core, so it goes first; the node table
    // describes that core's graph and is emptied with it.
    void disconnect() {
        if (registry != nullptr) {
            spa_hook_remove(&registryListener);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
            registry = nullptr;
        }
        if (core != nullptr) {
            spa_hook_remove(&coreListener);
            pw_core_disconnect(core);
            core = nullptr;
        }
        nodes.clear();
    }

    // Matches either form, as the target property of the stream does. A node without one of them
    // holds "" there, so an empty argument could match it; open() refuses an empty graphNode
    // beforehand.
    bool hasNode(const std::string& nameOrSerial) const {
        return std::any_of(nodes.begin(), nodes.end(), [&](const auto& entry) {
            return entry.second.first == nameOrSerial || entry.second.second == nameOrSerial;
        });
    }

    // Needs the loop's lock. Waits until the daemon has told of every object it had when
    // asked, so a node the pulse server just reported is known here too.
    void roundTrip() {
        const int seq = pw_core_sync(core, PW_ID_CORE, 0);
        timespec deadline{};
        pw_thread_loop_get_time(loop, &deadline, kAnswerWaitNs);
        // The timed wait releases the loop's lock, which lets the loop's thread run the registry
        // and done callbacks. The deadline is an absolute time, so wake-ups for other reasons do
        // not lengthen the wait. A timeout is not reported: the caller looks in the node table
        // again.
        while (answered != seq && !broken) {
            if (pw_thread_loop_timed_wait_full(loop, &deadline) != 0) {
                break;
            }
        }
    }

    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_registry* registry = nullptr;
    spa_hook coreListener{};
    spa_hook registryListener{};
    bool broken = false;
    int answered = -1;
    std::map<std::uint32_t, std::pair<std::string, std::string>> nodes;
};

// Held through a pointer so that the header needs no PipeWire types. The hook is linked into the
// stream's listener list and must stay at one address until the stream is destroyed.
struct PipeWireCapture::Hook {
    spa_hook listener{};
};

namespace {

// The loop's lock is recursive, so taking it again on a thread that already holds it is allowed.
// open() relies on this when it drops a capture on a failure path.
class LoopLock {
public:
    explicit LoopLock(pw_thread_loop* loop) : loop_(loop) { pw_thread_loop_lock(loop_); }
    ~LoopLock() { pw_thread_loop_unlock(loop_); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pw_thread_loop* loop_;
};

} // namespace

PipeWireCapture::PipeWireCapture(std::shared_ptr<Graph> graph, int channels, SamplesHandler samples,
                                 FlowHandler flow)
    : graph_(std::move(graph)), channels_(channels), samples_(std::move(samples)),
      flow_(std::move(flow)), hook_(std::make_unique<Hook>()) {}

std::unique_ptr<PipeWireCapture> PipeWireCapture::open(const SoundDeviceState& device, bool active,
                                                       SamplesHandler samples, FlowHandler flow) {
    const int channels = device.channelCount();
    // The channel bounds also protect later steps: info.position has SPA_AUDIO_MAX_CHANNELS
    // entries, serverPositions is read once per channel, and process() divides by a frame size
    // that must not be zero.
    if (device.graphNode.empty() || device.rate <= 0 || channels < 1 ||
        channels > static_cast<int>(SPA_AUDIO_MAX_CHANNELS) ||
        device.serverPositions.size() != static_cast<std::size_t>(channels)) {
        return nullptr;
    }
    auto graph = Graph::shared();
    if (graph->loop == nullptr || graph->context == nullptr) {
        return nullptr;
    }
    LoopLock lock(graph->loop);
    if (!graph->connected()) {
        return nullptr;
    }

    // A known node costs no wait. Right after connecting the table is still empty, so the first
    // look fails and the round trip fills it.
    if (!graph->hasNode(device.graphNode)) {
        graph->roundTrip();
        if (!graph->hasNode(device.graphNode)) {
            return nullptr;
        }
    }

    pw_properties* props = pw_properties_new(
        PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture", PW_KEY_APP_NAME, "Sorvane",
        PW_KEY_NODE_NAME, "sorvane-meter", PW_KEY_TARGET_OBJECT, device.graphNode.c_str(),
        // Metering one thing for good: never moved elsewhere when it goes.
        PW_KEY_NODE_DONT_RECONNECT, "true", nullptr);
    // Asks for the quantum as a fraction of a second: at 44100 Hz it reads "1024/44100", about 23
    // ms.
    pw_properties_setf(props, PW_KEY_NODE_LATENCY, "%d/%d", kQuantumFrames, device.rate);
    // An output's node is a sink, which takes sound in; this property makes the stream record what
    // the sink is given.
    if (device.kind == SoundDeviceState::Kind::Output) {
        pw_properties_set(props, PW_KEY_STREAM_CAPTURE_SINK, "true");
    }
    // Declared after the lock, so an early return destroys the capture while the lock is still
    // held.
    std::unique_ptr<PipeWireCapture> capture(
        new PipeWireCapture(graph, channels, std::move(samples), std::move(flow)));
    capture->stream_ = pw_stream_new(graph->core, "Sorvane meter", props);
    if (capture->stream_ == nullptr) {
        return nullptr;
    }
    static const pw_stream_events streamEvents = [] {
        pw_stream_events events{};
        events.version = PW_VERSION_STREAM_EVENTS;
        events.state_changed = [](void* data, pw_stream_state, pw_stream_state state, const char*) {
            static_cast<PipeWireCapture*>(data)->stateChanged(state);
        };
        events.process = [](void* data) { static_cast<PipeWireCapture*>(data)->process(); };
        return events;
    }();
    pw_stream_add_listener(capture->stream_, &capture->hook_->listener, &streamEvents,
                           capture.get());

    // The device's own rate and layout, so the stream's converter only hands samples over.
    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_F32;
    info.rate = static_cast<std::uint32_t>(device.rate);
    info.channels = static_cast<std::uint32_t>(channels);
    for (int i = 0; i < channels; ++i) {
        info.position[i] = spaPosition(device.serverPositions[static_cast<std::size_t>(i)]);
    }
    std::array<std::uint8_t, 1024> buffer{};
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer.data(), buffer.size());
    // The built format lies inside buffer, which therefore has to last until pw_stream_connect()
    // returns.
    const spa_pod* params[] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
    auto flags =
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS);
    if (!active) {
        flags = static_cast<pw_stream_flags>(flags | PW_STREAM_FLAG_INACTIVE);
    }
    if (pw_stream_connect(capture->stream_, PW_DIRECTION_INPUT, PW_ID_ANY, flags, params, 1) < 0) {
        return nullptr;
    }
    return capture;
}

// The members are destroyed after this body, so the hook and the handlers still exist while the
// stream is taken down.
PipeWireCapture::~PipeWireCapture() {
    if (stream_ == nullptr) {
        return;
    }
    LoopLock lock(graph_->loop);
    pw_stream_destroy(stream_);
}

void PipeWireCapture::setActive(bool active) {
    LoopLock lock(graph_->loop);
    pw_stream_set_active(stream_, active);
}

void PipeWireCapture::stateChanged(int state) {
    // Every state but streaming counts as not flowing, so false can come several times in a row,
    // and before the first true.
    flow_(state == PW_STREAM_STATE_STREAMING);
}

void PipeWireCapture::process() {
    const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(channels_);
    while (pw_buffer* buffer = pw_stream_dequeue_buffer(stream_)) {
        const spa_data& data = buffer->buffer->datas[0];
        if (data.data != nullptr && data.chunk != nullptr) {
            // Offset and size are clamped to the mapped area, the offset first so that the
            // subtraction cannot wrap below zero. With maxsize 8192 and offset 9000, the offset
            // becomes 8192, the size 0, and nothing is delivered.
            const std::uint32_t offset = std::min(data.chunk->offset, data.maxsize);
            const std::uint32_t size = std::min(data.chunk->size, data.maxsize - offset);
            // Division drops an incomplete last frame: in stereo a frame is 8 bytes, so 8196 bytes
            // give 1024 frames.
            const std::size_t frames = size / frameBytes;
            if (frames > 0) {
                samples_(reinterpret_cast<const float*>(
                             static_cast<const std::uint8_t*>(data.data) + offset),
                         frames);
            }
        }
        // Skipped buffers go back too, or the stream would run out of them. Once queued the memory
        // may be refilled, so a handler must not keep the sample pointer after it returns.
        pw_stream_queue_buffer(stream_, buffer);
    }
}

} // namespace sorvane
