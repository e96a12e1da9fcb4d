#include "host/meter_placement.h"

#include "host/settings_store.h"
#include "platform/screen_metrics.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace sorvane {

MeterPlacement::MeterPlacement(Gtk::Window& window, float tppx, float tppy,
                               std::function<void()> resized)
    : window_(window), tppx_(tppx), tppy_(tppy), resized_(std::move(resized)) {}

void MeterPlacement::setBounds(const TwipRect& bounds) {
    const bool resized = bounds.width != bounds_.width || bounds.height != bounds_.height;
    bounds_ = bounds;
    applyBoundsToWindow();
    if (resized) {
        resized_();
    }
}

void MeterPlacement::place(const TwipRect& bounds) {
    bounds_ = bounds;
    applyBoundsToWindow();
}

void MeterPlacement::setLeft(float twips) {
    TwipRect r = bounds_;
    r.left = twips;
    setBounds(r);
}

void MeterPlacement::setTop(float twips) {
    TwipRect r = bounds_;
    r.top = twips;
    setBounds(r);
}

void MeterPlacement::setWidthKeepingBottom(float widthTwips) {
    const float h0 = bounds_.height;
    TwipRect r = bounds_;
    r.width = widthTwips;
    setBounds(r);
    r = bounds_;
    r.top = r.top + h0 - bounds_.height;
    setBounds(r);
}

float MeterPlacement::screenWidthTwips() const {
    return static_cast<float>(screenWidthPixels()) * tppx_;
}

float MeterPlacement::screenHeightTwips() const {
    return static_cast<float>(screenHeightPixels()) * tppy_;
}

void MeterPlacement::watchFrame() {
    // gtkmm keeps realize() to the widget itself.
    gtk_widget_realize(GTK_WIDGET(window_.gobj()));
    frameProbe_ = std::make_unique<FrameExtentsProbe>([this](FrameExtents extents) {
        adoptFrameExtents(extents);
        // Answered once; the window's own reports take over from here.
        Glib::signal_idle().connect_once([this] { frameProbe_.reset(); });
    });
    frameWatch_.emplace(window_.get_window()->gobj(), false,
                        [this](FrameExtents extents) { adoptFrameExtents(extents); });
}

void MeterPlacement::adoptFrameExtents(FrameExtents extents) {
    // A frameless window reports an empty frame, and so does a framed one while the manager
    // is between two framings: neither says what the sizing frame will look like. Nor does the
    // frame of a maximized window, which has no borders.
    if (extents.empty() || geometryHeld()) {
        return;
    }
    const FrameTwips frame{
        static_cast<float>(extents.left) * tppx_, static_cast<float>(extents.top) * tppy_,
        static_cast<float>(extents.right) * tppx_, static_cast<float>(extents.bottom) * tppy_};
    if (frame.left == frame_.left && frame.top == frame_.top && frame.right == frame_.right &&
        frame.bottom == frame_.bottom) {
        return;
    }
    const TwipRect client = withoutFrame(bounds_, frame_);
    frame_ = frame;
    if (sizingFrame_ && window_.get_mapped()) {
        setBounds(withFrame(client, frame_));
    }
}

void MeterPlacement::showFrame() {
    window_.set_decorated(true);
    sizingFrame_ = true;
    setBounds(withFrame(bounds_, frame_));
    resized_();
}

void MeterPlacement::removeFrame() {
    if (!sizingFrame_) {
        return;
    }
    window_.set_decorated(false);
    sizingFrame_ = false;
    frameRemoved_ = true;
    setBounds(withoutFrame(bounds_, frame_));
    resized_();
}

void MeterPlacement::reframeWhileMinimized() {
    // Only the bookkeeping: the frame is out of sight and the restore takes it away again,
    // and a minimized window given a frame or new bounds is brought back at once by some
    // managers (GNOME's).
    if (!sizingFrame_ && frameRemoved_ && minimized()) {
        sizingFrame_ = true;
        bounds_ = withFrame(bounds_, frame_);
    }
}

void MeterPlacement::followMinimized(bool minimized) {
    if (minimized && !wasMinimized_) {
        wasMinimized_ = true;
    } else if (!minimized && wasMinimized_) {
        wasMinimized_ = false;
        if (frameRemoved_) {
            removeFrame();
        }
        frameRemoved_ = false;
    }
}

void MeterPlacement::watchMaximized() {
    auto window = window_.get_window();
    const bool maximized =
        window && (window->get_state() & Gdk::WINDOW_STATE_MAXIMIZED) != Gdk::WindowState(0);
    if (!maximized) {
        maximizeHandled_ = false;
    } else if (sizingFrame_ && !maximizeHandled_) {
        maximizeHandled_ = true;
        removeFrame();
    }
}

bool MeterPlacement::minimized() const {
    auto window = window_.get_window();
    return window && (window->get_state() & Gdk::WINDOW_STATE_ICONIFIED) != Gdk::WindowState(0);
}

