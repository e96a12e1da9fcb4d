#pragma once

#include "platform/sound_device_state.h"
#include "platform/sound_source.h"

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
struct pa_sink_input_info;
struct pa_source_info;
struct pa_threaded_mainloop;
struct pa_io_event;

namespace sorvane {

class PulsePeakMonitor;

// How long a device object created while the process's first connection is still being
// made waits for it: long enough for any local server to answer, short enough that a
// missing or stopped one costs the user a moment only once.
inline constexpr std::chrono::milliseconds kSoundServerFirstWait{1000};

// The process's one connection to the sound server. It runs on the sound library's own
// thread, keeps a mirror of the server's outputs, inputs and application streams (their
// volumes, mute states and where their sound can be recorded) current through change
// events, and reconnects on its own after the server goes away. Nothing here waits for the server
// except waitForFirstAttempt, so a slow, stopped or missing server never holds up the caller.
class PulseConnection {
public:
    using Clock = std::chrono::steady_clock;
    // Runs on the sound thread. causedHere is true for the report that follows a change this
    // process asked for.
    using DeviceListener = std::function<void(const SoundDeviceState& state, bool causedHere)>;
    using Kind = SoundDeviceState::Kind;

    // The connection, made (and its first attempt started) on first use.
    static std::shared_ptr<PulseConnection> shared();
    // No warning lines from now on: for a command that reports on its own and exits.
    static void silenceWarnings();

    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Waits while the process's very first connection attempt is still open, but never
    // past `limit` after the connection was made; later attempts never make anybody wait.
    // True when the devices are known.
    bool waitForFirstAttempt(std::chrono::milliseconds limit);

    std::optional<std::string> defaultSinkName() const;
    std::optional<SoundDeviceState> device(Kind kind, const std::string& name) const;
    std::optional<SoundDeviceState> sink(const std::string& name) const {
        return device(Kind::Output, name);
    }
    // The streams playing for an application now.
    std::vector<SoundDeviceState> streamsOf(const std::string& application) const;
    // What the source list offers now; empty while the server is not reached.
    SoundInventory inventory() const;
    // The server reached is PipeWire's pulse server, so a PipeWire daemon serves the session.
    bool servedByPipeWire() const;

    // Requests are sent at once and not waited for. The mirror shows the requested values
    // until the server's own report replaces them, so a reading right after a change
    // already sees it. False when there is no such device or no connection.
    bool setVolumes(Kind kind, const std::string& name, const std::vector<double>& speakerVolumes);
    bool setMute(Kind kind, const std::string& name, bool muted);

    // The listener hears every change of the named device's volume or mute state until it
    // is removed; once removeListener returns it is not running and never runs again.
    int addListener(Kind kind, const std::string& name, DeviceListener listener);
    void removeListener(int id);

private:
    friend class PulsePeakMonitor;

    enum class State { Connecting, Synced, Down };

    // Keyed in the mirror by kind and name, as keyOf makes it.
    struct DeviceRecord {
        Kind kind = Kind::Output;
        std::uint32_t index = 0;
        std::string name;
        std::string description;
        std::string monitorSource; // outputs
        int rate = 0;
        std::string graphNode;
        std::uint32_t sinkIndex = 0; // streams: the output they play on
        std::string application;
        std::string binary;
        std::vector<int> serverPositions;
        std::vector<int> speakerToServer;
        std::vector<std::uint32_t> rawVolumes; // server order, server units
        bool muted = false;
        int volumeSteps = 2;
        bool hardwareVolume = false;
        bool hardwareMute = false;
        bool quiet = false;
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
    static std::string keyOf(Kind kind, const std::string& name);
    // Needs mirrorMutex_: a stream's recording source is its output's monitor.
    SoundDeviceState stateOf(const DeviceRecord& record) const;

    // Everything below runs on the sound thread.
    void startAttempt();
    void fail(const std::string& reason);
    void housekeeping();
    // Turns come ten times a second while anything needs watching (a peak stream flowing, a
    // connection being made or given up), once a second otherwise: a meter at rest wakes
    // for nothing.
    void paceHousekeeping();
    void onContextState();
    void onServerInfo(const pa_server_info* info);
    void onSinkInfo(const pa_sink_info* info);
    void onSourceInfo(const pa_source_info* info);
    void onStreamInfo(const pa_sink_input_info* info);
    void store(DeviceRecord fresh);
    void onListEnd();
    void onRemoved(Kind kind, std::uint32_t index);
    void onSubscription(unsigned eventType, std::uint32_t index);
    // Asks for one device's (index given) or every device's (none given) state.
    pa_operation* requestInfo(Kind kind, std::optional<std::uint32_t> index);
    template <typename Info, void (PulseConnection::*handle)(const Info*), bool listing>
    static void answered(pa_context* context, const Info* info, int eol, void* self);
    void onChangeDone(bool success);
    static void changeDone(pa_context* context, int success, void* self);
    static void serverInfoReceived(pa_context* context, const pa_server_info* info, void* self);
    // Records a change sent to the server, or undoes its mark when it could not be sent.
    bool trackChange(const std::string& key, pa_operation* operation);
    void syncStepDone();
    void refresh(const std::string& key);
    void notifyListeners(const SoundDeviceState& state, bool causedHere);
    void devicesChanged();
    void registerMonitor(PulsePeakMonitor* monitor);
    void unregisterMonitor(PulsePeakMonitor* monitor);
    pa_context* context() const { return context_; }
    bool synced() const;

    const Clock::time_point created_;
    pa_threaded_mainloop* loop_ = nullptr;
    int housekeepingTimer_ = -1;
    long housekeepingPeriodNs_ = 0;
    pa_io_event* housekeepingEvent_ = nullptr;
    pa_context* context_ = nullptr;
    // Contexts given up on, released on the next housekeeping turn rather than inside the
    // library's own callbacks.
    std::vector<pa_context*> retired_;
    Clock::time_point attemptStarted_{};
    Clock::time_point nextAttempt_{};
    // Answers still owed before the mirror is complete: the server's and three lists.
    int syncStepsLeft_ = 0;
    bool everSynced_ = false;
    bool outageWarned_ = false;
    std::deque<std::string> changesInFlight_; // device keys, in the order the server answers
    std::vector<PulsePeakMonitor*> monitors_;
    std::map<int, std::pair<std::string, DeviceListener>> listeners_;
    int nextListenerId_ = 1;

    mutable std::mutex mirrorMutex_;
    std::condition_variable firstAttemptDone_;
    State state_ = State::Connecting;
    bool firstAttemptSettled_ = false;
    std::string defaultSink_;
    bool pipeWire_ = false;
    std::map<std::string, DeviceRecord> devices_;
};

} // namespace sorvane
