#pragma once

#include <filesystem>
#include <span>

namespace sorvane {

// One value of a skin's settings: which layers show, in which colors and sizes.
enum class SkinSetting {
    MaskImage,
    MaskColor,
    MaskOverlay,
    MaskInterlace,
    GaugeVisible,
    GaugeVibrate,
    GaugeFlash,
    GaugeFlashColor,
    NeedleVisible,
    NeedleAvg,
    NeedleWidth,
    NeedleHeight,
    BarsVisibleInside,
    BarsVisibleFill,
    BarsVisibleOutside,
    BarsVisiblePeakDrop,
    BarsColorPeak,
    BarsColorPeakTop,
    BarsColorPeakMiddle,
    BarsColorPeakBottom,
    BarsColorCenterFill,
    BarsWidth,
    WaveVisible,
    WaveColor,
    WaveWidth,
    ClockVisible,
    ClockColor,
};

enum class SettingKind { Flag, Integer, Color };

struct SkinSettingKey {
    SkinSetting setting;
    const char* section;
    const char* key;
    SettingKind kind;
    long min;
    long max;
};

// Every key in the order the files are written, which is also the order a new file lists them.
std::span<const SkinSettingKey> skinSettingKeys();
// The same keys in the order a file is applied to the controls.
std::span<const SkinSetting> skinSettingLoadOrder();
const SkinSettingKey& skinSettingKey(SkinSetting setting);

// The controls that hold a skin's settings (the options dialog's check boxes, sliders and
// swatches).
class SkinControls {
public:
    virtual ~SkinControls() = default;
    // Flags as 0 or 1, sliders as their position, colors as 0x00BBGGRR.
    virtual long skinSetting(SkinSetting setting) const = 0;
    // Sets the control as a user would, so its change handling runs when the value changes;
    // a color is stored and always poked, changed or not.
    virtual void applySkinSetting(SkinSetting setting, long value) = 0;
};

// user.ini (user true) or skin.ini (user false) of a skin folder.
std::filesystem::path skinSettingsFile(const std::filesystem::path& skinFolder, bool user);

// Applies a skin folder's user or skin settings file to the controls. A missing chosen file is
// first made as a copy of the other one. Keys that are missing or do not convert leave their
// controls as they are. Never throws.
void loadSkinSettings(const std::filesystem::path& skinFolder, bool user, SkinControls& controls);

// Writes every key from the controls; keys already in the file are rewritten where they stand.
void saveSkinSettings(const std::filesystem::path& file, const SkinControls& controls);

} // namespace sorvane
