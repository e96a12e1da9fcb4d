#include "guard/burn_in_cycle.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

namespace {

constexpr int kMaxPeakAlpha = 200;

long rgb(double red, double green, double blue) {
    const auto channel = [](double value) { return std::lround(std::nearbyint(value * 255)); };
    return channel(red) | channel(green) << 8 | channel(blue) << 16;
}

} // namespace

int nextHueStep(int hueStep) {
    return (hueStep > 255 ? 0 : hueStep) + 1;
}

long hueCycleColor(int hueStep) {
    constexpr double saturation = 1;
    constexpr double lightness = 100.0 / 255;
    const double hue = hueStep / 255.0 * 360;
    const double c = (1 - std::fabs(2 * lightness - 1)) * saturation;
    const double x = c * (1 - std::fabs(std::fmod(hue / 60, 2) - 1));
    const double m = lightness - c / 2;
    if (hue < 60) {
        return rgb(c + m, x + m, m);
    }
    if (hue < 120) {
        return rgb(x + m, c + m, m);
    }
    if (hue < 180) {
        return rgb(m, c + m, x + m);
    }
    if (hue < 240) {
        return rgb(m, x + m, c + m);
    }
    if (hue < 300) {
        return rgb(x + m, m, c + m);
    }
    return rgb(c + m, m, x + m);
}

int peakAlpha(int slider, double level) {
    const double alpha = slider * level;
    // A level the page could not give (no gain yet) is silence, not a solid screen.
    if (!(alpha > 0)) {
        return 0;
    }
    return static_cast<int>(std::min<double>(std::nearbyint(alpha), kMaxPeakAlpha));
}

GuardLook BurnInCycle::tick(const GuardReading& reading) {
    hueStep_ = nextHueStep(hueStep_);
    if (reading.withPeak) {
        return {reading.peakColor, peakAlpha(reading.slider, reading.level)};
    }
    return {hueCycleColor(hueStep_), std::clamp(reading.slider, 0, 255)};
}

} // namespace sorvane
