/*
 * Keeps one connection to a PulseAudio or PipeWire sound server and a local copy of its outputs,
 * inputs and playback streams. A timer on the library's own thread starts attempts, gives up on
 * silent ones and paces itself; once a context is ready, four requests fill the copy, and later
 * server events refetch or remove single records. Readers copy out of the table under
 * mirrorMutex_, without waiting for the server. Changes are written into the table first and then
 * sent, and a count of unanswered changes shields them from older reports. The context, listeners,
 * monitors and queue of changes belong to the loop lock instead; where both locks are needed, the
 * loop lock is taken first and mirrorMutex_ second.
 */
#include "platform/pulse_connection.h"

#include "platform/pulse_peak_monitor.h"
#include "platform/pulse_speaker_order.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string_view>

#include <sys/timerfd.h>
#include <unistd.h>

namespace sorvane {

namespace {

// Compared with the clock on housekeeping turns, so a retry starts on the first turn after this
// time has passed, up to one short period later.
constexpr auto kRetryInterval = std::chrono::milliseconds(500);
// A server that accepts the connection but never answers (a stopped process) is given up
// on after this long and tried again.
constexpr auto kAttemptTimeout = std::chrono::seconds(2);
// The pace while something needs watching: no synced connection yet, a context waiting to be
// released, or a monitor with sound flowing.
constexpr long kHousekeepingPeriodNs = 100L * 1000 * 1000;
// The pace once synced with nothing flowing, to wake the processor less often.
constexpr long kRestingHousekeepingPeriodNs = 1000L * 1000 * 1000;

// Atomic because warn() runs on the sound thread while silenceWarnings() may be called from
// another one.
std::atomic<bool> warningsSilenced{false};

// Turns a linear factor of the server's full volume into its integer scale: 1.0 becomes
// PA_VOLUME_NORM (65536) and 0.5 becomes 32768. Values above 1.0 amplify and are allowed up to
// PA_VOLUME_MAX.
std::uint32_t toRaw(double volume) {
    // Written as a negation so that NaN, which fails every comparison, ends up muted along with
    // zero and negative values.
    if (!(volume > 0.0)) {
        return PA_VOLUME_MUTED;
    }
    const double raw = std::round(volume * PA_VOLUME_NORM);
    // The limit is tested while the value is still a double; casting a number too large for 32
    // bits would be undefined.
    return raw >= PA_VOLUME_MAX ? PA_VOLUME_MAX : static_cast<std::uint32_t>(raw);
}

} // namespace

// Takes the loop lock unless the caller already runs on the loop's thread. Callbacks run there
// with the lock held, and the library does not allow taking it again from that thread. This lets
// the public methods be called both from outside and from within a listener or monitor.
PulseConnection::LoopLock::LoopLock(pa_threaded_mainloop* loop)
    : locked_(loop != nullptr && !pa_threaded_mainloop_in_thread(loop) ? loop : nullptr) {
    if (locked_ != nullptr) {
        pa_threaded_mainloop_lock(locked_);
    }
}

PulseConnection::LoopLock::~LoopLock() {
    // Empty when the constructor took nothing, so a nested use inside a callback does not release
    // the lock the loop itself holds.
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

// Sets up the loop and its timer but does not connect; that is left to the first housekeeping
// turn. If any part cannot be had, the object stays usable with loop_ null: LoopLock then does
// nothing, setters return false and readers find an empty table.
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
                // Reading the count of expirations is what makes the timer file unreadable again;
                // without it the loop would be woken over and over. A read that yields nothing
                // skips the turn.
                if (read(fd, &expirations, sizeof expirations) > 0) {
                    static_cast<PulseConnection*>(self)->housekeeping();
                }
            },
            this);
        // The first turn comes at once and makes the first attempt, on the sound thread.
        const itimerspec period{{0, kHousekeepingPeriodNs}, {0, 1}};
        // The first expiry is 1 ns rather than 0, because a zero value would disarm the timer
        // instead of firing it at once.
        timerfd_settime(housekeepingTimer_, 0, &period, nullptr);
        // Remembered so that paceHousekeeping() can tell whether the timer needs setting again.
        housekeepingPeriodNs_ = kHousekeepingPeriodNs;
        if (pa_threaded_mainloop_start(loop_) < 0) {
            // The event belongs to the loop and has to be freed before it. The timer file stays
            // open here and is closed by the destructor.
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
        // No attempt will ever be made, so the first one counts as settled; otherwise
        // waitForFirstAttempt() would sit out its whole limit.
        firstAttemptSettled_ = true;
    }
}

