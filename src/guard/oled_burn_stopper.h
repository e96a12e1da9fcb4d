#pragma once

#include "guard/burn_in_cycle.h"
#include "platform/window_timer.h"

#include <gtkmm/window.h>

#include <functional>

namespace sorvane {

// The burn-in guard's window: borderless over the whole primary monitor, never in the taskbar
// or the pager, never focused, and transparent to every pointer event. It is a solid color the
// compositor blends over the desktop at the window's opacity; the X server fills it, the
// program draws nothing per pixel. Only a composited screen may show it (see BurnInGuard).
class OLEDBurnStopper : public Gtk::Window {
public:
    OLEDBurnStopper(BurnInCycle& cycle, std::function<GuardReading()> read);
    ~OLEDBurnStopper() override;

    // Shows the window, still fully transparent: the first tick gives it its look.
    void load();
    // Keeps the window above the ordinary ones, without activating it.
    void makeTopmost() { set_keep_above(true); }

    // The look it shows, and the primary monitor's rectangle it covers.
    GuardLook look() const { return look_; }
    Gdk::Rectangle area() const { return area_; }

    // Ticks every 15 ms (the platform's timer resolution); repaints and follows the screen.
    WindowTimer Timer2;
    // Switches itself off after a minute: the signal for the black flash.
    WindowTimer TimerBlink;

private:
    void tick();
    void passEveryPointerEvent();
    void apply(const GuardLook& look);
    void showOpacity();
    void coverPrimaryMonitor();

    BurnInCycle& cycle_;
    std::function<GuardReading()> read_;
    // What the window is to show, and the opacity it shows now.
    GuardLook look_{0, -1};
    int shownAlpha_ = 0;
    bool opacityAfterPaint_ = false;
    GdkFrameClock* frameClock_ = nullptr;
    unsigned long afterPaint_ = 0;
    Gdk::Rectangle area_;
};

} // namespace sorvane
