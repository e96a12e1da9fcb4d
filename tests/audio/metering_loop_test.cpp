/*
 * Drives a MeteringLoop one tick() at a time against a fake meter, page and host, so no clock,
 * window or sound device takes part. A test sets the fakes' public fields, ticks, then compares
 * what the page logged or which opacities the host was given. The level behind currentLevel()
 * outlives each loop and is shared by the tests, so those that check it set it to a known value
 * first. Silence counts live as long as their loop, which is why the table tests build a new one
 * for each case.
 */
#include "audio/current_level.h"
#include "audio/metering_loop.h"
#include "support/recording_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <locale>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace sorvane {
namespace {

class FakeMeter : public ChannelPeakSource {
public:
    float GetChannelPeak(int channel) override {
        // Counted before the outcome is known, so a read that throws counts as well.
        ++reads;
        if (channel == 0) {
            return left;
        }
        // With rightFails set, channel 1 falls through to the same exception as a channel that
        // does not exist.
        if (channel == 1 && !rightFails) {
            return right;
        }
        throw std::out_of_range("no such channel");
    }
    bool wakeOnSound(std::function<void()> callback) override {
        // The callback is kept even when canWake is false; only the return value tells the loop
        // whether it may rely on being woken.
        wake = std::move(callback);
        return canWake;
    }

    float left = 0.0f;
    float right = 0.0f;
    bool rightFails = false;
    int reads = 0;
    bool canWake = true;
    std::function<void()> wake;
};

using FakePage = testing::RecordingPage;

// Settings are plain fields the loop reads through the interface, and setOpacity keeps every value
// in order. Pausing only clears a flag: the tests call tick() themselves, so a paused loop still
// runs when ticked.
class FakeHost : public MeteringHost {
public:
    bool isMinimized() const override { return minimized; }
    bool cycleOpacity() const override { return cycle; }
    bool cycleWithPeak() const override { return withPeak; }
    bool screenSaverOn() const override { return screenSaver; }
    int cycleLowerBound() const override { return lower; }
    int cycleUpperBound() const override { return upper; }
    void setOpacity(int value) override { opacities.push_back(value); }
    void pauseTicks() override { ticking = false; }
    void resumeTicks() override { ticking = true; }

    bool minimized = false;
    bool cycle = false;
    bool withPeak = false;
    bool screenSaver = false;
    int lower = 128;
    int upper = 255;
    std::vector<int> opacities;
    bool ticking = true;
};

class MeteringLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        setCurrentLevel(0.0);
        loop.setMeter(&meter);
    }

    void ticks(int count) {
        for (int i = 0; i < count; ++i) {
            loop.tick();
        }
    }

    FakeMeter meter;
    FakePage page;
    FakeHost host;
    // Declared last, so the page, host and meter it refers to are built before it and destroyed
    // after it.
    MeteringLoop loop{page, host};
};

// One peak held for a number of consecutive ticks.
struct Run {
    float peak;
    int ticks;
};

struct Pokes {
    std::string value;
    int count;
};

// Spells runs out into the flat list the page reports: {"0", 2}, {"50", 1} becomes "0", "0", "50".
std::vector<std::string> expand(const std::vector<Pokes>& runs) {
    std::vector<std::string> values;
    for (const auto& run : runs) {
        values.insert(values.end(), static_cast<std::size_t>(run.count), run.value);
    }
    return values;
}

// The left and right runs must add up to the same number of ticks, since one tick reads both
// channels. The expected pokes may be fewer than the ticks, because a channel silent for long
// enough is no longer poked.
struct SilenceCase {
    const char* name;
    std::vector<Run> left;
    std::vector<Run> right;
    bool rightFails;
    std::vector<Pokes> vu;
    std::vector<Pokes> vu2;
};

