/*
 * Turns levels and gains into the text the page's inputs hold and back, and builds the gauge calls
 * of PageAccess on its value and poke.
 */
#include "page/page_access.h"

#include <charconv>
#include <cmath>

namespace sorvane {

std::string levelText(float percent) {
    char buffer[128];
    // Even the largest float, 39 digits in fixed notation, fits the buffer, so the result's error
    // code is not looked at.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, percent, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

std::optional<double> inputNumber(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view number =
        text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    // Parsing stops at the first foreign character, so "50%" is refused, and "inf" parses but is
    // not finite.
    if (result.ec != std::errc() || result.ptr != number.data() + number.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

bool PageAccess::showLevel(int gauge, float percent) {
    return poke(gauge == 0 ? "VU" : "VU2", levelText(percent));
}

std::optional<double> PageAccess::gainCeiling() const {
    const auto text = value("autogain");
    return text ? inputNumber(*text) : std::nullopt;
}

} // namespace sorvane