// Takes things down in the reverse order of their dependence: contexts and the timer event under
// the loop lock, then the thread, then the loop, and the timer file last, when nothing polls it
// any more.
PulseConnection::~PulseConnection() {
    if (loop_ == nullptr) {
        if (housekeepingTimer_ >= 0) {
            close(housekeepingTimer_);
        }
        return;
    }
    pa_threaded_mainloop_lock(loop_);
    if (context_ != nullptr) {
        // Cleared before the disconnect below, which changes the context's state and would
        // otherwise call back into an object being destroyed.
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
    // Stopping waits for the thread to finish, and the thread needs this lock to do so; holding it
    // across the next call would deadlock.
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
    close(housekeepingTimer_);
}

void PulseConnection::silenceWarnings() {
    warningsSilenced = true;
}

void PulseConnection::warn(const std::string& message) {
    if (!warningsSilenced) {
        std::fprintf(stderr, "sorvane: warning: %s\n", message.c_str());
    }
}

// The key of the device table, the listeners and the queue of changes. The kind's number in front
// keeps an output and an input of the same name apart.
std::string PulseConnection::keyOf(Kind kind, const std::string& name) {
    return std::to_string(static_cast<int>(kind)) + ":" + name;
}

// Builds the copy handed to callers. The caller must hold mirrorMutex_, because an output's
// quietness and a stream's recording source are worked out from other records in the table.
SoundDeviceState PulseConnection::stateOf(const DeviceRecord& record) const {
    SoundDeviceState state;
    state.kind = record.kind;
    state.name = record.name;
    state.description = record.description;
    state.application = record.application;
    state.binary = record.binary;
    state.rate = record.rate;
    state.graphNode = record.graphNode;
    switch (record.kind) {
    case Kind::Output:
        state.recordSource = record.monitorSource;
        // Only streams sound in an output. A stream is known from its creation, while it
        // still fills its buffer, so the recording wakes before its first sound is mixed; and
        // the server's own idea of a running sink counts recordings of its monitor, which
        // under PipeWire keep it running for good.
        state.quiet = std::none_of(devices_.begin(), devices_.end(), [&](const auto& entry) {
            const DeviceRecord& other = entry.second;
            return other.kind == Kind::Stream && other.sinkIndex == record.index && !other.quiet;
        });
        break;
    case Kind::Input:
        state.recordSource = record.name;
        break;
    case Kind::Stream:
        // A stream is recorded through the monitor of the output it plays into, narrowed to its
        // own index, so source and rate come from that output. While the output's record is not in
        // the table, recordSource and rate keep what they had.
        state.monitorStream = record.index;
        for (const auto& [key, other] : devices_) {
            if (other.kind == Kind::Output && other.index == record.sinkIndex) {
                state.recordSource = other.monitorSource;
                state.rate = other.rate;
            }
        }
        break;
    }
    state.serverPositions = record.serverPositions;
    state.speakerToServer = record.speakerToServer;
    // Reorders the server's channels into speaker order. With speakerToServer {1, 0} and raw
    // volumes {65536, 32768}, the result is {0.5, 1.0}. A channel number outside the raw volumes,
    // a negative one included, reads as 0.
    for (int server : record.speakerToServer) {
        const auto i = static_cast<std::size_t>(server);
        const std::uint32_t raw = i < record.rawVolumes.size() ? record.rawVolumes[i] : 0;
        state.volumes.push_back(static_cast<double>(raw) / PA_VOLUME_NORM);
    }
    state.muted = record.muted;
    state.volumeSteps = record.volumeSteps;
    state.hardwareVolume = record.hardwareVolume;
    state.hardwareMute = record.hardwareMute;
    // An output's value was worked out from its streams above and must not be overwritten by the
    // record's own field.
    if (record.kind != Kind::Output) {
        state.quiet = record.quiet;
    }
    return state;
}

// True when the connection is synced on return; false covers a failed attempt as well as a passed
// limit. Once the first attempt is settled it stays so, and later calls return at once with the
// present state, even during an outage.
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

// Nothing is given while unsynced or when the server named no default, so callers need not tell an
// empty name from a real one.
std::optional<std::string> PulseConnection::defaultSinkName() const {
    std::lock_guard lock(mirrorMutex_);
    if (state_ != State::Synced || defaultSink_.empty()) {
        return std::nullopt;
    }
    return defaultSink_;
}

// Looks only at the table, not at the state, so a record can be had as soon as it is stored, even
// while the rest of the first listing is still arriving. After a failure the table is empty and
// nothing is found.
std::optional<SoundDeviceState> PulseConnection::device(Kind kind, const std::string& name) const {
    std::lock_guard lock(mirrorMutex_);
    const auto found = devices_.find(keyOf(kind, name));
    if (found == devices_.end()) {
        return std::nullopt;
    }
    return stateOf(found->second);
}

// Matches on the finished state, not on the raw record, so each stream returned already carries
// its output's monitor and rate.
std::vector<SoundDeviceState> PulseConnection::streamsOf(const std::string& application) const {
    std::lock_guard lock(mirrorMutex_);
    std::vector<SoundDeviceState> streams;
    for (const auto& [key, record] : devices_) {
        if (record.kind == Kind::Stream) {
            if (SoundDeviceState state = stateOf(record); state.playsFor(application)) {
                streams.push_back(std::move(state));
            }
        }
    }
    return streams;
}

// Not reset by fail(): during an outage this still tells what the last server answered.
bool PulseConnection::servedByPipeWire() const {
    std::lock_guard lock(mirrorMutex_);
    return pipeWire_;
}

// Empty unless synced, so a half-filled listing is not taken for the whole set.
SoundInventory PulseConnection::inventory() const {
    std::lock_guard lock(mirrorMutex_);
    SoundInventory inventory;
    if (state_ != State::Synced) {
        return inventory;
    }
    for (const auto& [key, record] : devices_) {
        switch (record.kind) {
        case Kind::Output:
            inventory.outputs.push_back({record.name, record.description});
            break;
        case Kind::Input:
            inventory.inputs.push_back({record.name, record.description});
            break;
        case Kind::Stream:
            // The application's name is preferred, then its program file; a stream with neither
            // cannot be chosen by name and is left out. An application with two streams is added
            // twice here.
            if (!record.application.empty() || !record.binary.empty()) {
                inventory.applications.push_back(!record.application.empty() ? record.application
                                                                             : record.binary);
            }
            break;
        }
    }
    return inventory;
}

// Takes one volume per speaker, in speaker order. The table shows the new volumes before the
// server has them, so a control reads back at once what it set. True means the request was sent,
// not that the device accepted it; onChangeDone() deals with the outcome.
bool PulseConnection::setVolumes(Kind kind, const std::string& name,
                                 const std::vector<double>& speakerVolumes) {
    LoopLock lock(loop_);
    if (context_ == nullptr) {
        return false;
    }
    const std::string key = keyOf(kind, name);
    pa_cvolume volume{};
    std::uint32_t index = 0;
    {
        std::lock_guard mirror(mirrorMutex_);
        const auto found = devices_.find(key);
        // The number of volumes must match the record's present channels. A caller working from an
        // older state, from before the device changed its layout, is refused here rather than
        // having values land on wrong channels.
        if (state_ != State::Synced || found == devices_.end() ||
            speakerVolumes.size() != found->second.speakerToServer.size() ||
            speakerVolumes.size() > PA_CHANNELS_MAX) {
            return false;
        }
        DeviceRecord& record = found->second;
        index = record.index;
        volume.channels = static_cast<std::uint8_t>(speakerVolumes.size());
        for (std::size_t s = 0; s < speakerVolumes.size(); ++s) {
            // The reverse of the mapping in stateOf(): with speakerToServer {1, 0}, volumes {0.5,
            // 1.0} are sent as channel 1 = 32768 and channel 0 = 65536.
            volume.values[record.speakerToServer[s]] = toRaw(speakerVolumes[s]);
        }
        record.rawVolumes.assign(volume.values, volume.values + volume.channels);
        // While this is above zero, store() keeps the values written here, so a report sent before
        // the change took effect does not make the control jump back.
        ++record.pendingChanges;
    }
    // mirrorMutex_ is released by now but the loop lock is not. The answer cannot be handled until
    // trackChange() has queued the key it will be matched with.
    pa_operation* operation = nullptr;
    switch (kind) {
    case Kind::Output:
        operation = pa_context_set_sink_volume_by_name(context_, name.c_str(), &volume,
                                                       &PulseConnection::changeDone, this);
        break;
    case Kind::Input:
        operation = pa_context_set_source_volume_by_name(context_, name.c_str(), &volume,
                                                         &PulseConnection::changeDone, this);
        break;
    case Kind::Stream:
        // Streams have no call by name; the index copied from the record under the mutex is used
        // instead.
        operation = pa_context_set_sink_input_volume(context_, index, &volume,
                                                     &PulseConnection::changeDone, this);
        break;
    }
    return trackChange(key, operation);
}

// Follows the same path as setVolumes(): mark the record, send, then queue the key. The pending
// count is shared between the two, so an unanswered mute also holds back reported volumes.
bool PulseConnection::setMute(Kind kind, const std::string& name, bool muted) {
    LoopLock lock(loop_);
    if (context_ == nullptr) {
        return false;
    }
    const std::string key = keyOf(kind, name);
    std::uint32_t index = 0;
    {
        std::lock_guard mirror(mirrorMutex_);
        const auto found = devices_.find(key);
        if (state_ != State::Synced || found == devices_.end()) {
            return false;
        }
        index = found->second.index;
        found->second.muted = muted;
        ++found->second.pendingChanges;
    }
    const int mute = muted ? 1 : 0;
    pa_operation* operation = nullptr;
    switch (kind) {
    case Kind::Output:
        operation = pa_context_set_sink_mute_by_name(context_, name.c_str(), mute,
                                                     &PulseConnection::changeDone, this);
        break;
    case Kind::Input:
        operation = pa_context_set_source_mute_by_name(context_, name.c_str(), mute,
                                                       &PulseConnection::changeDone, this);
        break;
    case Kind::Stream:
        operation = pa_context_set_sink_input_mute(context_, index, mute,
                                                   &PulseConnection::changeDone, this);
        break;
    }
    return trackChange(key, operation);
}

void PulseConnection::serverInfoReceived(pa_context* context, const pa_server_info* info,
                                         void* self) {
    auto* connection = static_cast<PulseConnection*>(self);
    // An answer can still arrive for a context that fail() has given up; it describes a server
    // connection whose table was already cleared, so it is dropped.
    if (context == connection->context_) {
        connection->onServerInfo(info);
    }
}

void PulseConnection::changeDone(pa_context* context, int success, void* self) {
    auto* connection = static_cast<PulseConnection*>(self);
    // Answers from an earlier context must not take a key off the queue, which by then belongs to
    // the new one.
    if (context == connection->context_) {
        connection->onChangeDone(success != 0);
    }
}

// Called after a change is marked in the table, with the loop lock held. It either queues the key
// for the coming answer or, when nothing was sent, takes the mark back.
bool PulseConnection::trackChange(const std::string& key, pa_operation* operation) {
    if (operation == nullptr) {
        // The change never left: undo its mark and take the server's word for the state.
        {
            std::lock_guard mirror(mirrorMutex_);
            if (auto found = devices_.find(key); found != devices_.end()) {
                found->second.pendingChanges = std::max(0, found->second.pendingChanges - 1);
            }
        }
        refresh(key);
        return false;
    }
    // Changes are answered in the order they were sent, so a plain queue is enough to tell which
    // device an answer is about.
    changesInFlight_.push_back(key);
    // Gives up this side's reference only; the request goes on and its callback still comes.
    pa_operation_unref(operation);
    return true;
}

// The device need not exist yet: listeners are matched by key when something is reported, and they
// survive an outage, since fail() does not touch them.
int PulseConnection::addListener(Kind kind, const std::string& name, DeviceListener listener) {
    LoopLock lock(loop_);
    const int id = nextListenerId_++;
    listeners_.emplace(id, std::make_pair(keyOf(kind, name), std::move(listener)));
    return id;
}

// Listeners run on the sound thread under the loop lock. Called from another thread, this waits
// for a running one to end, and the listener is not called after it returns.
void PulseConnection::removeListener(int id) {
    LoopLock lock(loop_);
    listeners_.erase(id);
}

// The pointer is borrowed, so the monitor must unregister before it is destroyed. One that arrives
// after the sync is told at once; an earlier one is told when syncStepDone() completes.
void PulseConnection::registerMonitor(PulsePeakMonitor* monitor) {
    LoopLock lock(loop_);
    monitors_.push_back(monitor);
    if (synced()) {
        monitor->devicesChanged();
    }
}

void PulseConnection::unregisterMonitor(PulsePeakMonitor* monitor) {
    // Held so that the sound thread is not in the middle of calling this monitor when it is taken
    // out.
    LoopLock lock(loop_);
    std::erase(monitors_, monitor);
}

// Begins one attempt on the sound thread; housekeeping() calls it when there is no context. It
// returns without waiting: the outcome comes through onContextState(), or through the time limit
// when no answer comes.
void PulseConnection::startAttempt() {
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Sorvane");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "sorvane");
    context_ =
        pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "Sorvane", properties);
    pa_proplist_free(properties);
    // Set before anything can fail or answer, since housekeeping() measures the time limit from
    // here.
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
        // Reached only if context_ is still set: the connect call can report its failure through
        // the state callback, and fail() has then already run and cleared it. Without that test
        // the errno call would get a null context.
        fail(pa_strerror(pa_context_errno(context_)));
    }
}

