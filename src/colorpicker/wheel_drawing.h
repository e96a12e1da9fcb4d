#pragma once

#include "colorpicker/color_conversions.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <optional>

namespace sorvane {

class ColorDisc;

// What the shades bar ramps: the selection parameter from 0 (bottom) to its maximum (top),
// over the two other parameters of the pointer color, or over the fixed values.
struct ShadesInput {
    int selection = 1;
    int system = kHsv;
    bool drawFixed = true;
    HlsValues pointer; // the pointer color in the color system
    int red = 0;       // the current color's components
    int green = 0;
    int blue = 0;
    OleColor back = 0; // RGB
};

// Clears the bar and draws one line per pixel row, leaving a one-pixel margin all round.
void drawShades(const Cairo::RefPtr<Cairo::ImageSurface>& bar, const ShadesInput& input);

// The slider's range and position; the position counts down from the top, so the selection
// parameter's value is maximum - position.
struct SliderRange {
    int minimum = 0;
    int maximum = 100;
    int position = 50;
};

// The row of the slider pointer's tip in a slider picture height pixels high, for a pointer
// pointerHeight pixels high.
int sliderPointerY(int height, int pointerHeight, SliderRange range);
// Clears the picture and draws the pointer: a gray triangle with a blue outline whose tip
// touches the shades bar on its left.
void drawSliderPointer(const Cairo::RefPtr<Cairo::ImageSurface>& picture, int pointerHeight,
                       SliderRange range, OleColor back);

// How the wheel pointer's lines stand out from the pixel under them.
enum class PointerInk { Invert, Black, White };

// Light pixels get inverting lines, mid-tones black ones, dark ones white ones, except near the
// rim (where white would vanish into the background) and on the darkest pixels.
PointerInk pointerInk(int pixelLuma, double insideRim, double armLength);

// The gapped cross: four arms armLength long that end reach - armLength short of (x, y).
void drawWheelPointer(const Cairo::RefPtr<Cairo::Context>& cr, int x, int y, PointerInk ink,
                      int reach, int armLength);

// Where the wheel pointer goes for the current color: by angle and distance from the axial and
// radial values, moved onto the disc when it falls just off it, then snapped to the nearest
// reference pixel of that color within ten pixels. Nothing when no point on the disc is found.
struct PointerTarget {
    double axial = 0;
    double axialMax = 1;
    double radial = 0;
    double radialMax = 1;
    OleColor color = 0; // as set, before translation
    OleColor rgb = 0;
};
struct PointerPoint {
    double x;
    double y;
};
std::optional<PointerPoint> placePointer(const ColorDisc& disc, const PointerTarget& target);

} // namespace sorvane
