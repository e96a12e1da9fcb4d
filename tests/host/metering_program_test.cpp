// The running meter and the sound: after a long silence (when the meter no longer reads the
// sound tick by tick) a tone still moves the gauges at once; the meter follows the default
// output; and a sound server that is missing at the start, stopped, or killed and restarted
// costs the user no more than a moment of silence and one warning.

#include "program_fixture.h"

#include "audio/sound_test_support.h"
#include "platform/ini_file.h"

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace sorvane::testing {
namespace {

class MeteringProgramTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        placeMeter(300, 300);
        // Without the idle animation the gauges stand still in silence.
        writeini("Startup", "AnimateSilence", "0", folder_ / "vu.ini");
        run("xdotool mousemove 5 5");
        tone_ = root_ / "tone.wav";
        run("sox -n -r 48000 -c 2 -b 16 '" + tone_.string() + "' synth 4 sine 440 gain -3");
    }

    void TearDown() override {
        if (player_ > 0) {
            ::kill(player_, SIGTERM);
            ::waitpid(player_, nullptr, 0);
        }
        ProgramTest::TearDown();
    }

    // Plays the tone in the background; the player is ended by its PID when the test ends.
    void playTone(const std::string& device = "vu_test") {
        const std::string file = tone_.string();
        const std::string option = "--device=" + device;
        const char* argv[] = {"paplay", option.c_str(), file.c_str(), nullptr};
        ASSERT_EQ(::posix_spawnp(&player_, "paplay", nullptr, nullptr,
                                 const_cast<char* const*>(argv), environ),
                  0);
    }

    // A tone that outlasts a minimize and restore, playing once the server has the player.
    void playLongTone() {
        run("sox -n -r 48000 -c 2 -b 16 '" + tone_.string() + "' synth 20 sine 440 gain -3");
        playTone();
        ASSERT_TRUE(waitFor(
            [] {
                return !soundtest::run({"pactl", "list", "short", "sink-inputs"}).output.empty();
            },
            10));
    }

    // The upper part of the left gauge of the meter placed above, where the needle swings and
    // the face lights up; the clock's text lies below it. Read from the meter itself where the
    // screen cannot be read: mutter may put the options dialog over it, wherever it was asked.
    std::vector<unsigned char> gaugeTop() const {
        const Geometry at = geometryOf(meterWindow_);
        return windowPixels(meterWindow_, 300 + 70 - at.x, 300 + 20 - at.y, 200, 60);
    }

    // Starts the meter and lets it fall silent, well past the 101 silent readings after which
    // the page is left to itself, and keeps the picture of the gauges at rest; call through
    // ASSERT_NO_FATAL_FAILURE.
    void startAndLetRest(const std::vector<std::string>& arguments = {}) {
        start(arguments);
        ASSERT_TRUE(waitForMeter()) << log();
        // The only window of that title until the options dialog opens.
        meterWindow_ = window("Sorvane - Brivex");
        ASSERT_TRUE(waitForPageLoaded()) << log();
        std::this_thread::sleep_for(std::chrono::seconds(4));
        rest_ = gaugeTop();
        ASSERT_EQ(rest_.size(), 200u * 60u * 3u);
    }

    // The needle and the glow follow a sound within a few frames; the limit is generous, for a
    // null sink that takes a moment to take a new stream.
    bool waitForGaugesToMove(double seconds = 10) const {
        return waitFor([this] { return differingPixels(rest_, gaugeTop()) > 1000; }, seconds);
    }

    bool waitForGaugesToRest(double seconds = 10) const {
        return waitFor([this] { return differingPixels(rest_, gaugeTop()) < 100; }, seconds);
    }

    std::string meterWindow_;
    std::vector<unsigned char> rest_;
    fs::path tone_;
    pid_t player_ = -1;
};

TEST_F(MeteringProgramTest, ASoundAfterALongSilenceMovesTheGaugesAtOnce) {
    ASSERT_NO_FATAL_FAILURE(startAndLetRest());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_LT(differingPixels(rest_, gaugeTop()), 100) << "the silent gauge moved";

    playTone();
    EXPECT_TRUE(waitForGaugesToMove()) << log();
    EXPECT_EQ(close(), 0) << log();
}