// Ends the present attempt or connection and schedules the next. Every failure after the loop has
// started comes through here, whether at creation, on connecting, while syncing, by time limit or
// by loss of a working server.
void PulseConnection::fail(const std::string& reason) {
    for (PulsePeakMonitor* monitor : monitors_) {
        monitor->connectionLost();
    }
    if (context_ != nullptr) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        // Not released here, because this may be running inside one of this context's own
        // callbacks. The next housekeeping turn disconnects it, with none of its calls on the
        // stack.
        retired_.push_back(context_);
        context_ = nullptr;
    }
    // The answers to these changes will be dropped with their context. Keys left behind would be
    // matched with the next connection's answers.
    changesInFlight_.clear();
    syncStepsLeft_ = 0;
    {
        std::lock_guard lock(mirrorMutex_);
        devices_.clear();
        defaultSink_.clear();
        state_ = State::Down;
        // A failure settles the first attempt too, so waiters learn about a missing server at once
        // instead of using up their limit.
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
    // Reconnection attempts are due within the retry interval.
    paceHousekeeping();
}

// One turn of the timer, on the sound thread. Given-up contexts are released first, so an old
// connection is gone before a new attempt is started.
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
        monitor->housekeeping(now);
    }
    // Looked at again on each turn, because a finished sync or a monitor's sound starting or
    // stopping changes the pace without a call from there.
    paceHousekeeping();
}

