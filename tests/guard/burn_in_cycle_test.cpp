/*
 * Checks the guard's arithmetic with no window: the hue step, the color made from it, the opacity
 * from slider and level, then the tick that joins them. The first three are table checks; the last
 * drives a single BurnInCycle, so the order and number of its ticks decide each expected hue.
 */
#include "guard/burn_in_cycle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sorvane {
namespace {

// Red sits in the lowest byte, so rgb(0, 128, 255) is 0xFF8000.
constexpr long rgb(int red, int green, int blue) {
    return red | green << 8 | blue << 16;
}

TEST(BurnInCycleTest, HueStepRunsFromOneTo256AndStartsOver) {
    const struct {
        int step;
        int next;
    } cases[] = {{0, 1}, {1, 2}, {255, 256}, {256, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(nextHueStep(c.step), c.next) << c.step;
    }
}

TEST(BurnInCycleTest, CycleColorWalksTheHueCircleAtChannelStrength200) {
    const struct {
        int step;
        long color;
    } cases[] = {
        {0, rgb(200, 0, 0)},     {1, rgb(200, 5, 0)},     {43, rgb(198, 200, 0)},
        {85, rgb(0, 200, 0)},    {128, rgb(0, 198, 200)}, {170, rgb(0, 0, 200)},
        {213, rgb(200, 0, 198)}, {255, rgb(200, 0, 0)},   {256, rgb(200, 0, 5)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hueCycleColor(c.step), c.color) << c.step;
    }
    // Step 0 is left to the table above: the cycle wraps from 256 to 1 and never returns to it.
    for (int step = 1; step <= 256; ++step) {
        const long color = hueCycleColor(step);
        const int channels[] = {int(color & 0xFF), int(color >> 8 & 0xFF), int(color >> 16)};
        EXPECT_EQ(std::max({channels[0], channels[1], channels[2]}), 200) << step;
        EXPECT_EQ(std::min({channels[0], channels[1], channels[2]}), 0) << step;
    }
}

// Halves round to even: 50 x 0.25 = 12.5 gives 12, 50 x 0.75 = 37.5 gives 38. A NaN level must
// give 0.
TEST(BurnInCycleTest, PeakAlphaIsSliderTimesLevelRoundedAndAtMost200) {
    const struct {
        int slider;
        double level;
        int alpha;
    } cases[] = {
        {200, 0.0, 0}, {200, 1.0, 200}, {200, 1.7, 200},
        {50, 0.5, 25}, {50, 0.25, 12},  {50, 0.75, 38},
        {0, 1.0, 0},   {150, 2.0, 200}, {200, std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(peakAlpha(c.slider, c.level), c.alpha) << c.slider << " x " << c.level;
    }
}

TEST(BurnInCycleTest, EachTickAdvancesTheHueAndPicksCycleOrPeakLook) {
    BurnInCycle cycle;
    EXPECT_EQ(cycle.tick({50, false, rgb(0, 128, 255), 1.0}), (GuardLook{hueCycleColor(1), 50}));
    // "w/ Peak": the chosen color at the level's opacity; the hue goes on beneath.
    EXPECT_EQ(cycle.tick({200, true, rgb(0, 128, 255), 0.5}), (GuardLook{rgb(0, 128, 255), 100}));
    EXPECT_EQ(cycle.tick({200, true, rgb(0, 128, 255), 0.0}), (GuardLook{rgb(0, 128, 255), 0}));
    EXPECT_EQ(cycle.tick({0, false, 0, 0}), (GuardLook{hueCycleColor(4), 0}));
    // 4 + 252 ticks reach 256, the last step before the wrap.
    for (int i = 0; i < 252; ++i) {
        cycle.tick({});
    }
    EXPECT_EQ(cycle.hueStep(), 256);
    // Level 0 still gives 50: without peak the slider alone sets the opacity.
    EXPECT_EQ(cycle.tick({50, false, 0, 0}), (GuardLook{hueCycleColor(1), 50}));
}

} // namespace
} // namespace sorvane
