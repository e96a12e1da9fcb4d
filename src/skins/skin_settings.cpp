/*
 * Ties each skin setting to an ini section, key and range, and moves values between a skin
 * folder's file and the controls. Loading makes sure the chosen file exists, then walks
 * kLoadOrder, finds each setting's row in kKeys and hands over the values that convert and lie in
 * range. Saving walks kKeys itself, so the row order is the write order. Both tables are constant
 * and nothing is kept between calls.
 */
#include "skins/skin_settings.h"

#include "platform/ini_file.h"
#include "skins/stored_value.h"

#include <array>
#include <cstdio>
#include <string>
#include <system_error>

namespace sorvane {

namespace fs = std::filesystem;

namespace {

using enum SkinSetting;
using enum SettingKind;

// Colors are 0x00BBGGRR, so the top byte stays zero and the largest value is 16777215.
constexpr long kMaxColor = 0xFFFFFF;

// The bounds are inclusive and alone decide what loading accepts; the kind is not consulted here.
// A new setting needs a row here and an entry in kLoadOrder. If the array size is raised without
// adding the row, the last element is zero-filled, with null section and key pointers.
constexpr std::array<SkinSettingKey, 27> kKeys{{
    {MaskImage, "Mask", "Image", Flag, 0, 1},
    {MaskColor, "Mask", "Color", Color, 0, kMaxColor},
    {MaskOverlay, "Mask", "Overlay", Flag, 0, 1},
    {MaskInterlace, "Mask", "Interlace", Flag, 0, 1},
    {GaugeVisible, "Gauge", "Visible", Flag, 0, 1},
    {GaugeVibrate, "Gauge", "Vibrate", Integer, 0, 200},
    {GaugeFlash, "Gauge", "Flash", Flag, 0, 1},
    {GaugeFlashColor, "Gauge", "FlashColor", Color, 0, kMaxColor},
    {NeedleVisible, "Needle", "Visible", Flag, 0, 1},
    {NeedleAvg, "Needle", "Avg", Flag, 0, 1},
    {NeedleWidth, "Needle", "Width", Integer, 10, 210},
    {NeedleHeight, "Needle", "Height", Integer, 100, 150},
    {BarsVisibleInside, "Bars", "VisibleInside", Flag, 0, 1},
    {BarsVisibleFill, "Bars", "VisibleFill", Flag, 0, 1},
    {BarsVisibleOutside, "Bars", "VisibleOutside", Flag, 0, 1},
    {BarsVisiblePeakDrop, "Bars", "VisiblePeakDrop", Flag, 0, 1},
    {BarsColorPeak, "Bars", "ColorPeak", Color, 0, kMaxColor},
    {BarsColorPeakTop, "Bars", "ColorPeakTop", Color, 0, kMaxColor},
    {BarsColorPeakMiddle, "Bars", "ColorPeakMiddle", Color, 0, kMaxColor},
    {BarsColorPeakBottom, "Bars", "ColorPeakBottom", Color, 0, kMaxColor},
    {BarsColorCenterFill, "Bars", "ColorCenterFill", Color, 0, kMaxColor},
    {BarsWidth, "Bars", "Width", Integer, 10, 200},
    {WaveVisible, "Wave", "Visible", Flag, 0, 1},
    {WaveColor, "Wave", "Color", Color, 0, kMaxColor},
    {WaveWidth, "Wave", "Width", Integer, 5, 50},
    {ClockVisible, "Clock", "Visible", Flag, 0, 1},
    {ClockColor, "Clock", "Color", Color, 0, kMaxColor},
}};

// Sizes come before colors within Bars and Wave when a file is applied.
constexpr std::array<SkinSetting, 27> kLoadOrder{
    MaskImage,           MaskColor,           MaskOverlay,        MaskInterlace,
    GaugeVisible,        GaugeVibrate,        GaugeFlash,         GaugeFlashColor,
    NeedleVisible,       NeedleAvg,           NeedleWidth,        NeedleHeight,
    BarsVisibleInside,   BarsVisibleFill,     BarsVisibleOutside, BarsVisiblePeakDrop,
    BarsWidth,           BarsColorPeak,       BarsColorPeakTop,   BarsColorPeakMiddle,
    BarsColorPeakBottom, BarsColorCenterFill, WaveVisible,        WaveWidth,
    WaveColor,           ClockVisible,        ClockColor,
};

// The error_code overload turns a failed query into false instead of an exception, which
// loadSkinSettings relies on to keep its promise not to throw.
bool fileExists(const fs::path& file) {
    std::error_code error;
    return fs::exists(file, error);
}

} // namespace

std::span<const SkinSettingKey> skinSettingKeys() {
    return kKeys;
}

std::span<const SkinSetting> skinSettingLoadOrder() {
    return kLoadOrder;
}

// The reference points into the constant table and stays valid. A setting without a row gets the
// first one, Mask Image.
const SkinSettingKey& skinSettingKey(SkinSetting setting) {
    for (const SkinSettingKey& key : kKeys) {
        if (key.setting == setting) {
            return key;
        }
    }
    return kKeys.front();
}

fs::path skinSettingsFile(const fs::path& skinFolder, bool user) {
    return skinFolder / (user ? "user.ini" : "skin.ini");
}

void loadSkinSettings(const fs::path& skinFolder, bool user, SkinControls& controls) {
    const fs::path file = skinSettingsFile(skinFolder, user);
    if (!fileExists(file)) {
        const fs::path other = skinSettingsFile(skinFolder, !user);
        std::error_code error;
        // The copy is tried without looking at the other file first, so a missing source shows up
        // as a failed copy too. The check that follows only picks the message.
        if (!fs::copy_file(other, file, error)) {
            if (fileExists(other)) {
                std::fprintf(stderr,
                             "sorvane: warning: cannot copy %s to %s: %s; the options keep "
                             "the values they show\n",
                             other.c_str(), file.c_str(), error.message().c_str());
            } else {
                std::fprintf(stderr,
                             "sorvane: warning: %s has neither user.ini nor skin.ini; the "
                             "options keep the values they show\n",
                             skinFolder.c_str());
            }
            // Nothing has been applied yet, so every control is left untouched.
            return;
        }
    }
    for (const SkinSetting setting : kLoadOrder) {
        const SkinSettingKey& key = skinSettingKey(setting);
        // A refused value skips only its own control: Width=5 in Bars is below 10, so that slider
        // stays put and the loop goes on.
        if (const auto value = readStoredInteger(key.section, key.key, file, key.min, key.max)) {
            controls.applySkinSetting(setting, *value);
        }
    }
}

// Values go out in decimal, so the color 0x0000FF is written as 255. Ranges are not checked here;
// a number outside its row's bounds would be written and then refused on the next load.
void saveSkinSettings(const fs::path& file, const SkinControls& controls) {
    for (const SkinSettingKey& key : kKeys) {
        writeini(key.section, key.key, std::to_string(controls.skinSetting(key.setting)), file);
    }
}

} // namespace sorvane
