#pragma once

#include "colorpicker/layout_rect.h"

namespace sorvane {

// What the wheel's layout depends on besides its size. Lengths are pixels; twipsPerPixel
// scales the layout's constants (given in twips, 15 to a pixel at 96 dpi) with the screen.
struct WheelLayoutInput {
    double twipsPerPixel = 15;
    int sliderWidth = 9; // the slider picture: the pointer's width + 2
    int sliderPointerHeight = 14;
    bool listAvailable = true;  // the parameter list
    bool bottomControls = true; // the list, the "Fixed" box or the color-system list
};

// The control's parts: the disc, the shades bar with the slider beside it, and the optional
// controls under them.
struct WheelLayout {
    int width = 0;
    int height = 0;
    double strip = 0; // width of everything right of the disc
    PixelRect disc;
    PixelRect shades;
    PixelRect slider;
    PixelRect list;
    PixelRect check;      // its top-left corner; the box sizes itself
    PixelRect systemList; // the "Mode:" label sits above it
};

// The size the control takes when asked for width x height: as wide as its height plus the
// strip, an even number of pixels high, and tall enough for the strip's parts.
void fixWheelSize(int& width, int& height, const WheelLayoutInput& input);

// Where the parts go in a control of that (fixed) size.
WheelLayout layoutWheel(int width, int height, const WheelLayoutInput& input);

} // namespace sorvane
