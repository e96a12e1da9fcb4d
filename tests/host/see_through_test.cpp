// The meter on a composited desktop: the desktop shows, and the pointer passes, where the
// page shows nothing; gauge pixels stay as drawn; opacity blends the whole window.

#include "program_fixture.h"

#include "platform/ini_file.h"
#include "support/composited_desktop.h"

#include <cstdlib>

namespace sorvane::testing {
namespace {

class SeeThroughTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // The Wayland desktops composite by themselves.
        if (desktop() == "openbox") {
            compositor_.start("xcompmgr");
        }
        placeMeter(300, 300);
        run("xdotool mousemove 5 5");
    }

    void TearDown() override {
        compositor_.stop();
        ProgramTest::TearDown();
    }

    // Starts the meter and returns the screen position of its top-left corner.
    std::pair<int, int> startMeter() {
        start();
        EXPECT_TRUE(waitForMeter()) << log();
        EXPECT_TRUE(waitForPageLoaded()) << log();
        // The skin, the page's first frames and the input shape settle.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const std::string info = run("xwininfo -id " + window("Sorvane - Brivex"));
        auto field = [&info](const std::string& name) {
            const auto at = info.find(name);
            return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + name.size());
        };
        return {field("Absolute upper-left X:"), field("Absolute upper-left Y:")};
    }

    bool framed() { return frameShown(window("Sorvane - Brivex")); }

    BackgroundCommand compositor_;
};

TEST_F(SeeThroughTest, DesktopAndPointerPassWhereThePageShowsNothing) {
    const auto [x, y] = startMeter();
    // The built-in face has rounded corners: the corner pixel is see-through.
    if (screenReadable()) {
        EXPECT_TRUE(near(pixelAt(x + 1, y + 1), kRootColor, 6)) << log();
        const Rgb face = pixelAt(x + 60, y + 60);
        EXPECT_FALSE(near(face, kRootColor, 20));
    } else {
        // What the compositor is given to blend: a clear corner, an opaque face.
        const std::string meter = window("Sorvane - Brivex");
        EXPECT_EQ(alphaAt(meter, 1, 1), 0) << log();
        EXPECT_EQ(alphaAt(meter, 60, 60), 255) << log();
    }

    // A click on the see-through corner is not the meter's: no sizing frame appears.
    run("xdotool " + pointerTo(x + 1, y + 1) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_FALSE(framed());
    // A click on the gauge is.
    run("xdotool " + pointerTo(x + 60, y + 60) + " click 1");
    EXPECT_TRUE(waitFor([this] { return framed(); }, 5)) << log();

    // Once the frame goes again (a click elsewhere takes the focus away), the corner lets
    // clicks through again. Under XWayland a click on the empty desktop reaches no X window
    // and moves no focus; the next click on the gauge takes the frame away there.
    run("xdotool " + (screenReadable() ? pointerTo(900, 600) : pointerTo(x + 80, y + 60)) +
        " click 1");
    EXPECT_TRUE(waitFor([this] { return !framed(); }, 5)) << log();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    run("xdotool " + pointerTo(x + 1, y + 1) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_FALSE(framed());
    EXPECT_EQ(close(), 0) << log();
}

TEST_F(SeeThroughTest, OpacityBlendsGaugePixelsWithTheDesktop) {
    auto [x, y] = startMeter();
    const Rgb opaque = screenReadable() ? pixelAt(x + 60, y + 60) : Rgb{};
    EXPECT_EQ(close(), 0) << log();

    writeini("Startup", "Opacity", "128", folder_ / "vu.ini");
    std::tie(x, y) = startMeter();
    if (screenReadable()) {
        const Rgb blended = pixelAt(x + 60, y + 60);
        const Rgb expected = blend(opaque, kRootColor, 128);
        EXPECT_TRUE(near(blended, expected, 12)) << text(blended) << " vs " << text(expected);
    } else {
        EXPECT_NEAR(alphaAt(window("Sorvane - Brivex"), 60, 60), 128, 1) << log();
    }
    EXPECT_EQ(close(), 0) << log();
}

// Without a compositor clear pixels show black: the strips along the right and bottom edges
// that the gauges, cut to whole pixels, leave uncovered are cut off the window, so the desktop
// shows there.
using UncompositedMeterTest = ProgramTest;

TEST_F(UncompositedMeterTest, TheWindowsEdgesShowTheDesktopNotBlack) {
    if (desktop() != "openbox") {
        GTEST_SKIP() << "a Wayland desktop always composites";
    }
    placeMeter(300, 300);
    run("xdotool mousemove 5 5");
    start();
    ASSERT_TRUE(waitForMeter()) << log();
    ASSERT_TRUE(waitForPageLoaded()) << log();
    const Geometry g = geometryOf(window("Sorvane - Brivex"));
    const auto blackPixels = [](const std::vector<unsigned char>& pixels) {
        int count = 0;
        for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) {
            count += pixels[i] + pixels[i + 1] + pixels[i + 2] < 30 ? 1 : 0;
        }
        return count;
    };
    const auto edges = [&] {
        return blackPixels(screenPixels(g.x + g.width - 2, g.y + 20, 2, g.height - 40)) +
               blackPixels(screenPixels(g.x + 20, g.y + g.height - 2, g.width - 40, 2));
    };
    EXPECT_TRUE(waitFor([&] { return edges() == 0; }, 5)) << edges() << " black edge pixels";
    EXPECT_EQ(close(), 0) << log();
}

} // namespace
} // namespace sorvane::testing
