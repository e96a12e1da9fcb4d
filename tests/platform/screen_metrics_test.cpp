#include "platform/screen_metrics.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

TEST(ScreenMetricsTest, TwipsBecomeWholePixelsWithHalvesRoundedAsAsked) {
    const struct {
        double twips;
        double twipsPerPixel;
        int awayFromZero;
        int toEven;
    } cases[] = {
        {6105, 15, 407, 407}, {6105, 10, 611, 610}, {25, 10, 3, 2}, {35, 10, 4, 4},
        {-25, 10, -3, -2},    {7, 15, 0, 0},        {8, 15, 1, 1},  {240, 14.4, 17, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.twips << " / " << c.twipsPerPixel);
        EXPECT_EQ(pixels(c.twips, c.twipsPerPixel), c.awayFromZero);
        EXPECT_EQ(pixels(c.twips, c.twipsPerPixel, Halves::ToEven), c.toEven);
    }
}

TEST(ScreenMetricsTest, SinglePrecisionLengthsKeepTheirOwnHalfPixels) {
    // At 100 dpi a window centred on a half pixel: in single precision the quotient is 3.5 and
    // rounds up, as the meter window has always placed it; in double it falls just below.
    const float twipsPerPixel = static_cast<float>(1440.0 / 100);
    const float left = 3.5f * twipsPerPixel;
    EXPECT_EQ(pixels(left, twipsPerPixel), 4);
    EXPECT_EQ(pixels(double{left}, double{twipsPerPixel}), 3);
}

} // namespace
} // namespace sorvane
