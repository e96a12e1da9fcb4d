#pragma once

#include <cairo.h>

#include <optional>
#include <string>
#include <string_view>

#include "page/page_color.h"

namespace sorvane {

// Where a skin puts the meter's own layers on its left gauge, as fractions of the gauge's
// width and height; the right gauge mirrors them left to right, as its face mirrors the
// left one. The defaults cover nothing the built-in faces print.
struct ReadoutPlace {
    // The line's centre and its baseline: at the foot of the face, below its lettering and
    // its clock.
    double x = 0.5;
    double y = 0.9;
    bool operator==(const ReadoutPlace&) const = default;
};

struct LampPlace {
    // The lamp's centre, in the upper inner corner, and its side as a fraction of the
    // gauge's width, so it stays square on any face.
    double x = 0.9225;
    double y = 0.1;
    double size = 0.035;
    bool operator==(const LampPlace&) const = default;
};

// A box in a gauge's pixels.
struct OverlayBox {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool contains(double x, double y) const {
        return x >= left && y >= top && x < left + width && y < top + height;
    }
};

// The page inputs' texts, "X Y" and "X Y Size"; a text that is not that, or has a point off
// the gauge or a lamp smaller than half a percent or larger than a quarter of the gauge,
// reads as nothing.
std::string readoutPlaceText(const ReadoutPlace& place);
std::string lampPlaceText(const LampPlace& place);
std::optional<ReadoutPlace> parseReadoutPlace(std::string_view text);
std::optional<LampPlace> parseLampPlace(std::string_view text);

// The lamp's square on the left or right gauge of width by height pixels.
OverlayBox lampSquare(const LampPlace& place, bool right, double width, double height);
// The readout's anchor (centre, baseline) in the gauge's pixels.
double readoutAnchorX(const ReadoutPlace& place, bool right, double width);

// The mean relative luminance (0 dark to 1 white) of an image's pixels inside a box given
// in fractions of the image, weighted by their alpha; nullopt for an empty box or image.
std::optional<double> meanLuminance(cairo_surface_t* image, const OverlayBox& fractions);
double relativeLuminance(const PageColor& color);

// The halo around a line of digits: the opposite of the text's lightness, so the text keeps an
// edge on any face, and the stronger the closer the face under it comes to the text's own
// lightness, so a text the face already sets off stays soft.
PageColor readoutHalo(const PageColor& text, double faceLuminance);

} // namespace sorvane
