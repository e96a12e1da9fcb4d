// The meter's first-start geometry follows the screen's resolution: at 144 dpi it is as large
// on the screen as at 96 dpi, in 1.5 times the pixels.

#include "host/program_fixture.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace sorvane::testing {
namespace {

int environmentDpi() {
    const char* dpi = std::getenv("SORVANE_DPI");
    return dpi != nullptr && *dpi != '\0' ? std::atoi(dpi) : 96;
}

class ScreenResolutionTest : public ProgramTest {
protected:
    // Runs this very test in a test environment of its own at the given resolution, unless the
    // present one already has it; the X server's resolution is fixed when it starts.
    bool runElsewhereUnlessAt(int dpi) {
        if (environmentDpi() == dpi) {
            return false;
        }
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        const std::string output =
            run("SORVANE_DPI=" + std::to_string(dpi) + " " SORVANE_SOURCE_DIR "/tests/env/run -- " +
                self + " --gtest_filter=" + test->test_suite_name() + "." + test->name() +
                " 2>&1; echo \"exit=$?\"");
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        EXPECT_NE(output.find("exit=0"), std::string::npos) << output;
        return true;
    }

    // First start: the tip, then the meter at its default size and place.
    void checkDefaultGeometry(double scale, int captionMarginPx) {
        start();
        ASSERT_TRUE(answerFirstStartTip()) << log();
        ASSERT_TRUE(waitForMeter()) << log();
        ASSERT_TRUE(waitForPageLoaded()) << log();

        // The 96-dpi figures: 928 / 1.34 by 479 / 1.34 pixels when placed, then
        // 692.5 / 2 / 990 * 540 pixels high once the built-in 990 x 540 gauges have loaded.
        const double width = 928 / 1.34 * scale;
        const double placedHeight = 479 / 1.34 * scale;
        const double height = 928 / 1.34 / 2 / 990 * 540 * scale;
        const fs::path ini = folder_ / "vu.ini";
        EXPECT_NEAR(std::atof(ReadINI("Position", "Width", ini).c_str()), width, 0.01);
        EXPECT_NEAR(std::atof(ReadINI("Position", "Height", ini).c_str()), height, 0.01);

        const Geometry g = geometryOf(window("Sorvane - Brivex"));
        EXPECT_NEAR(g.width, width, 1);
        EXPECT_NEAR(g.height, height, 1);
        // Centred; the default-size window's bottom a caption margin above the screen's.
        EXPECT_NEAR(g.x, (1920 - width) / 2, 1);
        EXPECT_NEAR(g.y, 1080 - placedHeight - captionMarginPx, 1);
        EXPECT_EQ(close(), 0) << log();
    }
};

TEST_F(ScreenResolutionTest, DefaultGeometryAt96Dpi) {
    if (!runElsewhereUnlessAt(96)) {
        // A 23-pixel caption plus ten pixels.
        checkDefaultGeometry(1.0, 33);
    }
}

TEST_F(ScreenResolutionTest, DefaultGeometryAt144DpiIsOneAndAHalfTimesAsLarge) {
    if (!runElsewhereUnlessAt(144)) {
        // The caption grows with the resolution to 35 pixels; the ten pixels stay ten.
        checkDefaultGeometry(1.5, 45);
    }
}

// The play controls are sized in pixels of a 96-dpi screen: at 144 dpi "previous" reaches 75
// pixels left of the middle instead of 50, and shows where the pointer rests on that part.
TEST_F(ScreenResolutionTest, PlayControlsAt144DpiAreAsLargeOnTheScreenAsAt96) {
    if (runElsewhereUnlessAt(144)) {
        return;
    }
    start();
    ASSERT_TRUE(answerFirstStartTip()) << log();
    ASSERT_TRUE(waitForMeter()) << log();
    ASSERT_TRUE(waitForPageLoaded()) << log();
    const std::string meter = window("Sorvane - Brivex");
    const Geometry g = geometryOf(meter);
    const int middleX = g.width / 2;
    const int middleY = g.height / 2;
    // Where "previous" lies at 144 dpi and not at 96: 75 to 37.5 pixels left of the middle.
    const auto region = [&] { return windowPixels(meter, middleX - 74, middleY - 18, 36, 36); };
    // The needles follow the pointer across: both looks are taken at the same x, and each once
    // the gauges have come to rest.
    const auto settled = [&](int y) {
        // A jump into the window enters it without a motion; the pixel after it is a motion.
        run("xdotool " + pointerTo(g.x + middleX - 61, g.y + y));
        run("xdotool " + pointerTo(g.x + middleX - 60, g.y + y));
        std::vector<unsigned char> before = region();
        std::vector<unsigned char> now;
        EXPECT_TRUE(waitFor([&] {
            now = region();
            const bool still = !now.empty() && now == before;
            before = now;
            return still;
        }));
        return now;
    };
    const std::vector<unsigned char> below = settled(middleY + 30);
    const std::vector<unsigned char> over = settled(middleY);
    EXPECT_GT(differingPixels(below, over), 100) << log();
    EXPECT_EQ(close(), 0) << log();
}

} // namespace
} // namespace sorvane::testing