bool MeterPlacement::geometryHeld() const {
    auto window = window_.get_window();
    const auto held =
        Gdk::WINDOW_STATE_MAXIMIZED | Gdk::WINDOW_STATE_FULLSCREEN | Gdk::WINDOW_STATE_ICONIFIED;
    return window && (window->get_state() & held) != Gdk::WindowState(0);
}

bool MeterPlacement::stateChanged(const GdkEventWindowState& event) {
    constexpr int held =
        GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED;
    const bool wasHeld = ((event.new_window_state ^ event.changed_mask) & held) != 0;
    const bool isHeld = (event.new_window_state & held) != 0;
    if (!wasHeld && isHeld) {
        // A request the manager now overrides is never granted: waiting for it would drop
        // what the manager reports.
        heldClient_ = sizingFrame_ ? withoutFrame(bounds_, frame_) : bounds_;
        requested_.reset();
    } else if (wasHeld && !isHeld && heldClient_) {
        const TwipRect client = *heldClient_;
        heldClient_.reset();
        requested_.reset();
        bounds_ = sizingFrame_ ? withFrame(client, frame_) : client;
        applyBoundsToWindow();
    }
    return wasHeld && !isHeld;
}

void MeterPlacement::applyBoundsToWindow() {
    if (geometryHeld()) {
        // The manager would not grant it; the window gets its place back when it lets go.
        return;
    }
    // The window's place is its frame's, its size the client area's.
    const TwipRect client = sizingFrame_ ? withoutFrame(bounds_, frame_) : bounds_;
    const PixelRect wanted{pixels(bounds_.left, tppx_), pixels(bounds_.top, tppy_),
                           std::max(1, pixels(client.width, tppx_)),
                           std::max(1, pixels(client.height, tppy_))};
    requested_ = wanted;
    requestedAt_ = g_get_monotonic_time();
    requestRepeated_ = false;
    window_.move(wanted.x, wanted.y);
    window_.resize(wanted.width, wanted.height);
}

void MeterPlacement::configured(const GdkEventConfigure& event) {
    int x = 0;
    int y = 0;
    window_.get_position(x, y);
    const PixelRect seen{x, y, event.width, event.height};
    // X answers requests late: until the window shows what was last asked for, reports are
    // of older states and must not undo the model. A request the window manager never
    // grants stops counting after three seconds: a loaded desktop can take well over half a
    // second to place a new window, and a stale report taken for a move puts it at (0, 0).
    constexpr gint64 kRequestPatienceUs = 3000000;
    if (requested_) {
        const bool granted = seen == *requested_;
        const bool expired = g_get_monotonic_time() - requestedAt_ > kRequestPatienceUs;
        // Showing the frame, a manager may frame the window inside the rectangle it had and
        // cut the gauges' bottom off, and hiding it, leave the window the frame's size larger;
        // asked again, it sizes the client area as asked. The toolkit would not ask again for
        // the size it asked for last, so the window does.
        if (!granted && !expired && !requestRepeated_ &&
            outerSizeKept(requested_->width, requested_->height, seen.width, seen.height,
                          pixels(frame_.left + frame_.right, tppx_),
                          pixels(frame_.top + frame_.bottom, tppy_))) {
            requestRepeated_ = true;
            window_.get_window()->resize(requested_->width, requested_->height);
            return;
        }
        if (granted || expired) {
            requested_.reset();
        }
        if (granted || !expired) {
            return;
        }
    }
    // A move or resize by the user or the window manager. Only the manager's own reports
    // (synthetic ones) say where the client area lies on the screen. The server's reports give
    // a place within the frame, which the toolkit turns into a place on the screen when it reads
    // them, possibly while the manager is between two framings and the frame stands anywhere
    // ((0, 0) among others). Nor does a maximized or minimized window have a place of its own.
    const FrameTwips frame = sizingFrame_ ? frame_ : FrameTwips{};
    TwipRect r = bounds_;
    if (event.send_event != 0 && !geometryHeld()) {
        const float left = static_cast<float>(event.x) * tppx_ - frame.left;
        const float top = static_cast<float>(event.y) * tppy_ - frame.top;
        if (pixels(left, tppx_) != pixels(bounds_.left, tppx_) ||
            pixels(top, tppy_) != pixels(bounds_.top, tppy_)) {
            r.left = static_cast<float>(pixels(left, tppx_)) * tppx_;
            r.top = static_cast<float>(pixels(top, tppy_)) * tppy_;
        }
    }
    const TwipRect client = sizingFrame_ ? withoutFrame(bounds_, frame_) : bounds_;
    const bool resized =
        seen.width != pixels(client.width, tppx_) || seen.height != pixels(client.height, tppy_);
    if (resized) {
        r.width = static_cast<float>(seen.width) * tppx_ + frame.left + frame.right;
        r.height = static_cast<float>(seen.height) * tppy_ + frame.top + frame.bottom;
    }
    bounds_ = r;
    if (resized) {
        resized_();
    }
}

void MeterPlacement::writePosition(const std::filesystem::path& settingsFile) const {
    writePositionKeys(settingsFile, bounds_.top / tppy_, bounds_.left / tppx_,
                      bounds_.width / tppx_, bounds_.height / tppy_);
}

} // namespace sorvane
