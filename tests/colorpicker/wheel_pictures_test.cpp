// The wheel's pictures checked by their pixels: the disc's tables and colors against its
// reference picture, the rim against the background, the shades bar and the slider pointer.

#include "colorpicker/color_disc.h"
#include "colorpicker/wheel_drawing.h"
#include "colorpicker/wheel_parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace sorvane {
namespace {

// Red sits in the low byte and blue in the third, so rgb(200, 100, 50) is 0x3264C8. Nothing is
// masked: a channel outside 0 to 255 would spill into its neighbours.
constexpr OleColor rgb(int red, int green, int blue) {
    return red | green << 8 | blue << 16;
}
// Three different channel values, so a picture with red and blue swapped cannot pass as
// background.
constexpr OleColor kBack = rgb(200, 100, 50);

// Reads one pixel straight from the surface's memory and returns it in OleColor order. The flush
// comes first because cairo may still hold drawing that has not reached that memory. The stride
// counts bytes, so the row offset is added before the cast, while x then counts 32-bit words.
OleColor pixelAt(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
    surface->flush();
    const auto word =
        reinterpret_cast<const std::uint32_t*>(surface->get_data() + y * surface->get_stride())[x];
    // An RGB24 word keeps red in bits 16 to 23 and blue in the low byte, the reverse of OleColor.
    // The masks also drop the unused top byte.
    return rgbColor(static_cast<int>(word >> 16 & 0xFF), static_cast<int>(word >> 8 & 0xFF),
                    static_cast<int>(word & 0xFF));
}

// The normal size's disc: 250 pixels square, centre (125, 125), radius 121; its circle is drawn
// round (124, 124).
class DiscTest : public ::testing::Test {
protected:
    // Leaves the disc with its reference colors but not yet recolored, so a test that reads
    // displayColorAt calls recolor first.
    void SetUp() override {
        disc.buildGeometry(250, 250, kBack);
        disc.buildTables(kLightness, kHsv);
    }
    // The current color and the red, green and blue fields keep their defaults here; a test sets
    // those its case depends on.
    DiscColoring coloring(int selection, int system, bool drawFixed) const {
        DiscColoring c;
        c.selection = selection;
        c.system = system;
        c.drawFixed = drawFixed;
        c.back = kBack;
        return c;
    }
    ColorDisc disc;
};

TEST_F(DiscTest, TablesMeasureAngleAndDistanceFromTheCentre) {
    EXPECT_EQ(disc.centerX(), 125);
    EXPECT_EQ(disc.radius(), 121);
    EXPECT_EQ(disc.radialValueAt(125, 125), 1) << "the centre is never 0";
    EXPECT_EQ(disc.axialValueAt(200, 125), 0) << "3 o'clock";
    EXPECT_DOUBLE_EQ(disc.axialValueAt(125, 50), 90) << "12 o'clock: a quarter of 360";
    EXPECT_NEAR(disc.axialValueAt(50, 125), 180, 1e-9);
    EXPECT_NEAR(disc.axialValueAt(125, 200), 270, 1e-9);
    // Pixel 4 lies 125 - 4 = 121 to the left of the centre, exactly one radius.
    EXPECT_EQ(disc.radialValueAt(4, 125), 100) << "the radius reaches the maximum";
    EXPECT_TRUE(disc.onDisc(4.9, 125.5));
    // 123 pixels from the centre, two past the radius. The points below lie in a corner or off the
    // picture altogether, and must answer false as well.
    EXPECT_FALSE(disc.onDisc(2, 125));
    EXPECT_FALSE(disc.onDisc(249, 249));
    EXPECT_FALSE(disc.onDisc(-1, 125));
    EXPECT_FALSE(disc.onDisc(125, 1e9));
    // The reference shows the disc at the fixed value (full brightness in HSV).
    EXPECT_EQ(disc.referenceColorAt(200, 125), hsvToRgb(0, 100, 61));
    // Fractional coordinates answer for the pixel that holds them, here (125, 50). Its distance of
    // 75 gives 75 * 100 / 121 = 61.98, cut to 61, which is the third argument; the second is the
    // brightness.
    EXPECT_EQ(disc.referenceColorAt(125.7, 50.2), hsvToRgb(90, 100, 61));
    EXPECT_EQ(disc.referenceColorAt(0, 0), kBack);
}

TEST_F(DiscTest, RecolorFollowsTheSelectionParameterOrItsFixedValue) {
    // Fixed drawing: the shown disc is the reference.
    DiscColoring fixed = coloring(kLightness, kHsv, true);
    // A brightness of 30 that must not show while drawing is fixed; the same value takes effect
    // once drawFixed is cleared below.
    fixed.current = {0, 30, 0};
    disc.recolor(fixed);
    for (const auto& [x, y] : {std::pair{200, 125}, {125, 50}, {60, 190}, {125, 125}}) {
        EXPECT_EQ(disc.displayColorAt(x, y), disc.referenceColorAt(x, y)) << x << "," << y;
    }
    // Otherwise the current value darkens every pixel.
    DiscColoring following = fixed;
    following.drawFixed = false;
    disc.recolor(following);
    EXPECT_EQ(disc.displayColorAt(200, 125), hsvToRgb(0, 30, 61));
    // Red as the selection parameter: green by angle, blue by distance, red 0 when fixed.
    DiscColoring red = coloring(kRed, kHsv, true);
    // Held back at first: the fixed drawing shows red as 0, and 77 appears only after drawFixed is
    // cleared.
    red.red = 77;
    disc.recolor(red);
    EXPECT_EQ(disc.displayColorAt(125, 50),
              rgb(0, static_cast<int>(roundHalfEven(disc.axialValueAt(125, 50))),
                  static_cast<int>(disc.radialValueAt(125, 50))));
    red.drawFixed = false;
    disc.recolor(red);
    EXPECT_EQ(redOf(disc.displayColorAt(125, 50)), 77);
    // With both channels running to 255, a quarter turn is 63.75, rounded to 64, and 75 of 121
    // pixels is 158.06, cut to 158.
    EXPECT_EQ(disc.referenceColorAt(125, 50), rgb(0, 64, 158)) << "the reference keeps red 0";
}

TEST_F(DiscTest, HslWithoutSaturationIsGrayByDistanceWithABlackRayAtTheGrayHue) {
    // SetUp built the tables for HSV, yet after this recolor the angle reads on the HSL scale of
    // 240. The pixel (95, 177) is 30 left of and 52 below the centre, about 240 degrees, which
    // gives 160; on the HSV scale it would read 240.
    DiscColoring gray = coloring(kSaturation, kHsl, false);
    gray.current = {0, 0, 0};
    disc.recolor(gray);
    // 240 degrees (hue 160 of 240) lies toward the lower left.
    EXPECT_EQ(roundHalfEven(disc.axialValueAt(95, 177)), 160);
    EXPECT_EQ(disc.displayColorAt(95, 177), 0);
    // A pixel off the black ray. Equal channels alone would also hold for black, so the check that
    // red is above 0 is what tells gray from the ray.
    const OleColor aside = disc.displayColorAt(160, 160);
    EXPECT_EQ(redOf(aside), greenOf(aside));
    EXPECT_EQ(greenOf(aside), blueOf(aside));
    EXPECT_GT(redOf(aside), 0);
    // 5 pixels from the centre against 105: the gray gets lighter outwards.
    EXPECT_LT(redOf(disc.displayColorAt(130, 125)), redOf(disc.displayColorAt(230, 125)));
}

// Rim pixels lie outside the hit area and carry the disc's weight as alpha: 255 up to 0.55 past
// the radius, 0 from 2.25 on, and no pixel beyond 2.5. Between those two limits the alpha itself
// is not checked.
TEST_F(DiscTest, RimFadesFromTheDiscIntoTheBackground) {
    DiscColoring fixed = coloring(kLightness, kHsv, true);
    disc.recolor(fixed);
    ASSERT_FALSE(disc.rim().empty());
    // Counts how often each conditional check below ran, so that a rim without such pixels fails
    // instead of passing unnoticed.
    int opaque = 0;
    int clear = 0;
    for (const ColorDisc::RimPixel& pixel : disc.rim()) {
        const double distance = std::hypot(pixel.x - 124.0, pixel.y - 124.0);
        EXPECT_FALSE(disc.onDisc(pixel.x, pixel.y));
        EXPECT_LE(distance, 121 + 2.5);
        if (distance >= 121 + 2.25) {
            EXPECT_EQ(pixel.alpha, 0);
            EXPECT_EQ(disc.displayColorAt(pixel.x, pixel.y), kBack) << pixel.x << "," << pixel.y;
            ++clear;
        }
        if (distance <= 121 + 0.55) {
            EXPECT_EQ(pixel.alpha, 255);
            ++opaque;
        }
    }
    EXPECT_GT(opaque, 0);
    EXPECT_GT(clear, 0);
    // Across the edge at 3 o'clock the colors run from the disc's red to the background.
    const OleColor inside = disc.displayColorAt(244, 124);
    const OleColor edge = disc.displayColorAt(246, 124);
    EXPECT_EQ(disc.displayColorAt(248, 124), kBack);
    EXPECT_GT(greenOf(edge), greenOf(inside));
    EXPECT_LT(greenOf(edge), greenOf(kBack));
    EXPECT_EQ(disc.displayColorAt(5, 5), kBack) << "corners stay background";
}

// Neither the hit test nor the rim may depend on the background color. The radius is half the size
// less 4: 334 / 2 - 4 = 163, just as 250 / 2 - 4 = 121.
TEST(Disc, AnyBackgroundAndSizeHasADisc) {
    for (const OleColor back : {rgb(0, 0, 255), rgb(255, 255, 255), rgb(255, 255, 200)}) {
        ColorDisc disc;
        disc.buildGeometry(334, 334, back);
        disc.buildTables(kHue, kHsl);
        EXPECT_EQ(disc.radius(), 163);
        EXPECT_TRUE(disc.onDisc(disc.centerX(), disc.centerY()));
        EXPECT_FALSE(disc.rim().empty());
    }
}

TEST(Shades, RampsTheSelectionParameterFromBottomToTop) {
    auto bar = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, 19, 212);
    ShadesInput value;
    value.selection = kLightness;
    value.pointer = {0, 100, 100};
    value.back = kBack;
    drawShades(bar, value);
    // The bar's 212 rows less one margin row at each end. Row y shows the value (n - y) / n of the
    // maximum, so row 210 is 0 and row 1 is 209 / 210, just short of the full value.
    const int n = 210;
    EXPECT_EQ(pixelAt(bar, 0, 100), kBack) << "a one-pixel margin";
    EXPECT_EQ(pixelAt(bar, 18, 100), kBack);
    EXPECT_EQ(pixelAt(bar, 5, 0), kBack);
    EXPECT_EQ(pixelAt(bar, 5, n), rgb(0, 0, 0)) << "bottom line: value 0";
    EXPECT_EQ(pixelAt(bar, 5, 1), hsvToRgb(0, 100.0 * (n - 1) / n, 100)) << "top line";

