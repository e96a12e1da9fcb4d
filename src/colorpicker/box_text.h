#pragma once

#include "colorpicker/ole_color.h"

#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

// The hex box's number: every "#" removed, an "&H" in front and an "&" at the end allowed, then
// the leading hexadecimal digits, the stored color value with red in the low byte ("ff" is pure
// red, eight digits F are -1). No digits give 0; more than 32 bits are no number at all.
std::optional<OleColor> readHexColor(std::string_view text);

// The color's hexadecimal digits without leading zeros ("0" for black), in lower or upper case;
// system color references show their 32-bit pattern.
std::string hexDigits(OleColor color, bool upperCase);

// A numeric box's value: its leading number (blanks before it, a sign, digits with a decimal
// point), rounded half to even and limited to 0 to maximum. Text without a number gives 0.
int readBoxNumber(std::string_view text, int maximum);

} // namespace sorvane
