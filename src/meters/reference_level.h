#pragma once

#include <optional>
#include <string_view>

namespace sorvane {

// The level that reads zero on the VU and K scales (the reference) or on the PPMs (the
// alignment), in dBFS: a sine of that level reads 0.
inline constexpr double kDefaultReferenceDbfs = -18;
inline constexpr double kDefaultAlignmentDbfs = -18;
inline constexpr double kLowestReferenceDbfs = -30;
inline constexpr double kHighestReferenceDbfs = -8;

// Into -30 ... -8 dBFS, on the nearest half dB.
double clampedReferenceDbfs(double dbfs);
// "-20", "-18.5", "-20 dBFS" (from the command line or vu.ini): the clamped level, or nothing
// when the text is not a number.
std::optional<double> parseReferenceDbfs(std::string_view text);

} // namespace sorvane