    // Hue in HSL over a gray pointer color: the line at hue 160 is black.
    ShadesInput hue;
    hue.selection = kHue;
    hue.system = kHsl;
    hue.drawFixed = false;
    hue.pointer = {160, 120, 0};
    hue.back = kBack;
    drawShades(bar, hue);
    for (int i = 0; i < n; ++i) {
        // Neighbouring lines are 240 / 210 = 1.14 hues apart, so just one of them rounds to 160: i
        // = 140, on row 70. Any other black line fails here too.
        const bool grayHue = roundHalfEven(240.0 * i / n) == 160;
        EXPECT_EQ(pixelAt(bar, 5, n - i) == 0, grayHue) << i;
    }

    // Red with fixed drawing ramps red over the current green and blue; otherwise over 0.
    ShadesInput red;
    red.selection = kRed;
    red.green = 40;
    red.blue = 90;
    red.back = kBack;
    drawShades(bar, red);
    EXPECT_EQ(pixelAt(bar, 5, n), rgb(0, 40, 90));
    red.drawFixed = false;
    drawShades(bar, red);
    // 255 * 209 / 210 = 253.79, rounded to 254.
    EXPECT_EQ(pixelAt(bar, 5, 1), rgb(static_cast<int>(roundHalfEven(255.0 * (n - 1) / n)), 0, 0));
}

