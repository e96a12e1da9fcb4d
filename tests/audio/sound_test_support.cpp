/*
 * Gives the sound tests their outside world: child processes, generated tones, modules loaded into
 * the sound server, captured stderr, and private servers that can be killed, stalled and
 * restarted. Short commands go through run(), which waits and collects their output; players and
 * servers are ChildProcess objects, ended when their owner drops them. Both inherit this process's
 * environment with chosen entries replaced, so changing PULSE_SERVER here redirects later commands
 * too. Loaded modules, the default sink and stderr are put back by destructors.
 */
#include "sound_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace sorvane::soundtest {

namespace {

// Returns this process's environment with the overrides in place of entries of the same name. The
// compared name keeps its '=': without it, an entry named PULSE would be dropped for an override
// of PULSE_SERVER.
std::vector<std::string> environmentWith(const std::vector<std::string>& overrides) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto name = text.substr(0, text.find('=') + 1);
        bool overridden = false;
        for (const auto& o : overrides) {
            overridden = overridden || o.starts_with(name);
        }
        if (!overridden) {
            result.push_back(text);
        }
    }
    result.insert(result.end(), overrides.begin(), overrides.end());
    return result;
}

// The result points into the given strings, which must stay alive and unchanged while it is in
// use; the closing null marks its end for the spawn call.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (auto& s : strings) {
        result.push_back(s.data());
    }
    result.push_back(nullptr);
    return result;
}

// Finds the program through PATH and returns its pid, or -1 if it could not be started. The
// duplicates made as stdout and stderr stay open across exec, although the callers open the
// originals close-on-exec.
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> environment, int outFd,
            int errFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    auto args = pointers(argv);
    auto env = pointers(environment);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data()) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::string claimedServer;

} // namespace

bool inTestEnvironment() {
    return std::getenv("SORVANE_ENV") != nullptr && std::getenv("PULSE_SERVER") != nullptr;
}

bool underPipeWire() {
    const char* kind = std::getenv("SORVANE_SOUND_SERVER");
    return kind != nullptr && std::string(kind) == "pipewire";
}

// The first claim settles the server for the whole process: later calls succeed only for that same
// address.
bool claimConnectionFor(const std::string& server) {
    if (claimedServer.empty()) {
        claimedServer = server;
    }
    return claimedServer == server;
}

CommandResult run(const std::vector<std::string>& argv, const std::string& server) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return {};
    }
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::vector<std::string> overrides;
    if (!server.empty()) {
        overrides.push_back("PULSE_SERVER=" + server);
    }
    const pid_t pid = spawn(argv, environmentWith(overrides), pipeFds[1], devNull);
    // While this process held the write end, the read loop below would never see end of file.
    close(pipeFds[1]);
    close(devNull);
    CommandResult result;
    char buffer[4096];
    ssize_t n = 0;
    // The output is drained before waiting, because a child that fills the pipe would block and
    // never exit.
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    return result;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment,
                           const std::string& logPath) {
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    pid_ = spawn(argv, environmentWith(environment), log, log);
    close(log);
}

// A stopped child is continued first, since SIGTERM would otherwise stay pending. The destructor
// then blocks until the child has ended.
ChildProcess::~ChildProcess() {
    if (running()) {
        ::kill(pid_, SIGCONT);
        ::kill(pid_, SIGTERM);
    }
    waitForExit();
}

void ChildProcess::signal(int number) {
    // Once reaped, the pid may already belong to another process.
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, number);
    }
}

bool ChildProcess::running() {
    if (pid_ <= 0 || reaped_) {
        return false;
    }
    int status = 0;
    // This polls without blocking, but it has an effect: the call that finds the child ended also
    // reaps it and keeps its exit status, or -1 for a death by signal.
    if (waitpid(pid_, &status, WNOHANG) == pid_ && (WIFEXITED(status) || WIFSIGNALED(status))) {
        reaped_ = true;
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return !reaped_;
}

void ChildProcess::waitForExit() {
    if (pid_ > 0 && !reaped_) {
        int status = 0;
        if (waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) {
            exitStatus_ = WEXITSTATUS(status);
        }
        reaped_ = true;
    }
}

// Returns -1 if the process cannot be inspected. For the calling process, the count includes the
// descriptor of the directory being read, in each call alike.
int openDescriptors(const std::string& process) {
    std::error_code error;
    std::filesystem::directory_iterator entries("/proc/" + process + "/fd", error);
    if (error) {
        return -1;
    }
    return static_cast<int>(std::distance(entries, std::filesystem::directory_iterator{}));
}

int threadCount(const std::string& process) {
    std::ifstream status("/proc/" + process + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Threads:")) {
            return std::atoi(line.c_str() + 8);
        }
    }
    return -1;
}

