// Placement of the meter window at start, and the number format of the settings file.

#include "host/window_placement.h"
#include "platform/pixel_measure.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

// A 1920 x 1080 screen at 96 dpi. A twip is 1/1440 inch, so a pixel is 15 twips and the width is
// 28800.
ScreenTwips screen96() {
    ScreenTwips screen;
    screen.tppx = screen.tppy = 15;
    screen.width = 1920 * 15.0f;
    screen.height = 1080 * 15.0f;
    screen.captionMargin = captionMarginTwips(15, 23);
    return screen;
}

TEST(WindowPlacement, CaptionMarginIsCaptionPlusTenPixels) {
    // (23 + 10) pixels times 15 twips is 495. This is the 33 pixel margin in the expected tops
    // below; the next line gives (35 + 10) * 10 = 450.
    EXPECT_EQ(captionMarginTwips(15, 23), 495);
    EXPECT_EQ(captionMarginTwips(10, 35), 450);
}

TEST(WindowPlacement, DefaultsAndClamps) {
    struct Case {
        const char* name;
        // Listed as width, height, left, top, while the expected rectangle is left, top, width,
        // height: {400, 200, 100, 50} becomes {100, 50, 400, 200}.
        StoredGeometry stored;
        TwipRect expected; // pixels here, for readability
    };
    // The default size, about 692.54 by 357.46 pixels, used where no size is stored or the stored
    // one is ignored.
    const float w = 928 / 1.34f;
    const float h = 479 / 1.34f;
    const Case cases[] = {
        // The default top leaves half the window below the screen; the bottom clamp lifts it.
        {"first start: centred, at the bottom", {}, {(1920 - w) / 2, 1080 - h - 33, w, h}},
        {"stored values kept", {400.0f, 200.0f, 100.0f, 50.0f}, {100, 50, 400, 200}},
        {"half may hang off the left", {400.0f, 200.0f, -10000.0f, 50.0f}, {-200, 50, 400, 200}},
        {"nothing hangs off the right", {400.0f, 200.0f, 1800.0f, 50.0f}, {1520, 50, 400, 200}},
        {"bottom pulled up by the caption margin",
         {400.0f, 200.0f, 0.0f, 1000.0f},
         {0, 1080 - 200 - 33, 400, 200}},
        {"above the top", {400.0f, 200.0f, 0.0f, -50.0f}, {0, 0, 400, 200}},
        {"sizes no window can have are ignored", {-500.0f, 1e30f, 100.0f, 50.0f}, {100, 50, w, h}},
        {"huge positions are pulled back onto the screen",
         {400.0f, 200.0f, 1e9f, 1e9f},
         {1520, 1080 - 200 - 33, 400, 200}},
    };
    for (const Case& c : cases) {
        // The limits for a 400 x 200 window: left runs from -200, half its width, to 1920 - 400 =
        // 1520, and top from 0 to 1080 - 200 - 33 = 847. A position of 1e9 on both axes therefore
        // ends at 1520, 847.
        const TwipRect r = placeMeterWindow(c.stored, screen96());
        EXPECT_NEAR(r.left / 15, c.expected.left, 0.01) << c.name;
        EXPECT_NEAR(r.top / 15, c.expected.top, 0.01) << c.name;
        EXPECT_NEAR(r.width / 15, c.expected.width, 0.01) << c.name;
        EXPECT_NEAR(r.height / 15, c.expected.height, 0.01) << c.name;
    }
}

