#pragma once

#include "page/gauge_overlays.h"
#include "page/gauge_text.h"

#include <string>

namespace sorvane {

// A gauge's line of digits where its skin puts it, with a halo chosen by how light the face
// is under it, so it reads on the cream faces as on the dark ones.
class GaugeReadout {
public:
    // Draws onto cr (the gauge's pixels, width by height) over the face image the gauge
    // shows, or takes the line away for an empty text.
    void draw(cairo_t* cr, const std::string& text, double fontPixels, const PageColor& color,
              const ReadoutPlace& place, bool right, double width, double height,
              cairo_surface_t* face);
    // Where the digits show now, in the gauge's pixels; empty when none do.
    OverlayBox box() const { return box_; }

private:
    double faceLuminance(const ReadoutPlace& place, bool right, double fontFraction,
                         cairo_surface_t* face);

    GaugeText text_;
    OverlayBox box_;
    // The face's lightness under the line, measured once per face, place and size.
    cairo_surface_t* measuredFace_ = nullptr;
    ReadoutPlace measuredPlace_;
    bool measuredRight_ = false;
    double measuredFraction_ = -1;
    double luminance_ = 0;
};

} // namespace sorvane
