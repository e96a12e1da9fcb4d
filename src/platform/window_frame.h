#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <optional>

namespace sorvane {

// The widths of the frame a window manager draws around a window, in pixels.
struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    bool operator==(const FrameExtents&) const = default;
    bool empty() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
};

// The frame the window manager reports for `window`; nothing when it reports none (a
// manager without the desktop hints, or a window it has not seen yet).
std::optional<FrameExtents> reportedFrameExtents(GdkWindow* window);

// Follows the frame the window manager gives one window: calls `changed` with every report
// of its extents. With `ask`, the window is asked about first, which a manager answers for a
// window it has not framed yet, so the frame is known before it is ever drawn.
class FrameExtentsWatch {
public:
    FrameExtentsWatch(GdkWindow* window, bool ask, std::function<void(FrameExtents)> changed);
    ~FrameExtentsWatch();
    FrameExtentsWatch(const FrameExtentsWatch&) = delete;
    FrameExtentsWatch& operator=(const FrameExtentsWatch&) = delete;

private:
    static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);

    GdkWindow* window_;
    std::function<void(FrameExtents)> changed_;
};

// A decorated top-level that is never shown, asked for the frame the manager would give it:
// the meter itself starts without a frame, and a manager reports nothing for a frame it is
// not drawing. Reports once, then keeps quiet.
class FrameExtentsProbe {
public:
    explicit FrameExtentsProbe(std::function<void(FrameExtents)> answered);
    ~FrameExtentsProbe();
    FrameExtentsProbe(const FrameExtentsProbe&) = delete;
    FrameExtentsProbe& operator=(const FrameExtentsProbe&) = delete;

private:
    GdkWindow* window_ = nullptr;
    bool answered_ = false;
    std::optional<FrameExtentsWatch> watch_;
};

// Whether the window manager still counts `window` as the active window. A manager that moves
// or resizes a window through its frame grabs the keyboard, and the window sees the focus
// go although it never went anywhere.
bool isActiveWindow(GdkWindow* window);

} // namespace sorvane
