/*
 * Checks when WindowTimer ticks, and that a tick may switch off or destroy its own timer. Ticks
 * arrive only while the GLib default main context is iterated, so the tests drive it through
 * runUntil and runFor.
 */
#include "platform/window_timer.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>

namespace sorvane {
namespace {

// Runs the default main loop until `done` or a generous limit.
template <typename Done> void runUntil(Done done) {
    const gint64 limit = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < limit) {
        g_main_context_iteration(nullptr, TRUE);
    }
}

void runFor(int milliseconds) {
    bool over = false;
    g_timeout_add(
        static_cast<guint>(milliseconds),
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            // Removing the source after its first call makes this a single shot.
            return G_SOURCE_REMOVE;
        },
        &over);
    runUntil([&] { return over; });
}

TEST(WindowTimerTest, TicksWhileEnabledAndNeverInsideItself) {
    int ticks = 0;
    bool inside = false;
    bool nested = false;
    // The nested iteration gives the timer a chance to fire while "inside" is still true. A tick
    // starting then would set "nested", which is never cleared.
    WindowTimer timer(1, false, [&] {
        nested = nested || inside;
        inside = true;
        ++ticks;
        // The tick runs the main loop once, as the metering tick does.
        g_main_context_iteration(nullptr, FALSE);
        inside = false;
    });
    EXPECT_FALSE(timer.enabled());
    runFor(50);
    EXPECT_EQ(ticks, 0);

    timer.setEnabled(true);
    runUntil([&] { return ticks >= 5; });
    EXPECT_GE(ticks, 5);
    EXPECT_FALSE(nested);

    timer.setEnabled(false);
    const int stopped = ticks;
    runFor(100);
    EXPECT_EQ(ticks, stopped);
}

TEST(WindowTimerTest, TickMayDisableOrDestroyItsOwnTimer) {
    int stops = 0;
    // The callback needs the timer's address before the timer exists, so it goes through a pointer
    // that is filled in before ticks are enabled.
    WindowTimer* self = nullptr;
    WindowTimer stopping(1, false, [&] {
        ++stops;
        self->setEnabled(false);
    });
    self = &stopping;
    stopping.setEnabled(true);
    runUntil([&] { return stops >= 1; });
    runFor(100);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(stopping.enabled());

    // Closing the window destroys the timer from inside its own tick.
    int ticks = 0;
    std::unique_ptr<WindowTimer> timer;
    timer = std::make_unique<WindowTimer>(1, false, [&] {
        if (++ticks == 3) {
            // This destroys the timer during its own callback, so the callback touches nothing
            // afterwards.
            timer.reset();
        }
    });
    timer->setEnabled(true);
    runUntil([&] { return ticks >= 3; });
    runFor(100);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(timer, nullptr);
}

} // namespace
} // namespace sorvane
