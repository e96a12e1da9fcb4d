#include "platform/pulse_connection.h"

#include "platform/pulse_peak_monitor.h"
#include "platform/pulse_speaker_order.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <sys/timerfd.h>
#include <unistd.h>

namespace sorvane {

namespace {

constexpr auto kRetryInterval = std::chrono::milliseconds(500);
// A server that accepts the connection but never answers (a stopped process) is given up
// on after this long and tried again.
constexpr auto kAttemptTimeout = std::chrono::seconds(2);
constexpr long kHousekeepingPeriodNs = 100L * 1000 * 1000;

std::uint32_t toRaw(double volume) {
    if (!(volume > 0.0)) {
        return PA_VOLUME_MUTED;
    }
    const double raw = std::round(volume * PA_VOLUME_NORM);
    return raw >= PA_VOLUME_MAX ? PA_VOLUME_MAX : static_cast<std::uint32_t>(raw);
}

} // namespace

PulseConnection::LoopLock::LoopLock(pa_threaded_mainloop* loop)
    : locked_(loop != nullptr && !pa_threaded_mainloop_in_thread(loop) ? loop : nullptr) {
    if (locked_ != nullptr) {
        pa_threaded_mainloop_lock(locked_);
    }
}

PulseConnection::LoopLock::~LoopLock() {
    if (locked_ != nullptr) {
        pa_threaded_mainloop_unlock(locked_);
    }
}

std::shared_ptr<PulseConnection> PulseConnection::shared() {
    // Kept for the life of the process: its users come and go (a volume control every
    // second), the connection stays.
    static const std::shared_ptr<PulseConnection> instance(new PulseConnection);
    return instance;
}

PulseConnection::PulseConnection() : created_(Clock::now()) {
    loop_ = pa_threaded_mainloop_new();
    // A monotonic timer file drives the housekeeping: it does not jump with the wall clock.
    housekeepingTimer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (loop_ != nullptr && housekeepingTimer_ >= 0) {
        pa_threaded_mainloop_set_name(loop_, "sorvane-sound");
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
        housekeepingEvent_ = api->io_new(
            api, housekeepingTimer_, PA_IO_EVENT_INPUT,
            [](pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self) {
                std::uint64_t expirations = 0;
                if (read(fd, &expirations, sizeof expirations) > 0) {
                    static_cast<PulseConnection*>(self)->housekeeping();
                }
            },
            this);
        // The first turn comes at once and makes the first attempt, on the sound thread.
        const itimerspec period{{0, kHousekeepingPeriodNs}, {0, 1}};
        timerfd_settime(housekeepingTimer_, 0, &period, nullptr);
        if (pa_threaded_mainloop_start(loop_) < 0) {
            api->io_free(housekeepingEvent_);
            housekeepingEvent_ = nullptr;
            pa_threaded_mainloop_free(loop_);
            loop_ = nullptr;
        }
    } else if (loop_ != nullptr) {
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }
    if (loop_ == nullptr) {
        warn("cannot start the sound-server thread; the meter shows silence");
        std::lock_guard lock(mirrorMutex_);
        state_ = State::Down;
        firstAttemptSettled_ = true;
    }
}

PulseConnection::~PulseConnection() {
    if (loop_ == nullptr) {
        if (housekeepingTimer_ >= 0) {
            close(housekeepingTimer_);
        }
        return;
    }
    pa_threaded_mainloop_lock(loop_);
    if (context_ != nullptr) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        retired_.push_back(context_);
        context_ = nullptr;
    }
    for (pa_context* context : retired_) {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    retired_.clear();
    pa_threaded_mainloop_get_api(loop_)->io_free(housekeepingEvent_);
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
    close(housekeepingTimer_);
}

void PulseConnection::warn(const std::string& message) {
    std::fprintf(stderr, "sorvane: warning: %s\n", message.c_str());
}

SoundSinkState PulseConnection::stateOf(const SinkRecord& record) {
    SoundSinkState state;
    state.name = record.name;
    state.monitorSource = record.monitorSource;
    state.serverPositions = record.serverPositions;
    state.speakerToServer = record.speakerToServer;
    for (int server : record.speakerToServer) {
        const auto i = static_cast<std::size_t>(server);
        const std::uint32_t raw = i < record.rawVolumes.size() ? record.rawVolumes[i] : 0;
        state.volumes.push_back(static_cast<double>(raw) / PA_VOLUME_NORM);
    }
    state.muted = record.muted;
    state.volumeSteps = record.volumeSteps;
    state.hardwareVolume = record.hardwareVolume;
    state.hardwareMute = record.hardwareMute;
    return state;
}

bool PulseConnection::waitForFirstAttempt(std::chrono::milliseconds limit) {
    // The limit counts from the connection's start, not from each caller's: however many
    // objects are made while a stopped server keeps the first attempt open, together they
    // wait no longer than one.
    std::unique_lock lock(mirrorMutex_);
    firstAttemptDone_.wait_until(lock, created_ + limit, [this] { return firstAttemptSettled_; });
    return state_ == State::Synced;
}

bool PulseConnection::synced() const {
    std::lock_guard lock(mirrorMutex_);
    return state_ == State::Synced;
}

std::optional<std::string> PulseConnection::defaultSinkName() const {
    std::lock_guard lock(mirrorMutex_);
    if (state_ != State::Synced || defaultSink_.empty()) {
        return std::nullopt;
    }
    return defaultSink_;
}

std::optional<SoundSinkState> PulseConnection::sink(const std::string& name) const {
    std::lock_guard lock(mirrorMutex_);
    const auto found = sinks_.find(name);
    if (found == sinks_.end()) {
        return std::nullopt;
    }
    return stateOf(found->second);
}

bool PulseConnection::setSinkVolumes(const std::string& name,
                                     const std::vector<double>& speakerVolumes) {
    LoopLock lock(loop_);
    if (context_ == nullptr) {
        return false;
    }
    pa_cvolume volume{};
    {
        std::lock_guard mirror(mirrorMutex_);
        const auto found = sinks_.find(name);
        if (state_ != State::Synced || found == sinks_.end() ||
            speakerVolumes.size() != found->second.speakerToServer.size() ||
            speakerVolumes.size() > PA_CHANNELS_MAX) {
            return false;
        }
        SinkRecord& record = found->second;
        volume.channels = static_cast<std::uint8_t>(speakerVolumes.size());
        for (std::size_t s = 0; s < speakerVolumes.size(); ++s) {
            volume.values[record.speakerToServer[s]] = toRaw(speakerVolumes[s]);
        }
        record.rawVolumes.assign(volume.values, volume.values + volume.channels);
        ++record.pendingChanges;
    }
    pa_operation* operation = pa_context_set_sink_volume_by_name(
        context_, name.c_str(), &volume,
        &PulseConnection::changeDone, this);
    return trackChange(name, operation);
}

bool PulseConnection::setSinkMute(const std::string& name, bool muted) {
    LoopLock lock(loop_);
    if (context_ == nullptr) {
        return false;
    }
    {
        std::lock_guard mirror(mirrorMutex_);
        const auto found = sinks_.find(name);
        if (state_ != State::Synced || found == sinks_.end()) {
            return false;
        }
        found->second.muted = muted;
        ++found->second.pendingChanges;
    }
    pa_operation* operation = pa_context_set_sink_mute_by_name(
        context_, name.c_str(), muted ? 1 : 0,
        &PulseConnection::changeDone, this);
    return trackChange(name, operation);
}

void PulseConnection::serverInfoReceived(pa_context* context, const pa_server_info* info,
                                         void* self) {
    auto* connection = static_cast<PulseConnection*>(self);
    if (context == connection->context_) {
        connection->onServerInfo(info);
    }
}

void PulseConnection::changeDone(pa_context* context, int success, void* self) {
    auto* connection = static_cast<PulseConnection*>(self);
    if (context == connection->context_) {
        connection->onChangeDone(success != 0);
    }
}

bool PulseConnection::trackChange(const std::string& name, pa_operation* operation) {
    if (operation == nullptr) {
        // The change never left: undo its mark and take the server's word for the state.
        {
            std::lock_guard mirror(mirrorMutex_);
            if (auto found = sinks_.find(name); found != sinks_.end()) {
                found->second.pendingChanges = std::max(0, found->second.pendingChanges - 1);
            }
        }
        refreshSink(name);
        return false;
    }
    changesInFlight_.push_back(name);
    pa_operation_unref(operation);
    return true;
}

int PulseConnection::addSinkListener(const std::string& name, SinkListener listener) {
    LoopLock lock(loop_);
    const int id = nextListenerId_++;
    listeners_.emplace(id, std::make_pair(name, std::move(listener)));
    return id;
}

void PulseConnection::removeSinkListener(int id) {
    LoopLock lock(loop_);
    listeners_.erase(id);
}

void PulseConnection::registerMonitor(PulsePeakMonitor* monitor) {
    LoopLock lock(loop_);
    monitors_.push_back(monitor);
    if (synced()) {
        if (auto state = sink(monitor->sinkName()); state) {
            monitor->sinkAvailable(*state);
        }
    }
}

void PulseConnection::unregisterMonitor(PulsePeakMonitor* monitor) {
    LoopLock lock(loop_);
    std::erase(monitors_, monitor);
}

void PulseConnection::startAttempt() {
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Sorvane");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "sorvane");
    context_ =
        pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "Sorvane", properties);
    pa_proplist_free(properties);
    attemptStarted_ = Clock::now();
    {
        std::lock_guard lock(mirrorMutex_);
        state_ = State::Connecting;
    }
    if (context_ == nullptr) {
        fail("cannot create a sound-server context");
        return;
    }
    pa_context_set_state_callback(
        context_,
        [](pa_context* context, void* self) {
            auto* connection = static_cast<PulseConnection*>(self);
            if (context == connection->context_) {
                connection->onContextState();
            }
        },
        this);
    // Never autospawn: a server the user stopped stays stopped, and spawning one would hold
    // this thread for as long as the new server takes to start.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 &&
        context_ != nullptr) {
        fail(pa_strerror(pa_context_errno(context_)));
    }
}