// In the case of a single non-zero reading, the first 200 zeros give 101 pokes, the 0.5 gives "50"
// and restarts the count, and the next 200 zeros give 101 again: 203 pokes in 401 ticks.
TEST(MeteringLoopSilenceTest, EachChannelIsPokedUntil101ZeroReadingsInARow) {
    const std::vector<SilenceCase> cases{
        {"silence from the start", {{0, 300}}, {{0, 300}}, false, {{"0", 101}}, {{"0", 101}}},
        {"steady sound", {{0.5f, 50}}, {{0.25f, 50}}, false, {{"50", 50}}, {{"25", 50}}},
        {"sound stops",
         {{0.25f, 1}, {0, 150}},
         {{0.25f, 1}, {0, 150}},
         false,
         {{"25", 1}, {"0", 101}},
         {{"25", 1}, {"0", 101}}},
        {"single non-zero reading in silence",
         {{0, 200}, {0.5f, 1}, {0, 200}},
         {{0, 401}},
         false,
         {{"0", 101}, {"50", 1}, {"0", 101}},
         {{"0", 101}}},
        {"lone zero among sound",
         {{0.5f, 3}, {0, 1}, {0.5f, 3}},
         {{0.5f, 7}},
         false,
         {{"50", 3}, {"0", 1}, {"50", 3}},
         {{"50", 7}}},
        {"mono device", {{0.5f, 200}}, {{0, 200}}, false, {{"50", 200}}, {{"0", 101}}},
        {"failing right reading counts as zero",
         {{0.5f, 200}},
         {{0, 200}},
         true,
         {{"50", 200}},
         {{"0", 101}}},
        {"channels count independently",
         {{0, 150}, {0.125f, 10}},
         {{0.25f, 160}},
         false,
         {{"0", 101}, {"12.5", 10}},
         {{"25", 160}}},
    };
    for (const auto& c : cases) {
        FakeMeter meter;
        FakePage page;
        FakeHost host;
        MeteringLoop loop(page, host);
        loop.setMeter(&meter);
        meter.rightFails = c.rightFails;
        std::vector<float> left;
        std::vector<float> right;
        for (const auto& run : c.left) {
            left.insert(left.end(), static_cast<std::size_t>(run.ticks), run.peak);
        }
        for (const auto& run : c.right) {
            right.insert(right.end(), static_cast<std::size_t>(run.ticks), run.peak);
        }
        ASSERT_EQ(left.size(), right.size()) << c.name;
        for (std::size_t i = 0; i < left.size(); ++i) {
            meter.left = left[i];
            meter.right = right[i];
            loop.tick();
        }
        EXPECT_EQ(page.pokes("VU"), expand(c.vu)) << c.name;
        EXPECT_EQ(page.pokes("VU2"), expand(c.vu2)) << c.name;
    }
}

// A peak is written as a percentage, 0.5 as "50", and each gauge is clicked right after its own
// write, before the other gauge is touched.
TEST_F(MeteringLoopTest, TickPokesLeftThenRight) {
    meter.left = 0.5f;
    meter.right = 0.25f;
    loop.tick();
    EXPECT_EQ(page.log(),
              (std::vector<std::string>{"set VU 50", "click VU", "set VU2 25", "click VU2"}));
}

TEST_F(MeteringLoopTest, LevelsAreWrittenWithAPeriodWhateverTheLocale) {
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The global locale belongs to the whole process, so it is put back straight after the tick.
    // The new locale owns the facet and deletes it.
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new Comma));
    meter.left = 0.125f;
    // This is 1/128, exact in binary, so the expected text 0.78125 involves no rounding.
    meter.right = 0.0078125f;
    loop.tick();
    std::locale::global(previous);
    EXPECT_EQ(page.pokes("VU"), std::vector<std::string>{"12.5"});
    EXPECT_EQ(page.pokes("VU2"), std::vector<std::string>{"0.78125"});
}

