// The pointer on the real meter under a real window manager: clicks show and hide the sizing
// frame around gauges that stay put, double-clicks toggle the size, the frame resizes the
// meter, drags move it once past the dead zone.

#include "program_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sorvane::testing {
namespace {

class PointerProgramTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        placeMeter(400, 300);
        start();
        ASSERT_TRUE(waitForMeter()) << log();
        ASSERT_TRUE(waitForPageLoaded()) << log();
        meter_ = window("Sorvane - Brivex");
        ASSERT_TRUE(waitFor([this] { return geometryOf(meter_).width > 600; }, 10));
        // The window takes input where the gauges are once it has drawn them: wait for them
        // on the screen, where a desktop starting beside others may be seconds late.
        ASSERT_TRUE(waitFor(
            [this] {
                const Geometry at = geometryOf(meter_);
                const std::vector<unsigned char> corner = gaugeCorner(at);
                return !corner.empty() &&
                       std::any_of(corner.begin(), corner.end(),
                                   [&](unsigned char c) { return c != corner.front(); });
            },
            10))
            << log();
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }

    // Shows the frame with a plain click, for tests about what follows: a click the desktop
    // lost while it was still settling is made once more.
    bool showFrame(const Geometry& at) {
        clickAt(at.x + at.width / 4, at.y + at.height / 2);
        if (waitFramed(true)) {
            return true;
        }
        separateClick();
        return waitFramed(true);
    }

    void mouse(const std::string& actions) { run("xdotool " + actions); }

    void clickAt(int x, int y, const std::string& click = "click 1") {
        mouse(pointerTo(x, y) + " " + click);
    }

    // A click apart from the one before, so the two never make a double-click: farther than
    // the toolkit's double-click distance rather than later than its time, which costs most of
    // a second per click.
    void separateClick() {
        nudge_ = -nudge_;
        mouse("mousemove_relative -- " + std::to_string(nudge_) + " 0 click 1");
    }

    // The frame the window manager draws around the meter: left, right, top, bottom.
    std::vector<int> frame() const {
        const std::string text = run("xprop -id " + meter_ + " _NET_FRAME_EXTENTS");
        std::vector<int> sides;
        for (auto at = text.find('='); at != std::string::npos; at = text.find(',', at + 1)) {
            sides.push_back(std::atoi(text.c_str() + at + 1));
        }
        return sides;
    }
    bool framed() const { return frameShown(meter_); }
    bool waitFramed(bool shown) {
        return waitFor([this, shown] { return framed() == shown; }, 5);
    }
    static bool same(const Geometry& a, const Geometry& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
    bool waitGeometry(const Geometry& wanted) {
        return waitFor([&] { return same(geometryOf(meter_), wanted); }, 5);
    }
    // A still corner of the left gauge (the channel badge), as the screen shows it.
    std::vector<unsigned char> gaugeCorner(const Geometry& at) const {
        return screenPixels(at.x + 4, at.y + 4, 48, 40);
    }

    std::string meter_;
    int nudge_ = 12;
};

TEST_F(PointerProgramTest, PlainClicksToggleTheFrameAroundGaugesThatStayPut) {
    const Geometry before = geometryOf(meter_);
    const std::vector<unsigned char> corner = gaugeCorner(before);
    clickAt(before.x + before.width / 4, before.y + before.height / 2);
    ASSERT_TRUE(waitFramed(true)) << log();
    // The manager's frame is drawn around the gauges: not a pixel of them moves. A manager
    // that reparents the window into its frame (mutter) leaves its content to be drawn again,
    // and the shrunken size it grants first is asked back, so the settled picture counts.
    EXPECT_TRUE(waitFor(
        [&] {
            return same(geometryOf(meter_), before) &&
                   differingPixels(gaugeCorner(before), corner) <= 4;
        },
        5))
        << "changed pixels in the corner: " << differingPixels(gaugeCorner(before), corner);
    separateClick();
    ASSERT_TRUE(waitFramed(false)) << log();
    EXPECT_TRUE(waitGeometry(before));
    EXPECT_EQ(ReadINI("Position", "Left", folder_ / "vu.ini"), "400");
    // Showing and hiding again and again neither moves nor grows the meter.
    for (int cycle = 0; cycle < 9; ++cycle) {
        separateClick();
        ASSERT_TRUE(waitFramed(true)) << "cycle " << cycle << log();
        separateClick();
        ASSERT_TRUE(waitFramed(false)) << "cycle " << cycle << log();
    }
    EXPECT_TRUE(waitGeometry(before));
    EXPECT_EQ(close(), 0) << log();
}

