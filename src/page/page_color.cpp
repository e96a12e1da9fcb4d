/*
 * Turns the text of color inputs into channel values, giving nothing for text that does not fit.
 * One parser takes three comma-separated numbers or percentages with the alpha supplied
 * separately; the other takes hex digits that may carry their own alpha. Both ignore white space
 * around the text.
 */
#include "page/page_color.h"

#include "page/js_values.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace sorvane {

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

std::optional<PageColor> parseColorText(std::string_view text, double alpha) {
    std::array<double, 3> channels{};
    int percentages = 0;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const std::size_t comma = text.find(',');
        const bool last = i + 1 == channels.size();
        // The first two parts must be followed by a comma and the third must not, so exactly three
        // parts pass.
        if (last != (comma == std::string_view::npos)) {
            return std::nullopt;
        }
        std::string_view part = trimmed(text.substr(0, comma));
        text = last ? std::string_view{} : text.substr(comma + 1);
        const bool percent = !part.empty() && part.back() == '%';
        // The sign has to touch its number: "20 %" leaves "20 " here, and the space is refused
        // below.
        if (percent) {
            part.remove_suffix(1);
            ++percentages;
        }
        // A CSS number: no white space inside, no hex, no Infinity.
        if (part.empty() || part.find_first_of(" \t\r\nxXoObBIy") != std::string_view::npos) {
            return std::nullopt;
        }
        const double value = jsNumber(part);
        if (!std::isfinite(value)) {
            return std::nullopt;
        }
        // Out-of-range values are limited, not refused: 300 becomes 255, and 20% becomes 51.
        channels[i] = std::clamp(percent ? value * 2.55 : value, 0.0, 255.0);
    }
    // Numbers and percentages cannot be mixed.
    if (percentages != 0 && percentages != 3) {
        return std::nullopt;
    }
    // Checked here because clamp would let NaN through; an infinite alpha is simply limited to 0
    // or 1.
    if (std::isnan(alpha)) {
        return std::nullopt;
    }
    // A color's channels are whole numbers once parsed.
    return PageColor{std::round(channels[0]), std::round(channels[1]), std::round(channels[2]),
                     std::clamp(alpha, 0.0, 1.0)};
}

std::optional<PageColor> parseHexColor(std::string_view text) {
    text = trimmed(text);
    if (text.empty() || text.front() != '#') {
        return std::nullopt;
    }
    text.remove_prefix(1);
    std::array<int, 8> digits{};
    // This check also keeps the loop below within the eight slots of digits.
    if (text.size() != 3 && text.size() != 4 && text.size() != 6 && text.size() != 8) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        digits[i] = hexDigit(text[i]);
        if (digits[i] < 0) {
            return std::nullopt;
        }
    }
    const bool shortForm = text.size() <= 4;
    const auto channel = [&](std::size_t index) {
        // A short digit stands for itself doubled, which is a factor of 17: "a" gives 170, the
        // same as "aa". In the long form "80" gives 8 * 16 + 0 = 128.
        return shortForm ? digits[index] * 17 : digits[2 * index] * 16 + digits[2 * index + 1];
    };
    const bool hasAlpha = text.size() == 4 || text.size() == 8;
    return PageColor{static_cast<double>(channel(0)), static_cast<double>(channel(1)),
                     static_cast<double>(channel(2)), hasAlpha ? channel(3) / 255.0 : 1.0};
}

} // namespace sorvane
