/*
 * Converts colors between RGB bytes and two hue-based systems: HSV in floating point, and HLS in
 * integers from 0 to 240. colorFromHls and hlsFromColor choose the conversion by system number,
 * while hslToRgb stands apart with continuous scales of its own. rgbToHsv can leave outputs
 * untouched, so its callers must pass in variables that already hold usable values. The integer
 * scale has fewer steps than a byte, so a color sent through it and back can change slightly.
 */
#include "colorpicker/color_conversions.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

namespace {

// Indexed by system number. Lightness comes before saturation in both triples: pure blue in HSL is
// hue 160, lightness 120, saturation 240.
constexpr ColorSystemScale kScales[] = {
    {"HSV", 360, 100, 100, 240, 100, 100},
    {"HSL", 240, 240, 240, 160, 120, 240},
};

constexpr int kHlsMax = 240;
constexpr int kRgbMax = 255;
// The hue of every gray: two thirds round the circle, where blue sits.
constexpr int kUndefinedHue = kHlsMax * 2 / 3;

// One channel of an HLS color, in HLS units, from the two magic values of its lightness and
// saturation. Integer arithmetic throughout, with its rounding offsets, so the results land on
// the same integers as the desktop's own conversion.
int hueToChannel(int low, int high, int hue) {
    // One wrap is enough while ColorHLSToRGB gets a hue from 0 to 240, since it shifts the hue by
    // only 80 either way.
    if (hue < 0) {
        hue += kHlsMax;
    }
    if (hue > kHlsMax) {
        hue -= kHlsMax;
    }
    // The channel rises from low to high over hues 0 to 40, stays high up to 120, falls back to
    // low by 160 and stays there. Adding 20 before dividing by 40 rounds to the nearest integer.
    if (hue < kHlsMax / 6) {
        return low + ((high - low) * hue + kHlsMax / 12) / (kHlsMax / 6);
    }
    if (hue < kHlsMax / 2) {
        return high;
    }
    if (hue < kHlsMax * 2 / 3) {
        return low + ((high - low) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6);
    }
    return low;
}

// Rounds to nearest: 120 gives (30600 + 120) / 240 = 128.
int toByte(int hlsChannel) {
    return std::clamp((hlsChannel * kRgbMax + kHlsMax / 2) / kHlsMax, 0, 255);
}

// A color from channels 0 to 1.
OleColor fromUnits(double red, double green, double blue) {
    const auto channel = [](double unit) { return static_cast<int>(roundHalfEven(unit * 255)); };
    return rgbColor(channel(red), channel(green), channel(blue));
}

} // namespace

const ColorSystemScale& colorSystemScale(int system) {
    // Every number other than kHsl selects HSV, so the index stays in range.
    return kScales[system == kHsl ? 1 : 0];
}

long roundHalfEven(double value) {
    // lrint follows the current rounding mode, by default to nearest with ties to even: 0.5 gives
    // 0 and 1.5 gives 2.
    return std::lrint(value);
}

void ColorRGBToHLS(OleColor rgb, int& hue, int& luminance, int& saturation) {
    const int red = redOf(rgb);
    const int green = greenOf(rgb);
    const int blue = blueOf(rgb);
    const int high = std::max({red, green, blue});
    const int low = std::min({red, green, blue});
    // The mean of the highest and lowest channel, scaled and rounded: pure red gives 61455 / 510 =
    // 120.
    luminance = ((high + low) * kHlsMax + kRgbMax) / (2 * kRgbMax);
    // Grays must leave here, because the divisions below use spread, which is 0 for them.
    if (high == low) {
        saturation = 0;
        hue = kUndefinedHue;
        return;
    }
    const int sum = high + low;
    const int spread = high - low;
    // The largest possible spread shrinks towards black and towards white, so the dark half
    // divides by sum and the light half by 510 - sum. Neither is 0 once high and low differ.
    if (luminance <= kHlsMax / 2) {
        saturation = (spread * kHlsMax + sum / 2) / sum;
    } else {
        saturation = (spread * kHlsMax + (2 * kRgbMax - sum) / 2) / (2 * kRgbMax - sum);
    }
    // How far a channel lies below the highest, from 0 to 40. The difference of two of these moves
    // the hue up to 40 to either side of 0 for red, 80 for green or 160 for blue.
    const auto delta = [&](int channel) {
        return ((high - channel) * (kHlsMax / 6) + spread / 2) / spread;
    };
    if (red == high) {
        hue = delta(blue) - delta(green);
    } else if (green == high) {
        hue = kHlsMax / 3 + delta(red) - delta(blue);
    } else {
        hue = kHlsMax * 2 / 3 + delta(green) - delta(red);
    }
    // Happens when red leads and blue exceeds green: red 255, green 0, blue 128 gives 20 - 40 =
    // -20, which becomes 220.
    if (hue < 0) {
        hue += kHlsMax;
    }
    if (hue > kHlsMax) {
        hue -= kHlsMax;
    }
}

