// The running meter and the sound: after a long silence (when the meter no longer reads the
// sound tick by tick) a tone still moves the gauges at once.

#include "program_fixture.h"

#include "platform/ini_file.h"

#include <cstdlib>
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

    // The upper part of the left gauge, where the needle swings and the face lights up; the
    // clock's text lies below it.
    static std::vector<unsigned char> gaugeTop(int x, int y) {
        return screenPixels(x + 70, y + 20, 200, 60);
    }

    fs::path tone_;
    pid_t player_ = -1;
};

TEST_F(MeteringProgramTest, ASoundAfterALongSilenceMovesTheGaugesAtOnce) {
    start();
    ASSERT_TRUE(waitForMeter()) << log();
    ASSERT_TRUE(waitForPageLoaded()) << log();
    // Well past the 101 silent readings after which the page is left to itself.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const auto silent = gaugeTop(300, 300);
    ASSERT_EQ(silent.size(), 200u * 60u * 3u);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_LT(differingPixels(silent, gaugeTop(300, 300)), 100) << "the silent gauge moved";

    playTone();
    // The null sink may take a moment to take a new stream; then the needle and the glow
    // follow within a few frames.
    EXPECT_TRUE(waitFor([&] { return differingPixels(silent, gaugeTop(300, 300)) > 1000; }, 10))
        << log();
    EXPECT_EQ(close(), 0) << log();
}

TEST_F(MeteringProgramTest, TheMeterFollowsTheDefaultOutputToAnotherDevice) {
    const std::string module =
        run("pactl load-module module-null-sink sink_name=vu_other rate=48000");
    ASSERT_FALSE(module.empty());
    start();
    ASSERT_TRUE(waitForMeter()) << log();
    ASSERT_TRUE(waitForPageLoaded()) << log();
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const auto silent = gaugeTop(300, 300);

    // The user picks the other device, and music plays there, not on the first one.
    run("pactl set-default-sink vu_other");
    playTone("vu_other");
    const bool moved =
        waitFor([&] { return differingPixels(silent, gaugeTop(300, 300)) > 1000; }, 10);
    run("pactl set-default-sink vu_test");
    run("pactl unload-module " + module);
    EXPECT_TRUE(moved) << log();
    EXPECT_EQ(close(), 0) << log();
}

} // namespace
} // namespace sorvane::testing