TEST(WindowPlacement, TheHeightFollowsTheFaceAndStaysWithinTheScreen) {
    // A face keeps the ratio gw to gh. Side by side, each is 692 / 2 = 346 wide and 346 * 540 /
    // 990 = 188.73 high; stacked, two faces of 300 make 2 * 163.64 = 327.27. Where the height
    // would pass 1080 the width shrinks with it: at 100 to 700, two faces 1080 high are 2 * 154.29
    // = 308.57 wide. Left and top stay as given.
    const struct {
        const char* name;
        TwipRect bounds; // pixels here, for readability
        float gw, gh;
        TwipRect expected;
    } cases[] = {
        {"side by side", {10, 20, 692, 357}, 990, 540, {10, 20, 692, 188.73f}},
        {"stacked", {10, 20, 300, 400}, 990, 540, {10, 20, 300, 327.27f}},
        // A tall face once asked for a window of millions of pixels, and it was stored.
        {"too tall for the screen", {10, 20, 692, 357}, 100, 700, {10, 20, 308.57f, 1080}},
        {"stacked beyond the screen", {10, 20, 700, 800}, 990, 990, {10, 20, 540, 1080}},
    };
    for (const auto& c : cases) {
        // The table is in pixels but the function works in twips, 15 to the pixel here.
        const auto twips = [](const TwipRect& r) {
            return TwipRect{r.left * 15, r.top * 15, r.width * 15, r.height * 15};
        };
        const TwipRect r = sizedToFace(twips(c.bounds), c.gw, c.gh, screen96().height);
        EXPECT_NEAR(r.left / 15, c.expected.left, 0.01) << c.name;
        EXPECT_NEAR(r.top / 15, c.expected.top, 0.01) << c.name;
        EXPECT_NEAR(r.width / 15, c.expected.width, 0.01) << c.name;
        EXPECT_NEAR(r.height / 15, c.expected.height, 0.01) << c.name;
    }
}

TEST(WindowPlacement, DefaultsGrowWithTheScreenAt144Dpi) {
    ScreenTwips screen;
    // 1440 / 144 gives 10 twips per pixel. The default size grows by 1.5 to about 1038.8 pixels
    // wide, and the caption margin is 35 + 10 = 45 pixels.
    screen.tppx = screen.tppy = 10;
    screen.width = 1920 * 10.0f;
    screen.height = 1080 * 10.0f;
    screen.captionMargin = captionMarginTwips(10, 35);
    const TwipRect r = placeMeterWindow({}, screen);
    EXPECT_NEAR(r.width / 10, 928 / 1.34 * 1.5, 0.01);
    EXPECT_NEAR(r.height / 10, 479 / 1.34 * 1.5, 0.01);
    EXPECT_NEAR(r.left / 10, (1920 - 928 / 1.34 * 1.5) / 2, 0.01);
    EXPECT_NEAR(r.top / 10, 1080 - 479 / 1.34 * 1.5 - 45, 0.01);
}

// The view's pixels at 96 dpi are the layout every other resolution scales: there the gauges
// fill the window to within a pixel, and at no resolution do they reach past its right edge.
TEST(MeterView, GaugesFitTheWindowAtEveryResolution) {
    const ViewMargins at96 = viewMargins(15, 15);
    EXPECT_EQ(at96.left, -15);
    EXPECT_EQ(at96.top, -30);
    EXPECT_EQ(at96.extraWidth, 605);
    EXPECT_EQ(at96.extraHeightFramed, 30);
    // Twips per pixel at 96, 144, 192 and 120 dpi.
    for (const float tpp : {15.0f, 10.0f, 7.5f, 12.0f}) {
        for (const float windowPx : {693.0f, 1040.0f, 300.0f}) {
            const ViewMargins view = viewMargins(tpp, tpp);
            const float viewWidth = windowPx * tpp + view.extraWidth;
            // The right edge of the second gauge in window pixels: the view's left offset, which
            // is negative, plus two gauge widths. It may pass the window by half a pixel at most
            // and fall short by 1.5.
            const float sideBySide = view.left / tpp + 2 * gaugeWidthPixels(viewWidth, true, tpp);
            const float stacked = view.left / tpp + gaugeWidthPixels(viewWidth, false, tpp);
            EXPECT_LE(sideBySide, windowPx + 0.5f) << tpp << " twips/px, " << windowPx << " px";
            EXPECT_GE(sideBySide, windowPx - 1.5f) << tpp << " twips/px, " << windowPx << " px";
            // Stacked gauges are checked against the right edge only, not for filling the width.
            EXPECT_LE(stacked, windowPx + 0.5f) << tpp << " twips/px, " << windowPx << " px";
        }
    }
}

