// The page's timers on a clock advanced by hand, and on one that follows a live clock.

#include "page/page_clock.h"
#include "platform/timer_resolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace sorvane {
namespace {

// The tests run timers on a fresh PageClock without sleeping: callbacks record their firings,
// advance or advanceTo runs what has come due before it returns, and now() and nextDue() show the
// state left behind. During an advance by hand, now() inside a callback reads that timer's due
// time, not the end of the advance.
TEST(PageClockTest, AdvancingFiresEveryTimerInOrderAtItsDueTime) {
    PageClock clock;
    std::vector<std::string> fired;
    const auto note = [&](const std::string& name) {
        // The name is copied because the parameter may be gone when the timer fires.
        return [&, name] {
            fired.push_back(name + "@" + std::to_string(static_cast<int>(clock.now())));
        };
    };
    const auto every100 = clock.setInterval(note("i100"), 100);
    clock.setTimeout(note("t250"), 250);
    clock.setTimeout(note("t100"), 100); // due with the interval's first, set after it
    clock.advance(99);
    EXPECT_TRUE(fired.empty());
    clock.advance(301);
    EXPECT_EQ(fired, (std::vector<std::string>{"i100@100", "t100@100", "i100@200", "t250@250",
                                               "i100@300", "i100@400"}));
    EXPECT_EQ(clock.now(), 400);
    EXPECT_EQ(clock.nextDue(), 500);
    clock.clear(every100);
    EXPECT_FALSE(clock.nextDue().has_value());
    // Far ahead by hand: every slot on the way fires.
    int ticks = 0;
    clock.setInterval([&ticks] { ++ticks; }, 20);
    clock.advance(5000);
    EXPECT_EQ(ticks, 250);
}

TEST(PageClockTest, DelaysAreHeldToTheTimerResolution) {
    PageClock clock;
    std::vector<double> times;
    const auto id = clock.setInterval([&] { times.push_back(clock.now()); }, 1);
    // Timeouts record negated times, which tells them apart from the interval's firings.
    clock.setTimeout([&] { times.push_back(-clock.now()); }, NAN);
    clock.setTimeout([&] { times.push_back(-clock.now()); }, -50);
    clock.advance(1000);
    clock.clear(id);
    // The 1 ms interval runs every 15.625 ms, so 1000 / 15.625 gives 64 firings, plus one from
    // each timeout.
    ASSERT_EQ(times.size(), 64U + 2U);
    EXPECT_EQ(times[0], kTimerResolutionMs);
    EXPECT_EQ(times[1], -kTimerResolutionMs);
    EXPECT_EQ(times[2], -kTimerResolutionMs);
    EXPECT_EQ(times.back(), 1000);
}

TEST(PageClockTest, CallbacksMaySetAndClearTimersThemselvesIncluded) {
    PageClock clock;
    int ticks = 0;
    PageClock::TimerId self = 0;
    // The callback captures self by reference, since the id is assigned only after setInterval
    // returns.
    self = clock.setInterval(
        [&] {
            if (++ticks == 3) {
                clock.clear(self);
                clock.setTimeout([&] { ticks += 100; }, 50);
            }
        },
        20);
    clock.advance(1000);
    // Ticks at 20, 40 and 60 make 3; the timeout set at 60 adds 100 at 110.
    EXPECT_EQ(ticks, 103);
    EXPECT_FALSE(clock.nextDue().has_value());
}

TEST(PageClockTest, ALiveClockThatJumpedAheadFiresALateIntervalOnce) {
    PageClock clock;
    double live = 0;
    clock.liveTime = [&live] { return live; };
    int ticks = 0;
    clock.setInterval([&ticks] { ++ticks; }, 100);
    live = 5050;
    clock.advanceTo(live);
    EXPECT_EQ(ticks, 1);
    // The next slot stays on the interval's multiples of 100, not 100 after the late firing at
    // 5050.
    EXPECT_EQ(clock.nextDue(), 5100);
    // A timer set between two advances counts from the live clock's present.
    live = 5070;
    clock.setTimeout([] {}, 30);
    EXPECT_EQ(clock.nextDue(), 5100);
    EXPECT_EQ(clock.now(), 5070);
}

TEST(PageClockTest, TheWallClockRunsOnWithPageTimeFromTheValueSet) {
    PageClock clock;
    clock.advance(500);
    clock.setWallTime(1741944413000);
    EXPECT_EQ(clock.wallTimeMs(), 1741944413000);
    clock.advance(1234.9);
    // 1234.9 ms have passed since the value was set, and the fraction is dropped.
    EXPECT_EQ(clock.wallTimeMs(), 1741944414234);
}

} // namespace
} // namespace sorvane
