// The volume mirror: first against a recording device, then against the test environment's
// sound server.

#include "host/volume_mirror.h"

#include "audio/audio_endpoint_volume.h"
#include "platform/window_timer.h"
#include "program_fixture.h"
#include "support/recording_page.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace sorvane {
namespace {

using testing::RecordingPage;

// Stands for the hardware and outlives the RecordingVolume objects, which hold only references to
// it, so a test can change the device between two syncs. It starts muted so that an unmute by the
// mirror shows. A failing device throws on a volume write but still reads; a gone one differs only
// in what found() answers.
struct FakeDevice {
    float scalar = 0;
    bool muted = true;
    bool failing = false;
    bool gone = false;
};

class RecordingVolume : public VolumeControl {
public:
    RecordingVolume(FakeDevice& device, std::vector<std::string>& log)
        : device_(device), log_(log) {}
    float GetMasterVolumeLevelScalar() override {
        log_.push_back("read");
        return device_.scalar;
    }
    void SetMasterVolumeLevelScalar(float level) override {
        // Throws before anything is logged or stored, so a failed write leaves no "set" entry and
        // the old scalar.
        if (device_.failing) {
            throw std::runtime_error("the device went away");
        }
        std::ostringstream text;
        // The stream's default six significant digits print 0.46f as "0.46", which the expected
        // logs rely on.
        text << "set " << level;
        log_.push_back(text.str());
        device_.scalar = level;
    }
    void SetMute(int mute) override {
        log_.push_back("mute " + std::to_string(mute));
        device_.muted = mute != 0;
    }
    bool found() const override { return !device_.gone; }

private:
    FakeDevice& device_;
    std::vector<std::string>& log_;
};

class VolumeMirrorTest : public ::testing::Test {
protected:
    // The log is shared by the page, the timer callback and the device objects, so one vector
    // shows the order across all three. It and the device are declared before the mirror because
    // the callbacks use them; members are destroyed in reverse order.
    std::vector<std::string> log;
    FakeDevice device;
    RecordingPage page{log};
    // Holds the last state the mirror asked for. A test that ends with false here has found a sync
    // timer left off.
    bool timerEnabled = true;
    // Takes the page, a switch for the sync timer and a factory for device objects. The factory
    // logs "create", so a reused device object would show up as a missing entry.
    VolumeMirror mirror{page,
                        [this](bool enabled) {
                            timerEnabled = enabled;
                            log.push_back(enabled ? "timer on" : "timer off");
                        },
                        [this] {
                            log.push_back("create");
                            return std::make_unique<RecordingVolume>(device, log);
                        }};
};

TEST_F(VolumeMirrorTest, SyncReadsANewObjectAndAChangeWritesThroughAnother) {
    device.scalar = 0.456f;
    mirror.sync();
    EXPECT_EQ(mirror.level(), 46);
    // 0.456 is 45.6 percent and rounds to 46, which differs from the starting level 0, so the
    // change handling runs. The timer goes off before the write and on again last, and the rounded
    // 0.46 goes back to the device through a second object.
    EXPECT_EQ(log, (std::vector<std::string>{"create", "read", "timer off", "create", "set 0.46",
                                             "mute 0", "set volumelevel 46", "timer on"}));
    EXPECT_FALSE(device.muted);

    // The device now holds the rounded value: the next tick reads it and changes nothing.
    log.clear();
    // Set behind the mirror's back. The scalar still reads as 46, so no change handling runs and
    // no "mute 0" follows.
    device.muted = true;
    mirror.sync();
    EXPECT_EQ(log, (std::vector<std::string>{"create", "read"}));
    EXPECT_TRUE(device.muted) << "a mute without a volume change stays";
}

TEST_F(VolumeMirrorTest, SyncRoundsToWholePercentHalvesToEven) {
    // 0.125 and 0.375 are exact in binary, so 12.5 and 37.5 are true ties: they go to the even
    // neighbours 12 and 38. Rounding halves up would give 13 for the first.
    const std::pair<float, int> cases[] = {{0.454f, 45}, {0.456f, 46}, {0.125f, 12},
                                           {0.375f, 38}, {1.0f, 100},  {0.004f, 0}};
    for (const auto& [scalar, expected] : cases) {
        SCOPED_TRACE(scalar);
        // Moves the level away from the expected result so that the sync has a change to handle.
        // It also writes 0.5 to the device, so the scalar must be set after it.
        mirror.setLevel(50);
        device.scalar = scalar;
        mirror.sync();
        EXPECT_EQ(mirror.level(), expected);
    }
}

TEST_F(VolumeMirrorTest, OnlyARealChangeRunsTheChangeHandling) {
    // An equal level returns before the device is touched; not even a "create" is logged.
    mirror.setLevel(0);
    EXPECT_TRUE(log.empty()) << "the level starts at 0";

    mirror.setLevel(51);
    mirror.setLevel(51);
    // Each run of the change handling logs one "timer off", so the count tells how often it ran.
    EXPECT_EQ(std::count(log.begin(), log.end(), "timer off"), 1);

    log.clear();
    // The level is limited to 0 to 100 before it is compared with the current one. 150 becomes 100
    // and is a change from 51; 101 also becomes 100 and is none; -3 becomes 0 and is a change
    // again.
    mirror.setLevel(150);
    EXPECT_EQ(mirror.level(), 100);
    mirror.setLevel(101);
    mirror.setLevel(-3);
    EXPECT_EQ(mirror.level(), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "set volumelevel 100"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "set volumelevel 0"), 1);
}

