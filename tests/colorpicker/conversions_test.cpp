// The wheel's two color systems against known values, both ways, and the color value rules.

#include "colorpicker/color_conversions.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

// Checks the color conversions beneath the wheel with tables of known colors, mostly in both
// directions. The integer HLS pair works on a 0 to 240 scale, the HSV pair on degrees and
// percentages in doubles, and colorFromHls and hlsFromColor choose between the two by color
// system. A separate HSL function takes fractions, and the last test covers which numbers count as
// colors and how references become RGB. The functions are called directly and no state passes from
// one test to another.
constexpr OleColor rgb(int red, int green, int blue) {
    return red | green << 8 | blue << 16;
}

// The fields follow the conversion's outputs, with luminance before saturation; a row written in
// the more usual HSL order would be wrong.
struct HlsCase {
    OleColor color;
    int hue;
    int luminance;
    int saturation;
};

// Values of the desktop's 0 to 240 conversion; grays carry hue 160.
TEST(ColorConversions, HlsOnThe240ScaleBothWays) {
    // Luminance is the mean of the largest and smallest channel on the 240 scale: for (255, 128,
    // 128) that is 191.5 / 255 x 240 = 180.2, so 180. Hue divides the circle by 240, which puts
    // green, at a third, on 80.
    const HlsCase cases[] = {
        {rgb(255, 0, 0), 0, 120, 240},    {rgb(0, 255, 0), 80, 120, 240},
        {rgb(0, 0, 255), 160, 120, 240},  {rgb(255, 255, 0), 40, 120, 240},
        {rgb(255, 128, 0), 20, 120, 240}, {rgb(255, 255, 255), 160, 240, 0},
        {rgb(0, 0, 0), 160, 0, 0},        {rgb(128, 128, 128), 160, 120, 0},
        {rgb(0, 0, 128), 160, 60, 240},   {rgb(255, 128, 128), 0, 180, 240},
    };
    for (const HlsCase& c : cases) {
        // No valid result is negative, so an output left unwritten shows up as -1.
        int hue = -1;
        int luminance = -1;
        int saturation = -1;
        ColorRGBToHLS(c.color, hue, luminance, saturation);
        EXPECT_EQ(hue, c.hue) << std::hex << c.color;
        EXPECT_EQ(luminance, c.luminance) << std::hex << c.color;
        EXPECT_EQ(saturation, c.saturation) << std::hex << c.color;
    }
    EXPECT_EQ(ColorHLSToRGB(0, 120, 240), rgb(255, 0, 0));
    EXPECT_EQ(ColorHLSToRGB(80, 120, 240), rgb(0, 255, 0));
    EXPECT_EQ(ColorHLSToRGB(160, 120, 240), rgb(0, 0, 255));
    EXPECT_EQ(ColorHLSToRGB(40, 120, 240), rgb(255, 255, 0));
    EXPECT_EQ(ColorHLSToRGB(160, 240, 0), rgb(255, 255, 255));
    // At luminance 0 the result is black whatever the hue and saturation.
    EXPECT_EQ(ColorHLSToRGB(123, 0, 77), rgb(0, 0, 0));
    EXPECT_EQ(ColorHLSToRGB(0, 180, 240), rgb(255, 128, 128));
    // Every color survives the round trip within a step of the coarser scale.
    for (int value = 0; value < 256; value += 15) {
        // Runs from pure green to (255, 0, 127), so red and green both reach their two ends.
        const OleColor color = rgb(value, 255 - value, value / 2);
        int h = 0;
        int l = 0;
        int s = 0;
        ColorRGBToHLS(color, h, l, s);
        const OleColor back = ColorHLSToRGB(h, l, s);
        EXPECT_NEAR(redOf(back), redOf(color), 3) << value;
        EXPECT_NEAR(greenOf(back), greenOf(color), 3) << value;
        EXPECT_NEAR(blueOf(back), blueOf(color), 3) << value;
    }
}