TEST_F(MeteringProgramTest, TheMeterFollowsTheDefaultOutputToAnotherDevice) {
    const std::string module =
        run("pactl load-module module-null-sink sink_name=vu_other rate=48000");
    ASSERT_FALSE(module.empty());
    ASSERT_NO_FATAL_FAILURE(startAndLetRest());

    // The user picks the other device, and music plays there, not on the first one.
    run("pactl set-default-sink vu_other");
    playTone("vu_other");
    const bool moved = waitForGaugesToMove();
    run("pactl set-default-sink vu_test");
    run("pactl unload-module " + module);
    EXPECT_TRUE(moved) << log();
    EXPECT_EQ(close(), 0) << log();
}

// Minimized, nobody sees the gauges: the recording rests even while sound plays, and comes
// back with the window, whose gauges then show the sound that plays.
TEST_F(MeteringProgramTest, MinimizedTheRecordingRestsThroughSoundAndFlowsOnRestore) {
    ASSERT_NO_FATAL_FAILURE(startAndLetRest());
    ASSERT_TRUE(waitFor([] { return soundtest::meterRecordingCorked("yes"); }, 10)) << log();
    ASSERT_TRUE(minimizeWindow(meterWindow_));
    ASSERT_NO_FATAL_FAILURE(playLongTone());
    // A meter in view wakes its recording as soon as the server reports the player; a
    // minimized one keeps it resting, or rests it again once it hears of the minimizing,
    // which a desktop under load may tell it late.
    EXPECT_TRUE(waitFor(
        [] {
            if (!soundtest::meterRecordingCorked("yes")) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            return soundtest::meterRecordingCorked("yes");
        },
        10))
        << "minimized, the recording flowed" << log();

    run("xdotool windowactivate --sync " + meterWindow_);
    EXPECT_TRUE(waitFor([] { return soundtest::meterRecordingCorked("no"); }, 5)) << log();
    EXPECT_TRUE(waitForGaugesToMove(5)) << log();
    EXPECT_EQ(close(), 0) << log();
}

// The burn-in guard takes its tint from the level while the meter is minimized: with it on,
// the recording keeps flowing.
TEST_F(MeteringProgramTest, MinimizedWithTheBurnInGuardOnTheRecordingFlows) {
    writeini("Startup", "ScreenSaver", "1", folder_ / "vu.ini");
    ASSERT_NO_FATAL_FAILURE(startAndLetRest());
    ASSERT_NO_FATAL_FAILURE(playLongTone());
    ASSERT_TRUE(waitFor([] { return soundtest::meterRecordingCorked("no"); }, 10)) << log();
    ASSERT_TRUE(minimizeWindow(meterWindow_));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(soundtest::meterRecordingCorked("no")) << "the guard's level stopped";
    run("xdotool windowactivate --sync " + meterWindow_);
    EXPECT_EQ(close(), 0) << log();
}

// What the meter listens to, chosen for one run on the command line or kept in vu.ini: sound
// there moves the gauges, sound on the default output does not, and the wheel over the left
// gauge changes that source's volume.
class ChosenSourceProgramTest : public MeteringProgramTest {
protected:
    void SetUp() override {
        MeteringProgramTest::SetUp();
        module_ = run("pactl load-module module-null-sink sink_name=vu_other rate=48000");
        ASSERT_FALSE(module_.empty());
        run("pactl set-sink-volume vu_other 50%");
    }

    void TearDown() override {
        MeteringProgramTest::TearDown();
        run("pactl unload-module " + module_);
        run("pactl set-sink-volume vu_test 100%");
    }

    // Sound on the default output leaves the gauges at rest; sound on vu_other moves them.
    void expectOnlyTheOtherOutputMetered() {
        playTone("vu_test");
        EXPECT_FALSE(waitFor([this] { return differingPixels(rest_, gaugeTop()) > 1000; }, 3))
            << "sound on the default output moved the gauges";
        ::kill(player_, SIGTERM);
        ::waitpid(player_, nullptr, 0);
        playTone("vu_other");
        EXPECT_TRUE(waitForGaugesToMove()) << log();
    }

