#pragma once

#include "guard/burn_in_cycle.h"
#include "guard/oled_burn_stopper.h"

#include <sigc++/connection.h>

#include <functional>
#include <memory>

namespace sorvane {

// How long a window manager may take to stack a window it has just mapped: an order among
// windows kept above is made again after it.
inline constexpr unsigned kStackingSettleMs = 500;

// The burn-in guard as the rest of the program sees it: on while "Screen Saver" is checked,
// off when it is unchecked or the meter closes.
//
// The guard is only ever a translucent tint: without a compositing manager its window would be
// an opaque full-screen color in front of the whole desktop. So it shows only on a composited
// screen; it stays hidden with a warning while there is none, goes when the compositor goes,
// and comes back (a fresh window) when a compositor starts while it is on.
class BurnInGuard {
public:
    // read: what each tick reads of the options and the level. shown: runs each time the
    // window has appeared, to put it and the meter into their order.
    BurnInGuard(std::function<GuardReading()> read, std::function<void()> shown);
    ~BurnInGuard();
    BurnInGuard(const BurnInGuard&) = delete;
    BurnInGuard& operator=(const BurnInGuard&) = delete;

    void setOn(bool on);
    // The showing flag: the window is on the screen.
    bool showing() const { return window_ != nullptr; }
    // Keeps the window above the ordinary ones when it shows; does nothing otherwise.
    void makeTopmost();
    // Puts window (one kept above too) right above the guard when the guard shows.
    void stackUnder(Gtk::Window& window);
    // The window while it shows, else null.
    const OLEDBurnStopper* window() const { return window_.get(); }

private:
    void showWhenComposited();
    void compositedChanged();

    std::function<GuardReading()> read_;
    std::function<void()> shown_;
    BurnInCycle cycle_;
    bool on_ = false;
    std::unique_ptr<OLEDBurnStopper> window_;
    sigc::connection compositedChanged_;
    sigc::connection settle_;
};

} // namespace sorvane
