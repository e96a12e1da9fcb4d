#include "guard/burn_in_guard.h"

#include <gdkmm/screen.h>
#include <glibmm/main.h>

#include <cstdio>

namespace sorvane {

BurnInGuard::BurnInGuard(std::function<GuardReading()> read, std::function<void()> shown)
    : read_(std::move(read)), shown_(std::move(shown)) {}

BurnInGuard::~BurnInGuard() {
    compositedChanged_.disconnect();
    settle_.disconnect();
}

void BurnInGuard::setOn(bool on) {
    if (on == on_) {
        return;
    }
    on_ = on;
    if (!on) {
        compositedChanged_.disconnect();
        settle_.disconnect();
        window_.reset();
        return;
    }
    if (auto screen = Gdk::Screen::get_default()) {
        compositedChanged_ =
            screen->signal_composited_changed().connect([this] { compositedChanged(); });
    }
    showWhenComposited();
}

void BurnInGuard::makeTopmost() {
    if (window_) {
        window_->makeTopmost();
    }
}

void BurnInGuard::stackUnder(Gtk::Window& window) {
    if (!window_) {
        return;
    }
    // Window managers ignore a client's own raise (and keeping above what is kept above
    // already changes nothing); keeping it above anew puts it on top of the windows kept above.
    window.set_keep_above(false);
    window.set_keep_above(true);
    // Some keep a window's place among the others when it is kept above anew (KWin), but all
    // let a window go below the others kept above, as the guard then does.
    if (auto guard = window_->get_window()) {
        guard->lower();
    }
}

void BurnInGuard::showWhenComposited() {
    auto screen = Gdk::Screen::get_default();
    if (!screen || !screen->is_composited()) {
        std::fprintf(stderr, "sorvane: warning: no compositing manager runs, so the burn-in "
                             "guard cannot be see-through; it stays hidden until one runs\n");
        return;
    }
    window_ = std::make_unique<OLEDBurnStopper>(cycle_, read_);
    // The order among windows kept above is made once the window manager has stacked the
    // new window, which it does after the window has seen itself mapped: before that, the
    // meter put above it would end up below again.
    window_->signal_map_event().connect([this](GdkEventAny*) {
        settle_.disconnect();
        settle_ = Glib::signal_timeout().connect(
            [this] {
                if (shown_) {
                    shown_();
                }
                return false;
            },
            kStackingSettleMs);
        return false;
    });
    window_->load();
}

void BurnInGuard::compositedChanged() {
    auto screen = Gdk::Screen::get_default();
    const bool composited = screen && screen->is_composited();
    if (composited && !window_) {
        showWhenComposited();
    } else if (!composited && window_) {
        settle_.disconnect();
        window_.reset();
        std::fprintf(stderr, "sorvane: warning: the compositing manager has stopped, so the "
                             "burn-in guard is hidden until one runs again\n");
    }
}

} // namespace sorvane
