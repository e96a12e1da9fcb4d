#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace sorvane {

// The page's timers and clocks. Page time is in milliseconds and only moves when the clock is
// advanced: the program advances it from the main loop (PageClockDriver), tests and the page
// console advance it by hand, so every timer fires in order and at its own due time.
class PageClock {
public:
    using TimerId = unsigned;

    // Delays below the platform's timer resolution are raised to it, as the host's own timers
    // are: a "1 ms" interval would draw frames far more often than any reach the screen.
    TimerId setTimeout(std::function<void()> callback, double delayMs);
    TimerId setInterval(std::function<void()> callback, double delayMs);
    void clear(TimerId id);

    double now() const { return now_; }
    // Moves page time forward to time, firing every timer due on the way at its due time.
    void advanceTo(double time);
    void advance(double ms) { advanceTo(now_ + ms); }
    std::optional<double> nextDue() const;

    // The wall clock the page's texts show, in milliseconds since the epoch. By default the
    // real one; once set, it runs on with page time from the value set.
    std::int64_t wallTimeMs() const;
    void setWallTime(std::int64_t epochMs);

    // Called whenever the earliest due time may have changed.
    std::function<void()> onScheduleChanged;
    // Where page time runs with a real clock: a timer set between two advances counts from
    // that clock's present, not from the last advance.
    std::function<double()> liveTime;

private:
    struct Timer {
        TimerId id;
        double due;
        double interval; // 0: fires once
        std::uint64_t order;
        std::function<void()> callback;
    };
    TimerId add(std::function<void()> callback, double delayMs, bool repeat);
    void scheduleChanged();

    std::vector<Timer> timers_;
    double now_ = 0;
    TimerId nextId_ = 1;
    std::uint64_t nextOrder_ = 0;
    std::optional<std::int64_t> wallBase_;
    double wallBaseAt_ = 0;
};

// Advances a page clock with the monotonic clock from the main loop, waking only when a timer
// is due.
class PageClockDriver {
public:
    explicit PageClockDriver(PageClock& clock);
    ~PageClockDriver();
    PageClockDriver(const PageClockDriver&) = delete;
    PageClockDriver& operator=(const PageClockDriver&) = delete;

private:
    double monotonicMs() const;
    void reschedule();

    PageClock& clock_;
    std::int64_t startUs_;
    unsigned source_ = 0;
    bool firing_ = false;
};

} // namespace sorvane
