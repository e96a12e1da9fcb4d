#pragma once

#include <functional>

typedef struct _GSource GSource;

namespace sorvane {

// A window timer: ticks on the UI thread every interval while enabled. Intervals below the
// platform resolution tick at the resolution, and ticks are scheduled against a running
// deadline so the average rate holds even though each tick lands on whole microseconds.
class WindowTimer {
public:
    WindowTimer(double intervalMs, bool enabled, std::function<void()> onTick);
    ~WindowTimer();
    WindowTimer(const WindowTimer&) = delete;
    WindowTimer& operator=(const WindowTimer&) = delete;

    bool enabled() const { return source_ != nullptr; }
    void setEnabled(bool enabled);
    double interval() const { return intervalMs_; }

private:
    static int dispatch(void* self);
    void arm();

    double intervalMs_;
    std::function<void()> onTick_;
    GSource* source_ = nullptr;
    double dueUs_ = 0;
};

} // namespace sorvane