// Chooses the timer's period from what is going on now. After a failure this matters for the
// retry: at the resting pace of 1 s, an attempt due in 500 ms could start about twice as late.
void PulseConnection::paceHousekeeping() {
    bool watching = context_ == nullptr || !synced() || !retired_.empty();
    for (const PulsePeakMonitor* monitor : monitors_) {
        watching = watching || monitor->flowing();
    }
    const long period = watching ? kHousekeepingPeriodNs : kRestingHousekeepingPeriodNs;
    // Setting the timer restarts its period, so it is left alone when the pace is unchanged.
    if (period == housekeepingPeriodNs_ || housekeepingTimer_ < 0) {
        return;
    }
    housekeepingPeriodNs_ = period;
    // Split because the nanosecond part must stay below one second: 100 ms gives {0, 100000000}
    // and 1 s gives {1, 0}.
    const timespec interval{period / 1000000000L, period % 1000000000L};
    const itimerspec spec{interval, interval};
    timerfd_settime(housekeepingTimer_, 0, &spec, nullptr);
}

void PulseConnection::onContextState() {
    switch (pa_context_get_state(context_)) {
    case PA_CONTEXT_READY: {
        // Installed, and the subscription sent, before the listings are requested. A change made
        // while they are being answered then arrives as an event; the other order would leave a
        // gap in which it is missed.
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
        const auto mask = static_cast<pa_subscription_mask_t>(
            PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
            PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SERVER);
        if (pa_operation* op = pa_context_subscribe(context_, mask, nullptr, nullptr)) {
            pa_operation_unref(op);
        }
        pa_operation* requests[] = {
            pa_context_get_server_info(context_, &PulseConnection::serverInfoReceived, this),
            requestInfo(Kind::Output, std::nullopt), requestInfo(Kind::Input, std::nullopt),
            requestInfo(Kind::Stream, std::nullopt)};
        // Four steps: the server's details and three listings. Setting the count after sending is
        // in time, because the answers are handled on this same thread, once this callback has
        // returned.
        syncStepsLeft_ = static_cast<int>(std::size(requests));
        bool allSent = true;
        // Goes through the whole list even after finding a null, so that the references of those
        // that were sent are given back.
        for (pa_operation* request : requests) {
            if (request == nullptr) {
                allSent = false;
            } else {
                pa_operation_unref(request);
            }
        }
        if (!allSent) {
            fail(pa_strerror(pa_context_errno(context_)));
            return;
        }
        break;
    }
    // Covers a refused attempt as well as a server that goes away later; fail() words the warning
    // by whether a sync was ever reached.
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        fail(pa_strerror(pa_context_errno(context_)));
        break;
    // The steps on the way to ready need no action; the time limit in housekeeping() covers an
    // attempt that stays in one of them.
    default:
        break;
    }
}

