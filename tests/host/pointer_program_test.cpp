// The pointer on the real meter: clicks show and hide the sizing frame, drags move the
// window once past the dead zone.

#include "program_fixture.h"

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
        // The gauges are drawn and the window takes input where they are.
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }

    void mouse(const std::string& actions) { run("xdotool " + actions); }

    std::string meter_;
};

TEST_F(PointerProgramTest, PlainClicksToggleTheFrameAndSaveThePosition) {
    const Geometry before = geometryOf(meter_);
    const int cx = before.x + before.width / 4;
    const int cy = before.y + before.height / 2;
    mouse("mousemove --sync " + std::to_string(cx) + " " + std::to_string(cy) + " click 1");
    // Framed: the gauges stay where they are, so the client area does not move.
    ASSERT_TRUE(waitFor([this] { return !run("xprop -id " + meter_ + " _NET_FRAME_EXTENTS | grep -v '0, 0, 0, 0' | grep '='").empty(); }, 5))
        << log();
    mouse("click 1");
    ASSERT_TRUE(waitFor([this] { return !run("xprop -id " + meter_ + " _NET_FRAME_EXTENTS | grep '0, 0, 0, 0'").empty(); }, 5))
        << log();
    EXPECT_EQ(ReadINI("Position", "Left", folder_ / "vu.ini"), "400");
    const Geometry after = geometryOf(meter_);
    EXPECT_NEAR(after.x, before.x, 1);
    EXPECT_NEAR(after.y, before.y, 1);
    EXPECT_EQ(close(), 0) << log();
}

TEST_F(PointerProgramTest, MaximizingFromTheFrameLosesTheFrame) {
    const Geometry before = geometryOf(meter_);
    mouse("mousemove --sync " + std::to_string(before.x + before.width / 4) + " " +
          std::to_string(before.y + before.height / 2) + " click 1");
    ASSERT_TRUE(waitFor([this] { return !run("xprop -id " + meter_ + " _NET_FRAME_EXTENTS | grep -v '0, 0, 0, 0' | grep '='").empty(); }, 5))
        << log();
    run("wmctrl -r 'Sorvane - Brivex' -b add,maximized_vert,maximized_horz");
    EXPECT_TRUE(waitFor([this] { return !run("xprop -id " + meter_ + " _NET_FRAME_EXTENTS | grep '0, 0, 0, 0'").empty(); }, 3))
        << log();
    EXPECT_EQ(close(), 0) << log();
}

TEST_F(PointerProgramTest, ADragMovesTheWindowOnlyPastTheDeadZone) {
    const Geometry start = geometryOf(meter_);
    const int x = start.x + start.width / 4;
    const int y = start.y + start.height / 2;
    auto drag = [&](int dx) {
        mouse("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1");
        for (int step = 1; step <= 4; ++step) {
            mouse("mousemove --sync " + std::to_string(x + dx * step / 4) + " " + std::to_string(y));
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

} // namespace
} // namespace sorvane::testing
