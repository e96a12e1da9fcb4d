#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sorvane::soundtest {

using namespace std::chrono_literals;

// True inside tests/env/run, whose private sound server the tests may change.
bool inTestEnvironment();

// True when the environment's server is PipeWire's pulse server rather than PulseAudio.
bool underPipeWire();

// The process's shared sound-server connection goes to whichever server the first audio
// object found. A test that needs its own server therefore needs a process of its own (as
// ctest gives every test); this records the claim and refuses a second, different one.
bool claimConnectionFor(const std::string& server);

struct CommandResult {
    int status = -1;
    std::string output;
};

// Runs a program to its end and returns its standard output; `server` overrides
// PULSE_SERVER for it.
CommandResult run(const std::vector<std::string>& argv, const std::string& server = {});

// A program running in the background, ended (and reaped) when the object goes.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::string& logPath = "/dev/null");
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    void signal(int number);
    bool running();
    void waitForExit();
    // What it returned once reaped; -1 before, or when a signal ended it.
    int exitStatus() const { return exitStatus_; }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int exitStatus_ = -1;
};

// Descriptors a process holds open and threads it runs, as /proc shows them; "self" or a
// process id. -1 where the process cannot be read.
int openDescriptors(const std::string& process = "self");
int threadCount(const std::string& process = "self");

// A fresh folder below the environment's temporary folder.
std::string scratchFolder();

// A sine tone of `seconds`, one gain per channel (the gain is the channel's peak).
std::string makeTone(const std::string& name, const std::vector<double>& gains, int seconds);

// Plays a file through paplay; extra arguments go before the file name.
std::unique_ptr<ChildProcess> play(const std::string& file, std::vector<std::string> arguments = {},
                                   const std::string& server = {});

// The server's word on the meter's recording: corked ("yes") or flowing ("no"); false while
// the server lists no recording of the meter.
bool meterRecordingCorked(const std::string& state);

// Polls `done` about 64 times a second until it holds or `limit` passes.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// A server module loaded for the test's duration.
class LoadedModule {
public:
    LoadedModule(const std::string& module, const std::vector<std::string>& moduleArguments);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    bool loaded() const { return !module_.empty(); }

private:
    std::string module_;
};

// A null sink loaded for the test's duration.
class LoadedSink : public LoadedModule {
public:
    explicit LoadedSink(const std::vector<std::string>& moduleArguments)
        : LoadedModule("module-null-sink", moduleArguments) {}
};

// Makes a sink the server's default and puts the previous default back afterwards.
class DefaultSink {
public:
    explicit DefaultSink(const std::string& name);
    ~DefaultSink();
    DefaultSink(const DefaultSink&) = delete;
    DefaultSink& operator=(const DefaultSink&) = delete;

private:
    std::string previous_;
};

// Standard error of this process, diverted to a file while the object lives.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    std::vector<std::string> warnings() const;

private:
    std::string path_;
    int saved_ = -1;
};

// A sound server of the test's own, on its own socket, that the test may kill or stop
// without disturbing the environment's server; of the environment's kind. Under PipeWire it
// is the daemon, the session manager and the pulse server on a bus of their own.
class PrivateSoundServer {
public:
    PrivateSoundServer();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    const std::string& address() const { return address_; }
    // Points this process (and the programs it starts) at the server: its pulse socket, and
    // under PipeWire its graph's socket, which the meter reaches natively. The environment's
    // own server comes back when the object goes.
    void becomeTheSessionsServer();
    // Starts it and applies these commands (as PulseAudio's configuration lines, or pactl's
    // arguments); false when it did not come up.
    bool start(const std::vector<std::string>& configuration);
    bool answers() const;
    // Signals the processes that carry the sound: the server, or under PipeWire its pulse
    // server and its graph daemon, whose samples the meter reads natively.
    void signal(int number);
    void stop();
    // PipeWire only: kills its pulse server and starts a new one, while the daemon and its
    // devices stay; false when the new one does not answer.
    bool restartPulseServer();

private:
    bool startPulseAudio(const std::vector<std::string>& configuration);
    bool startPipeWire(const std::vector<std::string>& configuration);

    // Starts one of the server's processes with environment_.
    void launch(const std::vector<std::string>& argv);

    std::string folder_;
    std::string address_;
    std::vector<std::pair<std::string, std::string>> savedVariables_;
    std::vector<std::string> environment_;
    // In start order; the last serves the protocol.
    std::vector<std::unique_ptr<ChildProcess>> processes_;
};

// A test against the test environment's own sound server, whose default sink is vu_test at
// full volume. Skips where that server is not there or the process already talks to another.
class SharedServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!inTestEnvironment()) {
            GTEST_SKIP() << "needs the sound server of tests/env/run";
        }
        if (!claimConnectionFor(std::getenv("PULSE_SERVER"))) {
            GTEST_SKIP() << "this process already talks to another server; run through ctest";
        }
        // The environment outlives each test: a tone the test before this one left playing
        // would sound in this one, where silence is expected.
        ASSERT_TRUE(waitUntil(
            [] {
                return run({"pactl", "list", "short", "sink-inputs"}).output.empty();
            },
            std::chrono::seconds(10)))
            << "still playing on the test server: "
            << run({"pactl", "list", "short", "sink-inputs"}).output;
    }
};

} // namespace sorvane::soundtest