TEST_F(PointerProgramTest, ADoubleClickTogglesTheSizeWhetherOrNotTheFrameShows) {
    const Geometry doubled = geometryOf(meter_);
    const int x = doubled.x + doubled.width / 8;
    const int y = doubled.y + doubled.height / 2;
    // Its first click shows the frame, and the second must still land on the same gauge.
    clickAt(x, y, "click --repeat 2 --delay 120 1");
    ASSERT_TRUE(waitFor([&] { return geometryOf(meter_).width < doubled.width * 2 / 3; }, 5))
        << log();
    EXPECT_EQ(ReadINI("Position", "ScaleDouble", folder_ / "vu.ini"), "0");
    const Geometry single = geometryOf(meter_);
    EXPECT_NEAR(single.width, doubled.width / 2, 2);
    // The size changes about the bottom-left corner: the meter never jumps elsewhere.
    EXPECT_EQ(single.x, doubled.x);
    EXPECT_NEAR(single.y + single.height, doubled.y + doubled.height, 1);
    // Now with the frame already shown, clicked in the middle of the smaller gauge: the
    // pointer stayed where the larger one had its middle, the smaller one's top edge.
    mouse(pointerTo(single.x + single.width / 4, single.y + single.height / 2));
    separateClick();
    ASSERT_TRUE(waitFramed(true)) << log();
    mouse("click --repeat 2 --delay 120 1");
    ASSERT_TRUE(waitFor([&] { return geometryOf(meter_).width > doubled.width * 3 / 4; }, 5))
        << log();
    EXPECT_EQ(ReadINI("Position", "ScaleDouble", folder_ / "vu.ini"), "1");
    EXPECT_TRUE(waitGeometry(doubled)) << log();
    EXPECT_EQ(close(), 0) << log();
}

