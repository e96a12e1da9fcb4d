#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

// Pixel measures and other single-precision numbers in settings files and page inputs: up to
// seven significant digits, always with a period, so the text reads the same under every locale.
std::string formatPixelMeasure(float pixels);
// Reads such a number, accepting a comma as the decimal separator too (files written under a
// locale that used one). Empty or unconvertible text gives nothing: the setting keeps its value.
std::optional<float> parsePixelMeasure(std::string_view text);

} // namespace sorvane