TEST(SliderPointer, TipFollowsThePosition) {
    auto picture = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, 9, 225);
    // The last range is empty, with both ends at 5, and must still give a drawable position.
    for (const SliderRange range : {SliderRange{0, 100, 0}, SliderRange{0, 100, 50},
                                    SliderRange{0, 360, 360}, SliderRange{5, 5, 5}}) {
        drawSliderPointer(picture, 14, range, kBack);
        // The pixels are looked up relative to the computed tip; the fixed rows at the end of the
        // test pin the computation itself.
        const int tip = sliderPointerY(225, 14, range);
        EXPECT_EQ(pixelAt(picture, 0, tip), rgb(0, 0, 255)) << range.position;
        EXPECT_EQ(pixelAt(picture, 0, tip - 2), kBack) << range.position;
        // Half the pointer's height of 14 above the tip, near the right edge: the outline's upper
        // corner.
        EXPECT_EQ(pixelAt(picture, 7, tip - 7), rgb(0, 0, 255));
        EXPECT_EQ(pixelAt(picture, 5, tip), rgb(110, 110, 110)) << "filled";
    }
    EXPECT_EQ(sliderPointerY(225, 14, {0, 100, 0}), 7) << "top: the tip on the bar's top row";
    EXPECT_EQ(sliderPointerY(225, 14, {0, 100, 100}), 218);
    // The tip travels 225 - 14 = 211 rows, starting at row 7. Halfway is 7 + 105.5 = 112.5, which
    // must come out as 112.
    EXPECT_EQ(sliderPointerY(225, 14, {0, 100, 50}), 112);
}

