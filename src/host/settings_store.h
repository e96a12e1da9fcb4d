#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

// Pixel measures in the settings file: a single-precision number with up to seven significant
// digits, always with a period, so the file reads the same under every locale.
std::string formatPixelMeasure(float pixels);
// Reads a pixel measure, accepting a comma as the decimal separator too (files written under a
// locale that used one). Empty or unconvertible text gives nothing: the setting keeps its value.
std::optional<float> parsePixelMeasure(std::string_view text);

// The four window keys, always written together and in this order.
void writePositionKeys(const std::filesystem::path& file, float topPx, float leftPx,
                       float widthPx, float heightPx);

} // namespace sorvane
