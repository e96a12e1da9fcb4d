#pragma once

namespace sorvane {

// What the guard reads on every tick: the options dialog's screen-saver slider (0 to 200),
// "w/ Peak" and its color (0x00BBGGRR), and the program's current level (1.0 at full scale).
struct GuardReading {
    int slider = 0;
    bool withPeak = false;
    long peakColor = 0;
    double level = 0;
};

// How the guard looks for one tick: a solid color (0x00BBGGRR) over the whole screen at an
// opacity of alpha / 255.
struct GuardLook {
    long color = 0;
    int alpha = 0;
    bool operator==(const GuardLook&) const = default;
};

// The screen-wide black flash once a minute.
inline constexpr GuardLook kBlackFlash{0, 255};

// The step after hueStep in the cycle 1, 2, ... 256, 1, ...
int nextHueStep(int hueStep);
// The cycle color of a hue step: hue hueStep / 255 of the circle at full saturation and a
// lightness of 100 / 255, so the strongest channel is 200.
long hueCycleColor(int hueStep);
// The opacity that follows the level: slider × level, rounded, at most 200.
int peakAlpha(int slider, double level);

// The guard's color cycle. One lives as long as the program, so a guard shown again goes on
// with the hue where the last one stopped.
class BurnInCycle {
public:
    // Advances the hue and says how the guard looks this tick.
    GuardLook tick(const GuardReading& reading);
    int hueStep() const { return hueStep_; }

private:
    int hueStep_ = 0;
};

} // namespace sorvane