OleColor ColorHLSToRGB(int hue, int luminance, int saturation) {
    if (saturation == 0) {
        // Truncates, unlike toByte: luminance 120 gives 127 here, not 128.
        const int gray = std::clamp(luminance * kRgbMax / kHlsMax, 0, 255);
        return rgbColor(gray, gray, gray);
    }
    const int high =
        luminance <= kHlsMax / 2
            ? (luminance * (kHlsMax + saturation) + kHlsMax / 2) / kHlsMax
            : luminance + saturation - (luminance * saturation + kHlsMax / 2) / kHlsMax;
    // Luminance is the midpoint of low and high, so low follows from the other two.
    const int low = 2 * luminance - high;
    return rgbColor(toByte(hueToChannel(low, high, hue + kHlsMax / 3)),
                    toByte(hueToChannel(low, high, hue)),
                    toByte(hueToChannel(low, high, hue - kHlsMax / 3)));
}

void rgbToHsv(OleColor rgb, double& hue, double& value, double& saturation) {
    const double red = redOf(rgb);
    const double green = greenOf(rgb);
    const double blue = blueOf(rgb);
    const double high = std::max({red, green, blue});
    const double low = std::min({red, green, blue});
    const double delta = high - low;
    value = high * 100 / 255;
    if (high == 0) {
        return;
    }
    // A gray gets saturation 0 here before the next check returns with its hue untouched.
    saturation = delta / high * 100;
    if (delta == 0) {
        return;
    }
    if (high == red) {
        hue = 60 * (green - blue) / delta;
    } else if (high == green) {
        hue = 60 * ((blue - red) / delta + 2);
    } else {
        hue = 60 * ((red - green) / delta + 4);
    }
    if (hue < 0) {
        hue += 360;
    }
}

OleColor hsvToRgb(double hue, double value, double saturation) {
    // The hue is not looked at here, so even hue 360 gives a gray rather than black.
    if (saturation <= 0) {
        const int gray = static_cast<int>(roundHalfEven(value * 255 / 100));
        return rgbColor(gray, gray, gray);
    }
    const double h = hue / 60;
    const double sector = std::floor(h);
    const double f = h - sector;
    const double v = value / 100;
    const double s = saturation / 100;
    // f is the position within the 60-degree sector; p is the lowest channel, q the falling one
    // and t the rising one. Hue 90 at full value and saturation has sector 1 and f 0.5, so red is
    // 127.5 rounded to 128, green 255 and blue 0.
    const double p = v * (1 - s);
    const double q = v * (1 - s * f);
    const double t = v * (1 - s * (1 - f));
    // Put as a negated range so that a NaN hue also gives black and never reaches the integer
    // cast.
    if (!(sector >= 0 && sector <= 5)) {
        return 0;
    }
    switch (static_cast<int>(sector)) {
    case 0:
        return fromUnits(v, t, p);
    case 1:
        return fromUnits(q, v, p);
    case 2:
        return fromUnits(p, v, t);
    case 3:
        return fromUnits(p, q, v);
    case 4:
        return fromUnits(t, p, v);
    case 5:
        return fromUnits(v, p, q);
    default:
        return 0;
    }
}

OleColor hslToRgb(double hue, double saturation, double lightness) {
    // c is the distance between the highest and lowest channel, x that of the middle one, and m
    // the amount added to all three. Hue 30, saturation 1, lightness 0.5 gives c 1, x 0.5, m 0:
    // red 255, green 128, blue 0.
    const double c = (1 - std::fabs(2 * lightness - 1)) * saturation;
    const double x = c * (1 - std::fabs(std::fmod(hue / 60, 2) - 1));
    const double m = lightness - c / 2;
    if (hue < 60) {
        return fromUnits(c + m, x + m, m);
    }
    if (hue < 120) {
        return fromUnits(x + m, c + m, m);
    }
    if (hue < 180) {
        return fromUnits(m, c + m, x + m);
    }
    if (hue < 240) {
        return fromUnits(m, x + m, c + m);
    }
    if (hue < 300) {
        return fromUnits(x + m, m, c + m);
    }
    return fromUnits(c + m, m, x + m);
}

OleColor colorFromHls(int system, double hue, double lightness, double saturation) {
    if (system == kHsl) {
        return ColorHLSToRGB(static_cast<int>(roundHalfEven(hue)),
                             static_cast<int>(roundHalfEven(lightness)),
                             static_cast<int>(roundHalfEven(saturation)));
    }
    return hsvToRgb(hue, lightness, saturation);
}

void hlsFromColor(int system, OleColor rgb, HlsValues& values) {
    if (system == kHsl) {
        int hue = 0;
        int lightness = 0;
        int saturation = 0;
        ColorRGBToHLS(rgb, hue, lightness, saturation);
        values = {static_cast<double>(hue), static_cast<double>(lightness),
                  static_cast<double>(saturation)};
        return;
    }
    // The fields go in by reference, so black and grays keep the hue that values held before. The
    // HSL branch overwrites all three fields and sets such a hue to 160.
    rgbToHsv(rgb, values.hue, values.lightness, values.saturation);
}

} // namespace sorvane