TEST_F(PointerProgramTest, TheFramesGripResizesAndTheFrameStaysUntilTheNextClick) {
    if (desktop() != "openbox") {
        GTEST_SKIP() << "the Wayland compositors resize through their frames with their own "
                        "pointer, which input sent to XWayland does not move";
    }
    const Geometry before = geometryOf(meter_);
    clickAt(before.x + before.width / 4, before.y + before.height / 2);
    ASSERT_TRUE(waitFramed(true)) << log();
    const std::vector<int> sides = frame();
    // The frame is drawn a moment after the manager reports it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The bottom-right grip lies in the frame's bottom edge, at the client's right end.
    const int gripX = before.x + before.width - 3;
    const int gripY = before.y + before.height + sides[3] / 2;
    clickAt(gripX, gripY, "mousedown 1");
    for (int step = 1; step <= 4; ++step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        mouse(pointerTo(gripX + 15 * step, gripY + 8 * step));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    mouse("mouseup 1");
    // A busy manager may skip a step of the drag, never its end.
    ASSERT_TRUE(waitFor([&] { return geometryOf(meter_).width >= before.width + 45; }, 5)) << log();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(framed()) << "the drag keeps the frame";
    const Geometry resized = geometryOf(meter_);
    EXPECT_EQ(resized.x, before.x);
    EXPECT_EQ(resized.y, before.y);
    EXPECT_GT(resized.height, before.height + 16);
    // The next plain click hides the frame; the height follows the gauges' width again.
    clickAt(resized.x + resized.width / 4, resized.y + resized.height / 2);
    ASSERT_TRUE(waitFramed(false)) << log();
    ASSERT_TRUE(waitFor(
        [&] {
            const Geometry g = geometryOf(meter_);
            return g.width == resized.width && g.height < resized.height;
        },
        5))
        << log();
    const Geometry after = geometryOf(meter_);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_NEAR(after.height, std::lround(after.width / 2.0 / 990 * 540), 1);
    EXPECT_EQ(close(), 0) << log();
    EXPECT_EQ(ReadINI("Position", "Width", folder_ / "vu.ini"), std::to_string(after.width));
}

TEST_F(PointerProgramTest, MaximizingFromTheFrameLosesTheFrame) {
    const Geometry before = geometryOf(meter_);
    ASSERT_TRUE(showFrame(before)) << log();
    run("wmctrl -r 'Sorvane - Brivex' -b add,maximized_vert,maximized_horz");
    EXPECT_TRUE(waitFor([this] { return !framed(); }, 3)) << log();
    EXPECT_EQ(close(), 0) << log();
}

// Maximized from the frame and restored by the window manager (as the frame's buttons do),
// before and after the state watch has taken the frame away: hiding the frame then returns
// the meter to the rectangle it had before the frame was shown, and it still takes
// double-clicks.
TEST_F(PointerProgramTest, MaximizedAndRestoredTheMeterComesBackToItsRectangle) {
    const Geometry before = geometryOf(meter_);
    const std::string state = "wmctrl -i -r " + meter_ + " -b ";
    for (const int maximizedMs : {100, 1600}) {
        SCOPED_TRACE(maximizedMs);
        ASSERT_TRUE(showFrame(before)) << log();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        run(state + "add,maximized_vert,maximized_horz");
        ASSERT_TRUE(waitFor([&] { return geometryOf(meter_).width > 1800; }, 5)) << log();
        std::this_thread::sleep_for(std::chrono::milliseconds(maximizedMs));
        run(state + "remove,maximized_vert,maximized_horz");
        ASSERT_TRUE(waitFor([&] { return geometryOf(meter_).width < 1800; }, 5)) << log();
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        if (framed()) {
            separateClick();
            ASSERT_TRUE(waitFramed(false)) << log();
        }
        EXPECT_TRUE(waitGeometry(before))
            << geometryOf(meter_).width << "x" << geometryOf(meter_).height << log();
    }
    clickAt(before.x + before.width / 8, before.y + before.height / 2,
            "click --repeat 2 --delay 120 1");
    EXPECT_TRUE(waitFor([&] { return geometryOf(meter_).width < before.width * 2 / 3; }, 5))
        << log();
    EXPECT_EQ(close(), 0) << log();
}

// Minimized with the frame shown and restored, again and again: the gauges come back where
// they were, framed and after the frame is hidden.
TEST_F(PointerProgramTest, MinimizedWithTheFrameTheMeterComesBackToItsRectangle) {
    const Geometry before = geometryOf(meter_);
    clickAt(before.x + before.width / 4, before.y + before.height / 2);
    ASSERT_TRUE(waitFramed(true)) << log();
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        run("xdotool windowminimize --sync " + meter_);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        run("wmctrl -i -a " + meter_);
        ASSERT_TRUE(waitFor([this] { return !window("Sorvane - Brivex").empty(); }, 5));
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        EXPECT_TRUE(waitGeometry(before)) << "framed";
    }
    mouse(pointerTo(before.x + before.width / 4, before.y + before.height / 2));
    if (framed()) {
        separateClick();
        ASSERT_TRUE(waitFramed(false)) << log();
    }
    EXPECT_TRUE(waitGeometry(before))
        << geometryOf(meter_).x << "," << geometryOf(meter_).y << " " << geometryOf(meter_).width
        << "x" << geometryOf(meter_).height;
    EXPECT_EQ(close(), 0) << log();
}

TEST_F(PointerProgramTest, ADragMovesTheWindowOnlyPastTheDeadZone) {
    const Geometry start = geometryOf(meter_);
    const int x = start.x + start.width / 4;
    const int y = start.y + start.height / 2;
    auto drag = [&](int dx) {
        mouse(pointerTo(x, y) + " mousedown 1");
        for (int step = 1; step <= 4; ++step) {
            mouse(pointerTo(x + dx * step / 4, y));
        }
        mouse("mouseup 1");
    };
    drag(40);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_NEAR(geometryOf(meter_).x, start.x, 1) << "40 px stays inside the dead zone";
    drag(120);
    ASSERT_TRUE(waitFor([&] { return geometryOf(meter_).x > start.x + 20; }, 5)) << log();
    EXPECT_NEAR(geometryOf(meter_).y, start.y, 1);
    EXPECT_EQ(close(), 0) << log();
    EXPECT_GT(std::atof(ReadINI("Position", "Left", folder_ / "vu.ini").c_str()), 420);
}

