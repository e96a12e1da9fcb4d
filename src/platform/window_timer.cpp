#include "platform/window_timer.h"

#include "platform/timer_resolution.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

namespace sorvane {

namespace {

struct TimerSource {
    GSource base;
    WindowTimer* owner;
};

gboolean dispatchTimer(GSource* source, GSourceFunc callback, gpointer data) {
    (void)source;
    return callback(data);
}

GSourceFuncs timerFuncs = {nullptr, nullptr, dispatchTimer, nullptr, nullptr, nullptr};

} // namespace

WindowTimer::WindowTimer(double intervalMs, bool enabled, std::function<void()> onTick)
    : intervalMs_(std::max(intervalMs, kTimerResolutionMs)), onTick_(std::move(onTick)) {
    setEnabled(enabled);
}

WindowTimer::~WindowTimer() { setEnabled(false); }

void WindowTimer::setEnabled(bool enabled) {
    if (enabled == (source_ != nullptr)) {
        return;
    }
    if (!enabled) {
        g_source_destroy(source_);
        g_source_unref(source_);
        source_ = nullptr;
        return;
    }
    source_ = g_source_new(&timerFuncs, sizeof(TimerSource));
    reinterpret_cast<TimerSource*>(source_)->owner = this;
    g_source_set_callback(source_, reinterpret_cast<GSourceFunc>(&WindowTimer::dispatch), this,
                          nullptr);
    g_source_set_name(source_, "sorvane window timer");
    dueUs_ = static_cast<double>(g_get_monotonic_time()) + intervalMs_ * 1000.0;
    g_source_set_ready_time(source_, static_cast<gint64>(dueUs_));
    g_source_attach(source_, nullptr);
}

int WindowTimer::dispatch(void* self) {
    auto* timer = static_cast<WindowTimer*>(self);
    GSource* source = timer->source_;
    g_source_ref(source);
    timer->arm();
    timer->onTick_();
    // The handler may have disabled (or destroyed) the timer; the source then is gone.
    const bool alive = !g_source_is_destroyed(source);
    g_source_unref(source);
    return alive ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void WindowTimer::arm() {
    const double now = static_cast<double>(g_get_monotonic_time());
    dueUs_ += intervalMs_ * 1000.0;
    // After a long stall, do not fire a burst of catch-up ticks.
    if (dueUs_ < now) {
        dueUs_ = now + intervalMs_ * 1000.0;
    }
    g_source_set_ready_time(source_, static_cast<gint64>(std::ceil(dueUs_)));
}

} // namespace sorvane
