// The options table against the files: which keys a file gives and in which order they apply,
// what a save writes, new file or old.

#include "skins/option_files.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace sorvane {
namespace {

using testing::readText;
using testing::TempFolder;
using testing::writeText;
using enum Setting;
using Values = std::vector<std::pair<Setting, int>>;

std::filesystem::path builtinRoot() {
    return testing::builtinSkins() / "Brivex";
}

// Parses the file anew at each call. The pairs come back in the order they are to be applied, and
// vector equality compares position by position, so the expectations below check order, count and
// values at once.
Values read(const std::filesystem::path& file, OptionFile kind) {
    return readOptions(IniDocument(file), kind);
}

TEST(OptionFiles, ASkinFileGivesEveryKeyInTheOrderItApplies) {
    // The built-in root skin; sizes are applied before the colors of their section.
    const Values expected{
        {ShowMask, 1},
        {MaskColor, 16711680},
        {MaskOverlay, 0},
        {MaskInterlace, 1},
        {ShowGauge, 1},
        {Vibrate, 21},
        {ShowFlash, 1},
        {FlashColor, 16744448},
        {Smooth, 0},
        {ShowNeedle, 1},
        {NeedleAverage, 0},
        {NeedleWidth, 137},
        {NeedleHeight, 120},
        {ShowBarsInside, 1},
        {ShowBarsFill, 1},
        {ShowBarsOutside, 1},
        {ShowPeakDrop, 1},
        {BarsWidth, 29},
        {PeakDropColor, 16758359},
        {BarsTopColor, 255},
        {BarsMiddleColor, 33023},
        {BarsBottomColor, 65280},
        {BarsFillColor, 16712583},
        {ShowWave, 1},
        {WaveWidth, 20},
        {WaveColor, 16101021},
        {ShowClock, 1},
        {ClockColor, 16774120},
    };
    EXPECT_EQ(read(builtinRoot() / "user.ini", OptionFile::Skin), expected);
}

// Each bad key fails in its own way: abc is no number, 999 lies outside the needle's width range
// and -1 is no color. The blank before 112 does no harm, and 7.5 comes back as 8, so a fraction is
// rounded, not cut off.
TEST(OptionFiles, MissingOrBadKeysGiveNothing) {
    TempFolder folder;
    writeText(folder.path() / "user.ini", "[Gauge]\nVisible=\nVibrate=abc\nFlash=1\n"
                                          "[Needle]\nWidth=999\nHeight= 112 \n"
                                          "[Wave]\nColor=-1\nWidth=7.5\n");
    ::testing::internal::CaptureStderr();
    const Values values = read(folder.path() / "user.ini", OptionFile::Skin);
    const std::string warnings = ::testing::internal::GetCapturedStderr();

    // Rejected keys leave no entry at all, neither a default nor a clamped value, so a caller
    // applying the pairs keeps what it had.
    EXPECT_EQ(values, (Values{{ShowFlash, 1}, {NeedleHeight, 112}, {WaveWidth, 8}}));
    // One line for each value that is there but unusable; an empty value is just absent.
    EXPECT_NE(warnings.find("[Gauge] Vibrate=abc"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("[Needle] Width=999"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("[Wave] Color=-1"), std::string::npos) << warnings;
    EXPECT_EQ(warnings.find("Visible"), std::string::npos) << warnings;
}

TEST(OptionFiles, AMissingSkinFileIsFirstCopiedFromTheOther) {
    for (const bool user : {true, false}) {
        TempFolder folder;
        const auto chosen = skinSettingsFile(folder.path(), user);
        const auto other = skinSettingsFile(folder.path(), !user);
        writeText(other, "[Clock]\nVisible=0\n");
        // The copy is made by this call, as a side effect of asking for the path. What it returns
        // is the chosen file, not the one the text came from.
        EXPECT_EQ(skinSettingsToRead(folder.path(), user), chosen);
        EXPECT_EQ(readText(chosen), "[Clock]\nVisible=0\n") << chosen;
    }
}

TEST(OptionFiles, NeitherSkinFileGivesNoneAndWarnsOnce) {
    TempFolder folder;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(skinSettingsToRead(folder.path(), true).empty());
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "user.ini"));
    // A warning ends in a newline, so counting newlines counts warnings.
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
    // With a start position of 0, rfind can match only at the very beginning, which makes it a
    // prefix test.
    EXPECT_EQ(warnings.rfind("sorvane: warning: ", 0), 0u) << warnings;
}

TEST(OptionFiles, ANewSkinFileListsTheDefaultsInTableOrder) {
    TempFolder folder;
    // The file does not exist yet, so the document starts empty and the key order in the result
    // comes from the options table alone.
    IniDocument file(folder.path() / "user.ini");
    writeOptions(file, OptionFile::Skin, Options());
    ASSERT_TRUE(file.save());
    // Written order is not applied order: here Width follows the colors in [Bars] and [Wave],
    // while reading hands out the sizes first.
    EXPECT_EQ(readText(folder.path() / "user.ini"),
              "[Mask]\nImage=0\nColor=4239616\nOverlay=0\nInterlace=0\n"
              "[Gauge]\nVisible=1\nVibrate=50\nFlash=1\nFlashColor=16744448\nSmooth=0\n"
              "[Needle]\nVisible=1\nAvg=0\nWidth=100\nHeight=100\n"
              "[Bars]\nVisibleInside=1\nVisibleFill=0\nVisibleOutside=0\nVisiblePeakDrop=1\n"
              "ColorPeak=16777215\nColorPeakTop=255\nColorPeakMiddle=65535\n"
              "ColorPeakBottom=65280\nColorCenterFill=16777215\nWidth=26\n"
              "[Wave]\nVisible=1\nColor=16777215\nWidth=15\n"
              "[Clock]\nVisible=1\nColor=16777215\n");
}

TEST(OptionFiles, ASaveRewritesAnExistingSkinFileInPlace) {
    TempFolder folder;
    const auto file = folder.path() / "user.ini";
    std::filesystem::copy_file(builtinRoot() / "user.ini", file);
    Options options;
    // Loading the file's own values first makes the save write back what was there for each key
    // except the two changed below. Plain default options would turn, for example, Vibrate=21 into
    // 50.
    for (const auto& [setting, value] : read(file, OptionFile::Skin)) {
        setOptionValue(options, setting, value);
    }
    options.barsWidth = 40;
    options.showBarsFill = false;
    IniDocument document(file);
    writeOptions(document, OptionFile::Skin, options);
    ASSERT_TRUE(document.save());

    // The shipped files keep their own Bars order; only the two values change.
    std::string expected = readText(builtinRoot() / "user.ini");
    // The lengths 13 and 8 cover key and value together. The value belongs in the search text
    // because the needle and the wave have a Width too, 137 and 20. If a search text is not found,
    // replace throws and the test fails.
    expected.replace(expected.find("VisibleFill=1"), 13, "VisibleFill=0");
    expected.replace(expected.find("Width=29"), 8, "Width=40");
    EXPECT_EQ(readText(file), expected);
}

TEST(OptionFiles, StartupOptionsApplyWithAlwaysOnTopFirstAndOpacityLast) {
    TempFolder folder;
    const auto ini = folder.path() / "vu.ini";
    // Listed in the file in another order than they are applied.
    writeText(ini, "[Startup]\nOpacity=200\nOpacityCycleSlider2=240\nOpacityCycleSlider1=60\n"
                   "OpacityCyclewPeak=0\nOpacityCycle=1\nScreenSaverwPeakColor=255\n"
                   "ScreenSaverwPeak=0\nScreenSaverSlider=120\nScreenSaver=1\n"
                   "AnimateSilence=1\nPlayPause=0\nOnTop=0\nSkin=Brivex\\Red\\\n");
    // OnTop moves from near the end of the file to the front, Opacity from the front to the end,
    // and CycleLow precedes CycleHigh although slider 2 is listed first. The Skin key is in the
    // same section but yields no pair.
    EXPECT_EQ(read(ini, OptionFile::Settings), (Values{{OnTop, 0},
                                                       {PlayControls, 0},
                                                       {AnimateSilence, 1},
                                                       {ScreenSaver, 1},
                                                       {ScreenSaverLevel, 120},
                                                       {ScreenSaverWithPeak, 0},
                                                       {ScreenSaverPeakColor, 255},
                                                       {CycleOpacity, 1},
                                                       {CycleWithPeak, 0},
                                                       {CycleLow, 60},
                                                       {CycleHigh, 240},
                                                       {Opacity, 200}}));
}

TEST(OptionFiles, OnlyPresentStartupValuesApplyButEmptyAnimateSilenceClearsIt) {
    struct Case {
        const char* file;
        Values values;
    };
    // An absent or empty AnimateSilence yields 0, while x is present but unusable and yields
    // nothing, so the third case has no pair for it. Opacity=10 and ScreenSaverSlider=201 are
    // dropped as out of range; 25 is still accepted for the lower slider.
    const Case cases[] = {
        {"", {{AnimateSilence, 0}}},
        {"[Startup]\nAnimateSilence=\nOnTop=\n", {{AnimateSilence, 0}}},
        {"[Startup]\nOnTop=abc\nPlayPause=1\nAnimateSilence=x\nOpacity=10\n", {{PlayControls, 1}}},
        {"[Startup]\nScreenSaverSlider=201\nOpacityCycleSlider1=25\n",
         {{AnimateSilence, 0}, {CycleLow, 25}}},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const auto ini = folder.path() / "vu.ini";
        // The empty text stands for a file that does not exist, not for an empty one.
        if (*c.file != '\0') {
            writeText(ini, c.file);
        }
        ::testing::internal::CaptureStderr();
        const Values values = read(ini, OptionFile::Settings);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(values, c.values) << c.file;
    }
}

TEST(OptionFiles, StartupOptionsWrittenInFileOrderWithFullOpacityWhileCycling) {
    for (const bool cycle : {false, true}) {
        TempFolder folder;
        const auto ini = folder.path() / "vu.ini";
        Options options;
        options.animateSilence = false;
        options.cycleOpacity = cycle;
        options.opacity = 90;
        IniDocument file(ini);
        writeOptions(file, OptionFile::Settings, options);
        ASSERT_TRUE(file.save());
        // With cycling on, 255 goes to the file although options.opacity is still 90; with it off,
        // the 90 is stored. Opacity is also written ahead of the cycle keys, while reading applies
        // it after them.
        EXPECT_EQ(readText(ini), "[Startup]\nOnTop=1\nPlayPause=1\nAnimateSilence=0\n"
                                 "ScreenSaver=0\nScreenSaverSlider=50\nScreenSaverwPeak=1\n"
                                 "ScreenSaverwPeakColor=16744448\nOpacity=" +
                                     std::string(cycle ? "255" : "90") +
                                     "\nOpacityCycle=" + (cycle ? "1" : "0") +
                                     "\nOpacityCyclewPeak=1\nOpacityCycleSlider1=128\n"
                                     "OpacityCycleSlider2=255\n");
    }
}

TEST(OptionFiles, SkinPathFromThePage) {
    EXPECT_EQ(skinPathFromPage("skins\\Brivex\\Red\\"), "Brivex\\Red\\");
    EXPECT_EQ(skinPathFromPage("skins\\Brivex\\"), "Brivex\\");
    EXPECT_EQ(skinPathFromPage(""), "");
    // Every occurrence goes, and only in its exact case.
    EXPECT_EQ(skinPathFromPage("skins\\my skins\\Skins\\"), "my Skins\\");
}

} // namespace
} // namespace sorvane
