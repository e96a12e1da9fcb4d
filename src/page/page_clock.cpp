/*
 * Keeps the page's timers in an unsorted list, fires them as page time moves forward, and drives
 * that time from a GLib timeout. Setting or clearing a timer ends in scheduleChanged(), which
 * tells the driver that its wake-up may be out of date. The driver then asks nextDue() and arms a
 * single timeout, whose handler calls advanceTo() and arms the next one. The driver keeps a
 * reference to the clock, so the clock must outlive it.
 */
#include "page/page_clock.h"

#include "platform/timer_resolution.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

namespace sorvane {

PageClock::TimerId PageClock::setTimeout(std::function<void()> callback, double delayMs) {
    return add(std::move(callback), delayMs, false);
}

PageClock::TimerId PageClock::setInterval(std::function<void()> callback, double delayMs) {
    return add(std::move(callback), delayMs, true);
}

PageClock::TimerId PageClock::add(std::function<void()> callback, double delayMs, bool repeat) {
    // A NaN or infinite delay gets the shortest delay instead of a due time that could never be
    // compared or reached.
    const double delay =
        std::isfinite(delayMs) ? std::max(delayMs, kTimerResolutionMs) : kTimerResolutionMs;
    // The max keeps page time from running backwards if the live clock reads less than now_.
    if (liveTime) {
        now_ = std::max(now_, liveTime());
    }
    const TimerId id = nextId_++;
    timers_.push_back({id, now_ + delay, repeat ? delay : 0.0, nextOrder_++, std::move(callback)});
    scheduleChanged();
    return id;
}

void PageClock::clear(TimerId id) {
    const auto found =
        std::find_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
    if (found != timers_.end()) {
        timers_.erase(found);
        scheduleChanged();
    }
}

std::optional<double> PageClock::nextDue() const {
    std::optional<double> due;
    for (const Timer& timer : timers_) {
        if (!due || timer.due < *due) {
            due = timer.due;
        }
    }
    return due;
}

void PageClock::advanceTo(double time) {
    for (;;) {
        // The earliest due timer, the first set among equals.
        auto next = timers_.end();
        // The search starts afresh after each callback, so a timer set by a callback and due by
        // time still fires in this advance.
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->due <= time &&
                (next == timers_.end() || it->due < next->due ||
                 (it->due == next->due && it->order < next->order))) {
                next = it;
            }
        }
        if (next == timers_.end()) {
            break;
        }
        // now_ may already be past this due time, since add() can move it up to the live time.
        now_ = std::max(now_, next->due);
        std::function<void()> callback;
        if (next->interval > 0) {
            next->due += next->interval;
            // A live clock that jumped far ahead (the main loop was held up) fires a late
            // interval once, not once per slot; a clock advanced by hand fires every slot.
            if (liveTime && next->due <= time) {
                // Picks the first slot after time and keeps the phase: with interval 100, due 200
                // and time 350, fmod gives 50 and the new due time is 400.
                next->due = time + next->interval - std::fmod(time - next->due, next->interval);
            }
            next->order = nextOrder_++;
            // Copied, not moved: the entry stays in the list for its next slot, yet may be erased
            // or relocated while the callback runs.
            callback = next->callback;
        } else {
            callback = std::move(next->callback);
            timers_.erase(next);
        }
        // The callback may set or clear timers, this one included.
        callback();
    }
    now_ = std::max(now_, time);
    scheduleChanged();
}

std::int64_t PageClock::wallTimeMs() const {
    if (wallBase_) {
        return *wallBase_ + static_cast<std::int64_t>(std::floor(now_ - wallBaseAt_));
    }
    return g_get_real_time() / 1000;
}

void PageClock::setWallTime(std::int64_t epochMs) {
    wallBase_ = epochMs;
    wallBaseAt_ = now_;
}

void PageClock::scheduleChanged() {
    if (onScheduleChanged) {
        onScheduleChanged();
    }
}

// The start is set back by the page time already elapsed, so monotonicMs() continues from
// clock.now().
PageClockDriver::PageClockDriver(PageClock& clock)
    : clock_(clock), startUs_(g_get_monotonic_time() - static_cast<std::int64_t>(clock.now() * 1000)) {
    clock_.onScheduleChanged = [this] { reschedule(); };
    clock_.liveTime = [this] { return monotonicMs(); };
    reschedule();
}

PageClockDriver::~PageClockDriver() {
    clock_.onScheduleChanged = nullptr;
    clock_.liveTime = nullptr;
    if (source_ != 0) {
        g_source_remove(source_);
    }
}

double PageClockDriver::monotonicMs() const {
    return static_cast<double>(g_get_monotonic_time() - startUs_) / 1000.0;
}

void PageClockDriver::reschedule() {
    if (firing_) {
        return;
    }
    if (source_ != 0) {
        g_source_remove(source_);
        source_ = 0;
    }
    const auto due = clock_.nextDue();
    if (!due) {
        return;
    }
    // An overdue timer gives a wait of 0; fractions are rounded up below, as waking early would
    // find nothing due.
    const double wait = std::max(0.0, *due - monotonicMs());
    source_ = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(std::ceil(wait)),
        +[](gpointer self) -> gboolean {
            auto* driver = static_cast<PageClockDriver*>(self);
            // Returning G_SOURCE_REMOVE ends this source, so its id is forgotten first and nobody
            // removes it a second time.
            driver->source_ = 0;
            // While set, timer changes made by callbacks do not rearm the timeout; one
            // reschedule() afterwards covers them all.
            driver->firing_ = true;
            driver->clock_.advanceTo(driver->monotonicMs());
            driver->firing_ = false;
            driver->reschedule();
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
}

} // namespace sorvane
