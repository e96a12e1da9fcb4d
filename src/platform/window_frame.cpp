/*
 * Reads what an X11 window manager publishes about windows: the width of their frames and which
 * one is active. All reads go through longsOf(), which turns a missing or odd property into an
 * empty list, so callers only check the count. FrameExtentsWatch listens for property changes
 * through a GDK filter and reads the property afresh on each. FrameExtentsProbe puts such a watch
 * on a hidden window of its own. Off X11 the functions report nothing and the classes stay idle.
 */
#include "platform/window_frame.h"

#include <gdk/gdkx.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <utility>
#include <vector>

namespace sorvane {

namespace {

constexpr const char* kFrameExtents = "_NET_FRAME_EXTENTS";

bool onX11(GdkWindow* window) {
    return window != nullptr && GDK_IS_X11_WINDOW(window);
}

Atom atom(GdkWindow* window, const char* name) {
    return gdk_x11_get_xatom_by_name_for_display(gdk_window_get_display(window), name);
}

// A format-32 property of an X window, empty when it is missing or of another type.
std::vector<long> longsOf(GdkWindow* window, Window xid, const char* name, Atom type, long count) {
    GdkDisplay* gdkDisplay = gdk_window_get_display(window);
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The window can be gone by the time the server answers. Without the trap GDK's error handler
    // would end the program over that X error.
    gdk_x11_display_error_trap_push(gdkDisplay);
    const int status =
        XGetWindowProperty(GDK_DISPLAY_XDISPLAY(gdkDisplay), xid, atom(window, name), 0, count,
                           False, type, &actualType, &format, &items, &after, &data);
    gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
    std::vector<long> values;
    // A missing property still gives Success, with type None and format 0, so the status alone
    // proves nothing.
    if (status == Success && actualType == type && format == 32 && data != nullptr) {
        // Format-32 properties arrive as longs whatever the word size.
        const auto* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + items);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return values;
}

} // namespace

std::optional<FrameExtents> reportedFrameExtents(GdkWindow* window) {
    if (!onX11(window)) {
        return std::nullopt;
    }
    const std::vector<long> values =
        longsOf(window, GDK_WINDOW_XID(window), kFrameExtents, XA_CARDINAL, 4);
    // The four values come in the order left, right, top, bottom, the same as the fields of
    // FrameExtents.
    if (values.size() != 4) {
        return std::nullopt;
    }
    for (const long value : values) {
        // One value outside 0 to 1000 discards the whole report.
        if (value < 0 || value > 1000) {
            return std::nullopt;
        }
    }
    return FrameExtents{static_cast<int>(values[0]), static_cast<int>(values[1]),
                        static_cast<int>(values[2]), static_cast<int>(values[3])};
}

FrameExtentsWatch::FrameExtentsWatch(GdkWindow* window, bool ask,
                                     std::function<void(FrameExtents)> changed)
    : window_(window), changed_(std::move(changed)) {
    if (!onX11(window_)) {
        return;
    }
    // Added to the events already selected, since setting the mask alone would drop the others.
    gdk_window_set_events(window_, static_cast<GdkEventMask>(gdk_window_get_events(window_) |
                                                             GDK_PROPERTY_CHANGE_MASK));
    gdk_window_add_filter(window_, &FrameExtentsWatch::filter, this);
    if (!ask) {
        return;
    }
    Display* display = GDK_WINDOW_XDISPLAY(window_);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = GDK_WINDOW_XID(window_);
    request.xclient.message_type = atom(window_, "_NET_REQUEST_FRAME_EXTENTS");
    request.xclient.format = 32;
    // Sent to the root window with these masks, because that is where a window manager listens for
    // requests.
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(display);
}

FrameExtentsWatch::~FrameExtentsWatch() {
    if (onX11(window_)) {
        gdk_window_remove_filter(window_, &FrameExtentsWatch::filter, this);
    }
}

GdkFilterReturn FrameExtentsWatch::filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
    auto* watch = static_cast<FrameExtentsWatch*>(self);
    const auto* event = static_cast<const XEvent*>(xevent);
    // Only a new value counts; removing the property also sends a notify, with another state.
    if (event->type == PropertyNotify && event->xproperty.state == PropertyNewValue &&
        event->xproperty.atom == atom(watch->window_, kFrameExtents)) {
        if (const auto extents = reportedFrameExtents(watch->window_)) {
            watch->changed_(*extents);
        }
    }
    // The event is only looked at, so GDK and other filters still get it.
    return GDK_FILTER_CONTINUE;
}

FrameExtentsProbe::FrameExtentsProbe(std::function<void(FrameExtents)> answered) {
    GdkScreen* screen = gdk_screen_get_default();
    if (screen == nullptr || !GDK_IS_X11_SCREEN(screen)) {
        return;
    }
    GdkWindowAttr attributes{};
    attributes.window_type = GDK_WINDOW_TOPLEVEL;
    attributes.wclass = GDK_INPUT_OUTPUT;
    attributes.width = 100;
    attributes.height = 100;
    attributes.event_mask = GDK_PROPERTY_CHANGE_MASK;
    // Created but never shown. The manager learns of it from the request the watch sends below.
    window_ = gdk_window_new(gdk_screen_get_root_window(screen), &attributes, 0);
    gdk_window_set_decorations(window_, GDK_DECOR_ALL);
    watch_.emplace(window_, true, [this, answered = std::move(answered)](FrameExtents extents) {
        // A manager may set the property more than once; only the first usable report is passed
        // on.
        if (!answered_) {
            answered_ = true;
            answered(extents);
        }
    });
}

FrameExtentsProbe::~FrameExtentsProbe() {
    // The watch goes first, as its destructor takes the filter off a window that must still exist.
    watch_.reset();
    if (window_ != nullptr) {
        gdk_window_destroy(window_);
    }
}

bool isActiveWindow(GdkWindow* window) {
    if (!onX11(window)) {
        return false;
    }
    const std::vector<long> active =
        longsOf(window, GDK_WINDOW_XID(gdk_screen_get_root_window(gdk_window_get_screen(window))),
                "_NET_ACTIVE_WINDOW", XA_WINDOW, 1);
    // The manager names top-level windows, so a child window is compared by its top-level.
    return active.size() == 1 &&
           static_cast<Window>(active[0]) == GDK_WINDOW_XID(gdk_window_get_toplevel(window));
}

} // namespace sorvane
