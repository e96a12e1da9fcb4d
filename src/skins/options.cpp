/*
 * Holds one fixed table with a row for each option: where it is stored, its range and default, how
 * it reaches the page and which Options field carries it. The small builder functions fill the
 * rows at compile time. Reading, writing and resetting an option all go through its row, found by
 * using the setting's number as the index, so the table must keep the order of the Setting enum. A
 * compile-time check at the end enforces that order. A new option therefore needs an enumerator, a
 * field and a row, the first and last at matching places.
 */
#include "skins/options.h"

#include <array>

namespace sorvane {

namespace {

using enum Setting;
using enum OptionKind;
using enum PageWrite;

// The largest value of three 8-bit channels; a color above it is outside the range its row
// declares.
constexpr int kMaxColor = 0xFFFFFF;

// The field's type is bool, so a number's field passed here does not compile. A flag row is never
// late, since there is no parameter for it.
constexpr OptionKey flag(Setting setting, OptionFile file, const char* section, const char* key,
                         bool fallback, const char* input, PageWrite write, bool Options::*field) {
    // Values go in by position, in the order OptionKey declares its members. Neighbors of one
    // type, such as min, max and fallback, would swap without a compile error. The default is
    // stored as 0 or 1 so that flags and numbers share one int column.
    return {setting,          file,  section, key,   Flag,  0,      1,
            fallback ? 1 : 0, input, write,   false, field, nullptr};
}

// A row built here leaves the flag pointer null, which is how the accessors below know to use the
// int field.
constexpr OptionKey number(Setting setting, OptionFile file, const char* section, const char* key,
                           int min, int max, int fallback, const char* input, PageWrite write,
                           int Options::*field, bool late = false) {
    return {setting,  file,  section, key,  Integer, min,  max,
            fallback, input, write,   late, nullptr, field};
}

// Colors are ints in the same kind of field as numbers; the kind and the fixed range from 0 to
// kMaxColor set them apart.
constexpr OptionKey color(Setting setting, OptionFile file, const char* section, const char* key,
                          int fallback, const char* input, PageWrite write, int Options::*field,
                          bool late = false) {
    return {setting,  file,  section, key,  Color,   0,    kMaxColor,
            fallback, input, write,   late, nullptr, field};
}

// OptionFile gets aliases instead of a using enum because its None would clash with the None of
// PageWrite. The Size row spells out OptionFile::None for the same reason.
constexpr OptionFile kSkin = OptionFile::Skin;
constexpr OptionFile kSettings = OptionFile::Settings;
// Makes the last argument readable in the rows. PeakDropColor, for example, stands before
// BarsWidth in the table but is marked to be applied after it.
constexpr bool kLate = true;

// The defaults are what the options dialog shows before any file is read.
constexpr std::array<OptionKey, 41> kKeys{{
    flag(ShowMask, kSkin, "Mask", "Image", false, "showmask", Own, &Options::showMask),
    color(MaskColor, kSkin, "Mask", "Color", 0x0040B100, "maskcolor", Own, &Options::maskColor),
    flag(MaskOverlay, kSkin, "Mask", "Overlay", false, "showinterlacedsmooth", Own,
         &Options::maskOverlay),
    flag(MaskInterlace, kSkin, "Mask", "Interlace", false, "showinterlaced", Own,
         &Options::maskInterlace),
    flag(ShowGauge, kSkin, "Gauge", "Visible", true, "showguage", Set, &Options::showGauge),
    number(Vibrate, kSkin, "Gauge", "Vibrate", 0, 200, 50, "vibratepixels", Set, &Options::vibrate),
    flag(ShowFlash, kSkin, "Gauge", "Flash", true, "showflash", Set, &Options::showFlash),
    color(FlashColor, kSkin, "Gauge", "FlashColor", 0x00FF8000, "flashcolor", Set,
          &Options::flashColor),
    flag(Smooth, kSkin, "Gauge", "Smooth", false, "smoothimages", Set, &Options::smooth),
    flag(ShowNeedle, kSkin, "Needle", "Visible", true, "showneedle", Set, &Options::showNeedle),
    flag(NeedleAverage, kSkin, "Needle", "Avg", false, "showneedleaverage", Set,
         &Options::needleAverage),
    number(NeedleWidth, kSkin, "Needle", "Width", 10, 210, 100, "showneedlewidth", Own,
           &Options::needleWidth),
    number(NeedleHeight, kSkin, "Needle", "Height", 100, 150, 100, "showneedleheight", Own,
           &Options::needleHeight),
    flag(ShowBarsInside, kSkin, "Bars", "VisibleInside", true, "showbarsinner", Set,
         &Options::showBarsInside),
    flag(ShowBarsFill, kSkin, "Bars", "VisibleFill", false, "showbarsfill", Set,
         &Options::showBarsFill),
    flag(ShowBarsOutside, kSkin, "Bars", "VisibleOutside", false, "showbarsouter", Set,
         &Options::showBarsOutside),
    flag(ShowPeakDrop, kSkin, "Bars", "VisiblePeakDrop", true, "showpeakdrop", Set,
         &Options::showPeakDrop),
    color(PeakDropColor, kSkin, "Bars", "ColorPeak", 0x00FFFFFF, "peakdropcolor", Set,
          &Options::peakDropColor, kLate),
    color(BarsTopColor, kSkin, "Bars", "ColorPeakTop", 0x000000FF, "barscolor1", Set,
          &Options::barsTopColor, kLate),
    color(BarsMiddleColor, kSkin, "Bars", "ColorPeakMiddle", 0x0000FFFF, "barscolor2", Set,
          &Options::barsMiddleColor, kLate),
    color(BarsBottomColor, kSkin, "Bars", "ColorPeakBottom", 0x0000FF00, "barscolor3", Set,
          &Options::barsBottomColor, kLate),
    color(BarsFillColor, kSkin, "Bars", "ColorCenterFill", 0x00FFFFFF, "showbarsfillcolor", Set,
          &Options::barsFillColor, kLate),
    number(BarsWidth, kSkin, "Bars", "Width", 10, 200, 26, "barswidth", Set, &Options::barsWidth),
    flag(ShowWave, kSkin, "Wave", "Visible", true, "showpeakwave", Set, &Options::showWave),
    color(WaveColor, kSkin, "Wave", "Color", 0x00FFFFFF, "peakwavecolor", Set, &Options::waveColor,
          kLate),
    number(WaveWidth, kSkin, "Wave", "Width", 5, 50, 15, "peakwavewidth", Set, &Options::waveWidth),
    flag(ShowClock, kSkin, "Clock", "Visible", true, "showdate", Poke, &Options::showClock),
    color(ClockColor, kSkin, "Clock", "Color", 0x00FFFFFF, "datecolor", Set, &Options::clockColor),

    flag(OnTop, kSettings, "Startup", "OnTop", true, nullptr, Own, &Options::onTop),
    flag(PlayControls, kSettings, "Startup", "PlayPause", true, nullptr, None,
         &Options::playControls),
    flag(AnimateSilence, kSettings, "Startup", "AnimateSilence", true, "showscreensaver", Poke,
         &Options::animateSilence),
    flag(ScreenSaver, kSettings, "Startup", "ScreenSaver", false, nullptr, Own,
         &Options::screenSaver),
    number(ScreenSaverLevel, kSettings, "Startup", "ScreenSaverSlider", 0, 200, 50, nullptr, None,
           &Options::screenSaverLevel),
    flag(ScreenSaverWithPeak, kSettings, "Startup", "ScreenSaverwPeak", true, nullptr, None,
         &Options::screenSaverWithPeak),
    color(ScreenSaverPeakColor, kSettings, "Startup", "ScreenSaverwPeakColor", 0x00FF8000, nullptr,
          None, &Options::screenSaverPeakColor),
    number(Opacity, kSettings, "Startup", "Opacity", 25, 255, 255, nullptr, Own, &Options::opacity,
           kLate),
    flag(CycleOpacity, kSettings, "Startup", "OpacityCycle", false, nullptr, Own,
         &Options::cycleOpacity),
    flag(CycleWithPeak, kSettings, "Startup", "OpacityCyclewPeak", true, nullptr, None,
         &Options::cycleWithPeak),
    number(CycleLow, kSettings, "Startup", "OpacityCycleSlider1", 25, 255, 128, nullptr, Own,
           &Options::cycleLow),
    number(CycleHigh, kSettings, "Startup", "OpacityCycleSlider2", 25, 255, 255, nullptr, Own,
           &Options::cycleHigh),

    // The largest size is the screen's width, known only while the program runs.
    number(Size, OptionFile::None, nullptr, nullptr, 3000, 4000, 3000, nullptr, Own,
           &Options::size),
}};

} // namespace

// The fields have no initializers of their own, so a field without a row would stay indeterminate,
// and comparing two Options would read it.
Options::Options() {
    for (const OptionKey& key : kKeys) {
        setOptionValue(*this, key.setting, key.fallback);
    }
}

// The span only views the table, which lives as long as the program, so callers may keep it.
std::span<const OptionKey> optionKeys() {
    return kKeys;
}

const OptionKey& optionKey(Setting setting) {
    // There is no bounds check: the setting must be a declared enumerator. ShowMask gives row 0
    // and Size row 40.
    return kKeys[static_cast<std::size_t>(setting)];
}

int optionValue(const Options& options, Setting setting) {
    const OptionKey& key = optionKey(setting);
    // Exactly one of the two member pointers is set in each row, so a null flag means that number
    // is valid.
    return key.flag != nullptr ? (options.*key.flag ? 1 : 0) : options.*key.number;
}

// The row's min and max are not applied here, so the value must already be in range. Nobody is
// notified either; this only writes the field.
void setOptionValue(Options& options, Setting setting, int value) {
    const OptionKey& key = optionKey(setting);
    if (key.flag != nullptr) {
        // Any nonzero value turns the flag on, so a 5 stored here reads back as 1.
        options.*key.flag = value != 0;
    } else {
        options.*key.number = value;
    }
}

// The table is indexed by the setting.
static_assert([] {
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        // Two swapped rows fail here, and so does a row left out: the array's unfilled last entry
        // is zeroed, so its setting is 0 where 40 is expected.
        if (static_cast<std::size_t>(kKeys[i].setting) != i) {
            return false;
        }
    }
    // The count is taken from Size, so Size has to stay the last enumerator: 40 + 1 matches the 41
    // rows.
    return kKeys.size() == static_cast<std::size_t>(Setting::Size) + 1;
}());

} // namespace sorvane
