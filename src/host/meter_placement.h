#pragma once

#include "host/window_placement.h"
#include "platform/window_frame.h"

#include <glib.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace sorvane {

// Where the meter window stands and whether its sizing frame shows: the rectangle the rest of
// the program works on, in twips, kept in step with what the window manager makes of the
// window. Pixels appear only where GTK is called.
class MeterPlacement {
public:
    // resized: the resize handling, run whenever the window's size changes.
    MeterPlacement(Gtk::Window& window, float tppx, float tppy, std::function<void()> resized);
    MeterPlacement(const MeterPlacement&) = delete;
    MeterPlacement& operator=(const MeterPlacement&) = delete;

    const TwipRect& bounds() const { return bounds_; }
    const FrameTwips& frame() const { return frame_; }
    // Sets the window's rectangle; a new size runs the resize handling.
    void setBounds(const TwipRect& bounds);
    // Sets the window's rectangle without running the resize handling: the first placement, and
    // the resize handling's own.
    void place(const TwipRect& bounds);
    // Moves the window; the size stays.
    void setLeft(float twips);
    void setTop(float twips);
    void setWidthKeepingBottom(float widthTwips);

    float screenWidthTwips() const;
    float screenHeightTwips() const;

    bool sizingFrame() const { return sizingFrame_; }
    // The window starts framed, as the load expects.
    void startFramed() { sizingFrame_ = true; }
    // What the frame is taken to be until the window manager says.
    void guessFrame(const FrameTwips& frame) { frame_ = frame; }
    // Follows the frame the window manager gives the window from now on.
    void watchFrame();
    // Shows the caption and sizing border around the gauges, which stay where they are.
    void showFrame();
    // Removes the sizing frame when it is shown.
    void removeFrame();
    // Minimized after the frame was removed: the frame comes back around the same client area,
    // out of sight; the first resize after restoring removes it again.
    void reframeWhileMinimized();
    void followMinimized(bool minimized);
    // A maximized window loses its frame, once per maximizing.
    void watchMaximized();

    bool minimized() const;
    // Maximized, full-screen or minimized: the window manager holds the window's geometry.
    bool geometryHeld() const;

    // The window's configure and window-state reports, after the toolkit's own handling.
    void configured(const GdkEventConfigure& event);
    // True when the window manager let go of the geometry it held.
    bool stateChanged(const GdkEventWindowState& event);

    // [Position] Top, Left, Width, Height in pixels.
    void writePosition(const std::filesystem::path& settingsFile) const;

private:
    struct PixelRect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool operator==(const PixelRect&) const = default;
    };

    void applyBoundsToWindow();
    // Takes the frame the window manager reports; a frame shown with a guess is corrected so
    // the gauges stay put.
    void adoptFrameExtents(FrameExtents extents);

    Gtk::Window& window_;
    const float tppx_;
    const float tppy_;
    std::function<void()> resized_;
    TwipRect bounds_;
    std::optional<PixelRect> requested_;
    gint64 requestedAt_ = 0;
    // The request was sent again after the manager framed the window inside it; once only.
    bool requestRepeated_ = false;
    bool sizingFrame_ = false;
    bool frameRemoved_ = false;
    bool wasMinimized_ = false;
    bool maximizeHandled_ = false;
    // The client area the window had before the window manager maximized or minimized it; it
    // gets it back when the manager lets go.
    std::optional<TwipRect> heldClient_;
    // The frame the sizing frame adds around the gauges: the window manager's own once it has
    // said, until then the caption margin above and seven pixels left and right.
    FrameTwips frame_;
    std::unique_ptr<FrameExtentsProbe> frameProbe_;
    std::optional<FrameExtentsWatch> frameWatch_;
};

} // namespace sorvane