TEST(ColorConversions, HsvBothWays) {
    struct Case {
        OleColor color;
        double hue;
        double value;
        double saturation;
    };
    // Two rows have fractions: 360 - 60 x 128 / 255 = 329.882 for the hue, and 128 / 255 = 50.196
    // percent for the value.
    const Case cases[] = {
        {rgb(255, 0, 0), 0, 100, 100},         {rgb(255, 255, 0), 60, 100, 100},
        {rgb(0, 255, 255), 180, 100, 100},     {rgb(0, 0, 255), 240, 100, 100},
        {rgb(255, 0, 128), 329.882, 100, 100}, {rgb(128, 64, 0), 30, 50.196, 100},
    };
    for (const Case& c : cases) {
        double hue = -1;
        double value = -1;
        double saturation = -1;
        rgbToHsv(c.color, hue, value, saturation);
        EXPECT_NEAR(hue, c.hue, 0.001) << std::hex << c.color;
        EXPECT_NEAR(value, c.value, 0.001) << std::hex << c.color;
        EXPECT_NEAR(saturation, c.saturation, 0.001) << std::hex << c.color;
        // Exact, unlike the 240 scale's round trip, because the doubles keep the fractions.
        EXPECT_EQ(hsvToRgb(c.hue, c.value, c.saturation), c.color) << std::hex << c.color;
    }
    // Black leaves hue and saturation alone, a gray its hue: the caller's values stand.
    double hue = 77;
    double value = -1;
    double saturation = 33;
    // 77 and 33 are arbitrary marks that would change if the call wrote to them. A caller has to
    // set both beforehand, since black does not.
    rgbToHsv(rgb(0, 0, 0), hue, value, saturation);
    EXPECT_EQ(hue, 77);
    EXPECT_EQ(saturation, 33);
    EXPECT_EQ(value, 0);
    // Goes on with the same variables: the gray now overwrites the saturation of 33 with 0, while
    // the hue mark stays.
    rgbToHsv(rgb(128, 128, 128), hue, value, saturation);
    EXPECT_EQ(hue, 77);
    EXPECT_EQ(saturation, 0);
    EXPECT_NEAR(value, 50.196, 0.001);
    // Grays round half to even; hue 360 is past the last sector and gives black.
    EXPECT_EQ(hsvToRgb(0, 50, 0), rgb(128, 128, 128));
    // Callers have to fold 360 to 0 first, as the wheel's setH does.
    EXPECT_EQ(hsvToRgb(360, 100, 100), rgb(0, 0, 0));
}

TEST(ColorConversions, ColorSystemsRoundHslArgumentsHalfToEven) {
    // The halves tell the rounding apart: 160.5 goes down to 160, while 161.5 below goes up to
    // 162. Rounding halves up would give 161 here.
    EXPECT_EQ(colorFromHls(kHsl, 160.5, 120.5, 240), ColorHLSToRGB(160, 120, 240));
    EXPECT_EQ(colorFromHls(kHsl, 161.5, 119.5, 239.5), ColorHLSToRGB(162, 120, 240));
    EXPECT_EQ(colorFromHls(kHsv, 120, 100, 100), rgb(0, 255, 0));
    HlsValues values;
    hlsFromColor(kHsl, rgb(0, 0, 255), values);
    EXPECT_EQ(values.hue, 160);
    EXPECT_EQ(colorSystemScale(kHsv).hMax, 360);
    // The same 160 that grays get from the integer conversion.
    EXPECT_EQ(colorSystemScale(kHsl).fixedHue, 160);
}

TEST(ColorConversions, ContinuousHslKeepsEveryFraction) {
    // Saturation comes before lightness here, the reverse of the other conversions. With lightness
    // 100 / 255 at full saturation the largest channel is twice that, exactly 200.
    const struct {
        double hue;
        double saturation;
        double lightness;
        OleColor color;
    } cases[] = {
        {0, 0, 0.5, rgb(128, 128, 128)},         {60, 1, 0.5, rgb(255, 255, 0)},
        {120, 1, 0.75, rgb(128, 255, 128)},      {210, 0.5, 0.25, rgb(32, 64, 96)},
        {300, 1, 100.0 / 255, rgb(200, 0, 200)}, {365, 1, 0.5, rgb(255, 0, 21)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hslToRgb(c.hue, c.saturation, c.lightness), c.color)
            << c.hue << ", " << c.saturation << ", " << c.lightness;
    }
}

TEST(ColorValues, CheckAndTranslation) {
    struct Case {
        // Wider than a color so that numbers beyond 32 bits can be tested: cut to 32 bits,
        // 0x100000000 would become 0 and pass.
        std::int64_t value;
        bool accepted;
    };
    // The rows stand on both sides of the limits: 0x0100FFFF passes and 0x01010000 does not, and
    // from INT32_MIN up the last accepted offset is 0x00FFFFFF.
    const Case cases[] = {
        {0, true},
        {0xFFFFFF, true},
        {0x0100FFFF, true},
        {0x01010000, false},
        {-1, false},
        {INT32_MIN, true},
        {INT32_MIN + 5, true},
        {INT32_MIN + 0x00FFFFFF, true},
        {INT32_MIN + 0x01000000, false},
        {0x7FFFFFFF, false},
        {0x100000000LL, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isOleColor(c.value), c.accepted) << std::hex << c.value;
    }
    // A table of its own keeps the results independent of the desktop's colors. Entry 5 is the
    // window color.
    SystemColorTable table{};
    table[5] = rgb(1, 2, 3);
    EXPECT_EQ(translateColor(rgb(9, 8, 7), table), rgb(9, 8, 7));
    EXPECT_EQ(translateColor(systemColor(SystemColor::Window), table), rgb(1, 2, 3));
    EXPECT_EQ(translateColor(kSystemColorFlag | 200, table), 0);
    // The table holds nothing but entry 5, so this red does not come from it: palette references
    // are looked up elsewhere.
    EXPECT_EQ(translateColor(kPaletteFlag | 13, table), rgb(255, 0, 0));
    EXPECT_EQ(translateColor(kPaletteFlag | 20, table), 0);
}

} // namespace
} // namespace sorvane
