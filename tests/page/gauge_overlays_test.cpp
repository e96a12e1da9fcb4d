// The readout's and the lamp's places on a gauge, and how the readout keeps its contrast.

#include "page/gauge_overlays.h"

#include "page_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sorvane {
namespace {

using testing::PageTest;

TEST(GaugeOverlaysTest, PlacesReadBackFromTheirTextsAndOddTextsReadAsNone) {
    EXPECT_EQ(parseReadoutPlace(readoutPlaceText({0.25, 0.875})), (ReadoutPlace{0.25, 0.875}));
    EXPECT_EQ(parseLampPlace(lampPlaceText({0.9225, 0.1, 0.035})), (LampPlace{0.9225, 0.1, 0.035}));
    EXPECT_EQ(parseReadoutPlace(" 0  1 "), (ReadoutPlace{0, 1}));
    for (const char* text : {"", "0.5", "0.5 0.5 0.5", "0.5,0.5", "-0.1 0.5", "0.5 1.01", "nan 0.5",
                             "inf 0.5", "0.5 0.5x"}) {
        EXPECT_EQ(parseReadoutPlace(text), std::nullopt) << text;
    }
    for (const char* text : {"0.5 0.5", "0.5 0.5 0.004", "0.5 0.5 0.3", "0.5 2 0.1"}) {
        EXPECT_EQ(parseLampPlace(text), std::nullopt) << text;
    }
}

// The right gauge mirrors the left: a lamp in the left gauge's upper right corner sits in the
// right gauge's upper left one, square on a wide gauge.
TEST(GaugeOverlaysTest, TheRightGaugeMirrorsTheLeftOne) {
    const LampPlace lamp{0.9, 0.1, 0.05};
    const OverlayBox left = lampSquare(lamp, false, 400, 200);
    const OverlayBox right = lampSquare(lamp, true, 400, 200);
    EXPECT_DOUBLE_EQ(left.left, 350);
    EXPECT_DOUBLE_EQ(left.top, 10);
    EXPECT_DOUBLE_EQ(left.width, 20);
    EXPECT_DOUBLE_EQ(left.height, 20);
    EXPECT_DOUBLE_EQ(right.left, 400 - left.left - left.width);
    EXPECT_DOUBLE_EQ(right.top, left.top);
    EXPECT_DOUBLE_EQ(readoutAnchorX({0.3, 0.5}, false, 400), 120);
    EXPECT_DOUBLE_EQ(readoutAnchorX({0.3, 0.5}, true, 400), 280);
}

// An image dark on its left half and white on its right, with a see-through band at the
// bottom that counts for nothing.
TEST(GaugeOverlaysTest, TheFaceIsMeasuredWhereTheBoxLies) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 50);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_rectangle(cr, 0, 0, 50, 40);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 50, 0, 50, 40);
    cairo_fill(cr);
    cairo_destroy(cr);
    const double grey = 0.0331; // 0.2 in sRGB, linear
    EXPECT_NEAR(*meanLuminance(image, {0, 0, 0.5, 1}), grey, 1e-3);
    EXPECT_NEAR(*meanLuminance(image, {0.5, 0, 0.5, 1}), 1, 1e-3);
    EXPECT_NEAR(*meanLuminance(image, {0.25, 0, 0.5, 0.8}), (grey + 1) / 2, 1e-3);
    EXPECT_EQ(meanLuminance(image, {0, 0.85, 1, 0.15}), std::nullopt) << "see-through only";
    EXPECT_EQ(meanLuminance(image, {0.5, 0.5, 0, 0}), std::nullopt);
    EXPECT_EQ(meanLuminance(nullptr, {0, 0, 1, 1}), std::nullopt);
    cairo_surface_destroy(image);
}

// The halo is the text's opposite, and strongest where the face is as light as the text.
TEST(GaugeOverlaysTest, TheHaloSetsTheTextOffTheFace) {
    const PageColor white{255, 255, 255, 1};
    const PageColor brown{70, 32, 8, 1};
    const PageColor onCream = readoutHalo(white, 0.8);
    const PageColor onNavy = readoutHalo(white, 0.02);
    EXPECT_EQ(onCream.red + onCream.green + onCream.blue, 0) << "a light text gets a dark halo";
    EXPECT_GT(onCream.alpha, onNavy.alpha);
    EXPECT_GE(onNavy.alpha, 0.3) << "even where the text reads alone, it keeps an edge";
    const PageColor onAmber = readoutHalo(brown, 0.45);
    const PageColor onBlack = readoutHalo(brown, 0.0);
    EXPECT_EQ(onAmber.red, 255) << "a dark text gets a light halo";
    EXPECT_GT(onBlack.alpha, onAmber.alpha);
    EXPECT_NEAR(onBlack.alpha, 0.85, 1e-9) << "no stronger than that: a halo, not a plate";
}

using GaugeOverlaysPageTest = PageTest;

// The right gauge's digits stand where the skin says, mirrored, and are an element of their
// own for the pointer while they show; the clip lamp follows its place too.
TEST_F(GaugeOverlaysPageTest, TheSkinsPlacesMoveTheDigitsAndTheLamp) {
    FPSMeter& right = meter(1);
    const double offset = canvas(0).width();
    const auto elementAt = [&](double x, double y) {
        events_.clear();
        page().dispatch({"mousedown", "", offset + x, y, false, 0});
        return events_.empty() ? std::string("?") : events_.back().sourceId;
    };
    ASSERT_TRUE(page().setValue("readoutright", "-1.0 VU  -3.0 dBTP  I -23.0 LUFS"));
    const struct {
        const char* place;
        double x; // the line's centre on the right gauge, a fraction of its width
        double y; // its baseline
    } places[] = {{"", 0.5, 0.9}, {"0.3 0.4", 0.7, 0.4}, {"0.3 1.4", 0.5, 0.9}};
    for (const auto& p : places) {
        SCOPED_TRACE(p.place);
        ASSERT_TRUE(page().setValue("readoutplace", p.place));
        right.draw();
        const OverlayBox box = right.readoutBox();
        ASSERT_GT(box.width, right.width / 4);
        EXPECT_NEAR(box.left + box.width / 2, p.x * right.width, 2);
        EXPECT_GT(box.top + box.height, p.y * right.height);
        EXPECT_LT(box.top, p.y * right.height - 5);
        EXPECT_EQ(elementAt(box.left + box.width / 2, box.top + box.height / 2), "readoutright");
        EXPECT_EQ(elementAt(box.left - 2, box.top + box.height / 2), "FPSCanvas2");
    }
    const OverlayBox shown = right.readoutBox();
    ASSERT_TRUE(page().setValue("readoutright", ""));
    right.draw();
    EXPECT_EQ(elementAt(shown.left + shown.width / 2, shown.top + shown.height / 2), "FPSCanvas2");

    ASSERT_TRUE(page().setValue("overloadlamp", "01"));
    for (const auto& [place, x, y] :
         {std::tuple{"", 1 - 0.9225, 0.1}, {"0.2 0.5 0.05", 0.8, 0.5}}) {
        SCOPED_TRACE(place);
        ASSERT_TRUE(page().setValue("lampplace", place));
        right.draw();
        const testing::Rgba lit = testing::pixel(canvas(1), x * right.width, y * right.height);
        EXPECT_EQ(lit, (testing::Rgba{255, 40, 30, 255}));
    }
}

} // namespace
} // namespace sorvane