TEST_F(MeteringLoopTest, PageThatCannotBePokedLeavesTheRestOfTheTick) {
    page.loaded = false;
    page.pageWrite("autogain", "25");
    meter.left = 0.25f;
    loop.tick();
    EXPECT_TRUE(page.log().empty());
    EXPECT_EQ(currentLevel(), 0.0) << "an unreadable autogain gives a gain factor of 0";
}

TEST_F(MeteringLoopTest, WithoutAMeterBothChannelsReadZero) {
    loop.setMeter(nullptr);
    ticks(120);
    EXPECT_EQ(page.pokes("VU"), expand({{"0", 101}}));
    EXPECT_EQ(page.pokes("VU2"), expand({{"0", 101}}));
}

TEST_F(MeteringLoopTest, MinimizedTickOnlyKeepsTheLevelForTheBurnInGuard) {
    // Both cycle settings are on so that the empty opacity list below shows the effect of being
    // minimized, not of a cycle that is off.
    host.cycle = true;
    host.withPeak = true;
    page.pageWrite("autogain", "25");
    ticks(50); // silence, 50 zero pokes so far
    page.log().clear();
    host.opacities.clear();

    host.minimized = true;
    host.screenSaver = true;
    // Sound while minimized must not restart the silence count; if it did, the last check would
    // find 101 zeros instead of 51.
    meter.left = 0.25f;
    meter.reads = 0;
    ticks(100);
    EXPECT_EQ(currentLevel(), 1.0);
    EXPECT_EQ(meter.reads, 100) << "only the left channel is read";
    host.screenSaver = false;
    // With autogain 25 this peak would give a level of 2.0, so a level still at 1.0 shows it was
    // not updated.
    meter.left = 0.5f;
    loop.tick();
    EXPECT_EQ(currentLevel(), 1.0) << "with the guard off the level keeps its last value";
    EXPECT_TRUE(page.log().empty());
    EXPECT_TRUE(host.opacities.empty());

    // The silence count resumes where it was: 51 more zero pokes make 101.
    host.minimized = false;
    meter.left = 0.0f;
    ticks(100);
    EXPECT_EQ(page.pokes("VU"), expand({{"0", 51}}));
}

struct LevelCase {
    std::optional<std::string> autogain;
    float peak;
    int lower;
    int upper;
    double level;
    int opacity;
};

// The ticks pause once both channels are handed over to the page, and only then; the meter's
// wake brings them back, and the next tick pokes the sound.
TEST_F(MeteringLoopTest, TicksRestWhileSilentUntilTheMeterWakesThem) {
    ticks(101);
    EXPECT_TRUE(host.ticking) << "the 101st zero is still poked";
    // Only the right count restarts here. The left is already past its 101 zeros, so the ticks now
    // wait for the right channel alone.
    meter.right = 0.5f;
    ticks(1);
    meter.right = 0.0f;
    ticks(101);
    EXPECT_TRUE(host.ticking) << "the right channel was poked again";
    ticks(1);
    EXPECT_FALSE(host.ticking);
    ASSERT_TRUE(meter.wake);

    meter.left = 0.25f;
    meter.wake();
    EXPECT_TRUE(host.ticking);
    ticks(1);
    EXPECT_EQ(page.pokes("VU").back(), "25");
    EXPECT_TRUE(host.ticking);
}

TEST_F(MeteringLoopTest, TicksGoOnWhenTheCycleRunsOrTheMeterCannotWake) {
    host.cycle = true;
    // Far more than the 102 silent ticks after which the loop would otherwise pause.
    ticks(300);
    EXPECT_TRUE(host.ticking);
    host.cycle = false;
    // Pausing now would leave nothing to start the ticks again when sound returns.
    meter.canWake = false;
    ticks(300);
    EXPECT_TRUE(host.ticking);
}

