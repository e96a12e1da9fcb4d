#pragma once

#include "colorpicker/color_conversions.h"

namespace sorvane {

// The wheel's parameter numbers: the slider shows one (the selection parameter), the disc the
// other two, one by angle (axial) and one by distance from the centre (radial).
enum WheelParameter : int {
    kHue = 0,
    kLightness = 1, // lightness in HSL, value in HSV
    kSaturation = 2,
    kRed = 3,
    kGreen = 4,
    kBlue = 5,
};

constexpr bool isWheelParameter(int parameter) {
    return parameter >= kHue && parameter <= kBlue;
}
constexpr bool isRgbParameter(int parameter) {
    return parameter >= kRed;
}

constexpr int axialParameterOf(int selection) {
    constexpr int axial[] = {kLightness, kHue, kHue, kGreen, kRed, kRed};
    return axial[isWheelParameter(selection) ? selection : kLightness];
}

constexpr int radialParameterOf(int selection) {
    constexpr int radial[] = {kSaturation, kSaturation, kLightness, kBlue, kBlue, kGreen};
    return radial[isWheelParameter(selection) ? selection : kLightness];
}

// The largest value of a parameter in a color system.
inline int parameterMax(int parameter, int system) {
    const ColorSystemScale& scale = colorSystemScale(system);
    switch (parameter) {
    case kHue:
        return scale.hMax;
    case kLightness:
        return scale.lMax;
    case kSaturation:
        return scale.sMax;
    default:
        return 255;
    }
}

} // namespace sorvane
