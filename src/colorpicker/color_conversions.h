#pragma once

#include "colorpicker/ole_color.h"

namespace sorvane {

// Hue, lightness (or value) and saturation of one color, in the scale of a color system.
struct HlsValues {
    double hue = 0;
    double lightness = 0;
    double saturation = 0;
};

// The two color systems of the wheel: 0 is HSV (hue 0 to 360, value and saturation 0 to 100),
// 1 is HSL on the 0 to 240 scale. The fixed values are pure blue in both; the disc shows them
// when it does not follow the color.
struct ColorSystemScale {
    const char* name;
    int hMax;
    int lMax;
    int sMax;
    int fixedHue;
    int fixedLightness;
    int fixedSaturation;
};
inline constexpr int kHsv = 0;
inline constexpr int kHsl = 1;
const ColorSystemScale& colorSystemScale(int system);

// Rounds to the nearest integer, halves to even.
long roundHalfEven(double value);

// HLS on the 0 to 240 scale. Grays carry hue 160 and saturation 0.
void ColorRGBToHLS(OleColor rgb, int& hue, int& luminance, int& saturation);
OleColor ColorHLSToRGB(int hue, int luminance, int saturation);

// HSV from the red, green and blue bytes. Black leaves hue and saturation as they were, a gray
// leaves hue as it was: the caller's values then stand.
void rgbToHsv(OleColor rgb, double& hue, double& value, double& saturation);
// Hue 0 to 360 (360 itself gives black), value and saturation 0 to 100.
OleColor hsvToRgb(double hue, double value, double saturation);

// HSL by the textbook formula, on continuous scales: hue in degrees, saturation and lightness 0
// to 1; each channel rounded, halves to even. Unlike ColorHLSToRGB it keeps the fractions of
// every input. A hue from 300 degrees on stays in the last sextant, beyond 360 too.
OleColor hslToRgb(double hue, double saturation, double lightness);

// The system's conversions. HSL rounds each argument to an integer first.
OleColor colorFromHls(int system, double hue, double lightness, double saturation);
void hlsFromColor(int system, OleColor rgb, HlsValues& values);

} // namespace sorvane
