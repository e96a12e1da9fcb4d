#include "page/js_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string>
#include <locale.h>

namespace sorvane {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool isJsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isJsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isJsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

double radixInteger(std::string_view digits, int radix) {
    if (digits.empty()) {
        return kNaN;
    }
    double value = 0;
    for (const char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0 || digit >= radix) {
            return kNaN;
        }
        value = value * radix + digit;
    }
    return value;
}

// The decimal literal grammar: digits with an optional fraction and exponent, at least one
// digit before or after the point.
bool isDecimalLiteral(std::string_view text) {
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        std::size_t exponentDigits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0) {
            return false;
        }
    }
    return i == text.size();
}

} // namespace

double jsNumber(std::string_view text) {
    text = trimmed(text);
    if (text.empty()) {
        return 0;
    }
    if (text.size() > 2 && text[0] == '0') {
        const char kind = text[1];
        if (kind == 'x' || kind == 'X') {
            return radixInteger(text.substr(2), 16);
        }
        if (kind == 'o' || kind == 'O') {
            return radixInteger(text.substr(2), 8);
        }
        if (kind == 'b' || kind == 'B') {
            return radixInteger(text.substr(2), 2);
        }
    }
    double sign = 1;
    if (text.front() == '+' || text.front() == '-') {
        sign = text.front() == '-' ? -1 : 1;
        text.remove_prefix(1);
    }
    if (text == "Infinity") {
        return sign * std::numeric_limits<double>::infinity();
    }
    if (!isDecimalLiteral(text)) {
        return kNaN;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too large becomes Infinity and too small 0 (or the nearest tiny double), as in the
        // script engine. Which one it is depends on the whole literal ("1E-400", or many
        // zeros after the point), so the C library decides, in the C locale whatever the
        // program's own.
        static const locale_t cLocale =
            newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        const std::string literal(text);
        return sign * strtod_l(literal.c_str(), nullptr, cLocale);
    }
    if (error != std::errc() || end != text.data() + text.size()) {
        return kNaN;
    }
    return sign * value;
}

double jsParseInt(std::string_view text) {
    while (!text.empty() && isJsSpace(text.front())) {
        text.remove_prefix(1);
    }
    double sign = 1;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        sign = text.front() == '-' ? -1 : 1;
        text.remove_prefix(1);
    }
    std::size_t digits = 0;
    double value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        value = value * 10 + (text[digits] - '0');
        ++digits;
    }
    return digits == 0 ? kNaN : sign * value;
}

std::string jsNumberText(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    if (value == 0) {
        return "0";
    }
    // The shortest digits that read back as the value, then laid out as the script engine
    // lays them out: plain decimals from 1e-6 to below 1e21, an exponent beyond.
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    if (error != std::errc()) {
        return "NaN";
    }
    const std::string scientific(buffer, end);
    const std::size_t e = scientific.find('e');
    std::string digits = scientific.substr(0, e);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int k = static_cast<int>(digits.size());
    const int n = std::stoi(scientific.substr(e + 1)) + 1;
    std::string text;
    if (k <= n && n <= 21) {
        text = digits + std::string(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        text = digits.substr(0, static_cast<std::size_t>(n)) + "." + digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        text = "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
    } else {
        const int exponent = n - 1;
        // Appended piece by piece: GCC 12 takes a literal joined before a temporary for an
        // overlapping copy (-Wrestrict), which it is not.
        text = digits.substr(0, 1);
        if (k > 1) {
            text.append(".").append(digits, 1);
        }
        text.append("e")
            .append(exponent < 0 ? "-" : "+")
            .append(std::to_string(std::abs(exponent)));
    }
    return value < 0 ? "-" + text : text;
}

std::string jsToFixedExact(double value, int digits) {
    // The exact decimal expansion of the double, then rounded by hand: printf would round a
    // tie to even, the script engine rounds it up.
    char exact[512];
    std::snprintf(exact, sizeof exact, "%.*f", digits + 40, std::fabs(value));
    std::string text(exact);
    const std::size_t point = text.find('.');
    std::string kept = text.substr(0, point + 1 + static_cast<std::size_t>(digits));
    const bool roundUp = text[point + 1 + static_cast<std::size_t>(digits)] >= '5';
    if (digits == 0) {
        kept.pop_back();
    }
    if (roundUp) {
        int i = static_cast<int>(kept.size()) - 1;
        for (; i >= 0; --i) {
            if (kept[static_cast<std::size_t>(i)] == '.') {
                continue;
            }
            if (kept[static_cast<std::size_t>(i)] == '9') {
                kept[static_cast<std::size_t>(i)] = '0';
            } else {
                ++kept[static_cast<std::size_t>(i)];
                break;
            }
        }
        if (i < 0) {
            kept.insert(kept.begin(), '1');
        }
    }
    // A negative value keeps its sign even where its digits round to zero ("-0.00").
    if (value < 0) {
        kept.insert(kept.begin(), '-');
    }
    return kept;
}

std::string jsToFixed(double value, int digits) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::fabs(value) >= 1e21 || std::isinf(value)) {
        return jsNumberText(value);
    }
    // Clear of a tie, printf rounds as the script engine does, and far cheaper than writing
    // out the whole expansion; a zero of either sign reads "0".
    if (const double scaled = std::fabs(value) * std::pow(10.0, digits);
        digits >= 0 && digits <= 9 && scaled < 2147483648.0 &&
        std::fabs(scaled - std::floor(scaled) - 0.5) > 1e-6) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", digits, value == 0 ? 0.0 : value);
        return text;
    }
    return jsToFixedExact(value, digits);
}

double jsRoundTo(double value, int digits) {
    // The page rounds several values a frame. Most lie clearly between two roundings: scaled,
    // their fraction is far from a half (further than the scaling's error, below 1e-6 for
    // scaled values under 2^31), so the exact expansion need not be written out, and
    // k / 10^digits, correctly rounded, is the double that reading the kept digits gives.
    constexpr double kPowers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (digits >= 0 && digits < static_cast<int>(std::size(kPowers)) && std::isfinite(value)) {
        const double power = kPowers[digits];
        const double scaled = std::fabs(value) * power;
        if (scaled < 2147483648.0) {
            const double whole = std::floor(scaled);
            const double fraction = scaled - whole;
            if (std::fabs(fraction - 0.5) > 1e-6) {
                const double rounded = (fraction > 0.5 ? whole + 1 : whole) / power;
                return value < 0 ? -rounded : rounded;
            }
        }
    }
    return jsNumber(jsToFixed(value, digits));
}

double jsRound(double value) {
    if (!std::isfinite(value)) {
        return value;
    }
    // value + 0.5 can round up on its own (0.49999999999999994) or lose the last bit of a
    // large value; the fraction left by floor is exact.
    const double whole = std::floor(value);
    const double rounded = value - whole >= 0.5 ? whole + 1 : whole;
    return rounded == 0 && std::signbit(value) ? -0.0 : rounded;
}

double jsMin(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) {
        return kNaN;
    }
    return a < b ? a : b;
}

double jsMax(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) {
        return kNaN;
    }
    return a > b ? a : b;
}

} // namespace sorvane
