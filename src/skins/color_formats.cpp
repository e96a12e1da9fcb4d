#include "skins/color_formats.h"

#include <cstdio>

namespace sorvane {

namespace {

int red(long color) {
    return static_cast<int>(color & 0xFF);
}
int green(long color) {
    return static_cast<int>((color >> 8) & 0xFF);
}
int blue(long color) {
    return static_cast<int>((color >> 16) & 0xFF);
}

long rgb(int r, int g, int b) {
    return static_cast<long>(r) | (static_cast<long>(g) << 8) | (static_cast<long>(b) << 16);
}

} // namespace

std::string colorText(long color) {
    return std::to_string(red(color)) + ", " + std::to_string(green(color)) + "," +
           std::to_string(blue(color));
}

std::string hexColor(long color) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", red(color), green(color), blue(color));
    return text;
}

long nudgedMaskColor(long color) {
    const int r = red(color);
    const int g = green(color);
    const int b = blue(color);
    if (r < 255) {
        return rgb(r + 1, g, b);
    }
    if (g < 255) {
        return rgb(r, g + 1, b);
    }
    if (b < 255) {
        return rgb(r, g, b + 1);
    }
    return rgb(254, 255, 255);
}

bool isColorValue(long value) {
    return value >= 0 && value <= 0xFFFFFF;
}

} // namespace sorvane
