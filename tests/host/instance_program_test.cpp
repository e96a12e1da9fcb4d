// One meter per name: a second start hands over to the running meter, which comes back to the
// front, restored and taking the pointer again; named meters side by side, each on its own
// source and in its own place; and the autostart entry the options write.

#include "program_fixture.h"

#include "platform/ini_file.h"

#include <cmath>
#include <csignal>
#include <string>
#include <vector>

namespace sorvane::testing {
namespace {

const std::string kNamedTitle = "Sorvane - Brivex \\(mic\\)";

class InstanceProgramTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        run("xdotool mousemove 5 5");
        tone_ = root_ / "tone.wav";
        run("sox -n -r 48000 -c 2 -b 16 '" + tone_.string() + "' synth 30 sine 440 gain -3");
    }

    void TearDown() override {
        for (const pid_t pid : others_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        stopTone();
        for (auto module = modules_.rbegin(); module != modules_.rend(); ++module) {
            run("pactl unload-module " + *module);
        }
        ProgramTest::TearDown();
    }

    // Starts the program once more and returns its exit status: a start that hands over ends
    // at once; one that wrongly runs a meter of its own is ended after a while.
    int startAgain(const std::string& arguments = "") {
        return std::atoi(run("timeout 20 " + (folder_ / "sorvane").string() + " " + arguments +
                             " >>" + (root_ / "again.log").string() + " 2>&1; echo $?")
                             .c_str());
    }

    // Another program beside the one the fixture runs, stopped by its PID when the test ends.
    pid_t spawn(const std::vector<std::string>& command) {
        std::vector<char*> argv;
        for (const std::string& argument : command) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        pid_t pid = -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = (root_ / "others.log").string();
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
            others_.push_back(pid);
        }
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    // Waits for a process of ours to end; its exit status, or -1.
    int waitForEnd(pid_t pid) {
        int status = -1;
        if (!waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 20)) {
            return -1;
        }
        std::erase(others_, pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    static std::string waitForWindow(const std::string& title) {
        std::string id;
        waitFor([&] { return !(id = window(title)).empty(); });
        return id;
    }

    static bool active(const std::string& window) {
        return run("xdotool getactivewindow 2>/dev/null") == window;
    }

    // Opens the options dialog of the meter with a right-click on its left gauge.
    static std::string openOptions(const std::string& meter, const std::string& title) {
        const Geometry m = geometryOf(meter);
        run("xdotool " + pointerTo(m.x + m.width / 4, m.y + m.height / 2) + " click 3");
        return otherWindow(title, meter);
    }

    static void clickInDialog(const std::string& dialog, int x, int y) {
        const Geometry d = geometryOf(dialog);
        run("xdotool " + pointerTo(d.x + x, d.y + y) + " click 1");
    }

    // The upper half of a meter's left gauge, where the needle swings and the face lights up.
    static std::vector<unsigned char> gaugeTop(const std::string& meter) {
        const Geometry g = geometryOf(meter);
        return windowPixels(meter, g.width / 10, g.height / 8, g.width / 3, g.height / 5);
    }

    void playTone(const std::string& device) {
        stopTone();
        player_ = spawn({"paplay", "--device=" + device, tone_.string()});
    }

    void stopTone() {
        if (player_ > 0) {
            ::kill(player_, SIGTERM);
            waitForEnd(player_);
            player_ = -1;
        }
    }

    // With the tone playing on one device, whether each meter's gauge moves within a while.
    std::vector<bool> moving(const std::vector<std::string>& meters, const std::string& device) {
        stopTone();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        std::vector<std::vector<unsigned char>> rest;
        for (const std::string& meter : meters) {
            rest.push_back(gaugeTop(meter));
        }
        playTone(device);
        std::vector<bool> moved(meters.size(), false);
        waitFor(
            [&] {
                for (std::size_t i = 0; i < meters.size(); ++i) {
                    moved[i] = moved[i] || differingPixels(rest[i], gaugeTop(meters[i])) > 500;
                }
                return std::find(moved.begin(), moved.end(), false) == moved.end();
            },
            6);
        stopTone();
        return moved;
    }

    std::string loadModule(const std::string& arguments) {
        const std::string module = run("pactl load-module " + arguments);
        if (!module.empty()) {
            modules_.push_back(module);
        }
        return module;
    }

    fs::path tone_;
    pid_t player_ = -1;
    std::vector<pid_t> others_;
    std::vector<std::string> modules_;
};

TEST_F(InstanceProgramTest, ASecondStartBringsTheMeterBackAndEnds) {
    placeMeter(300, 300);
    start();
    ASSERT_TRUE(waitForMeter()) << log();
    ASSERT_TRUE(waitForPageLoaded()) << log();
    const std::string meter = window("Sorvane - Brivex");
    const Geometry placed = geometryOf(meter);

    // Minimized, and another window has the focus.
    spawn({"xmessage", "-geometry", "+1200+100", "another window"});
    const std::string other = waitForWindow("xmessage");
    ASSERT_FALSE(other.empty());
    run("xdotool windowactivate --sync " + other);
    ASSERT_TRUE(minimizeWindow(meter));

    EXPECT_EQ(startAgain(), 0) << readFile(root_ / "again.log");
    EXPECT_TRUE(waitFor([&] { return wmState(meter) == "Normal" && active(meter); }, 10))
        << wmState(meter) << ", active: " << run("xdotool getactivewindow");
    EXPECT_EQ(windows("Sorvane - Brivex").size(), 1u);
    // Back in its place: a moment after the restore the window manager still has it where it
    // showed it minimized, and a right-click there would reach the desktop's menu.
    EXPECT_TRUE(
        waitFor([&] { return geometryText(geometryOf(meter)) == geometryText(placed); }, 10))
        << geometryText(geometryOf(meter)) << " instead of " << geometryText(placed);

    // Click-Thru lets a click through; after the next start the meter takes it again.
    const std::string dialog = openOptions(meter, "Sorvane - Brivex");
    ASSERT_FALSE(dialog.empty()) << log();
    clickInDialog(dialog, 345, 49);
    std::string box;
    ASSERT_TRUE(waitFor([&] { return !(box = window("Start Click-Thru\\?")).empty(); }, 10));
    run("xdotool windowfocus --sync " + box + " key --clearmodifiers alt+y");
    ASSERT_TRUE(waitFor([&] { return window("Start Click-Thru\\?").empty(); }, 5)) << log();
    const Geometry m = geometryOf(meter);
    const std::string onGauge = pointerTo(m.x + m.width / 4, m.y + m.height / 2);
    run("xdotool " + onGauge + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_FALSE(frameShown(meter)) << "Click-Thru took no effect";

    EXPECT_EQ(startAgain(), 0) << readFile(root_ / "again.log");
    ASSERT_TRUE(waitFor([&] { return active(meter); }, 10));
    run("xdotool " + onGauge + " click 1");
    EXPECT_TRUE(waitFor([&] { return frameShown(meter); }, 5)) << "the click went through";
    EXPECT_EQ(close(), 0) << log();
    EXPECT_EQ(readFile(root_ / "again.log"), "");
}

TEST_F(InstanceProgramTest, WithoutASessionBusEachStartRunsOnItsOwn) {
    // Neither the bus's address nor the user's bus socket: no bus to find, none to start.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    fs::create_directories(root_ / "runtime");
    fs::permissions(root_ / "runtime", fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
    placeMeter(300, 300);
    start();
    ASSERT_TRUE(waitForMeter()) << log();
    const pid_t second = spawn({(folder_ / "sorvane").string()});
    EXPECT_TRUE(waitFor([] { return windows("Sorvane - Brivex").size() == 2; }, 20))
        << readFile(root_ / "others.log");
    EXPECT_EQ(::waitpid(second, nullptr, WNOHANG), 0) << "the second start ended";
    EXPECT_EQ(readFile(root_ / "others.log").find("bus"), std::string::npos)
        << readFile(root_ / "others.log");
    EXPECT_TRUE(fs::is_empty(root_ / "runtime"));
}

TEST_F(InstanceProgramTest, TheMeterOutlivesItsSessionBus) {
    const std::string address = "unix:path=" + (root_ / "bus").string();
    const pid_t bus =
        spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address});
    ASSERT_TRUE(waitFor([this] { return fs::exists(root_ / "bus"); }, 10));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    placeMeter(300, 300);
    start();
    ASSERT_TRUE(waitForMeter()) << log();
    ::kill(bus, SIGTERM);
    waitForEnd(bus);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(::waitpid(pid_, nullptr, WNOHANG), 0) << "the meter ended with the bus\n" << log();
    EXPECT_EQ(close(), 0) << log();
}

TEST_F(InstanceProgramTest, NamedMetersRunSideBySideEachOnItsOwnSource) {
    ASSERT_FALSE(loadModule("module-null-sink sink_name=vu_other rate=48000").empty());
    ASSERT_FALSE(
        loadModule("module-remap-source master=vu_other.monitor source_name=vu_mic").empty());
    placeMeter(200, 300);
    writeini("Startup", "AnimateSilence", "0", folder_ / "vu.ini");
    writeini("Startup", "AnimateSilence", "0", folder_ / "vu-mic.ini");
    const auto startBoth = [this](std::string& meter, std::string& mic) {
        start();
        ASSERT_TRUE(waitForPageLoaded()) << log();
        meter = window("Sorvane - Brivex");
        spawn({(folder_ / "sorvane").string(), "--name=mic", "--source=input:vu_mic"});
        mic = waitForWindow(kNamedTitle);
        ASSERT_FALSE(mic.empty()) << readFile(root_ / "others.log");
        ASSERT_NE(mic, meter);
    };
    std::string meter;
    std::string mic;
    ASSERT_NO_FATAL_FAILURE(startBoth(meter, mic));
    // The new named meter came up beside the default one, not over it.
    const Geometry first = geometryOf(meter);
    const Geometry second = geometryOf(mic);
    EXPECT_GE(second.x, first.x + first.width - 20)
        << geometryText(first) << " / " << geometryText(second);
    EXPECT_EQ(readFile(root_ / "opened"), "") << "a named meter opened the first start's help";

    EXPECT_EQ(moving({meter, mic}, "vu_other"), (std::vector<bool>{false, true}));
    EXPECT_EQ(moving({meter, mic}, "vu_test"), (std::vector<bool>{true, false}));
    // A second start of the named meter hands its source over to it, and only to it.
    EXPECT_EQ(startAgain("--name=mic --source=output:vu_test"), 0);
    EXPECT_EQ(moving({meter, mic}, "vu_test"), (std::vector<bool>{true, true}));

    // Each keeps its own place over a restart: the named one no longer goes beside the other,
    // it has a place stored.
    run("wmctrl -i -c " + mic);
    ASSERT_EQ(waitForEnd(others_.back()), 0) << readFile(root_ / "others.log");
    run("wmctrl -i -c " + meter);
    EXPECT_EQ(waitExit(), 0) << log();
    EXPECT_EQ(std::lround(std::atof(ReadINI("Position", "Left", folder_ / "vu-mic.ini").c_str())),
              second.x);
    EXPECT_EQ(ReadINI("Audio", "Source", folder_ / "vu-mic.ini"), "");
    writeini("Position", "Left", "900", folder_ / "vu.ini");
    ASSERT_NO_FATAL_FAILURE(startBoth(meter, mic));
    EXPECT_EQ(geometryOf(meter).x, 900);
    EXPECT_EQ(geometryText(geometryOf(mic)), geometryText(second));
    run("wmctrl -i -c " + mic);
    EXPECT_EQ(waitForEnd(others_.back()), 0) << readFile(root_ / "others.log");
    EXPECT_EQ(close(), 0) << log();
}

TEST_F(InstanceProgramTest, StartWithTheDesktopWritesTheEntryTheSessionStartsTheMeterFrom) {
    const std::string name = "my mic";
    const std::string title = "Sorvane - Brivex \\(my mic\\)";
    const fs::path settings = folder_ / ("vu-" + name + ".ini");
    const fs::path entry = root_ / "config" / "autostart" / "org.sorvane.Sorvane-my mic.desktop";
    writeini("Position", "Left", "300", settings);
    writeini("Position", "Top", "300", settings);
    writeini("OptionsPosition", "Left", "900", settings);
    writeini("OptionsPosition", "Top", "300", settings);
    // Ticks the box, or clears it, and leaves the dialog with OK or Cancel.
    const auto choose = [&](const std::string& meter, bool tick, bool ok) {
        const std::string dialog = openOptions(meter, "Sorvane - Brivex");
        ASSERT_FALSE(dialog.empty());
        const bool ticked = fs::exists(entry);
        if (ticked != tick) {
            clickInDialog(dialog, 40, 282);
        }
        clickInDialog(dialog, ok ? 348 : 256, ok ? 228 : 232);
        ASSERT_TRUE(waitFor([&] { return windows("Sorvane - Brivex").empty(); }, 5));
    };

    // The meter of this run, which the options leave as it is, starts with the desktop too.
    start({"--name=" + name, "--meter=vu", "--reference=-20"});
    std::string meter = waitForWindow(title);
    ASSERT_FALSE(meter.empty()) << log();
    ASSERT_NO_FATAL_FAILURE(choose(meter, true, true));
    ASSERT_TRUE(waitFor([&] { return fs::exists(entry); }, 5)) << log();
    EXPECT_EQ(run("desktop-file-validate '" + entry.string() + "' 2>&1; echo $?"), "0");
    const std::string text = readFile(entry);
    EXPECT_NE(text.find("\nExec=" + (folder_ / "sorvane").string() +
                        " \"--name=my mic\" --meter=vu --reference=-20\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nName=Sorvane (my mic)\n"), std::string::npos) << text;
    EXPECT_EQ(close(), 0) << log();

    // As the session starts it: the right program, the right meter.
    run("gio launch '" + entry.string() + "' >/dev/null 2>&1");
    meter = waitForWindow(title);
    ASSERT_FALSE(meter.empty()) << text;
    const pid_t launched = std::atoi(run("xdotool getwindowpid " + meter).c_str());
    ASSERT_GT(launched, 0);
    std::error_code error;
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(launched) + "/exe", error),
              folder_ / "sorvane");
    run("wmctrl -i -c " + meter);
    EXPECT_TRUE(waitFor([&] { return ::kill(launched, 0) != 0; }, 20));

    // Cancel leaves the entry; OK with the box cleared removes it.
    start({"--name=" + name});
    meter = waitForWindow(title);
    ASSERT_FALSE(meter.empty()) << log();
    ASSERT_NO_FATAL_FAILURE(choose(meter, false, false));
    EXPECT_TRUE(fs::exists(entry));
    ASSERT_NO_FATAL_FAILURE(choose(meter, false, true));
    EXPECT_TRUE(waitFor([&] { return !fs::exists(entry); }, 5));
    EXPECT_EQ(close(), 0) << log();
}

} // namespace
} // namespace sorvane::testing
