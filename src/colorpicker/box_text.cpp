/*
 * Turns the text of the color boxes into numbers and colors back into hex digits. Both readers are
 * lenient: they stop at the first character that does not fit and keep what came before it. Only a
 * hex number beyond 32 bits is refused.
 */
#include "colorpicker/box_text.h"

#include "colorpicker/color_conversions.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace sorvane {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<OleColor> readHexColor(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c != '#') {
            digits += c;
        }
    }
    std::string_view rest = digits;
    // Looked for after every "#" is gone, so "#&Hff" works too. A closing "&" needs no step of its
    // own: it is no hex digit and ends the loop below.
    if (rest.size() >= 2 && rest[0] == '&' && (rest[1] == 'H' || rest[1] == 'h')) {
        rest.remove_prefix(2);
    }
    std::uint64_t value = 0;
    for (char c : rest) {
        const int digit = hexValue(c);
        if (digit < 0) {
            break;
        }
        value = value * 16 + static_cast<std::uint64_t>(digit);
        // Checked after each digit, so value stays below 36 bits and cannot wrap. Leading zeros do
        // not count towards the limit.
        if (value > 0xFFFFFFFFu) {
            return std::nullopt;
        }
    }
    // Eight digits make a signed 32-bit value: the top bit set is a negative number.
    return static_cast<OleColor>(static_cast<std::uint32_t>(value));
}

std::string hexDigits(OleColor color, bool upperCase) {
    char text[16];
    std::snprintf(text, sizeof text, upperCase ? "%X" : "%x", static_cast<std::uint32_t>(color));
    return text;
}

int readBoxNumber(std::string_view text, int maximum) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    double value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        // The cap keeps a long run of digits from growing to infinity; a value that large ends at
        // maximum anyway.
        value = std::min(value * 10 + (text[i] - '0'), 1e12);
    }
    if (i < text.size() && text[i] == '.') {
        double place = 0.1;
        for (++i; i < text.size() && isDigit(text[i]); ++i, place /= 10) {
            value += (text[i] - '0') * place;
        }
    }
    const long rounded = roundHalfEven(negative ? -value : value);
    // A negative maximum counts as 0, which keeps the bounds of clamp in order. With maximum 255,
    // "2.5" gives 2, "3.5" gives 4, "-7" gives 0 and "300" gives 255.
    return static_cast<int>(std::clamp(rounded, 0L, static_cast<long>(std::max(maximum, 0))));
}

} // namespace sorvane