std::string scratchFolder() {
    const char* base = std::getenv("SORVANE_ENV");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/audio-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    return pattern;
}

// Returns the path of a new file with one channel per gain, or an empty string if sox fails. Gains
// {0.5, 0.25} become the remix entries 1v0.5 and 1v0.25: channel 1 at each of those volumes.
std::string makeTone(const std::string& name, const std::vector<double>& gains, int seconds) {
    const std::string path = scratchFolder() + "/" + name + ".wav";
    std::vector<std::string> argv{"sox",   "-n",    "-r",
                                  "48000", "-c",    std::to_string(gains.size()),
                                  path,    "synth", std::to_string(seconds),
                                  "sine",  "440",   "remix"};
    for (double gain : gains) {
        std::ostringstream channel;
        channel << "1v" << gain;
        argv.push_back(channel.str());
    }
    return run(argv).status == 0 ? path : std::string();
}

// The returned object owns the player: dropping it cuts the sound short, so callers keep it or
// wait for its exit.
std::unique_ptr<ChildProcess> play(const std::string& file, std::vector<std::string> arguments,
                                   const std::string& server) {
    std::vector<std::string> argv{"paplay"};
    if (!server.empty()) {
        argv.push_back("--server=" + server);
    }
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(file);
    return std::make_unique<ChildProcess>(argv, std::vector<std::string>{});
}

// Cuts pactl's listing into one block per recording, so that the Corked line found is the meter's
// own. The first matching block decides; with none, the answer is false for any state.
bool meterRecordingCorked(const std::string& state) {
    const std::string list = run({"pactl", "list", "source-outputs"}).output;
    const std::string header = "Source Output #";
    for (std::size_t at = list.find(header); at != std::string::npos;) {
        const std::size_t end = list.find(header, at + 1);
        const std::string block = list.substr(at, end == std::string::npos ? end : end - at);
        if (block.find("\"Sorvane meter\"") != std::string::npos) {
            return block.find("Corked: " + state) != std::string::npos;
        }
        at = end;
    }
    return false;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tried before the clock, so it runs at least once even with a limit of zero.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(15625us);
    }
    return true;
}

LoadedModule::LoadedModule(const std::string& module,
                           const std::vector<std::string>& moduleArguments) {
    std::vector<std::string> argv{"pactl", "load-module", module};
    argv.insert(argv.end(), moduleArguments.begin(), moduleArguments.end());
    const auto result = run(argv);
    if (result.status == 0) {
        // pactl prints the new module's index, which unloading needs. After a failed load it stays
        // empty and the destructor does nothing.
        module_ = result.output.substr(0, result.output.find_first_of("\r\n"));
    }
}

LoadedModule::~LoadedModule() {
    if (!module_.empty()) {
        run({"pactl", "unload-module", module_});
    }
}

DefaultSink::DefaultSink(const std::string& name) {
    const auto current = run({"pactl", "get-default-sink"}).output;
    previous_ = current.substr(0, current.find_first_of("\r\n"));
    run({"pactl", "set-default-sink", name});
}

DefaultSink::~DefaultSink() {
    if (!previous_.empty()) {
        run({"pactl", "set-default-sink", previous_});
    }
}

StderrCapture::StderrCapture() : path_(scratchFolder() + "/stderr.txt") {
    // Text still buffered belongs to the old stderr and must leave before descriptor 2 changes;
    // the destructor flushes for the same reason in the other direction.
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(file, STDERR_FILENO);
    close(file);
}

StderrCapture::~StderrCapture() {
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
}

