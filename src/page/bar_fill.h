#pragma once

#include "page/gauge_canvas.h"

namespace sorvane {

// A rectangle filled with a strip from rowPattern or columnPattern, whose sides stay while its
// top moves from frame to frame: a bar, its shading, the center fill. Painted by cairo, such a
// fill composites row by row wherever a side falls inside a pixel, so most of its cost is a
// pixman call per row. The rows below the top one are the same every frame, so they are made
// once, with the sides' coverage already applied, and composited as one aligned block; the
// top row, covered only in part, is filled by cairo as before. Each pixel comes out as the
// plain fill gives it: the block holds the strip's pixels times cairo's own coverage, which is
// what the plain fill composites over the picture.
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
