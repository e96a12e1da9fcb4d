#include "guard/burn_in_cycle.h"

#include "colorpicker/color_conversions.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

namespace {

constexpr int kMaxPeakAlpha = 200;

} // namespace

int nextHueStep(int hueStep) {
    return (hueStep > 255 ? 0 : hueStep) + 1;
}

long hueCycleColor(int hueStep) {
    return hslToRgb(hueStep / 255.0 * 360, 1, 100.0 / 255);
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
