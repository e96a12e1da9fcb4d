/*
 * Checks how the "[Startup]" section of vu.ini reaches the controls at start and how it is written
 * back. Applying follows a fixed order, whatever the order in the file, and writing has its own
 * order, with Opacity ahead of the cycle settings and not last. The fake controls keep current
 * values for writing and a list of calls for checking the order. The last test is separate and
 * turns a skin path from the page into its stored form.
 */
#include "skins/startup_options.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace sorvane {
namespace {

using testing::readText;
using testing::TempFolder;
using testing::writeText;
using enum StartupOption;

class FakeStartupControls : public StartupControls {
public:
    // An option that was never set reads as 0, and the const lookup adds nothing to the map.
    long startupOption(StartupOption option) const override {
        const auto it = values.find(option);
        return it == values.end() ? 0 : it->second;
    }
    // The list keeps repeated calls that the map would merge, so an option applied twice would
    // fail the comparison.
    void applyStartupOption(StartupOption option, long value) override {
        values[option] = value;
        applied.emplace_back(option, value);
    }

    std::map<StartupOption, long> values;
    std::vector<std::pair<StartupOption, long>> applied;
};

using Applied = std::vector<std::pair<StartupOption, long>>;

TEST(StartupOptions, AppliedInOrderWithAlwaysOnTopFirstAndOpacityLast) {
    TempFolder folder;
    const auto ini = folder.path() / "vu.ini";
    // Listed in the file in another order than they are applied.
    writeText(ini, "[Startup]\nOpacity=200\nOpacityCycleSlider2=240\nOpacityCycleSlider1=60\n"
                   "OpacityCyclewPeak=0\nOpacityCycle=1\nScreenSaverwPeakColor=255\n"
                   "ScreenSaverwPeak=0\nScreenSaverSlider=120\nScreenSaver=1\n"
                   "AnimateSilence=1\nPlayPause=0\nOnTop=0\nSkin=Brivex\\Red\\\n");
    FakeStartupControls controls;
    // The file lists the options almost backwards, so the expected list cannot come from simply
    // reading it from top to bottom. Its Skin line is no option and does not appear among the
    // calls.
    applyStartupOptions(ini, controls);
    EXPECT_EQ(controls.applied, (Applied{{OnTop, 0},
                                         {PlayPause, 0},
                                         {AnimateSilence, 1},
                                         {ScreenSaver, 1},
                                         {ScreenSaverSlider, 120},
                                         {ScreenSaverwPeak, 0},
                                         {ScreenSaverwPeakColor, 255},
                                         {OpacityCycle, 1},
                                         {OpacityCyclewPeak, 0},
                                         {OpacityCycleSlider1, 60},
                                         {OpacityCycleSlider2, 240},
                                         {Opacity, 200}}));
}

// AnimateSilence is the exception to leaving absent options alone: missing or empty, it is applied
// as 0. A value that is there but unusable, such as "x", neither sets nor clears it.
TEST(StartupOptions, OnlyPresentValuesApplyButEmptyAnimateSilenceClearsIt) {
    struct Case {
        const char* file;
        Applied applied;
    };
    // In the third case only PlayPause is usable: two values are not numbers and an Opacity of 10
    // is out of range. In the fourth, 201 is too high for ScreenSaverSlider while 25 is accepted
    // for OpacityCycleSlider1.
    const Case cases[] = {
        {"", {{AnimateSilence, 0}}},
        {"[Startup]\nAnimateSilence=\nOnTop=\n", {{AnimateSilence, 0}}},
        {"[Startup]\nOnTop=abc\nPlayPause=1\nAnimateSilence=x\nOpacity=10\n", {{PlayPause, 1}}},
        {"[Startup]\nScreenSaverSlider=201\nOpacityCycleSlider1=25\n",
         {{AnimateSilence, 0}, {OpacityCycleSlider1, 25}}},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const auto ini = folder.path() / "vu.ini";
        // The first case leaves the file out altogether, so it tests a missing vu.ini and not an
        // empty one.
        if (*c.file != '\0') {
            writeText(ini, c.file);
        }
        FakeStartupControls controls;
        ::testing::internal::CaptureStderr();
        // The capture only keeps the warnings out of the test output; its text is dropped. It must
        // end within each round, as the next one starts another.
        applyStartupOptions(ini, controls);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(controls.applied, c.applied) << c.file;
    }
}

TEST(StartupOptions, WrittenInFileOrderWithFullOpacityWhileCycling) {
    // Runs once without and once with cycling. With it, 255 is written for Opacity in place of the
    // control's 90, so the file does not keep a value from the middle of a cycle.
    for (const long cycle : {0L, 1L}) {
        TempFolder folder;
        const auto ini = folder.path() / "vu.ini";
        FakeStartupControls controls;
        controls.values = {{OnTop, 1},
                           {PlayPause, 1},
                           {AnimateSilence, 0},
                           {ScreenSaver, 0},
                           {ScreenSaverSlider, 50},
                           {ScreenSaverwPeak, 1},
                           {ScreenSaverwPeakColor, 16744448},
                           {OpacityCycle, cycle},
                           {OpacityCyclewPeak, 1},
                           {OpacityCycleSlider1, 128},
                           {OpacityCycleSlider2, 255},
                           {Opacity, 90}};
        writeStartupOptions(ini, controls);
        // The std::string around the choice is needed, since two plain literals cannot be joined
        // with "+".
        EXPECT_EQ(readText(ini), "[Startup]\nOnTop=1\nPlayPause=1\nAnimateSilence=0\n"
                                 "ScreenSaver=0\nScreenSaverSlider=50\nScreenSaverwPeak=1\n"
                                 "ScreenSaverwPeakColor=16744448\nOpacity=" +
                                     std::string(cycle != 0 ? "255" : "90") +
                                     "\nOpacityCycle=" + std::to_string(cycle) +
                                     "\nOpacityCyclewPeak=1\nOpacityCycleSlider1=128\n"
                                     "OpacityCycleSlider2=255\n");
    }
}

// The page's paths start at the skins folder while the stored ones start below it. The closing
// backslash stays, and an empty path stays empty.
TEST(StartupOptions, SkinPathFromThePage) {
    EXPECT_EQ(skinPathFromPage("skins\\Brivex\\Red\\"), "Brivex\\Red\\");
    EXPECT_EQ(skinPathFromPage("skins\\Brivex\\"), "Brivex\\");
    EXPECT_EQ(skinPathFromPage(""), "");
    // Every occurrence goes, and only in its exact case.
    EXPECT_EQ(skinPathFromPage("skins\\my skins\\Skins\\"), "my Skins\\");
}

} // namespace
} // namespace sorvane