TEST_F(VolumeMirrorTest, NoDeviceLeavesTheLevelAndThePageAlone) {
    // A reading of 0 equals the starting level, so neither sync has anything to write to the page.
    device.scalar = 0;
    mirror.sync();
    mirror.sync();
    EXPECT_EQ(mirror.level(), 0);
    EXPECT_TRUE(page.writes("volumelevel").empty());
}

TEST_F(VolumeMirrorTest, ADeviceThatWentAwayKeepsItsLevelForTheWheelWhenItReturns) {
    device.scalar = 0.51f;
    mirror.sync();
    // Replaces the whole state. The absent device reads 0, which would count as a change from 51
    // if found() were not taken into account.
    device = {.scalar = 0, .muted = false, .gone = true};
    log.clear();
    mirror.sync();
    mirror.sync();
    EXPECT_EQ(mirror.level(), 51);
    EXPECT_EQ(log, (std::vector<std::string>{"create", "read", "create", "read"}))
        << "nothing written to the device or the page while it is away";

    // Back with its volume, and a notch of the wheel before the next tick.
    device = {.scalar = 0.51f, .muted = false};
    // The notch is relative to the kept level: 51 + 1 gives 0.52. Had the level dropped to 0
    // during the absence, the same notch would set the device to 0.01.
    mirror.setLevel(mirror.level() + 1);
    EXPECT_FLOAT_EQ(device.scalar, 0.52f);
}

TEST_F(VolumeMirrorTest, AWriteBeforeThePageLoadsFollowsOnceItIsThere) {
    // While the page is not loaded, a write to it lands in page.refused and not among its writes.
    page.loaded = false;
    device.scalar = 0.3f;
    ::testing::internal::CaptureStderr();
    mirror.sync();
    EXPECT_TRUE(::testing::internal::GetCapturedStderr().empty()) << "expected while starting";
    // A refused page write must still end with the timer on, or no later tick could deliver the
    // level.
    EXPECT_TRUE(timerEnabled);
    EXPECT_EQ(page.refused, std::vector<std::string>{"set volumelevel 30"});

    page.loaded = true;
    // Sends the level that was refused, without a new change of volume.
    mirror.pageLoaded();
    EXPECT_EQ(page.writes("volumelevel"), std::vector<std::string>{"30"});

    // Without pageLoaded the next tick delivers it.
    page.loaded = false;
    // Refused by the page but written to the device, which now holds 0.31. The next sync therefore
    // reads no change, and the page write it makes can only be the one left over.
    mirror.setLevel(31);
    page.loaded = true;
    log.clear();
    mirror.sync();
    // The outstanding page write goes out before the device is read.
    EXPECT_EQ(log, (std::vector<std::string>{"set volumelevel 31", "create", "read"}));
    log.clear();
    mirror.sync();
    EXPECT_EQ(log, (std::vector<std::string>{"create", "read"})) << "delivered once";
}