void PulseConnection::onServerInfo(const pa_server_info* info) {
    {
        std::lock_guard lock(mirrorMutex_);
        // No answer or no name becomes an empty string, which defaultSinkName() reports as
        // nothing.
        defaultSink_ = info != nullptr && info->default_sink_name != nullptr
                           ? info->default_sink_name
                           : std::string();
        pipeWire_ = info != nullptr && info->server_name != nullptr &&
                    std::string_view(info->server_name).find("PipeWire") != std::string_view::npos;
    }
    // Once the sync is complete the count is 0, and answers fetched for later server events leave
    // it alone.
    if (syncStepsLeft_ > 0) {
        syncStepDone();
    }
}

// Reached from whole listings, not from the refetch of a single record, which must not count
// towards the sync.
void PulseConnection::onListEnd() {
    if (syncStepsLeft_ > 0) {
        syncStepDone();
    }
}

// Counts down from four; the answer that brings it to 0 declares the table complete and wakes
// those waiting for the first attempt.
void PulseConnection::syncStepDone() {
    if (--syncStepsLeft_ > 0) {
        return;
    }
    {
        std::lock_guard lock(mirrorMutex_);
        state_ = State::Synced;
        firstAttemptSettled_ = true;
    }
    firstAttemptDone_.notify_all();
    everSynced_ = true;
    // A later outage gets its own warning line again.
    outageWarned_ = false;
    // Comes after the state is set, since it does nothing while unsynced, and outside the block
    // above, since it takes the mutex again through synced().
    devicesChanged();
}

