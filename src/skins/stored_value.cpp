/*
 * Turns ini text into a checked number in two stages: parseStoredInteger vets the characters and
 * converts, then readStoredInteger applies the caller's bounds. Both report failure as an empty
 * optional, but only the second prints a warning.
 */
#include "skins/stored_value.h"

#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>
#include <string>

namespace sorvane {

std::optional<long> parseStoredInteger(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    text.remove_prefix(first);
    // A non-blank character is known to exist here, so the search cannot fail. "42 " has size 3
    // and its last digit at 1, so one character goes.
    text.remove_suffix(text.size() - 1 - text.find_last_not_of(" \t"));
    // Digits with at most one period and an optional sign; no exponents, no hex, no "inf".
    std::size_t digits = 0;
    std::size_t periods = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.') {
            ++periods;
        } else if (!((c == '-' || c == '+') && i == 0)) {
            return std::nullopt;
        }
    }
    if (digits == 0 || periods > 1) {
        return std::nullopt;
    }
    std::istringstream in{std::string(text)};
    // The classic locale keeps the period as decimal point whatever the global locale is.
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    if (in.fail()) {
        return std::nullopt;
    }
    value = std::nearbyint(value);
    // The range is tested after rounding, so 2147483647.4 passes and 2147483647.5 does not, and
    // before the cast, which then fits even a 32-bit long.
    if (value < -2147483648.0 || value > 2147483647.0) {
        return std::nullopt;
    }
    return static_cast<long>(value);
}

std::optional<long> readStoredInteger(const IniDocument& file, std::string_view section,
                                      std::string_view key, long min, long max) {
    const std::string text = file.read(section, key);
    if (text.empty()) {
        return std::nullopt;
    }
    const std::optional<long> value = parseStoredInteger(text);
    if (!value || *value < min || *value > max) {
        // The section and key are views that need not end in a null, so their lengths are passed
        // as int precisions.
        std::fprintf(stderr,
                     "sorvane: warning: %s: [%.*s] %.*s=%s is not a value from %ld to %ld; "
                     "the option keeps its current value\n",
                     file.path().c_str(), static_cast<int>(section.size()), section.data(),
                     static_cast<int>(key.size()), key.data(), text.c_str(), min, max);
        return std::nullopt;
    }
    return value;
}

} // namespace sorvane
