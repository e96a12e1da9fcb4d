// The burn-in guard in the real program on a real desktop: a translucent tint over the whole
// screen that never takes the pointer or the keyboard, shown only where a compositor can
// make it translucent.

#include "host/program_fixture.h"
#include "support/composited_desktop.h"

#include "platform/ini_file.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace sorvane::testing {
namespace {

constexpr const char* kMeter = "Sorvane - Brivex";
constexpr const char* kGuard = "Sorvane burn-in guard";

// The opacity the window asks the compositor for (1 without the property).
double opacityOf(const std::string& window) {
    const std::string text = run("xprop -id " + window + " _NET_WM_WINDOW_OPACITY");
    const auto at = text.find("= ");
    return at == std::string::npos ? 1.0
                                   : std::strtod(text.c_str() + at + 2, nullptr) / 0xFFFFFFFFu;
}

// Managed windows from the bottom of the stack to the top, as decimal ids (xdotool's form).
std::vector<std::string> stacking() {
    const std::string text = run("xprop -root _NET_CLIENT_LIST_STACKING");
    std::vector<std::string> ids;
    for (auto at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2)) {
        ids.push_back(std::to_string(std::strtoul(text.c_str() + at, nullptr, 16)));
    }
    return ids;
}

bool stackedAbove(const std::string& upper, const std::string& lower) {
    const auto ids = stacking();
    const auto u = std::find(ids.begin(), ids.end(), upper);
    const auto l = std::find(ids.begin(), ids.end(), lower);
    return u != ids.end() && l != ids.end() && u > l;
}

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class GuardProgramTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // The Wayland desktops composite by themselves.
        sharedCompositor_ = desktop() != "openbox" ||
                            (std::getenv("SORVANE_COMPOSITOR") != nullptr &&
                             std::string(std::getenv("SORVANE_COMPOSITOR")) == "1");
        placeMeter(300, 300);
        run("xdotool mousemove 5 5");
    }

    void TearDown() override {
        compositor_.stop();
        tone_.stop();
        ProgramTest::TearDown();
    }

    void startCompositor() {
        if (!sharedCompositor_) {
            compositor_.start("xcompmgr");
        }
    }

    // Starts the program with these [Startup] options and waits for its gauges.
    void startWith(const std::map<std::string, std::string>& options) {
        for (const auto& [key, value] : options) {
            writeini("Startup", key, value, folder_ / "vu.ini");
        }
        start();
        ASSERT_TRUE(waitForMeter()) << log();
        ASSERT_TRUE(waitForPageLoaded()) << log();
        meter_ = window(kMeter);
        ASSERT_FALSE(meter_.empty());
    }

    std::string waitForGuard() {
        std::string guard;
        waitFor([&] { return !(guard = window(kGuard)).empty(); }, 10);
        return guard;
    }

    bool framed() { return frameShown(meter_); }

    // The pointer onto a point on the left gauge's face.
    std::string toGauge() {
        const Geometry m = geometryOf(meter_);
        return pointerTo(m.x + 60, m.y + 60);
    }

    // Opens the options dialog and clicks its "Screen Saver"; returns the dialog's window, or
    // "" when none came.
    std::string toggleScreenSaver() {
        run("xdotool " + toGauge() + " click 3");
        const std::string dialog = otherWindow(kMeter, meter_);
        if (!dialog.empty()) {
            const Geometry d = geometryOf(dialog);
            // "Screen Saver" lies at (296, 96) in the dialog.
            run("xdotool " + pointerTo(d.x + 305, d.y + 106) + " click 1");
        }
        return dialog;
    }

    BackgroundCommand compositor_;
    BackgroundCommand tone_;
    bool sharedCompositor_ = false;
    std::string meter_;
};

TEST_F(GuardProgramTest, TintsTheWholeScreenAndTakesNeitherPointerNorKeyboard) {
    startCompositor();
    // The meter not on top: the guard covers it, so a click on it must pass through the guard.
    startWith({{"ScreenSaver", "1"},
               {"ScreenSaverwPeak", "0"},
               {"ScreenSaverSlider", "128"},
               {"OnTop", "0"}});
    const std::string guard = waitForGuard();
    ASSERT_FALSE(guard.empty()) << log();

    const Geometry g = geometryOf(guard);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.width, 1920);
    // The Wayland compositors keep every window that is not full-screen out of the panels'
    // strips: there the guard covers the work area (the environment's panel takes the bottom
    // 40 pixels).
    EXPECT_EQ(g.height, desktop() == "openbox" ? 1080 : 1040);
    const std::string state = run("xprop -id " + guard + " _NET_WM_STATE");
    EXPECT_NE(state.find("SKIP_TASKBAR"), std::string::npos) << state;
    EXPECT_NE(state.find("SKIP_PAGER"), std::string::npos) << state;
    EXPECT_NEAR(opacityOf(guard), 128 / 255.0, 0.002);
    EXPECT_TRUE(waitFor([&] { return stackedAbove(guard, meter_); }, 5));

    // Over the root the screen shows the cycle color (one channel 200, one 0) blended at
    // 128/255: taking the root's share out leaves such a color. Where the screen cannot be
    // read, the guard's own color is what the compositor is given, with the opacity above.
    const Rgb seen = screenReadable() ? pixelAt(1500, 700) : pixelOf(screenPixels(1500, 700, 1, 1));
    Rgb tint = seen;
    for (int i = 0; i < 3 && screenReadable(); ++i) {
        tint[i] = (seen[i] * 255 - kRootColor[i] * 127) / 128;
    }
    EXPECT_NEAR(*std::max_element(tint.begin(), tint.end()), 200, 8) << text(seen);
    EXPECT_NEAR(*std::min_element(tint.begin(), tint.end()), 0, 8) << text(seen);

    // Neither the keyboard focus nor the active window is the guard.
    EXPECT_NE(run("xdotool getwindowfocus"), guard);
    EXPECT_EQ(run("xprop -root _NET_ACTIVE_WINDOW").find(guard), std::string::npos);

    // A click on the meter below the guard reaches the meter: its sizing frame appears.
    run("xdotool " + toGauge() + " click 1");
    EXPECT_TRUE(waitFor([this] { return framed(); }, 5)) << log();
    EXPECT_EQ(close(), 0) << log();
    EXPECT_TRUE(window(kGuard).empty());
}