TEST(WindowPlacement, AClientAreaOffByExactlyTheFrameKeptTheOuterSize) {
    struct Case {
        int seenWidth, seenHeight, frameWidth, frameHeight;
        bool kept;
    };
    // Asked for 693 x 189.
    const Case cases[] = {
        {693, 152, 0, 37, true},   // framed: a title bar taken off the height
        {683, 145, 10, 44, true},  // framed: borders on every side
        {693, 226, 0, 37, true},   // unframed: the title bar's height added
        {693, 189, 0, 37, false},  // granted
        {693, 150, 0, 37, false},  // another size: the user's or the manager's own
        {703, 145, 10, 44, false}, // one axis grown, the other shrunk
        {693, 189, 0, 0, false},   // no frame
        {346, 94, 0, 37, false},   // halved
    };
    for (const Case& c : cases) {
        // The difference between asked and seen size must equal the frame on both axes and in the
        // same direction: 693 - 683 = 10 and 189 - 145 = 44 count, 703 and 145 do not. A frame of
        // 0 x 0 has to be ruled out separately, because a granted size differs from the request by
        // exactly that.
        EXPECT_EQ(outerSizeKept(693, 189, c.seenWidth, c.seenHeight, c.frameWidth, c.frameHeight),
                  c.kept)
            << c.seenWidth << "x" << c.seenHeight << " frame " << c.frameWidth << "x"
            << c.frameHeight;
    }
}

TEST(PixelMeasure, SevenSignificantDigitsWithAPeriodAndCommaAcceptedOnRead) {
    EXPECT_EQ(formatPixelMeasure(928 / 1.34f), "692.5373");
    EXPECT_EQ(formatPixelMeasure(300), "300");
    EXPECT_EQ(formatPixelMeasure(-12.5f), "-12.5");
    EXPECT_EQ(parsePixelMeasure("692.5373"), 692.5373f);
    EXPECT_EQ(parsePixelMeasure("692,5373"), 692.5373f);
    EXPECT_EQ(parsePixelMeasure(" 42 "), 42.0f);
    // The whole text must be a finite number apart from blanks around it: "12abc" has a rest,
    // "1e999" overflows a float, and "nan" is refused although C's number parsing accepts it.
    for (const char* bad : {"", "  ", "abc", "12abc", "1e999", "nan", "--1"}) {
        EXPECT_FALSE(parsePixelMeasure(bad).has_value()) << bad;
    }
}

TEST(WindowPlacement, ANewMeterGoesBesideTheOtherOne) {
    struct Case {
        const char* name;
        StoredGeometry other;
        std::optional<float> left;
    };
    // The right side is tried first: 100 + 400 = 500. From 1200 the new window would end at 1200 +
    // 400 + 400 = 2000, beyond 1920, so it goes to 1200 - 400 = 800.
    const Case cases[] = {
        {"to its right", {400.0f, 200.0f, 100.0f, 50.0f}, 500.0f},
        {"to its left at the screen's right edge", {400.0f, 200.0f, 1200.0f, 50.0f}, 800.0f},
        {"the default width where none is stored", {{}, {}, 100.0f, 50.0f}, 100 + 928 / 1.34f},
        {"nowhere while the other has no place", {400.0f, 200.0f, {}, {}}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto beside = besideMeter(c.other, 1920);
        // An ASSERT, since the comparisons below dereference the expected left and need both sides
        // to agree that there is one.
        ASSERT_EQ(beside.has_value(), c.left.has_value()) << c.name;
        if (beside) {
            EXPECT_FLOAT_EQ(*beside->leftPx, *c.left) << c.name;
            // Top and size are taken over as stored, and a missing size stays missing and is not
            // filled with the default.
            EXPECT_EQ(beside->topPx, c.other.topPx) << c.name;
            EXPECT_EQ(beside->widthPx, c.other.widthPx) << c.name;
            EXPECT_EQ(beside->heightPx, c.other.heightPx) << c.name;
        }
    }
}

} // namespace
} // namespace sorvane
