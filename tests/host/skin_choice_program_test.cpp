// A skin chosen in the options dialog of the real meter, with the pointer and keyboard, while
// no sound plays: the silent meter no longer draws tick by tick, yet the new face must show.

#include "program_fixture.h"

#include "platform/ini_file.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace sorvane::testing {
namespace {

bool framed(const std::string& window) {
    const std::string extents = run("xprop -id " + window + " _NET_FRAME_EXTENTS");
    return extents.find('=') != std::string::npos &&
           extents.find("0, 0, 0, 0") == std::string::npos;
}

class SkinChoiceProgramTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        placeMeter(300, 500);
        // The idle animation would move the needles on its own; without it the silent
        // meter's picture changes only when something is drawn.
        writeini("Startup", "AnimateSilence", "0", folder_ / "vu.ini");
        run("xdotool mousemove 5 5");
    }

    void mouse(const std::string& actions) { run("xdotool " + actions); }
    static std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
};

TEST_F(SkinChoiceProgramTest, ASkinChosenInSilenceShowsAtOnceAndTheMeterStillTakesClicks) {
    // The first start installs the skins; without their clocks, which redraw the gauges every
    // second, nothing but the choice itself can draw the silent meter.
    start();
    ASSERT_TRUE(waitForMeter()) << log();
    ASSERT_TRUE(waitForPageLoaded()) << log();
    ASSERT_EQ(close(), 0) << log();
    for (const fs::path& skin :
         {folder_ / "skins" / "Brivex", folder_ / "skins" / "Brivex" / "Classic"}) {
        ASSERT_TRUE(fs::exists(skin / "user.ini")) << skin;
        writeini("Clock", "Visible", "0", skin / "user.ini");
    }
    // Where the first start left the meter is not what this test is about.
    placeMeter(300, 500);

    start();
    ASSERT_TRUE(waitForMeter()) << log();
    ASSERT_TRUE(waitForPageLoaded()) << log();
    const std::string meter = window("Sorvane - Brivex");
    const Geometry m = geometryOf(meter);
    ASSERT_GT(m.width, 300);

    // Right-click on the left gauge opens the options dialog.
    mouse("mousemove --sync " + at(m.x + m.width / 4, m.y + m.height / 2) + " click 3");
    std::string dialog;
    ASSERT_TRUE(waitFor(
        [&] {
            for (const std::string& id : windows("Sorvane - Brivex")) {
                if (id != meter) {
                    dialog = id;
                }
            }
            return !dialog.empty();
        },
        10))
        << log();
    const Geometry d = geometryOf(dialog);
    // The sub-skin list, at (152, 64) and 114 x 21 pixels in the dialog at 96 dpi.
    const int listX = d.x + 152 + 57;
    const int listY = d.y + 64 + 10;
    mouse("mousemove --sync " + at(listX, listY));
    // Well past the 101 silent readings, after which the meter is left to itself; the
    // needles have settled since the pointer left the gauges.
    std::this_thread::sleep_for(std::chrono::seconds(4));

    // The part of the meter the dialog does not cover.
    const int top = std::max(m.y, d.y + d.height + 10);
    const auto picture = [&] { return screenPixels(m.x, top, m.width, m.y + m.height - top); };
    const auto before = picture();
    const int area = m.width * (m.y + m.height - top);
    ASSERT_EQ(before.size(), 3u * m.width * (m.y + m.height - top))
        << "meter " << m.x << "," << m.y << " " << m.width << "x" << m.height << ", dialog " << d.x
        << "," << d.y << " " << d.width << "x" << d.height << "\n"
        << readFile(folder_ / "vu.ini");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_LT(differingPixels(before, picture()), 20) << "the silent meter is not still";

    // Default, then Classic: the list opens over its current entry.
    mouse("click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    mouse("key Down Return");
    EXPECT_TRUE(waitFor([&] { return differingPixels(before, picture()) > area / 10; }, 1.0))
        << "changed pixels after a second: " << differingPixels(before, picture()) << " of " << area
        << "\n"
        << log();

    // The new face still takes the pointer: a click on it shows the sizing frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    mouse("mousemove --sync " + at(m.x + m.width / 4, m.y + m.height / 2) + " click 1");
    EXPECT_TRUE(waitFor([&] { return framed(meter); }, 5)) << log();
    EXPECT_EQ(close(), 0) << log();
}

} // namespace
} // namespace sorvane::testing
