/*
 * Checks, translates and packs color values, and reads integers from text. translateColor() sorts
 * a value by its top byte: plain RGB passes through, palette and system references are looked up
 * by index, and the rest turns black.
 */
#include "colorpicker/ole_color.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace sorvane {

namespace {

constexpr OleColor rgb(int red, int green, int blue) {
    return red | (green << 8) | (blue << 16);
}

// The static entries of the default palette, which is all a palette reference can mean without
// a palette of its own.
constexpr std::array<OleColor, 20> kDefaultPalette{
    rgb(0, 0, 0),       rgb(128, 0, 0),     rgb(0, 128, 0),     rgb(128, 128, 0),
    rgb(0, 0, 128),     rgb(128, 0, 128),   rgb(0, 128, 128),   rgb(192, 192, 192),
    rgb(192, 220, 192), rgb(166, 202, 240), rgb(255, 251, 240), rgb(160, 160, 164),
    rgb(128, 128, 128), rgb(255, 0, 0),     rgb(0, 255, 0),     rgb(255, 255, 0),
    rgb(0, 0, 255),     rgb(255, 0, 255),   rgb(0, 255, 255),   rgb(255, 255, 255)};

} // namespace

bool isOleColor(std::int64_t value) {
    if (value >= 0 && value <= 0x0100FFFF) {
        return true;
    }
    // The system color references are the negative 32-bit values whose top byte is 0x80.
    return value >= INT32_MIN && value < INT32_MIN + 0x01000000;
}

OleColor translateColor(OleColor color, const SystemColorTable& system) {
    if (color >= 0 && color <= 0x00FFFFFF) {
        return color;
    }
    // The low 16 bits are the index: 0x01000013 is entry 19, white, and from index 20 on the
    // result is black.
    if ((color & 0xFF000000) == kPaletteFlag) {
        const int index = color & 0xFFFF;
        return index < static_cast<int>(kDefaultPalette.size()) ? kDefaultPalette[index] : 0;
    }
    // RGB and palette values have returned by now, so isOleColor() lets only system references
    // through; 0x80000005 reads table entry 5.
    if (isOleColor(color)) {
        const int index = color & 0xFFFFFF;
        return index < kSystemColorCount ? system[index] & 0xFFFFFF : 0;
    }
    return 0;
}

OleColor rgbColor(int red, int green, int blue) {
    return rgb(std::clamp(red, 0, 255), std::clamp(green, 0, 255), std::clamp(blue, 0, 255));
}

int luma(OleColor rgb) {
    // The weights add up to 1, so white gives 255 and black 0; pure red gives 54.
    return static_cast<int>(
        std::lrint(0.2125 * redOf(rgb) + 0.7154 * greenOf(rgb) + 0.0721 * blueOf(rgb)));
}

std::optional<std::int32_t> parseInt32(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    // from_chars() takes a minus sign but no plus, so the plus is dropped first.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end must be reached, so "12a" is refused, as is a number that overflows 32 bits.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace sorvane
