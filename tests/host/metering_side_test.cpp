// The meter window's metering side: the ticks rest and resume only while the meter meters,
// and the options the tick reads and sets are the model's.

#include "host/metering_side.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

TEST(MeteringSide, TicksResumeWhileMeteringAndWhenTheOpacityCycleStarts) {
    OptionsModel options;
    WindowTimer timer(1000, false, [] {});
    int ticks = 0;
    MeteringSide side(
        options, timer, [&ticks] { ++ticks; }, [] { return false; });

    side.resumeTicks();
    EXPECT_EQ(ticks, 0) << "not metering yet";
    EXPECT_FALSE(timer.enabled());

    side.start();
    side.pauseTicks();
    options.set(Setting::CycleOpacity, 1);
    EXPECT_EQ(ticks, 1) << "the cycle wakes the resting ticks at once";
    EXPECT_TRUE(timer.enabled());
    side.resumeTicks();
    EXPECT_EQ(ticks, 1) << "already ticking";

    EXPECT_TRUE(side.cycleOpacity());
    side.setOpacity(100);
    EXPECT_EQ(options.options().opacity, 100);

    side.stop();
    EXPECT_FALSE(timer.enabled());
    side.resumeTicks();
    EXPECT_EQ(ticks, 1);
}

} // namespace
} // namespace sorvane
