/*
 * Answers questions of scale and monitor size by asking GDK anew on each call, with fixed
 * fallbacks where it has no display, screen or monitor to offer. Both twips functions and the
 * caption height rest on one resolution, so the horizontal and vertical scales are equal.
 */
#include "platform/screen_metrics.h"

#include <gdk/gdk.h>

#include <cmath>

namespace sorvane {

namespace {

double dotsPerInch() {
    GdkScreen* screen = gdk_screen_get_default();
    const double dpi = screen != nullptr ? gdk_screen_get_resolution(screen) : -1.0;
    // GDK gives -1 while no resolution is set, which ends like a missing screen: 1440 / 96 = 15
    // twips per pixel.
    return dpi > 0 ? dpi : 96.0;
}

GdkMonitor* primaryMonitor() {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display != nullptr ? gdk_display_get_primary_monitor(display) : nullptr;
    if (monitor == nullptr && display != nullptr) {
        monitor = gdk_display_get_monitor(display, 0);
    }
    return monitor;
}

GdkRectangle primaryGeometry() {
    GdkRectangle area{0, 0, 1920, 1080};
    if (GdkMonitor* monitor = primaryMonitor()) {
        gdk_monitor_get_geometry(monitor, &area);
    }
    return area;
}

} // namespace

double twipsPerPixelX() { return 1440.0 / dotsPerInch(); }
double twipsPerPixelY() { return 1440.0 / dotsPerInch(); }

// At 120 dpi this is 28.75, rounded to 29.
int captionHeightPixels() {
    // A caption of 23 pixels at 96 dpi, grown with the resolution: what window managers
    // typically draw, known before any window has been framed.
    return static_cast<int>(std::lround(23.0 * dotsPerInch() / 96.0));
}

int screenWidthPixels() { return primaryGeometry().width; }
int screenHeightPixels() { return primaryGeometry().height; }

int workAreaBottomPixels() {
    GdkMonitor* monitor = primaryMonitor();
    if (monitor == nullptr) {
        return primaryGeometry().height;
    }
    // The top edge counts too: y 30 and height 1010 put the bottom at 1040.
    GdkRectangle work{};
    gdk_monitor_get_workarea(monitor, &work);
    return work.y + work.height;
}

} // namespace sorvane