// A drag that would leave the meter a few pixels from the screen's left edge, or from the
// panel at the bottom, puts it against the edge, or at one place above the panel, however
// near it was let go.
TEST_F(PointerProgramTest, ADragNearAnEdgeSnapsToIt) {
    // The place the meter saved at the release, in whole pixels.
    const auto saved = [&] {
        const auto read = [&](const char* key) {
            return static_cast<int>(
                std::lround(std::atof(ReadINI("Position", key, folder_ / "vu.ini").c_str())));
        };
        return std::pair{read("Left"), read("Top")};
    };
    // Each drag here ends elsewhere than the one before: it has ended once the meter has saved
    // a new place and the window manager has put the window there, or somewhere near that it
    // keeps the window at instead (KWin keeps windows off the panel) for a second. The next
    // one grabs the meter elsewhere, so its press and the one before never make a double-click.
    int grab = 0;
    const auto drag = [&](int dx, int dy) {
        const auto before = saved();
        const Geometry from = geometryOf(meter_);
        grab = grab == 0 ? 12 : 0;
        const int x = from.x + from.width / 4 + grab;
        const int y = from.y + from.height / 2;
        mouse(pointerTo(x, y) + " mousedown 1");
        for (int step = 1; step <= 4; ++step) {
            mouse(pointerTo(x + dx * step / 4, y + dy * step / 4));
        }
        mouse("mouseup 1");
        Geometry last = geometryOf(meter_);
        auto lastSince = std::chrono::steady_clock::now();
        const bool settled = waitFor(
            [&] {
                const auto now = saved();
                const Geometry g = geometryOf(meter_);
                if (g.x != last.x || g.y != last.y) {
                    last = g;
                    lastSince = std::chrono::steady_clock::now();
                }
                const bool kept = std::abs(g.x - now.first) + std::abs(g.y - now.second) <= 16 &&
                                  std::chrono::steady_clock::now() - lastSince >
                                      std::chrono::duration<double>(waitScale());
                return now != before && (std::pair{g.x, g.y} == now || kept);
            },
            5);
        return settled ? ::testing::AssertionSuccess()
                       : ::testing::AssertionFailure()
                             << "saved " << saved().first << "," << saved().second << ", shown "
                             << geometryText(geometryOf(meter_)) << log();
    };
    const Geometry start = geometryOf(meter_);
    ASSERT_TRUE(drag(-(start.x - 6), 0));
    EXPECT_EQ(geometryOf(meter_).x, 0);

    // The panel's top is the work area's bottom, 1040.
    std::vector<int> tops;
    for (const int above : {4, 9}) {
        const Geometry from = geometryOf(meter_);
        ASSERT_TRUE(drag(0, 1040 - above - (from.y + from.height))) << above;
        tops.push_back(geometryOf(meter_).y);
        ASSERT_TRUE(drag(0, -300)) << above;
    }
    EXPECT_EQ(tops[0], tops[1]);
    EXPECT_NEAR(tops[0] + start.height, 1040, 16) << "the meter rests just above the panel";
    EXPECT_EQ(close(), 0) << log();
}

// Ctrl with the wheel over the meter steps its size about the bottom-left corner, as often as
// the wheel turns, and the size is kept.
TEST_F(PointerProgramTest, CtrlWheelStepsTheSizeAboutTheBottomLeftCorner) {
    const Geometry start = geometryOf(meter_);
    const auto turn = [&](int button) {
        mouse(pointerTo(start.x + start.width / 4, start.y + start.height / 2) +
              " keydown ctrl click " + std::to_string(button) + " keyup ctrl");
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    };
    turn(4);
    ASSERT_TRUE(waitFor([&] { return geometryOf(meter_).width != start.width; }, 5)) << log();
    const Geometry grown = geometryOf(meter_);
    // One step is 600 twips: 40 pixels at 96 dpi.
    EXPECT_EQ(grown.width, start.width + 40);
    EXPECT_EQ(grown.x, start.x);
    EXPECT_NEAR(grown.y + grown.height, start.y + start.height, 1);
    turn(5);
    turn(5);
    ASSERT_TRUE(waitFor([&] { return geometryOf(meter_).width == start.width - 40; }, 5))
        << geometryOf(meter_).width << log();
    const Geometry shrunk = geometryOf(meter_);
    EXPECT_EQ(shrunk.x, start.x);
    EXPECT_NEAR(shrunk.y + shrunk.height, start.y + start.height, 1);
    EXPECT_EQ(close(), 0) << log();
    // Stored in pixels to the twip, as the window keeps its size.
    EXPECT_NEAR(std::atof(ReadINI("Position", "Width", folder_ / "vu.ini").c_str()), shrunk.width,
                1);
}

} // namespace
} // namespace sorvane::testing