void PulseConnection::devicesChanged() {
    // During the first listing store() calls this for each record; monitors are spared a partly
    // filled table and told once at the end.
    if (!synced()) {
        return;
    }
    // A monitor may unregister another while being told; look each one up afresh.
    const std::vector<PulsePeakMonitor*> monitors = monitors_;
    for (PulsePeakMonitor* monitor : monitors) {
        if (std::find(monitors_.begin(), monitors_.end(), monitor) != monitors_.end()) {
            monitor->devicesChanged();
        }
    }
}

namespace {

// Fills what every kind of record has, from the parts every kind of server report has.
template <typename Info>
void readCommon(const Info& info, std::vector<int>& positions,
                std::vector<std::uint32_t>& rawVolumes, bool& muted) {
    // Appends, so the caller passes an empty vector, as a fresh record has.
    for (unsigned i = 0; i < info.channel_map.channels; ++i) {
        positions.push_back(info.channel_map.map[i]);
    }
    rawVolumes.assign(info.volume.values, info.volume.values + info.volume.channels);
    // Gives one volume to each channel position: missing ones read as muted and surplus ones are
    // cut off, so both vectors can share an index.
    rawVolumes.resize(positions.size(), PA_VOLUME_MUTED);
    muted = info.mute != 0;
}

// Gives an empty string for a missing list or property, so records never hold a null text.
std::string propertyOf(const pa_proplist* properties, const char* key) {
    const char* value = properties != nullptr ? pa_proplist_gets(properties, key) : nullptr;
    return value != nullptr ? value : "";
}

} // namespace

void PulseConnection::onSinkInfo(const pa_sink_info* info) {
    if (info == nullptr || info->name == nullptr) {
        return;
    }
    DeviceRecord fresh;
    fresh.kind = Kind::Output;
    fresh.index = info->index;
    fresh.name = info->name;
    fresh.description = info->description != nullptr ? info->description : "";
    fresh.monitorSource = info->monitor_source_name != nullptr ? info->monitor_source_name : "";
    fresh.rate = static_cast<int>(info->sample_spec.rate);
    // A property that PipeWire sets; it stays empty under a server that does not provide it.
    fresh.graphNode = propertyOf(info->proplist, "node.name");
    readCommon(*info, fresh.serverPositions, fresh.rawVolumes, fresh.muted);
    // A device reporting 0 or 1 steps is counted as having 2, so there is at least a lowest and a
    // highest.
    fresh.volumeSteps = static_cast<int>(std::max<std::uint32_t>(info->n_volume_steps, 2));
    fresh.hardwareVolume = (info->flags & PA_SINK_HW_VOLUME_CTRL) != 0;
    fresh.hardwareMute = (info->flags & PA_SINK_HW_MUTE_CTRL) != 0;
    // Both the first listing and later single refetches end here, so a new device and a changed
    // one take the same path.
    store(std::move(fresh));
}

void PulseConnection::onSourceInfo(const pa_source_info* info) {
    // An output's monitor is metered as that output; the input list holds capture devices.
    if (info == nullptr || info->name == nullptr || info->monitor_of_sink != PA_INVALID_INDEX) {
        return;
    }
    DeviceRecord fresh;
    fresh.kind = Kind::Input;
    fresh.index = info->index;
    fresh.name = info->name;
    fresh.description = info->description != nullptr ? info->description : "";
    fresh.rate = static_cast<int>(info->sample_spec.rate);
    fresh.graphNode = propertyOf(info->proplist, "node.name");
    readCommon(*info, fresh.serverPositions, fresh.rawVolumes, fresh.muted);
    fresh.volumeSteps = static_cast<int>(std::max<std::uint32_t>(info->n_volume_steps, 2));
    fresh.hardwareVolume = (info->flags & PA_SOURCE_HW_VOLUME_CTRL) != 0;
    fresh.hardwareMute = (info->flags & PA_SOURCE_HW_MUTE_CTRL) != 0;
    store(std::move(fresh));
}