void PulseConnection::fail(const std::string& reason) {
    for (PulsePeakMonitor* monitor : monitors_) {
        monitor->connectionLost();
    }
    if (context_ != nullptr) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        retired_.push_back(context_);
        context_ = nullptr;
    }
    changesInFlight_.clear();
    awaitingServerInfo_ = false;
    awaitingSinkList_ = false;
    {
        std::lock_guard lock(mirrorMutex_);
        sinks_.clear();
        defaultSink_.clear();
        state_ = State::Down;
        firstAttemptSettled_ = true;
    }
    firstAttemptDone_.notify_all();
    nextAttempt_ = Clock::now() + kRetryInterval;
    // One line per outage, however many attempts it takes to end it.
    if (!outageWarned_) {
        outageWarned_ = true;
        warn(everSynced_
                 ? "lost the sound server (" + reason + "); reconnecting"
                 : "cannot reach the sound server (" + reason + "); the meter shows silence");
    }
}

void PulseConnection::housekeeping() {
    for (pa_context* context : retired_) {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    retired_.clear();

    const auto now = Clock::now();
    if (context_ == nullptr) {
        if (now >= nextAttempt_) {
            startAttempt();
        }
    } else if (!synced() && now - attemptStarted_ > kAttemptTimeout) {
        fail("no answer");
    }
    for (PulsePeakMonitor* monitor : monitors_) {
        monitor->checkWatchdog(now);
    }
}

void PulseConnection::onContextState() {
    switch (pa_context_get_state(context_)) {
    case PA_CONTEXT_READY: {
        pa_context_set_subscribe_callback(
            context_,
            [](pa_context* context, pa_subscription_event_type_t type, std::uint32_t index,
               void* self) {
                auto* connection = static_cast<PulseConnection*>(self);
                if (context == connection->context_) {
                    connection->onSubscription(static_cast<unsigned>(type), index);
                }
            },
            this);
        const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK |
                                                              PA_SUBSCRIPTION_MASK_SERVER);
        if (pa_operation* op = pa_context_subscribe(context_, mask, nullptr, nullptr)) {
            pa_operation_unref(op);
        }
        awaitingServerInfo_ = true;
        awaitingSinkList_ = true;
        pa_operation* serverInfo = pa_context_get_server_info(
            context_,
            &PulseConnection::serverInfoReceived, this);
        pa_operation* sinkList = pa_context_get_sink_info_list(
            context_,
            [](pa_context* context, const pa_sink_info* info, int eol, void* self) {
                auto* connection = static_cast<PulseConnection*>(self);
                if (context != connection->context_) {
                    return;
                }
                if (eol != 0) {
                    connection->onSinkListEnd();
                } else {
                    connection->onSinkInfo(info);
                }
            },
            this);
        if (serverInfo == nullptr || sinkList == nullptr) {
            if (serverInfo != nullptr) {
                pa_operation_unref(serverInfo);
            }
            if (sinkList != nullptr) {
                pa_operation_unref(sinkList);
            }
            fail(pa_strerror(pa_context_errno(context_)));
            return;
        }
        pa_operation_unref(serverInfo);
        pa_operation_unref(sinkList);
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        fail(pa_strerror(pa_context_errno(context_)));
        break;
    default:
        break;
    }
}

void PulseConnection::onServerInfo(const pa_server_info* info) {
    {
        std::lock_guard lock(mirrorMutex_);
        defaultSink_ = info != nullptr && info->default_sink_name != nullptr
                           ? info->default_sink_name
                           : std::string();
    }
    if (awaitingServerInfo_) {
        awaitingServerInfo_ = false;
        syncStepDone();
    }
}

void PulseConnection::onSinkListEnd() {
    if (awaitingSinkList_) {
        awaitingSinkList_ = false;
        syncStepDone();
    }
}

void PulseConnection::syncStepDone() {
    if (awaitingServerInfo_ || awaitingSinkList_) {
        return;
    }
    std::vector<SoundSinkState> states;
    {
        std::lock_guard lock(mirrorMutex_);
        state_ = State::Synced;
        firstAttemptSettled_ = true;
        for (const auto& [name, record] : sinks_) {
            states.push_back(stateOf(record));
        }
    }
    firstAttemptDone_.notify_all();
    everSynced_ = true;
    outageWarned_ = false;
    for (PulsePeakMonitor* monitor : monitors_) {
        for (const SoundSinkState& state : states) {
            monitor->sinkAvailable(state);
        }
    }
}

void PulseConnection::onSinkInfo(const pa_sink_info* info) {
    if (info == nullptr || info->name == nullptr) {
        return;
    }
    SinkRecord fresh;
    fresh.index = info->index;
    fresh.name = info->name;
    fresh.monitorSource = info->monitor_source_name != nullptr ? info->monitor_source_name : "";
    for (unsigned i = 0; i < info->channel_map.channels; ++i) {
        fresh.serverPositions.push_back(info->channel_map.map[i]);
    }
    fresh.speakerToServer = speakerOrderOf(fresh.serverPositions);
    fresh.rawVolumes.assign(info->volume.values, info->volume.values + info->volume.channels);
    fresh.rawVolumes.resize(fresh.serverPositions.size(), PA_VOLUME_MUTED);
    fresh.muted = info->mute != 0;
    fresh.volumeSteps = static_cast<int>(std::max<std::uint32_t>(info->n_volume_steps, 2));
    fresh.hardwareVolume = (info->flags & PA_SINK_HW_VOLUME_CTRL) != 0;
    fresh.hardwareMute = (info->flags & PA_SINK_HW_MUTE_CTRL) != 0;

    bool changed = false;
    SoundSinkState state;
    {
        std::lock_guard lock(mirrorMutex_);
        std::erase_if(sinks_, [&](const auto& entry) {
            return entry.second.index == fresh.index && entry.first != fresh.name;
        });
        const auto found = sinks_.find(fresh.name);
        if (found != sinks_.end()) {
            const SinkRecord& old = found->second;
            fresh.pendingChanges = old.pendingChanges;
            if (fresh.pendingChanges > 0) {
                fresh.rawVolumes = old.rawVolumes;
                fresh.muted = old.muted;
            }
            changed = fresh.rawVolumes != old.rawVolumes || fresh.muted != old.muted;
            found->second = fresh;
        } else {
            sinks_.emplace(fresh.name, fresh);
        }
        state = stateOf(fresh);
    }
    if (changed) {
        notifyListeners(state, false);
    }
    if (synced()) {
        for (PulsePeakMonitor* monitor : monitors_) {
            monitor->sinkAvailable(state);
        }
    }
}

void PulseConnection::onSinkRemoved(std::uint32_t index) {
    std::lock_guard lock(mirrorMutex_);
    std::erase_if(sinks_, [&](const auto& entry) { return entry.second.index == index; });
}

void PulseConnection::onSubscription(unsigned eventType, std::uint32_t index) {
    const unsigned facility = eventType & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const unsigned kind = eventType & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    pa_operation* operation = nullptr;
    if (facility == PA_SUBSCRIPTION_EVENT_SINK) {
        if (kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
            onSinkRemoved(index);
            return;
        }
        operation = pa_context_get_sink_info_by_index(
            context_, index,
            [](pa_context* context, const pa_sink_info* info, int eol, void* self) {
                auto* connection = static_cast<PulseConnection*>(self);
                if (context == connection->context_ && eol == 0) {
                    connection->onSinkInfo(info);
                }
            },
            this);
    } else if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
        operation = pa_context_get_server_info(
            context_,
            &PulseConnection::serverInfoReceived, this);
    }
    if (operation != nullptr) {
        pa_operation_unref(operation);
    }
}