// Pins both sides of the limits: 200 and 201, 110 and 111, and 11.9 and 12 for the second
// argument. That argument may be 0 and the ink still black, so the rim matters for white but not
// for black.
TEST(WheelPointer, InkAndPlacement) {
    EXPECT_EQ(pointerInk(201, 50, 8), PointerInk::Invert);
    EXPECT_EQ(pointerInk(200, 50, 8), PointerInk::Black);
    EXPECT_EQ(pointerInk(111, 0, 8), PointerInk::Black);
    EXPECT_EQ(pointerInk(110, 12, 8), PointerInk::White);
    EXPECT_EQ(pointerInk(110, 11.9, 8), PointerInk::Invert) << "near the rim";
    EXPECT_EQ(pointerInk(49, 50, 8), PointerInk::Invert) << "very dark";

    ColorDisc disc;
    disc.buildGeometry(250, 250, kBack);
    // Placing the pointer needs the geometry and the tables; no recolor comes before it.
    disc.buildTables(kLightness, kHsv);
    // Gray 0x808080 goes to the centre whatever the parameters say.
    const auto centre = placePointer(disc, {200, 360, 80, 100, 0x808080, 0x808080});
    // The result can be empty, so the test has to stop here before it is dereferenced.
    ASSERT_TRUE(centre);
    EXPECT_EQ(centre->x, 125);
    EXPECT_EQ(centre->y, 125);
    // Pure red at full saturation: on the rim at 3 o'clock, snapped onto a pixel showing it.
    const auto red = placePointer(disc, {0, 360, 100, 100, rgb(255, 0, 0), rgb(255, 0, 0)});
    ASSERT_TRUE(red);
    EXPECT_TRUE(disc.onDisc(red->x, red->y));
    // Snapping may move the pointer off the exact angle, so a band of 10 rows is allowed.
    EXPECT_NEAR(red->y, 125, 10);
    EXPECT_GT(red->x, 230);
    const OleColor under = disc.referenceColorAt(red->x, red->y);
    // Sums how far the three channels are from pure red; a total of 10 still counts as showing it.
    EXPECT_LE(255 - redOf(under) + greenOf(under) + blueOf(under), 10);
}

TEST(WheelPointer, DrawsAGappedCross) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, 60, 60);
    auto cr = Cairo::Context::create(surface);
    // White paper makes inversion visible: inverted white is black, the 0 expected along the arms.
    cr->set_source_rgb(1, 1, 1);
    cr->paint();
    drawWheelPointer(cr, 30, 30, PointerInk::Invert, 14, 8);
    EXPECT_EQ(pixelAt(surface, 30, 30), rgb(255, 255, 255)) << "the point itself stays free";
    EXPECT_EQ(pixelAt(surface, 24, 30), rgb(255, 255, 255)) << "a gap of 6";
    // The arms cover distances 7 to 14 from the point: 23 and 37 are their inner ends, 16 and 44
    // the outer ones. Pixels 15 and 45, one further out, must stay white.
    for (const auto& [x, y] :
         {std::pair{16, 30}, {23, 30}, {37, 30}, {44, 30}, {30, 16}, {30, 44}}) {
        EXPECT_EQ(pixelAt(surface, x, y), 0) << x << "," << y;
    }
    EXPECT_EQ(pixelAt(surface, 15, 30), rgb(255, 255, 255));
    EXPECT_EQ(pixelAt(surface, 45, 30), rgb(255, 255, 255));
}

} // namespace
} // namespace sorvane
