// The picker in the real meter: right-click, a color box of the options dialog, a color chosen
// on the wheel with the pointer. The meter shows it while the picker is open, keeps it after OK
// and goes back to the opening color after Cancel.

#include "host/program_fixture.h"

#include <cstdlib>

namespace sorvane::testing {
namespace {

class PickerProgramTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        placeMeter(100, 600);
        writeini("Startup", "AnimateSilence", "0", folder_ / "vu.ini");
        run("xdotool mousemove 5 5");
    }

    static void mouse(const std::string& actions) { run("xdotool " + actions); }
    // Keys go to the focused window, as the user's would.
    static void key(const std::string& window, const std::string& keys) {
        run("xdotool windowactivate --sync " + window + " key " + keys);
    }
    // The program's own visible windows with this title (this process has windows too).
    std::string search(const std::string& title) const {
        return "xdotool search --all --onlyvisible --pid " + std::to_string(pid_) + " --name '^" +
               title + "$' 2>/dev/null";
    }
    bool pickerClosed() const { return run(search(" Color Picker")).empty(); }
    static std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

    // The one visible window with this title that is not the meter.
    std::string dialogTitled(const std::string& title) const {
        std::string found;
        waitFor(
            [&] {
                std::istringstream ids(run(search(title)));
                for (std::string id; std::getline(ids, id);) {
                    if (!id.empty() && id != meter_) {
                        found = id;
                    }
                }
                return !found.empty();
            },
            10);
        return found;
    }

    // Moves a window out of the meter's way and returns where its client area went.
    static Geometry moveAside(const std::string& window, int x, int y) {
        run("xdotool windowmove --sync " + window + " " + at(x, y));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return geometryOf(window);
    }

    // Pixels of the meter that are clearly red: the scale's red zone, and the clock once it is
    // drawn in red.
    int redPixels() const {
        const Geometry m = geometryOf(meter_);
        const std::vector<unsigned char> pixels = windowPixels(meter_, 0, 0, m.width, m.height);
        int count = 0;
        for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) {
            count += pixels[i] >= 180 && pixels[i + 1] <= 90 && pixels[i + 2] <= 90 ? 1 : 0;
        }
        return count;
    }

    // Opens the picker from the clock color box and clicks its disc at 3 o'clock, where the
    // colors are red; returns the picker's window.
    std::string pickRed(const Geometry& options) {
        mouse(pointerTo(options.x + 272, options.y + 205) + " click 1");
        const std::string picker = dialogTitled(" Color Picker");
        if (picker.empty()) {
            return picker;
        }
        const Geometry p = moveAside(picker, 1300, 500);
        // The disc is 250 pixels across at (2, 2): its centre, then 110 to the right.
        mouse(pointerTo(p.x + 2 + 125 + 110, p.y + 2 + 125) + " click 1");
        return picker;
    }

    std::string meter_;
};

TEST_F(PickerProgramTest, TheWheelPreviewsIntoTheMeterOkKeepsCancelRestores) {
    start();
    ASSERT_TRUE(waitForMeter()) << log();
    ASSERT_TRUE(waitForPageLoaded()) << log();
    meter_ = window("Sorvane - Brivex");
    const Geometry m = geometryOf(meter_);
    mouse(pointerTo(m.x + m.width / 4, m.y + m.height / 2) + " click 3");
    const std::string optionsWindow = dialogTitled("Sorvane - Brivex");
    ASSERT_FALSE(optionsWindow.empty()) << log();
    const Geometry options = moveAside(optionsWindow, 1300, 20);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const int before = redPixels();

    // The clock turns red while the picker shows red, and white again after Cancel.
    std::string picker = pickRed(options);
    ASSERT_FALSE(picker.empty()) << log();
    // The date and the time in red: a few hundred pixels.
    const int previewed = before + 150;
    EXPECT_TRUE(waitFor([&] { return redPixels() > previewed; }, 5))
        << before << " red pixels before, " << redPixels() << " while red shows\n"
        << log();
    key(picker, "Escape");
    EXPECT_TRUE(waitFor([this] { return pickerClosed(); }, 5)) << "Esc is Cancel";
    EXPECT_TRUE(waitFor([&] { return redPixels() < before + 50; }, 5))
        << before << " red pixels before, " << redPixels() << " after Cancel\n"
        << log();

    // OK keeps it, also once the options dialog is confirmed.
    picker = pickRed(options);
    ASSERT_FALSE(picker.empty()) << log();
    key(picker, "alt+o");
    EXPECT_TRUE(waitFor([this] { return pickerClosed(); }, 5)) << "Alt+O is the OK button";
    key(optionsWindow, "alt+o");
    EXPECT_TRUE(waitFor([&] { return redPixels() > previewed; }, 5))
        << before << " red pixels before, " << redPixels() << " after OK\n"
        << log();
    // Kept, not only shown for a moment: a second later the red clock is still what settles
    // (mutter may have the window redrawn after the dialog goes, so one read can catch that).
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(waitFor([&] { return redPixels() > previewed; }, 5))
        << before << " red pixels before, " << redPixels() << " a second after OK\n"
        << log();
    EXPECT_NE(readFile(root_ / "config" / "sorvane" / "ColorDialog.ini").find("[RecentColors]"),
              std::string::npos);
    EXPECT_EQ(close(), 0) << log();
}

} // namespace
} // namespace sorvane::testing