    static std::string volumeOf(const std::string& sink) {
        const std::string text = run("pactl get-sink-volume " + sink);
        const auto percent = text.find('%');
        const auto start = text.rfind(' ', percent);
        return percent == std::string::npos ? text : text.substr(start + 1, percent - start);
    }

    std::string module_;
};

TEST_F(ChosenSourceProgramTest, TheCommandLinesSourceIsMeteredAndItsVolumeFollowsTheWheel) {
    ASSERT_NO_FATAL_FAILURE(startAndLetRest({"--source=output:vu_other"}));
    expectOnlyTheOtherOutputMetered();

    // Five notches up over the left gauge raise what is metered by five.
    run("xdotool " + pointerTo(400, 380) + " click --repeat 5 --delay 80 4");
    EXPECT_TRUE(waitFor([] { return volumeOf("vu_other") == "55%"; }, 10)) << volumeOf("vu_other");
    EXPECT_EQ(volumeOf("vu_test"), "100%");
    EXPECT_EQ(close(), 0) << log();
    EXPECT_EQ(ReadINI("Audio", "Source", folder_ / "vu.ini"), "")
        << "a source for one run is not kept";
}

TEST_F(ChosenSourceProgramTest, TheStoredSourceIsMeteredAfterARestart) {
    writeini("Audio", "Source", "output:vu_other", folder_ / "vu.ini");
    ASSERT_NO_FATAL_FAILURE(startAndLetRest());
    expectOnlyTheOtherOutputMetered();
    EXPECT_EQ(close(), 0) << log();
}

TEST_F(ChosenSourceProgramTest, TheOptionsListChoosesWithThePointerAndOKKeepsIt) {
    // The dialog well apart from the gauges, whose pixels tell what is metered.
    writeini("OptionsPosition", "Left", "900", folder_ / "vu.ini");
    writeini("OptionsPosition", "Top", "300", folder_ / "vu.ini");
    ASSERT_NO_FATAL_FAILURE(startAndLetRest());
    const std::string meter = window("Sorvane - Brivex");
    run("xdotool " + pointerTo(400, 380) + " click 3");
    const std::string dialog = otherWindow("Sorvane - Brivex", meter);
    ASSERT_FALSE(dialog.empty()) << log();
    const Geometry d = geometryOf(dialog);

    // The list opens under the pointer as a window of its own, one row per source.
    run("xdotool " + pointerTo(d.x + 200, d.y + 258) + " click 1");
    Geometry list;
    ASSERT_TRUE(waitFor(
        [&] {
            std::istringstream ids(run("xdotool search --onlyvisible --class sorvane"));
            for (std::string id; std::getline(ids, id);) {
                const Geometry g = geometryOf(id);
                if (id != meter && id != dialog && g.height > 40) {
                    list = g;
                }
            }
            return list.height > 0;
        },
        10));
    std::istringstream sources(run((folder_ / "sorvane").string() + " --list-sources"));
    int rows = 0;
    int row = -1;
    for (std::string line; std::getline(sources, line); ++rows) {
        row = line.starts_with("output:vu_other\t") ? rows : row;
    }
    ASSERT_GE(row, 0);
    run("xdotool " +
        pointerTo(list.x + list.width / 2, list.y + list.height * (2 * row + 1) / (2 * rows)) +
        " click 1");
    expectOnlyTheOtherOutputMetered();

    run("xdotool " + pointerTo(d.x + 348, d.y + 228) + " click 1");
    EXPECT_TRUE(waitFor(
        [this] { return ReadINI("Audio", "Source", folder_ / "vu.ini") == "output:vu_other"; },
        10));
    EXPECT_EQ(close(), 0) << log();
}