// The gain factor is 100 divided by autogain, or 0 when that is zero or unreadable: 25 gives 4,
// and 4 x 0.25 is level 1.0. The opacity is lower + (upper - lower) x level, rounded and then
// clamped to 25..255, so bounds 0 and 200 at level 0.5 give 100.
TEST(MeteringLoopLevelTest, LevelIsGainTimesLeftPeakAndOpacityFollowsIt) {
    const std::vector<LevelCase> cases{
        {"25", 0.25f, 128, 255, 1.0, 255},        {"0", 0.5f, 128, 255, 0.0, 128},
        {std::nullopt, 0.5f, 128, 255, 0.0, 128}, {"abc", 0.5f, 128, 255, 0.0, 128},
        {"", 0.5f, 128, 255, 0.0, 128},           {" 50 ", 0.25f, 0, 200, 0.5, 100},
        {"100", 0.5f, 100, 201, 0.5, 150}, // 150.5: halves go to even
        {"100", 0.5f, 100, 203, 0.5, 152}, // 151.5
        {"25", 0.5f, 128, 255, 2.0, 255},  // beyond full scale: clamped to the slider
        {"100", 0.0f, 10, 20, 0.0, 25},    // below the slider's range: clamped
    };
    for (const auto& c : cases) {
        const std::string name = c.autogain.value_or("(none)") + " x " + std::to_string(c.peak);
        FakeMeter meter;
        FakePage page;
        FakeHost host;
        MeteringLoop loop(page, host);
        loop.setMeter(&meter);
        // No case expects -1, so a tick that left the level alone would fail even where 0 is
        // expected.
        setCurrentLevel(-1.0);
        if (c.autogain) {
            page.pageWrite("autogain", *c.autogain);
        } else {
            page.failing = {"autogain"};
        }
        meter.left = c.peak;
        host.cycle = true;
        host.withPeak = true;
        host.lower = c.lower;
        host.upper = c.upper;
        loop.tick();
        EXPECT_DOUBLE_EQ(currentLevel(), c.level) << name;
        EXPECT_EQ(host.opacities, std::vector<int>{c.opacity}) << name;
    }
}

TEST_F(MeteringLoopTest, PlainCycleWalksOneStepPerTickTurningBeyondEachBound) {
    host.cycle = true;
    std::vector<int> walk;
    // The walk begins below the lower bound of 128 without turning there, and turns only after
    // stepping one past a bound, at 256 and later at 127.
    for (int v = 1; v <= 256; ++v) {
        walk.push_back(v);
    }
    for (int v = 255; v >= 127; --v) {
        walk.push_back(v);
    }
    for (int v = 128; v <= 256; ++v) {
        walk.push_back(v);
    }
    walk.push_back(255);
    ticks(static_cast<int>(walk.size()));
    std::vector<int> applied;
    for (int v : walk) {
        // The walk itself runs unclamped and only the applied value is limited: steps 1 to 25 all
        // apply 25, and 255, 256, 255 around the upper turn apply 255 three times.
        applied.push_back(std::clamp(v, 25, 255));
    }
    EXPECT_EQ(host.opacities, applied);
}

TEST_F(MeteringLoopTest, CycleOffLeavesTheOpacityAlone) {
    host.withPeak = true;
    page.pageWrite("autogain", "25");
    meter.left = 0.25f;
    ticks(5);
    EXPECT_TRUE(host.opacities.empty());
    EXPECT_EQ(currentLevel(), 1.0);
}

TEST(ForceVuDrawTest, ClicksBothGaugesWithoutWritingAndStopsAtTheFirstFailure) {
    FakePage page;
    EXPECT_TRUE(forcevudraw(page));
    EXPECT_EQ(page.log(), (std::vector<std::string>{"click VU", "click VU2"}));

    FakePage broken;
    broken.failing = {"VU"};
    EXPECT_FALSE(forcevudraw(broken));
    // Only VU is set to fail, so a click on VU2 would have shown up in the log; its absence proves
    // the second gauge was not tried.
    EXPECT_EQ(broken.refused, std::vector<std::string>{"click VU"});
    EXPECT_TRUE(broken.log().empty());
}

} // namespace
} // namespace sorvane
