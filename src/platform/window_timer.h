#pragma once

#include <functional>

struct _GSource;

namespace sorvane {

// A window timer: ticks on the main loop every interval while enabled. Intervals below the
// platform resolution tick at the resolution (kTimerResolutionMs, 64 ticks a second), the rate
// the needle ballistics and the silence count are tuned to. Ticks keep to a fixed grid, so the
// rate does not drift with the time each tick takes; ticks missed while the main loop was busy
// are dropped, not made up in a burst. A tick never starts inside another one.
class WindowTimer {
public:
    WindowTimer(double intervalMs, bool enabled, std::function<void()> onTick);
    ~WindowTimer();
    WindowTimer(const WindowTimer&) = delete;
    WindowTimer& operator=(const WindowTimer&) = delete;

    // Safe to call from inside a tick, also to disable the timer or destroy it.
    void setEnabled(bool enabled);
    bool enabled() const { return source_ != nullptr; }
    double interval() const { return intervalMs_; }

private:
    double intervalMs_;
    std::function<void()> onTick_;
    _GSource* source_ = nullptr;
};

} // namespace sorvane