TEST_F(VolumeMirrorTest, FailuresNeverLeaveTheSyncTimerOff) {
    struct Case {
        const char* name;
        bool pageMissing;
        bool deviceFailing;
    };
    const Case cases[] = {{"page input missing", true, false}, {"device fails", false, true}};
    // Runs on across the cases as 41, 42, 43, 44, so each setLevel is a real change and reaches
    // the failing part.
    int level = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the first case's page failure, so the second case meets the failing device alone.
        page.failing.clear();
        if (c.pageMissing) {
            page.failing.insert("volumelevel");
        }
        device.failing = c.deviceFailing;
        ::testing::internal::CaptureStderr();
        mirror.setLevel(++level);
        // A second change right after the failure shows that the mirror still accepts levels.
        mirror.setLevel(++level);
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(timerEnabled);
        // The level is kept even though the page or the device did not take it.
        EXPECT_EQ(mirror.level(), level);
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // output begins with the warning prefix.
        EXPECT_EQ(errors.rfind("sorvane: warning: ", 0), 0u) << errors;
    }
}

// Against the sound server of tests/env/run and its default device vu_test.
class VolumeMirrorDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("SORVANE_ENV") == nullptr || std::getenv("PULSE_SERVER") == nullptr) {
            GTEST_SKIP() << "needs the sound server of tests/env/run";
        }
    }
    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp skipped the test, and then there may be no
        // server to restore.
        if (!IsSkipped()) {
            pactl("set-sink-volume vu_test 100%");
            pactl("set-sink-mute vu_test 0");
        }
    }

    static std::string pactl(const std::string& arguments) {
        // Error output is merged in, so a failed command shows its reason wherever the text is
        // printed in an assertion.
        return sorvane::testing::run("pactl " + arguments + " 2>&1");
    }
    // The device's volume in whole percent as the server reports it (front left).
    static int devicePercent() {
        // Takes the first percentage in the text. From "front-left: 30147 / 46% / ..." it finds
        // the '%', walks back over the digits to the blank before them and converts "46". Without
        // a '%' or without digits in front of it the result is -1, which matches no expected
        // volume.
        const std::string volume = pactl("get-sink-volume vu_test");
        const auto percent = volume.find('%');
        if (percent == std::string::npos) {
            return -1;
        }
        const auto start = volume.find_last_not_of("0123456789", percent - 1) + 1;
        return start < percent ? std::stoi(volume.substr(start, percent - start)) : -1;
    }
    // An exact comparison: it needs pactl's English wording and a result without the trailing
    // newline.
    static bool deviceMuted() { return pactl("get-sink-mute vu_test") == "Mute: yes"; }

    // Changes the device from outside and waits until this process sees the change.
    static void setDevice(const std::string& percent, bool muted) {
        pactl("set-sink-volume vu_test " + percent);
        pactl(std::string("set-sink-mute vu_test ") + (muted ? "1" : "0"));
        // stod stops at the percent sign, so "45.6%" becomes 0.456.
        const double expected = std::stod(percent) / 100;
        // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs
        // on.
        ASSERT_TRUE(sorvane::testing::waitFor(
            [&] {
                CAudioEndpointVolume volume;
                // The tolerance is a tenth of a percent, fine enough to tell 45.6% from 46%.
                return std::fabs(volume.GetMasterVolumeLevelScalar() - expected) < 0.001 &&
                       volume.GetMute() == (muted ? 1 : 0);
            },
            10))
            << "the device change did not arrive";
    }

    static bool deviceReaches(int percent, bool muted) {
        // Asks the server through pactl and not this process, and polls because a write may take a
        // moment to arrive there.
        return sorvane::testing::waitFor(
            [&] { return devicePercent() == percent && deviceMuted() == muted; }, 10);
    }

    RecordingPage page;
    // Null unless a test installs a real timer. The callback looks at it on each call, so a test
    // can attach one after the mirror has been built and must detach it before that timer is
    // destroyed.
    WindowTimer* timer4 = nullptr;
    VolumeMirror mirror{page, [this](bool enabled) {
                            if (timer4 != nullptr) {
                                timer4->setEnabled(enabled);
                            }
                        }};
};