void PulseConnection::onStreamInfo(const pa_sink_input_info* info) {
    if (info == nullptr) {
        return;
    }
    DeviceRecord fresh;
    fresh.kind = Kind::Stream;
    fresh.index = info->index;
    // A stream's title need not be unique, so its index in decimal serves as its name: stream 42
    // is looked up as "42".
    fresh.name = std::to_string(info->index);
    // Ties the stream to its output; stateOf() compares it with the output records' index in both
    // directions.
    fresh.sinkIndex = info->sink;
    fresh.application = propertyOf(info->proplist, PA_PROP_APPLICATION_NAME);
    fresh.binary = propertyOf(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
    fresh.graphNode = propertyOf(info->proplist, "object.serial");
    fresh.description = info->name != nullptr ? info->name : "";
    readCommon(*info, fresh.serverPositions, fresh.rawVolumes, fresh.muted);
    // Stream volume is scaled in software, so each raw value from 0 to 65536 is a step: 65537 in
    // all.
    fresh.volumeSteps = static_cast<int>(PA_VOLUME_NORM + 1);
    // Corked means the application has paused the stream. An uncorked one counts as sounding, even
    // before its first sample.
    fresh.quiet = info->corked != 0;
    store(std::move(fresh));
}

// Merges one server report into the table, then tells listeners of a changed volume or mute, and
// the monitors in any case.
void PulseConnection::store(DeviceRecord fresh) {
    fresh.speakerToServer = speakerOrderOf(fresh.serverPositions);
    bool changed = false;
    SoundDeviceState state;
    {
        std::lock_guard lock(mirrorMutex_);
        // A device renamed in place keeps its index: the old name is gone.
        std::erase_if(devices_, [&](const auto& entry) {
            return entry.second.kind == fresh.kind && entry.second.index == fresh.index &&
                   entry.second.name != fresh.name;
        });
        const std::string key = keyOf(fresh.kind, fresh.name);
        const auto found = devices_.find(key);
        if (found != devices_.end()) {
            const DeviceRecord& old = found->second;
            fresh.pendingChanges = old.pendingChanges;
            // Example: a control goes from 1.0 to 0.5, so the table holds 32768 with one change
            // pending. A report still carrying 65536 arrives; the record takes its other fields
            // but keeps 32768.
            if (fresh.pendingChanges > 0) {
                fresh.rawVolumes = old.rawVolumes;
                fresh.muted = old.muted;
            }
            // False while a change is pending, as the old values were just copied in, and false
            // for a device seen for the first time, which has nothing to differ from.
            changed = fresh.rawVolumes != old.rawVolumes || fresh.muted != old.muted;
            found->second = fresh;
        } else {
            devices_.emplace(key, fresh);
        }
        // Worked out after the table is updated, so a stream's new output or an output's new
        // streams are taken into account. This is also why the record is copied into the table
        // above, not moved.
        state = stateOf(fresh);
    }
    // Called with the mutex released: a listener may well ask for device() or set a volume, and
    // both take it.
    if (changed) {
        notifyListeners(state, false);
    }
    // Runs even when volume and mute are the same, because a stream may have paused, resumed or
    // moved to another output.
    devicesChanged();
}

// Searches by index because a removal event carries no name. Listeners are not called; monitors
// are told and can look the device up again.
void PulseConnection::onRemoved(Kind kind, std::uint32_t index) {
    {
        std::lock_guard lock(mirrorMutex_);
        std::erase_if(devices_, [&](const auto& entry) {
            return entry.second.kind == kind && entry.second.index == index;
        });
    }
    devicesChanged();
}

template <typename Info, void (PulseConnection::*handle)(const Info*), bool listing>
void PulseConnection::answered(pa_context* context, const Info* info, int eol, void* self) {
    // One body serves the three kinds of report: the template arguments name the method that takes
    // an entry and say whether this is a listing.
    auto* connection = static_cast<PulseConnection*>(self);
    if (context != connection->context_) {
        return;
    }
    // The library passes 0 with an entry, a positive value at the end and a negative one on an
    // error; in the last two cases there is no entry to hand on.
    if (eol == 0) {
        (connection->*handle)(info);
    } else if (listing) {
        // The end of a listing completes one step of the first sync.
        connection->onListEnd();
    }
}

// Asks for one record, or for all of a kind when no index is given. Needs a live context_. The
// caller owns the returned operation and must release it; null means nothing was sent.
pa_operation* PulseConnection::requestInfo(Kind kind, std::optional<std::uint32_t> index) {
    switch (kind) {
    case Kind::Output:
        return index ? pa_context_get_sink_info_by_index(
                           context_, *index,
                           &answered<pa_sink_info, &PulseConnection::onSinkInfo, false>, this)
                     : pa_context_get_sink_info_list(
                           context_, &answered<pa_sink_info, &PulseConnection::onSinkInfo, true>,
                           this);
    case Kind::Input:
        return index ? pa_context_get_source_info_by_index(
                           context_, *index,
                           &answered<pa_source_info, &PulseConnection::onSourceInfo, false>, this)
                     : pa_context_get_source_info_list(
                           context_,
                           &answered<pa_source_info, &PulseConnection::onSourceInfo, true>, this);
    case Kind::Stream:
        return index
                   ? pa_context_get_sink_input_info(
                         context_, *index,
                         &answered<pa_sink_input_info, &PulseConnection::onStreamInfo, false>, this)
                   : pa_context_get_sink_input_info_list(
                         context_,
                         &answered<pa_sink_input_info, &PulseConnection::onStreamInfo, true>, this);
    }
    return nullptr;
}

// Events say which object changed but not how, so a new or changed one is fetched again by its
// index and arrives through store().
void PulseConnection::onSubscription(unsigned eventType, std::uint32_t index) {
    const unsigned facility = eventType & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const unsigned type = eventType & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    pa_operation* operation = nullptr;
    if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
        operation =
            pa_context_get_server_info(context_, &PulseConnection::serverInfoReceived, this);
    } else {
        Kind kind = Kind::Output;
        if (facility == PA_SUBSCRIPTION_EVENT_SOURCE) {
            kind = Kind::Input;
        } else if (facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT) {
            kind = Kind::Stream;
        } else if (facility != PA_SUBSCRIPTION_EVENT_SINK) {
            // Checked last, after the two other kinds, so that what is left as Output really is an
            // event about a sink.
            return;
        }
        // A removed object can no longer be fetched; its record is dropped straight away.
        if (type == PA_SUBSCRIPTION_EVENT_REMOVE) {
            onRemoved(kind, index);
            return;
        }
        operation = requestInfo(kind, index);
    }
    if (operation != nullptr) {
        pa_operation_unref(operation);
    }
}

