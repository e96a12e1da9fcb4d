#include "page/gauge_readout.h"

namespace sorvane {
namespace {

// The part of the face a line of digits may cover, as a fraction of the gauge's width: the
// longest line, a needle reading, a true peak and a loudness, at the readout's size.
constexpr double kLineWidth = 0.6;
// A face the readout cannot be measured on counts as a dark one.
constexpr double kUnknownLuminance = 0.05;

} // namespace

void GaugeReadout::draw(cairo_t* cr, const std::string& text, double fontPixels,
                        const PageColor& color, const ReadoutPlace& place, bool right, double width,
                        double height, cairo_surface_t* face) {
    box_ = {};
    if (text.empty() || width <= 0 || height <= 0) {
        return;
    }
    const double luminance = faceLuminance(place, right, fontPixels / height, face);
    text_.draw(cr, text, fontPixels, color, readoutAnchorX(place, right, width), place.y * height,
               readoutHalo(color, luminance));
    box_ = {text_.left(), text_.top(), double(text_.width()), double(text_.height())};
}

double GaugeReadout::faceLuminance(const ReadoutPlace& place, bool right, double fontFraction,
                                   cairo_surface_t* face) {
    if (face == measuredFace_ && place == measuredPlace_ && right == measuredRight_ &&
        fontFraction == measuredFraction_) {
        return luminance_;
    }
    measuredFace_ = face;
    measuredPlace_ = place;
    measuredRight_ = right;
    measuredFraction_ = fontFraction;
    // The digits stand on the baseline and reach about a font size above it.
    const OverlayBox under{readoutAnchorX(place, right, 1) - kLineWidth / 2, place.y - fontFraction,
                           kLineWidth, fontFraction};
    luminance_ = meanLuminance(face, under).value_or(kUnknownLuminance);
    return luminance_;
}

} // namespace sorvane