TEST_F(GuardProgramTest, WithPeakItsOpacityFollowsTheLevel) {
    startCompositor();
    startWith({{"ScreenSaver", "1"}, {"ScreenSaverwPeak", "1"}, {"ScreenSaverSlider", "200"}});
    const std::string guard = waitForGuard();
    ASSERT_FALSE(guard.empty()) << log();

    // Silence: fully transparent.
    EXPECT_TRUE(waitFor([&] { return opacityOf(guard) == 0; }, 5)) << opacityOf(guard);
    if (screenReadable()) {
        EXPECT_TRUE(near(pixelAt(1500, 700), kRootColor, 3)) << text(pixelAt(1500, 700));
    }

    // A full-scale tone: 200/255 of the "w/ Peak" color (0x00FF8000, blue 255, green 128).
    const std::string tone = (root_ / "tone.wav").string();
    run("sox -n -r 48000 -c 2 -b 16 '" + tone + "' synth 30 sine 440");
    tone_.start("paplay --device=vu_test '" + tone + "'");
    EXPECT_TRUE(waitFor([&] { return std::abs(opacityOf(guard) - 200 / 255.0) < 0.002; }, 10))
        << opacityOf(guard);
    if (screenReadable()) {
        const Rgb expected = blend({0, 128, 255}, kRootColor, 200);
        EXPECT_TRUE(near(pixelAt(1500, 700), expected, 4))
            << text(pixelAt(1500, 700)) << " vs " << text(expected);
    } else {
        const Rgb own = pixelOf(screenPixels(1500, 700, 1, 1));
        EXPECT_TRUE(near(own, {0, 128, 255}, 2)) << text(own);
    }
    EXPECT_EQ(close(), 0) << log();
}

TEST_F(GuardProgramTest, UncheckingScreenSaverRemovesItAndLeavesTheMeterOnTop) {
    startCompositor();
    startWith({{"ScreenSaver", "1"}, {"OnTop", "1"}});
    const std::string guard = waitForGuard();
    ASSERT_FALSE(guard.empty()) << log();
    // "Always on top": the meter sits above the guard.
    EXPECT_TRUE(waitFor([&] { return stackedAbove(meter_, guard); }, 5));

    const std::string dialog = toggleScreenSaver();
    ASSERT_FALSE(dialog.empty()) << log();
    EXPECT_TRUE(waitFor([] { return window(kGuard).empty(); }, 5)) << log();
    EXPECT_NE(run("xprop -id " + meter_ + " _NET_WM_STATE").find("ABOVE"), std::string::npos);
    EXPECT_EQ(close(), 0) << log();
}

TEST_F(GuardProgramTest, TickedWhileOnTopItStaysBelowTheMeterAndTheDialog) {
    startCompositor();
    startWith({{"ScreenSaver", "0"}, {"OnTop", "1"}});
    const std::string dialog = toggleScreenSaver();
    ASSERT_FALSE(dialog.empty()) << log();
    const std::string guard = waitForGuard();
    ASSERT_FALSE(guard.empty()) << log();
    // Past the moment the order is made after the guard shows; it must then hold.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(stackedAbove(meter_, guard)) << run("xprop -root _NET_CLIENT_LIST_STACKING");
    EXPECT_TRUE(stackedAbove(dialog, guard)) << run("xprop -root _NET_CLIENT_LIST_STACKING");
    EXPECT_EQ(close(), 0) << log();
}

TEST_F(GuardProgramTest, ComesAndGoesWithTheCompositor) {
    if (desktop() != "openbox") {
        GTEST_SKIP() << "a Wayland desktop's compositor is its display server: it never stops";
    }
    if (sharedCompositor_) {
        GTEST_SKIP() << "the environment's own compositor runs";
    }
    // No compositor: nothing shows, and one line says why.
    startWith({{"ScreenSaver", "1"}});
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(window(kGuard).empty());
    EXPECT_EQ(countOf(log(), "sorvane: warning: no compositing manager runs, so the burn-in"), 1)
        << log();

    // A compositor starts: the guard shows; it stops: the guard goes, with a warning.
    compositor_.start("xcompmgr");
    ASSERT_FALSE(waitForGuard().empty()) << log();
    compositor_.stop();
    EXPECT_TRUE(waitFor([] { return window(kGuard).empty(); }, 5)) << log();
    EXPECT_EQ(countOf(log(), "compositing manager has stopped, so the burn-in guard"), 1) << log();
    EXPECT_EQ(close(), 0) << log();
}

} // namespace
} // namespace sorvane::testing
