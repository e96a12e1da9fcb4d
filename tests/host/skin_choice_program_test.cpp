// A skin chosen in the options dialog of the real meter, with the pointer and keyboard, while
// no sound plays: the silent meter no longer draws tick by tick, yet the new face must show.

#include "program_fixture.h"

#include "platform/ini_file.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace sorvane::testing {
namespace {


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
    mouse(pointerTo(m.x + m.width / 4, m.y + m.height / 2) + " click 3");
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
    mouse(pointerTo(listX, listY));
    // Well past the 101 silent readings, after which the meter is left to itself; the
    // needles have settled since the pointer left the gauges.
    std::this_thread::sleep_for(std::chrono::seconds(4));

    // The part of the meter the dialog does not cover.
    const int top = std::max(m.y, d.y + d.height + 10);
    const auto picture = [&] {
        return windowPixels(meter, 0, top - m.y, m.width, m.y + m.height - top);
    };
    const auto before = picture();
    const int area = m.width * (m.y + m.height - top);
    ASSERT_EQ(before.size(), 3u * m.width * (m.y + m.height - top))
        << "meter " << m.x << "," << m.y << " " << m.width << "x" << m.height << ", dialog " << d.x
        << "," << d.y << " " << d.width << "x" << d.height << "\n"
        << readFile(folder_ / "vu.ini");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto still = picture();
    // What played is told with what moved: a stream left on the test's sound server lights
    // the face as a fault of the meter's would.
    ASSERT_LT(differingPixels(before, still), 20)
        << "the silent meter is not still: " << changedBox(before, still, m.width)
        << "; sound playing: [" << run("pactl list short sink-inputs") << "]; dialog now "
        << geometryText(geometryOf(dialog)) << ", meter now " << geometryText(geometryOf(meter))
        << "\n"
        << log();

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
    mouse(pointerTo(m.x + m.width / 4, m.y + m.height / 2) + " click 1");
    EXPECT_TRUE(waitFor([&] { return frameShown(meter); }, 5)) << log();
    EXPECT_EQ(close(), 0) << log();
}

// The skins of their own beside Brivex, by their place in the top-level skin list (Brivex, the
// first, is 0) and by what the middle of the left gauge's window shows near its top, above
// the scale: each installs on the first start, is chosen from the dialog's top-level list,
// kept by OK and still shown after a restart.
struct OwnSkin {
    const char* name;
    int entry;
    const char* looks;
    bool (*shows)(int r, int g, int b);
};

void PrintTo(const OwnSkin& skin, std::ostream* out) {
    *out << skin.name;
}

const OwnSkin kOwnSkins[] = {
    {"Ember", 1, "amber film",
     [](int r, int g, int b) {
         return r > 120 && g * 100 > r * 30 && g * 100 < r * 85 && b * 100 < r * 45;
     }},
    {"Studio", 2, "cream paper",
     [](int r, int g, int b) { return r > 180 && g > 165 && b > 120 && r > b + 15 && r - g < 35; }},
};

class OwnSkinChoiceTest : public SkinChoiceProgramTest,
                          public ::testing::WithParamInterface<OwnSkin> {
protected:
    // The mean color of a few pixels where the skin's window shows through.
    bool showsOwnFace(const std::string& meter, std::string& seen) {
        const Geometry m = geometryOf(meter);
        const std::vector<unsigned char> pixels =
            screenPixels(m.x + m.width / 4 - 3, m.y + m.height * 14 / 100, 6, 6);
        if (pixels.size() < 3) {
            return false;
        }
        int sum[3] = {0, 0, 0};
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            sum[i % 3] += pixels[i];
        }
        const int n = static_cast<int>(pixels.size() / 3);
        seen = std::to_string(sum[0] / n) + "," + std::to_string(sum[1] / n) + "," +
               std::to_string(sum[2] / n);
        return GetParam().shows(sum[0] / n, sum[1] / n, sum[2] / n);
    }
};

TEST_P(OwnSkinChoiceTest, InstalledOnTheFirstStartChosenInTheDialogAndKeptOverARestart) {
    const OwnSkin& skin = GetParam();
    const fs::path ini = folder_ / "vu.ini";
    start();
    ASSERT_TRUE(waitForMeter()) << log();
    ASSERT_TRUE(waitForPageLoaded()) << log();
    ASSERT_TRUE(fs::is_regular_file(folder_ / "skins" / skin.name / "Gauge.png")) << log();
    const std::string meter = window("Sorvane - Brivex");
    std::string seen;
    EXPECT_FALSE(showsOwnFace(meter, seen)) << "the first start shows Brivex, not " << seen;

    const Geometry m = geometryOf(meter);
    mouse(pointerTo(m.x + m.width / 4, m.y + m.height / 2) + " click 3");
    const std::string dialog = otherWindow("Sorvane - Brivex", meter);
    ASSERT_FALSE(dialog.empty()) << log();
    const Geometry d = geometryOf(dialog);
    // The top-level list, at (40, 64) and 114 x 21 pixels in the dialog at 96 dpi while
    // Brivex and its sub-skins are listed; it opens over its current entry.
    mouse(pointerTo(d.x + 40 + 57, d.y + 64 + 10) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::string keys = "key";
    for (int i = 0; i < skin.entry; ++i) {
        keys += " Down";
    }
    mouse(keys + " Return");
    EXPECT_TRUE(waitFor([&] { return showsOwnFace(meter, seen); }, 5))
        << "no " << skin.looks << ": " << seen << "\n"
        << log();

    // OK, at (304, 216) and 89 x 25 pixels, stores the choice.
    mouse(pointerTo(d.x + 304 + 44, d.y + 216 + 12) + " click 1");
    EXPECT_TRUE(waitFor(
        [&] { return ReadINI("Startup", "Skin", ini) == std::string(skin.name) + "\\"; }, 5))
        << readFile(ini);
    ASSERT_EQ(close(), 0) << log();

    start();
    ASSERT_TRUE(waitForMeter()) << log();
    ASSERT_TRUE(waitForPageLoaded()) << log();
    EXPECT_TRUE(waitFor([&] { return showsOwnFace(window("Sorvane - Brivex"), seen); }, 10))
        << "no " << skin.looks << " after the restart: " << seen << "\n"
        << log();
    EXPECT_EQ(ReadINI("Startup", "Skin", ini), std::string(skin.name) + "\\");
    EXPECT_EQ(close(), 0) << log();
}

INSTANTIATE_TEST_SUITE_P(OwnSkins, OwnSkinChoiceTest, ::testing::ValuesIn(kOwnSkins),
                         [](const ::testing::TestParamInfo<OwnSkin>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace sorvane::testing
