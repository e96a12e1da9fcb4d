/*
 * Checks how a skin's settings travel between its ini file and the controls. loadSkinSettings
 * passes each usable value to applySkinSetting, and saveSkinSettings asks skinSetting for the
 * current values and writes them out. The fake controls serve both directions, so one object can
 * be loaded, changed and saved. The order of applying and the order in a new file are separate:
 * Bars and Wave apply their width before their colors but are written colors first.
 */
#include "skins/skin_settings.h"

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
using enum SkinSetting;

class FakeSkinControls : public SkinControls {
public:
    // Uses find because operator[] would insert and is not allowed on a const map. A setting that
    // was never given reads as 0.
    long skinSetting(SkinSetting setting) const override {
        const auto it = values.find(setting);
        return it == values.end() ? 0 : it->second;
    }
    // Records each value twice: the map holds the latest one for a later save, the list keeps
    // every call in order.
    void applySkinSetting(SkinSetting setting, long value) override {
        values[setting] = value;
        applied.emplace_back(setting, value);
    }

    std::map<SkinSetting, long> values;
    // Shows which settings were touched at all, which the map's 0 for an unset one could not.
    std::vector<std::pair<SkinSetting, long>> applied;
};

std::filesystem::path builtinRoot() {
    return testing::builtinSkins() / "Brivex";
}

TEST(SkinSettings, LoadAppliesEveryKeyInItsOwnOrder) {
    TempFolder folder;
    // Works on a copy, so the shipped skin folder is not written to.
    std::filesystem::copy_file(builtinRoot() / "user.ini", folder.path() / "user.ini");
    FakeSkinControls controls;
    loadSkinSettings(folder.path(), true, controls);

    // The built-in root skin; sizes are applied before the colors of their section.
    const std::vector<std::pair<SkinSetting, long>> expected{
        {MaskImage, 1},
        {MaskColor, 16711680},
        {MaskOverlay, 0},
        {MaskInterlace, 1},
        {GaugeVisible, 1},
        {GaugeVibrate, 21},
        {GaugeFlash, 1},
        {GaugeFlashColor, 16744448},
        {NeedleVisible, 1},
        {NeedleAvg, 0},
        {NeedleWidth, 137},
        {NeedleHeight, 120},
        {BarsVisibleInside, 1},
        {BarsVisibleFill, 1},
        {BarsVisibleOutside, 1},
        {BarsVisiblePeakDrop, 1},
        {BarsWidth, 29},
        {BarsColorPeak, 16758359},
        {BarsColorPeakTop, 255},
        {BarsColorPeakMiddle, 33023},
        {BarsColorPeakBottom, 65280},
        {BarsColorCenterFill, 16712583},
        {WaveVisible, 1},
        {WaveWidth, 20},
        {WaveColor, 16101021},
        {ClockVisible, 1},
        {ClockColor, 16774120},
    };
    EXPECT_EQ(controls.applied, expected);
}

