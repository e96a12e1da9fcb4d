#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sorvane {

// A color as the picker hands it around: a signed 32-bit value, 0x00BBGGRR for an RGB color (red
// in the low byte), 0x01000000 plus an index for an entry of the default palette, 0x80000000 plus
// an index for one of the desktop's system colors.
using OleColor = std::int32_t;

inline constexpr OleColor kSystemColorFlag = static_cast<OleColor>(0x80000000u);
inline constexpr OleColor kPaletteFlag = 0x01000000;

// System color indexes the picker uses.
enum class SystemColor : int {
    Window = 5,     // the background of text boxes and lists
    WindowText = 8, // their text
    ActiveBorder = 10,
    ButtonFace = 15, // the background of dialogs and buttons
    InfoText = 23,
    InfoBackground = 24,
};
inline constexpr int kSystemColorCount = 31;

constexpr OleColor systemColor(SystemColor index) {
    return kSystemColorFlag | static_cast<OleColor>(index);
}

// The desktop's system colors as RGB values, indexed like the system color references.
using SystemColorTable = std::array<OleColor, kSystemColorCount>;

// Accepts RGB colors, palette references up to 0x0100FFFF and every system color reference; the
// setters of the picker refuse everything else.
bool isOleColor(std::int64_t value);

// The RGB value of a color reference: system colors from the table, palette entries from the
// default 20-color palette. A reference nothing can translate gives black.
OleColor translateColor(OleColor color, const SystemColorTable& system);

// The desktop's colors: the current theme's where it names them, otherwise the classic ones.
// Needs the toolkit to be initialized.
const SystemColorTable& desktopColors();
// translateColor() with the desktop's colors.
OleColor translateColor(OleColor color);

constexpr int redOf(OleColor rgb) {
    return rgb & 0xFF;
}
constexpr int greenOf(OleColor rgb) {
    return (rgb >> 8) & 0xFF;
}
constexpr int blueOf(OleColor rgb) {
    return (rgb >> 16) & 0xFF;
}
// Components are limited to 0 to 255 before they are packed.
OleColor rgbColor(int red, int green, int blue);
// The perceived brightness 0 to 255 the pointer and label colors are chosen by.
int luma(OleColor rgb);

// A signed decimal integer that fits 32 bits, with blanks around it allowed; anything else is
// no number.
std::optional<std::int32_t> parseInt32(std::string_view text);

} // namespace sorvane
