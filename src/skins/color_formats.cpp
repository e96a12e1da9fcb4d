/*
 * Turns colors into the text the page and inputs use, checks their range, and moves a mask color
 * to its nearest neighbor; the channels are taken apart by the three helpers at the top.
 */
#include "skins/color_formats.h"

#include "colorpicker/ole_color.h"

#include <cstdio>

namespace sorvane {

namespace {

// The channels of a 0x00BBGGRR color held as a long.
int red(long color) {
    return redOf(static_cast<OleColor>(color));
}
int green(long color) {
    return greenOf(static_cast<OleColor>(color));
}
int blue(long color) {
    return blueOf(static_cast<OleColor>(color));
}

} // namespace

std::string colorText(long color) {
    return std::to_string(red(color)) + ", " + std::to_string(green(color)) + "," +
           std::to_string(blue(color));
}

std::string hexColor(long color) {
    // Exactly the # sign, six digits and the closing zero.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", red(color), green(color), blue(color));
    return text;
}

// For example 255, 10, 0 becomes 255, 11, 0: red is full, so green takes the step.
long nudgedMaskColor(long color) {
    const int r = red(color);
    const int g = green(color);
    const int b = blue(color);
    if (r < 255) {
        return rgbColor(r + 1, g, b);
    }
    if (g < 255) {
        return rgbColor(r, g + 1, b);
    }
    if (b < 255) {
        return rgbColor(r, g, b + 1);
    }
    return rgbColor(254, 255, 255);
}

bool isColorValue(long value) {
    return value >= 0 && value <= 0xFFFFFF;
}

} // namespace sorvane