// Four outcomes: an empty value is skipped silently; text, a number out of range or a negative
// color is skipped with a warning; spaces around a number are ignored; and a fraction is rounded,
// so 7.5 is applied as 8.
TEST(SkinSettings, MissingOrBadKeysLeaveTheirControlsAlone) {
    TempFolder folder;
    writeText(folder.path() / "user.ini", "[Gauge]\nVisible=\nVibrate=abc\nFlash=1\n"
                                          "[Needle]\nWidth=999\nHeight= 112 \n"
                                          "[Wave]\nColor=-1\nWidth=7.5\n");
    FakeSkinControls controls;
    ::testing::internal::CaptureStderr();
    loadSkinSettings(folder.path(), true, controls);
    const std::string warnings = ::testing::internal::GetCapturedStderr();

    const std::vector<std::pair<SkinSetting, long>> expected{
        {GaugeFlash, 1}, {NeedleHeight, 112}, {WaveWidth, 8}};
    // A skipped key must not appear even with a 0, since that would overwrite what the control
    // already shows.
    EXPECT_EQ(controls.applied, expected);
    // One line for each value that is there but unusable; an empty value is just absent.
    EXPECT_NE(warnings.find("[Gauge] Vibrate=abc"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("[Needle] Width=999"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("[Wave] Color=-1"), std::string::npos) << warnings;
    // The counterpart of the three checks above: the empty Visible must not be mentioned.
    EXPECT_EQ(warnings.find("Visible"), std::string::npos) << warnings;
}

// The copying works both ways, whichever of the two files is asked for.
TEST(SkinSettings, AMissingFileIsFirstCopiedFromTheOther) {
    for (const bool user : {true, false}) {
        TempFolder folder;
        const auto chosen = skinSettingsFile(folder.path(), user);
        const auto other = skinSettingsFile(folder.path(), !user);
        writeText(other, "[Clock]\nVisible=0\n");
        FakeSkinControls controls;
        loadSkinSettings(folder.path(), user, controls);
        // The chosen file now exists with the same text, and its one key is the only one applied.
        EXPECT_EQ(readText(chosen), "[Clock]\nVisible=0\n") << chosen;
        EXPECT_EQ(controls.applied, (std::vector<std::pair<SkinSetting, long>>{{ClockVisible, 0}}));
    }
}

// Without a source to copy from, no file is made up and no control is reset.
TEST(SkinSettings, NeitherFileChangesNothingAndWarnsOnce) {
    TempFolder folder;
    FakeSkinControls controls;
    ::testing::internal::CaptureStderr();
    loadSkinSettings(folder.path(), true, controls);
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(controls.applied.empty());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "user.ini"));
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
    // rfind with position 0 can match only at the very start, so this tests the prefix.
    EXPECT_EQ(warnings.rfind("sorvane: warning: ", 0), 0u) << warnings;
}

TEST(SkinSettings, SaveWritesANewFileInSchemaOrder) {
    TempFolder folder;
    FakeSkinControls controls;
    // Numbers the settings in the order of skinSettingKeys(), so a swapped or dropped key shows up
    // as a wrong number in the file. Counting starts at 1 because the fake answers 0 for a setting
    // it does not have.
    long next = 1;
    for (const SkinSettingKey& key : skinSettingKeys()) {
        controls.values[key.setting] = next++;
    }
    saveSkinSettings(folder.path() / "user.ini", controls);
    EXPECT_EQ(readText(folder.path() / "user.ini"),
              "[Mask]\nImage=1\nColor=2\nOverlay=3\nInterlace=4\n"
              "[Gauge]\nVisible=5\nVibrate=6\nFlash=7\nFlashColor=8\n"
              "[Needle]\nVisible=9\nAvg=10\nWidth=11\nHeight=12\n"
              "[Bars]\nVisibleInside=13\nVisibleFill=14\nVisibleOutside=15\nVisiblePeakDrop=16\n"
              "ColorPeak=17\nColorPeakTop=18\nColorPeakMiddle=19\nColorPeakBottom=20\n"
              "ColorCenterFill=21\nWidth=22\n"
              "[Wave]\nVisible=23\nColor=24\nWidth=25\n"
              "[Clock]\nVisible=26\nColor=27\n");
}

TEST(SkinSettings, SaveRewritesAnExistingFileInPlace) {
    TempFolder folder;
    const auto file = folder.path() / "user.ini";
    std::filesystem::copy_file(builtinRoot() / "user.ini", file);
    FakeSkinControls reread;
    // Fills the fake with every value of the file first. Without this, saving would write 0 for
    // the settings not changed below.
    loadSkinSettings(folder.path(), true, reread);
    reread.values[BarsWidth] = 40;
    reread.values[BarsVisibleFill] = 0;
    saveSkinSettings(file, reread);

    // The shipped files keep their own Bars order; only the two values change.
    std::string expected = readText(builtinRoot() / "user.ini");
    // The lengths 13 and 8 are those of the texts searched for. "Width=29" is found only in Bars,
    // as Needle has 137 and Wave 20.
    expected.replace(expected.find("VisibleFill=1"), 13, "VisibleFill=0");
    expected.replace(expected.find("Width=29"), 8, "Width=40");
    EXPECT_EQ(readText(file), expected);
}

} // namespace
} // namespace sorvane