std::vector<std::string> StderrCapture::warnings() const {
    std::fflush(stderr);
    std::ifstream file(path_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with("sorvane: warning:")) {
            lines.push_back(line);
        }
    }
    return lines;
}

// The address must match where each server puts its socket: PulseAudio is given folder_/native in
// its script, while pipewire-pulse follows PULSE_RUNTIME_PATH, which is folder_/pulse. Since
// address_ is built from folder_, folder_ must be declared first.
PrivateSoundServer::PrivateSoundServer()
    : folder_(scratchFolder()),
      address_("unix:" + folder_ + (underPipeWire() ? "/pulse" : "") + "/native") {
    for (const char* sub : {"/runtime", "/state", "/config", "/pulse"}) {
        mkdir((folder_ + sub).c_str(), 0700);
    }
}

PrivateSoundServer::~PrivateSoundServer() {
    stop();
    for (const auto& [name, value] : savedVariables_) {
        setenv(name.c_str(), value.c_str(), 1);
    }
}

void PrivateSoundServer::becomeTheSessionsServer() {
    std::vector<std::pair<std::string, std::string>> wanted{{"PULSE_SERVER", address_}};
    if (underPipeWire()) {
        wanted.emplace_back("PIPEWIRE_RUNTIME_DIR", folder_ + "/runtime");
    }
    for (const auto& [name, value] : wanted) {
        // Only the first call saves. Under PipeWire it fills both entries, so the size is no
        // longer below two; a second call would otherwise record this server's own address as the
        // value to restore.
        if (savedVariables_.size() < wanted.size()) {
            const char* old = std::getenv(name.c_str());
            savedVariables_.emplace_back(name, old != nullptr ? old : "");
        }
        setenv(name.c_str(), value.c_str(), 1);
    }
}

// A restart uses the same folder and so the same address, which lets existing clients find the
// server again.
bool PrivateSoundServer::start(const std::vector<std::string>& configuration) {
    return underPipeWire() ? startPipeWire(configuration) : startPulseAudio(configuration);
}

bool PrivateSoundServer::startPulseAudio(const std::vector<std::string>& configuration) {
    const std::string config = folder_ + "/server.pa";
    {
        std::ofstream file(config);
        file << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << folder_
             << "/native\n";
        for (const auto& line : configuration) {
            file << line << "\n";
        }
    }
    // No session bus: the environment's server holds the server's name on it, which a
    // second server would fail to take.
    environment_ = {
        "DBUS_SESSION_BUS_ADDRESS=disabled:", "PULSE_RUNTIME_PATH=" + folder_ + "/runtime",
        "PULSE_STATE_PATH=" + folder_ + "/state"};
    // Not daemonizing keeps the server a direct child, so signals and the wait in stop() reach it;
    // an idle time of -1 keeps it running without clients.
    launch({"pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
            "--use-pid-file=no", "--system=false", "-n", "-F", config});
    return waitUntil([this] { return answers(); }, 20s);
}

