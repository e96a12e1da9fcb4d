#pragma once

#include "platform/sound_sink_state.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct pa_context;
struct pa_operation;
struct pa_server_info;
struct pa_sink_info;
struct pa_threaded_mainloop;
struct pa_io_event;

namespace sorvane {

class PulsePeakMonitor;

// How long a device object created while the process's first connection is still being
// made waits for it: long enough for any local server to answer, short enough that a
// missing or stopped one costs the user a moment only once.
inline constexpr std::chrono::milliseconds kSoundServerFirstWait{1000};

// The process's one connection to the sound server. It runs on the sound library's own
// thread, keeps a mirror of the server's playback devices (their volumes, mute states and
// monitor sources) current through change events, and reconnects on its own after the
// server goes away. Nothing here waits for the server except waitForFirstAttempt, so a
// slow, stopped or missing server never holds up the caller.
class PulseConnection {
public:
    using Clock = std::chrono::steady_clock;
    // Runs on the sound thread. causedHere is true for the report that follows a change this
    // process asked for.
    using SinkListener = std::function<void(const SoundSinkState& state, bool causedHere)>;

    // The connection, made (and its first attempt started) on first use.
    static std::shared_ptr<PulseConnection> shared();

    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Waits while the process's very first connection attempt is still open, but never
    // past `limit` after the connection was made; later attempts never make anybody wait.
    // True when the devices are known.
    bool waitForFirstAttempt(std::chrono::milliseconds limit);

    std::optional<std::string> defaultSinkName() const;
    std::optional<SoundSinkState> sink(const std::string& name) const;

    // Requests are sent at once and not waited for. The mirror shows the requested values
    // until the server's own report replaces them, so a reading right after a change
    // already sees it. False when there is no such device or no connection.
    bool setSinkVolumes(const std::string& name, const std::vector<double>& speakerVolumes);
    bool setSinkMute(const std::string& name, bool muted);

    // The listener hears every change of the named device's volume or mute state until it
    // is removed; once removeSinkListener returns it is not running and never runs again.
    int addSinkListener(const std::string& name, SinkListener listener);
    void removeSinkListener(int id);

private:
    friend class PulsePeakMonitor;

    enum class State { Connecting, Synced, Down };

    struct SinkRecord {
        std::uint32_t index = 0;
        std::string name;
        std::string monitorSource;
        std::vector<int> serverPositions;
        std::vector<int> speakerToServer;
        std::vector<std::uint32_t> rawVolumes; // server order, server units
        bool muted = false;
        int volumeSteps = 2;
        bool hardwareVolume = false;
        bool hardwareMute = false;
        // Own changes sent and not yet acknowledged: until then the server's reports are
        // older than the change and must not undo it in the mirror.
        int pendingChanges = 0;
    };

    // Holds the sound thread's lock, except on the sound thread itself, which already does.
    class LoopLock {
    public:
        explicit LoopLock(pa_threaded_mainloop* loop);
        ~LoopLock();
        LoopLock(const LoopLock&) = delete;
        LoopLock& operator=(const LoopLock&) = delete;

    private:
        pa_threaded_mainloop* locked_;
    };

    PulseConnection();

    static void warn(const std::string& message);
    static SoundSinkState stateOf(const SinkRecord& record);

    // Everything below runs on the sound thread.
    void startAttempt();
    void fail(const std::string& reason);
    void housekeeping();
    void onContextState();
    void onServerInfo(const pa_server_info* info);
    void onSinkInfo(const pa_sink_info* info);
    void onSinkListEnd();
    void onSinkRemoved(std::uint32_t index);
    void onSubscription(unsigned eventType, std::uint32_t index);
    void onChangeDone(bool success);
    static void changeDone(pa_context* context, int success, void* self);
    static void serverInfoReceived(pa_context* context, const pa_server_info* info, void* self);
    // Records a change sent to the server, or undoes its mark when it could not be sent.
    bool trackChange(const std::string& name, pa_operation* operation);
    void syncStepDone();
    void refreshSink(const std::string& name);
    void notifyListeners(const SoundSinkState& state, bool causedHere);
    void registerMonitor(PulsePeakMonitor* monitor);
    void unregisterMonitor(PulsePeakMonitor* monitor);
    pa_context* context() const { return context_; }
    bool synced() const;

    const Clock::time_point created_;
    pa_threaded_mainloop* loop_ = nullptr;
    int housekeepingTimer_ = -1;
    pa_io_event* housekeepingEvent_ = nullptr;
    pa_context* context_ = nullptr;
    // Contexts given up on, released on the next housekeeping turn rather than inside the
    // library's own callbacks.
    std::vector<pa_context*> retired_;
    Clock::time_point attemptStarted_{};
    Clock::time_point nextAttempt_{};
    bool awaitingServerInfo_ = false;
    bool awaitingSinkList_ = false;
    bool everSynced_ = false;
    bool outageWarned_ = false;
    std::deque<std::string> changesInFlight_; // sink names, in the order the server answers
    std::vector<PulsePeakMonitor*> monitors_;
    std::map<int, std::pair<std::string, SinkListener>> listeners_;
    int nextListenerId_ = 1;

    mutable std::mutex mirrorMutex_;
    std::condition_variable firstAttemptDone_;
    State state_ = State::Connecting;
    bool firstAttemptSettled_ = false;
    std::string defaultSink_;
    std::map<std::string, SinkRecord> sinks_;
};

} // namespace sorvane