// Fetches a device's real state after a change that was not sent or was refused. Kind and index
// are copied under the mutex, which is released before the request.
void PulseConnection::refresh(const std::string& key) {
    if (context_ == nullptr) {
        return;
    }
    std::optional<std::pair<Kind, std::uint32_t>> target;
    {
        std::lock_guard lock(mirrorMutex_);
        if (auto found = devices_.find(key); found != devices_.end()) {
            target = {found->second.kind, found->second.index};
        }
    }
    if (!target) {
        return;
    }
    if (pa_operation* operation = requestInfo(target->first, target->second)) {
        pa_operation_unref(operation);
    }
}

// Settles the oldest unanswered change. With two quick moves of a control the count goes 2, 1, 0,
// and store() accepts the server's values again after the second answer.
void PulseConnection::onChangeDone(bool success) {
    if (changesInFlight_.empty()) {
        return;
    }
    const std::string key = changesInFlight_.front();
    changesInFlight_.pop_front();
    std::optional<SoundDeviceState> state;
    {
        std::lock_guard lock(mirrorMutex_);
        // The device may have gone while its change was under way. The key has still been taken
        // off the queue, so later answers stay matched.
        if (auto found = devices_.find(key); found != devices_.end()) {
            found->second.pendingChanges = std::max(0, found->second.pendingChanges - 1);
            state = stateOf(found->second);
        }
    }
    if (!success) {
        // The mirror shows what was asked for; fetch what the device really has.
        refresh(key);
    } else if (state) {
        // Marked as caused here, so that a listener can tell the echo of its own program's change
        // from one made elsewhere, which store() reports with false.
        notifyListeners(*state, true);
    }
}

// Runs on the sound thread, with mirrorMutex_ released and a state copied beforehand, so listeners
// may call back into this class.
void PulseConnection::notifyListeners(const SoundDeviceState& state, bool causedHere) {
    const std::string key = keyOf(state.kind, state.name);
    std::vector<int> ids;
    for (const auto& [id, entry] : listeners_) {
        if (entry.first == key) {
            ids.push_back(id);
        }
    }
    // A listener may remove itself or others while being told; look each one up afresh.
    for (int id : ids) {
        if (auto found = listeners_.find(id); found != listeners_.end()) {
            // A copy, because a listener that removes itself would otherwise destroy the function
            // object while it is running.
            const DeviceListener listener = found->second.second;
            listener(state, causedHere);
        }
    }
}

} // namespace sorvane