bool PrivateSoundServer::startPipeWire(const std::vector<std::string>& configuration) {
    // The session manager will not run without a bus, and the environment's bus already
    // carries the names the environment's own servers took; the folders keep the
    // environment's configuration (its vu_test) and state out.
    const std::string busSocket = folder_ + "/bus";
    const std::string graphSocket = folder_ + "/runtime/pipewire-0";
    environment_ = {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + busSocket,
                    "XDG_RUNTIME_DIR=" + folder_ + "/runtime",
                    "PIPEWIRE_RUNTIME_DIR=" + folder_ + "/runtime",
                    "XDG_CONFIG_HOME=" + folder_ + "/config",
                    "XDG_STATE_HOME=" + folder_ + "/state",
                    "PULSE_RUNTIME_PATH=" + folder_ + "/pulse"};
    // Plain null sinks belong to the daemon, as a desktop's devices do, so they outlive the
    // pulse server; every other line goes to the pulse server once it answers.
    const std::string nullSink = "load-module module-null-sink sink_name=";
    std::vector<std::string> commands;
    std::filesystem::create_directories(folder_ + "/config/pipewire/pipewire.conf.d");
    {
        std::ofstream sinks(folder_ + "/config/pipewire/pipewire.conf.d/sinks.conf");
        sinks << "context.objects = [\n";
        for (const auto& line : configuration) {
            // The min keeps substr in range for lines shorter than the prefix. A line ending in
            // sink_name=vu_private yields vu_private and goes to the daemon; one with further
            // arguments has a space there and goes to pactl.
            const std::string name = line.substr(std::min(line.size(), nullSink.size()));
            if (line.starts_with(nullSink) && name.find(' ') == std::string::npos) {
                sinks << "{ factory = adapter args = { factory.name = support.null-audio-sink "
                         "media.class = Audio/Sink audio.position = [ FL FR ] "
                         "monitor.channel-volumes = true node.name = "
                      << name << " } }\n";
            } else {
                commands.push_back(line);
            }
        }
        sinks << "]\n";
    }
    // A restart finds the sockets of the previous run; waiting for them means new ones.
    unlink(busSocket.c_str());
    unlink(graphSocket.c_str());
    const auto exists = [](const std::string& path) { return access(path.c_str(), F_OK) == 0; };
    // The launch order is relied on elsewhere: signal() expects the daemon at index 1, after the
    // bus, and both it and restartPulseServer() take the last process to be the pulse server.
    launch({"dbus-daemon", "--session", "--nofork", "--nopidfile",
            "--address=unix:path=" + busSocket});
    if (!waitUntil([&] { return exists(busSocket); }, 20s)) {
        return false;
    }
    launch({"pipewire"});
    if (!waitUntil([&] { return exists(graphSocket); }, 20s)) {
        return false;
    }
    launch({"wireplumber"});
    launch({"pipewire-pulse"});
    if (!waitUntil([this] { return answers(); }, 20s)) {
        return false;
    }
    for (const auto& line : commands) {
        std::vector<std::string> argv{"pactl"};
        // Words are split at white space only, so a configuration line cannot carry a quoted
        // argument with spaces.
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            argv.push_back(word);
        }
        // A default sink is refused until the session manager has made its settings store.
        if (!waitUntil([&] { return run(argv, address_).status == 0; }, 20s)) {
            return false;
        }
        // The pulse server only records the wish; the default changes once the session
        // manager acts on it, which on a busy machine comes well after the command returns,
        // and a meter made before then finds no default device.
        if (argv.size() == 3 && argv[1] == "set-default-sink" &&
            !waitUntil(
                [&] {
                    const auto current = run({"pactl", "get-default-sink"}, address_).output;
                    return current.substr(0, current.find_first_of("\r\n")) == argv[2];
                },
                20s)) {
            return false;
        }
    }
    return true;
}

void PrivateSoundServer::launch(const std::vector<std::string>& argv) {
    processes_.push_back(
        std::make_unique<ChildProcess>(argv, environment_, folder_ + "/" + argv[0] + ".log"));
}

bool PrivateSoundServer::restartPulseServer() {
    if (!underPipeWire() || processes_.empty()) {
        return false;
    }
    processes_.back()->signal(SIGKILL);
    // Dropping the object waits until the killed server is gone, so the answer awaited below comes
    // from its successor, which again sits at the end.
    processes_.pop_back();
    launch({"pipewire-pulse"});
    return waitUntil([this] { return answers(); }, 20s);
}

bool PrivateSoundServer::answers() const {
    return run({"pactl", "info"}, address_).status == 0;
}

// Under PulseAudio the last process is the whole server. Under PipeWire the signal goes to the
// pulse server and the daemon, while the bus and the session manager carry on.
void PrivateSoundServer::signal(int number) {
    if (!processes_.empty()) {
        processes_.back()->signal(number);
    }
    // Started after the bus: the daemon, then the session manager and the pulse server.
    if (underPipeWire() && processes_.size() >= 4) {
        processes_[1]->signal(number);
    }
}

// Popping from the end stops the processes in reverse order of their start: under PipeWire the
// pulse server, session manager, daemon, then bus. Each pop waits for its process, even one halted
// by SIGSTOP, which ChildProcess continues first.
void PrivateSoundServer::stop() {
    while (!processes_.empty()) {
        processes_.pop_back();
    }
}

} // namespace sorvane::soundtest
