#pragma once

#include <array>
#include <string>

namespace sorvane {

// The settings a caller gives the color picker; the dialog takes them over when it opens.
struct PickerOptions {
    bool HexValueVisible = true;
    bool ColorParametersVisible = true; // false: the compact layout, without the numeric boxes
    bool RecentColorsVisible = true;
    bool DialogSizeBig = false;
    int SelectionParametersAvailable = 1; // the wheel's parameter list: 0 to 3
    bool DrawFixedControlVisible = false;
    bool ColorSystemControlVisible = false;
    bool DrawFixed = true;
    int ColorSystem = 0;        // 0 HSV, 1 HSL
    int SelectionParameter = 1; // the wheel's slider: 0 hue, 1 lightness/value, 2 saturation,
                                // 3 red, 4 green, 5 blue
    std::string Context;        // a separate set of remembered settings
};

// Replacement texts for the dialog's captions, by caption id; empty entries keep the default.
inline constexpr int kCaptionCount = 23;
using CaptionTable = std::array<std::string, kCaptionCount>;

} // namespace sorvane
