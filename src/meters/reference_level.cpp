/*
 * Reads a level typed as text and brings it onto the half-dB grid within the allowed range.
 * Parsing ends in the same clamp that callers can use directly, so both routes give levels under
 * the same rules.
 */
#include "meters/reference_level.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace sorvane {
namespace {

std::string_view trimmed(std::string_view text) {
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool isUnit(std::string_view text) {
    constexpr std::string_view unit = "dbfs";
    return text.size() == unit.size() &&
           std::equal(text.begin(), text.end(), unit.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

} // namespace

double clampedReferenceDbfs(double dbfs) {
    // -18.3 doubles to -36.6, rounds to -37 and becomes -18.5.
    return std::clamp(std::round(dbfs * 2) / 2, kLowestReferenceDbfs, kHighestReferenceDbfs);
}

std::optional<double> parseReferenceDbfs(std::string_view text) {
    text = trimmed(text);
    // from_chars accepts a minus sign but no plus, so the plus is dropped first.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "inf" and "nan" parse without error, and a NaN would pass through the clamp.
    if (error != std::errc() || !std::isfinite(value)) {
        return std::nullopt;
    }
    const std::string_view rest = trimmed(text.substr(end - text.data()));
    if (!rest.empty() && !isUnit(rest)) {
        return std::nullopt;
    }
    return clampedReferenceDbfs(value);
}

} // namespace sorvane
