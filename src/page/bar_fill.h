#pragma once

#include "page/gauge_canvas.h"

namespace sorvane {

// A rectangle filled with a strip from rowPattern or columnPattern, whose sides stay while its
// top moves from frame to frame: a bar, its shading, the center fill. The rows below the top
// one are the same every frame, so they are made once, the sides' coverage applied by cairo
// itself, and blended over the picture by a loop of our own that rounds as cairo does; the
// top row, covered only in part, is filled by cairo as before. Each pixel comes out as the
// plain fill gives it, for less than pixman's blend of a pattern repeated across the fill.
class BarFill {
public:
    // Makes the block again unless it was made from the same strip, sides and canvas. The
    // strip must stay unchanged while it is the one prepared.
    void prepare(const PatternPtr& strip, double x, double width, const GaugeCanvas& canvas);
    // Fills from top down to bottom, as canvas.fillRect(x, top, width, bottom - top, strip).
    void fill(GaugeCanvas& canvas, double top, double bottom) const;

private:
    PatternPtr strip_;
    PatternPtr block_;
    double x_ = 0;
    double width_ = 0;
    int canvasWidth_ = -1;
    int rows_ = -1;
};

} // namespace sorvane