TEST_F(ChosenSourceProgramTest, AnUnknownStoredSourceWarnsOnceAndMetersTheDefault) {
    writeini("Audio", "Source", "speaker:vu_other", folder_ / "vu.ini");
    ASSERT_NO_FATAL_FAILURE(startAndLetRest());
    playTone("vu_test");
    EXPECT_TRUE(waitForGaugesToMove()) << log();
    EXPECT_EQ(close(), 0) << log();
    std::istringstream lines(log());
    int warnings = 0;
    for (std::string line; std::getline(lines, line);) {
        warnings += line.find("sound source") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(warnings, 1) << log();
}

// The chosen output taken away and brought back under the same name, many times over, with the
// user's hand on the wheel over the left gauge: the meter must find each new device and show
// its music every time, however the pointer stirred in the silence between.
class OutputRoundTripProgramTest : public ChosenSourceProgramTest {};

TEST_F(OutputRoundTripProgramTest, EveryReturnOfTheChosenOutputIsMetered) {
    ASSERT_NO_FATAL_FAILURE(startAndLetRest({"--source=output:vu_other"}));
    constexpr int kRounds = 50;
    std::vector<int> missed;
    for (int round = 1; round <= kRounds; ++round) {
        // A notch up and one down in turn, so the volume stays clear of both ends.
        const char* button = round % 2 == 1 ? "4" : "5";
        run("xdotool " + pointerTo(400, 380) + " click " + button);
        run("pactl unload-module " + module_);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        // The hand resting on the mouse stirs it by a pixel while nothing plays.
        run("xdotool " + pointerTo(401, 380));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        module_ = run("pactl load-module module-null-sink sink_name=vu_other rate=48000");
        ASSERT_FALSE(module_.empty());
        playTone("vu_other");
        if (!waitForGaugesToMove()) {
            missed.push_back(round);
        }
        ::kill(player_, SIGTERM);
        ::waitpid(player_, nullptr, 0);
        player_ = -1;
    }
    EXPECT_TRUE(missed.empty()) << missed.size() << " of " << kRounds
                                << " returns not metered, the first in round " << missed.front()
                                << "\n"
                                << log();
    EXPECT_EQ(close(), 0) << log();
}

// The program against a sound server of the test's own, which the test starts late, stops or
// kills while music plays; the environment's server is never disturbed.
class SoundServerFaultProgramTest : public MeteringProgramTest {
protected:
    struct Footprint {
        int descriptors = -1;
        int threads = -1;
    };

    void SetUp() override {
        if (!soundtest::inTestEnvironment()) {
            GTEST_SKIP() << "needs tests/env/run";
        }
        MeteringProgramTest::SetUp();
        // The program inherits this process's environment, and with it the servers to use.
        environmentServer_ = std::getenv("PULSE_SERVER");
        server_.becomeTheSessionsServer();
        music_ = soundtest::makeTone("music", {0.7, 0.7}, 60);
        ASSERT_FALSE(music_.empty());
    }

    void TearDown() override {
        musicPlayer_.reset();
        MeteringProgramTest::TearDown();
        if (!environmentServer_.empty()) {
            ::setenv("PULSE_SERVER", environmentServer_.c_str(), 1);
        }
    }

    bool startServer() {
        return server_.start(
            {"load-module module-null-sink sink_name=vu_private", "set-default-sink vu_private"});
    }

    void playMusic() {
        musicPlayer_ = soundtest::play(music_, {"--device=vu_private"}, server_.address());
    }

    // Seconds from now until the gauges show the sound, as a figure to read (the limit is
    // generous, not a pass mark); below zero when they do not.
    double secondsUntilGaugesMove(const std::string& figure) {
        const auto from = std::chrono::steady_clock::now();
        if (!waitForGaugesToMove(20)) {
            return -1;
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - from;
        const int ms = static_cast<int>(took.count() * 1000);
        RecordProperty(figure, ms);
        std::printf("%s: %d ms\n", figure.c_str(), ms);
        return took.count();
    }

    // The program's warnings, less the one about the compositor this environment lacks.
    std::vector<std::string> warnings() const {
        std::istringstream lines(log());
        std::vector<std::string> found;
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("sorvane: warning:") &&
                line.find("compositing manager") == std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }

    Footprint footprint() const {
        const std::string process = std::to_string(pid_);
        return {soundtest::openDescriptors(process), soundtest::threadCount(process)};
    }

    soundtest::PrivateSoundServer server_;
    std::string environmentServer_;
    std::string music_;
    std::unique_ptr<soundtest::ChildProcess> musicPlayer_;
};

TEST_F(SoundServerFaultProgramTest, AServerThatAppearsLaterIsMeteredAfterOneWarning) {
    ASSERT_NO_FATAL_FAILURE(startAndLetRest());
    EXPECT_EQ(warnings().size(), 1u) << log();

    ASSERT_TRUE(startServer());
    playMusic();
    EXPECT_GE(secondsUntilGaugesMove("return_after_late_server_ms"), 0.0) << log();
    // The attempts that failed meanwhile said nothing more.
    EXPECT_EQ(warnings().size(), 1u) << log();
    EXPECT_EQ(close(), 0) << log();
}

TEST_F(SoundServerFaultProgramTest, AStoppedServerLeavesTheMeterSilentAndResponsive) {
    ASSERT_TRUE(startServer());
    ASSERT_NO_FATAL_FAILURE(startAndLetRest());
    playMusic();
    ASSERT_TRUE(waitForGaugesToMove()) << log();

    server_.signal(SIGSTOP);
    const auto stopped = std::chrono::steady_clock::now();
    // The page goes on drawing: the needles fall back.
    EXPECT_TRUE(waitForGaugesToRest()) << log();
    std::this_thread::sleep_until(stopped + std::chrono::seconds(6));

    server_.signal(SIGCONT);
    EXPECT_GE(secondsUntilGaugesMove("return_after_continue_ms"), 0.0) << log();
    EXPECT_EQ(warnings().size(), 1u) << log();

    // Nor does a stopped server hold up the window: it takes in a move by the window manager,
    // and the user can close it.
    server_.signal(SIGSTOP);
    run("xdotool windowmove --sync " + window("Sorvane - Brivex") + " 340 300");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(close(), 0) << log();
    EXPECT_EQ(ReadINI("Position", "Left", folder_ / "vu.ini"), "340");
}

// The wheel reaches for the stopped server's volume; the pointer then stays over the gauge,
// where the page keeps animating, and the music must still move the needles once it is back.
TEST_F(SoundServerFaultProgramTest, AVolumeWheelDuringAStopLeavesMeteringToReturn) {
    ASSERT_TRUE(startServer());
    ASSERT_NO_FATAL_FAILURE(startAndLetRest());
    playMusic();
    ASSERT_TRUE(waitForGaugesToMove()) << log();

    server_.signal(SIGSTOP);
    ASSERT_TRUE(waitForGaugesToRest()) << log();
    run("xdotool " + pointerTo(400, 380) + " click --repeat 3 --delay 80 4");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    server_.signal(SIGCONT);
    EXPECT_GE(secondsUntilGaugesMove("return_after_wheel_in_stop_ms"), 0.0) << log();
    EXPECT_EQ(close(), 0) << log();
}

TEST_F(SoundServerFaultProgramTest, MeteringReturnsAfterEveryRestartAndLeavesNothingBehind) {
    ASSERT_TRUE(startServer());
    ASSERT_NO_FATAL_FAILURE(startAndLetRest());
    // The same music on the first server, for a figure to compare the returns with.
    playMusic();
    ASSERT_GE(secondsUntilGaugesMove("first_sound_ms"), 0.0) << log();
    constexpr int kRestarts = 5;
    Footprint first;
    for (int round = 1; round <= kRestarts; ++round) {
        SCOPED_TRACE(round);
        server_.signal(SIGKILL);
        server_.stop();
        musicPlayer_.reset();
        ASSERT_TRUE(waitForGaugesToRest()) << log();
        ASSERT_TRUE(startServer());
        playMusic();
        ASSERT_GE(secondsUntilGaugesMove("return_after_restart_" + std::to_string(round) + "_ms"),
                  0.0)
            << log();
        if (round == 1) {
            first = footprint();
        }
    }
    const Footprint last = footprint();
    std::printf("descriptors %d -> %d, threads %d -> %d\n", first.descriptors, last.descriptors,
                first.threads, last.threads);
    EXPECT_LE(last.descriptors, first.descriptors);
    EXPECT_LE(last.threads, first.threads);
    // One line for each outage, however many attempts each took.
    EXPECT_EQ(warnings().size(), static_cast<std::size_t>(kRestarts)) << log();
    EXPECT_EQ(close(), 0) << log();
}

} // namespace
} // namespace sorvane::testing
