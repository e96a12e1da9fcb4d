#pragma once

#include "page/skin_image.h"

#include <cairo.h>

#include <vector>

namespace sorvane {

// One frame of the wave's trace, newest first, as heights: where it begins at `start` (the
// distance from the inner edge), its first point there too, then a point every `spacing`
// further out.
struct WaveTrace {
    int width = 0;
    int height = 0;
    bool isRight = false;
    double lineWidth = 1;
    double start = 0;
    double spacing = 1;
    std::vector<double> heights;
};

// The coverage of the wave's stroke, kept from frame to frame. While the trace only scrolls
// outward by one spacing with a new point at the inner edge (which it does every frame once
// its history is full), the coverage is moved by whole pixels and only the band the newest
// segment and its join touch is stroked again; anything else strokes the whole trace. A
// spacing that is not a whole number of pixels leaves the kept coverage up to half a pixel
// from where the trace lies, the same for all of it, and the next full stroke puts it back.
class WaveStrip {
public:
    // The coverage for this trace (an A8 image the canvas's size), or null when there is
    // none to show.
    cairo_surface_t* update(const WaveTrace& trace);
    // The last update stroked the whole trace.
    bool strokedWhole() const { return strokedWhole_; }
    // How far inward (toward the middle) of the trace the kept coverage lies, in pixels:
    // under half of one.
    double lag() const { return lag_; }

private:
    // How many of the newest points changed when the trace otherwise moved one spacing out
    // from the last frame; -1 when it did not move as a whole.
    int scrollsFromLast(const WaveTrace& trace) const;
    static constexpr std::size_t kMostChangedPoints = 4;
    void stroke(const WaveTrace& trace, double shift, int bandFrom, int bandTo, double reach);

    SurfacePtr coverage_;
    WaveTrace last_;
    bool valid_ = false;
    bool strokedWhole_ = true;
    double lag_ = 0;
};

} // namespace sorvane