TEST_F(VolumeMirrorDeviceTest, SyncSnapsTheDeviceToWholePercentAndUnmutesIt) {
    // 45.6% is no whole percent, so the sync has to write 46% back, and that write also lifts the
    // mute.
    setDevice("45.6%", true);
    mirror.sync();
    EXPECT_EQ(mirror.level(), 46);
    EXPECT_EQ(page.value("volumelevel"), "46");
    EXPECT_TRUE(deviceReaches(46, false)) << pactl("get-sink-volume vu_test");

    // Muted from outside without a volume change: it stays muted until the next change.
    setDevice("46%", true);
    mirror.sync();
    EXPECT_EQ(CAudioEndpointVolume().GetMute(), 1) << "this process asked for no unmute";
    EXPECT_TRUE(deviceMuted());
    mirror.setLevel(47);
    EXPECT_TRUE(deviceReaches(47, false));
}

TEST_F(VolumeMirrorDeviceTest, WheelNotchesMoveTheDeviceByOnePercent) {
    setDevice("50%", true);
    mirror.sync();
    ASSERT_EQ(mirror.level(), 50);
    // The page's wheel listener wrote 51; the wheel handling hands it on.
    mirror.setLevel(51);
    EXPECT_EQ(page.value("volumelevel"), "51");
    EXPECT_TRUE(deviceReaches(51, false));

    setDevice("100%", false);
    mirror.sync();
    ASSERT_EQ(mirror.level(), 100);
    // Going from 51 to 100 in the sync above wrote to the page; without clearing, the check below
    // would see those entries.
    page.log().clear();
    mirror.setLevel(100); // the page keeps a notch up at 100
    EXPECT_TRUE(page.log().empty()) << "no change handling without a change";
    EXPECT_EQ(devicePercent(), 100);
}

TEST_F(VolumeMirrorDeviceTest, TheDeviceIsNotReadBackWithinASecondOfAChange) {
    using Clock = std::chrono::steady_clock;
    setDevice("40%", false);
    mirror.sync();
    ASSERT_EQ(mirror.level(), 40);

    // Keeps the level as it was before the tick's own sync, which shows whether anything read the
    // device earlier.
    struct Tick {
        Clock::time_point at;
        int levelBefore;
    };
    std::vector<Tick> ticks;
    WindowTimer timer(1000, true, [&] {
        ticks.push_back({Clock::now(), mirror.level()});
        mirror.sync();
    });
    timer4 = &timer;
    // Somewhere inside the running interval, a wheel notch down...
    const auto pump = [](Clock::duration span) {
        const auto until = Clock::now() + span;
        while (Clock::now() < until) {
            // FALSE keeps the iteration from blocking, so the loop can check its deadline; the
            // short sleep keeps it from spinning.
            g_main_context_iteration(nullptr, FALSE);
            g_usleep(2000);
        }
    };
    // Puts the change about 400 ms into the 1000 ms interval. If the change did not restart the
    // timer, the next tick would come about 600 ms after it and fail the check below.
    pump(std::chrono::milliseconds(400));
    ticks.clear();
    // Taken before setLevel, so the measured span covers the whole restarted interval and cannot
    // come out too short.
    const auto changed = Clock::now();
    mirror.setLevel(39);
    // ...and then another program sets the device, which the sync must not see early.
    setDevice("30%", false);
    const auto limit = Clock::now() + std::chrono::seconds(10);
    // Stops at the first tick; the limit ends the wait if the timer was never switched on again.
    while (ticks.empty() && Clock::now() < limit) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(2000);
    }
    // Detached before the ASSERT below can return, since the timer is a local that ends with this
    // function.
    timer4 = nullptr;
    ASSERT_FALSE(ticks.empty());
    EXPECT_GE(ticks[0].at - changed, std::chrono::milliseconds(1000));
    // Still 39 when the tick began, so the outside 30% had not been read before.
    EXPECT_EQ(ticks[0].levelBefore, 39);
    EXPECT_EQ(mirror.level(), 30) << "the tick after the second reads the outside change";
}

} // namespace
} // namespace sorvane