void PulseConnection::refreshSink(const std::string& name) {
    if (context_ == nullptr) {
        return;
    }
    pa_operation* operation = pa_context_get_sink_info_by_name(
        context_, name.c_str(),
        [](pa_context* context, const pa_sink_info* info, int eol, void* self) {
            auto* connection = static_cast<PulseConnection*>(self);
            if (context == connection->context_ && eol == 0) {
                connection->onSinkInfo(info);
            }
        },
        this);
    if (operation != nullptr) {
        pa_operation_unref(operation);
    }
}

void PulseConnection::onChangeDone(bool success) {
    if (changesInFlight_.empty()) {
        return;
    }
    const std::string name = changesInFlight_.front();
    changesInFlight_.pop_front();
    std::optional<SoundSinkState> state;
    {
        std::lock_guard lock(mirrorMutex_);
        if (auto found = sinks_.find(name); found != sinks_.end()) {
            found->second.pendingChanges = std::max(0, found->second.pendingChanges - 1);
            state = stateOf(found->second);
        }
    }
    if (!success) {
        // The mirror shows what was asked for; fetch what the device really has.
        refreshSink(name);
    } else if (state) {
        notifyListeners(*state, true);
    }
}

void PulseConnection::notifyListeners(const SoundSinkState& state, bool causedHere) {
    std::vector<int> ids;
    for (const auto& [id, entry] : listeners_) {
        if (entry.first == state.name) {
            ids.push_back(id);
        }
    }
    // A listener may remove itself or others while being told; look each one up afresh.
    for (int id : ids) {
        if (auto found = listeners_.find(id); found != listeners_.end()) {
            const SinkListener listener = found->second.second;
            listener(state, causedHere);
        }
    }
}

} // namespace sorvane
