#include "platform/window_timer.h"

#include "platform/timer_resolution.h"

#include <glib.h>

#include <algorithm>

namespace sorvane {

namespace {

// The source carries everything a tick needs, so a tick that destroys the timer (closing
// the window) never touches freed memory: GLib keeps the source alive until the tick ends.
struct TickSource {
    GSource base;
    std::function<void()>* onTick;
    gint64 origin;
    gint64 ticks;
    double periodUs;
};

gint64 due(const TickSource* tick, gint64 ticks) {
    return tick->origin + static_cast<gint64>(static_cast<double>(ticks) * tick->periodUs);
}

gboolean dispatchTick(GSource* source, GSourceFunc, gpointer) {
    auto* tick = reinterpret_cast<TickSource*>(source);
    const gint64 now = g_source_get_time(source);
    ++tick->ticks;
    gint64 next = due(tick, tick->ticks + 1);
    if (next <= now) {
        tick->ticks = static_cast<gint64>(static_cast<double>(now - tick->origin) / tick->periodUs);
        next = due(tick, tick->ticks + 1);
    }
    g_source_set_ready_time(source, next);
    (*tick->onTick)();
    return G_SOURCE_CONTINUE;
}

void finalizeTick(GSource* source) { delete reinterpret_cast<TickSource*>(source)->onTick; }

GSourceFuncs tickFuncs = {nullptr, nullptr, dispatchTick, finalizeTick, nullptr, nullptr};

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
    GSource* source = g_source_new(&tickFuncs, sizeof(TickSource));
    auto* tick = reinterpret_cast<TickSource*>(source);
    tick->onTick = new std::function<void()>(onTick_);
    tick->origin = g_get_monotonic_time();
    tick->ticks = 0;
    tick->periodUs = intervalMs_ * 1000.0;
    g_source_set_name(source, "window timer");
    // Below drawing and input, as window timers always were: a tick that is always due must
    // not starve the repaints the page's view waits for before it draws the next frame.
    g_source_set_priority(source, G_PRIORITY_DEFAULT_IDLE);
    g_source_set_ready_time(source, due(tick, 1));
    g_source_attach(source, nullptr);
    source_ = source;
}

} // namespace sorvane
