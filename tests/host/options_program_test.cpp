// The options dialog under a window manager that offers to minimize it anyway: it is a
// dialog, and a minimized dialog comes back on the next right-click instead of being lost
// between withdrawn and iconic.

#include "program_fixture.h"

namespace sorvane::testing {
namespace {

class OptionsProgramTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        placeMeter(300, 500);
        start();
        ASSERT_TRUE(waitForMeter()) << log();
        ASSERT_TRUE(waitForPageLoaded()) << log();
        meter_ = window("Sorvane - Brivex");
        const Geometry m = geometryOf(meter_);
        gaugeX_ = m.x + m.width / 4;
        gaugeY_ = m.y + m.height / 2;
    }

    std::string rightClickForDialog() {
        run("xdotool " + pointerTo(gaugeX_, gaugeY_) + " click 3");
        std::string dialog;
        waitFor(
            [&] {
                for (const std::string& id : windows("Sorvane - Brivex")) {
                    if (id != meter_ && wmState(id) == "Normal") {
                        dialog = id;
                    }
                }
                return !dialog.empty();
            },
            10);
        return dialog;
    }

    std::string meter_;
    int gaugeX_ = 0;
    int gaugeY_ = 0;
};

TEST_F(OptionsProgramTest, TheDialogIsADialogAndComesBackWhenMinimized) {
    const std::string dialog = rightClickForDialog();
    ASSERT_FALSE(dialog.empty()) << log();
    EXPECT_NE(run("xprop -id " + dialog + " _NET_WM_WINDOW_TYPE").find("DIALOG"),
              std::string::npos);

    if (desktop() == "mutter") {
        GTEST_SKIP() << "mutter does not minimize a dialog apart from the window it belongs to";
    }
    run("xdotool windowminimize --sync " + dialog);
    ASSERT_TRUE(waitFor([&] { return wmState(dialog) == "Iconic"; }, 5));
    // The next right-click shows it again, as often as it is minimized.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(rightClickForDialog(), dialog) << log();
        EXPECT_EQ(wmState(dialog), "Normal");
        run("xdotool windowminimize --sync " + dialog);
        ASSERT_TRUE(waitFor([&] { return wmState(dialog) == "Iconic"; }, 5));
    }
    EXPECT_EQ(close(), 0) << log();
}

// "Click-Thru", once confirmed, lets every click through the whole meter: neither a click
// (the frame) nor a double-click (the size) on a gauge is the meter's any more.
TEST_F(OptionsProgramTest, ConfirmedClickThruLetsThePointerThroughTheGauges) {
    const std::string dialog = rightClickForDialog();
    ASSERT_FALSE(dialog.empty()) << log();
    const Geometry d = geometryOf(dialog);
    // "Click-Thru" lies at (294, 38) to (396, 60) in the dialog at 96 dpi.
    run("xdotool " + pointerTo(d.x + 345, d.y + 49) + " click 1");
    std::string box;
    ASSERT_TRUE(waitFor([&] { return !(box = window("Start Click-Thru\\?")).empty(); }, 10))
        << log();
    run("xdotool windowfocus --sync " + box + " key --clearmodifiers alt+y");
    ASSERT_TRUE(waitFor([&] { return window("Start Click-Thru\\?").empty(); }, 5)) << log();
    ASSERT_TRUE(waitFor([&] { return wmState(dialog) != "Normal"; }, 5)) << log();

    const Geometry before = geometryOf(meter_);
    run("xdotool " + pointerTo(gaugeX_, gaugeY_) + " click 1");
    run("xdotool mousemove_relative 12 0 click --repeat 2 --delay 120 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(frameShown(meter_));
    const Geometry after = geometryOf(meter_);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    EXPECT_EQ(close(), 0) << log();
}

} // namespace
} // namespace sorvane::testing
