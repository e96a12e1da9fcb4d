#pragma once

#include <span>

namespace sorvane {

// Every option of the meter by what it means. The skin's own look is stored per skin (user.ini
// or skin.ini); the global options in the settings file's [Startup] section; the size belongs
// to the window and is only held here while the program runs.
enum class Setting {
    ShowMask,
    MaskColor,
    MaskOverlay,
    MaskInterlace,
    ShowGauge,
    Vibrate,
    ShowFlash,
    FlashColor,
    Smooth,
    ShowNeedle,
    NeedleAverage,
    NeedleWidth,
    NeedleHeight,
    ShowBarsInside,
    ShowBarsFill,
    ShowBarsOutside,
    ShowPeakDrop,
    PeakDropColor,
    BarsTopColor,
    BarsMiddleColor,
    BarsBottomColor,
    BarsFillColor,
    BarsWidth,
    ShowWave,
    WaveColor,
    WaveWidth,
    ShowClock,
    ClockColor,
    OnTop,
    PlayControls,
    AnimateSilence,
    ScreenSaver,
    ScreenSaverLevel,
    ScreenSaverWithPeak,
    ScreenSaverPeakColor,
    Opacity,
    CycleOpacity,
    CycleWithPeak,
    CycleLow,
    CycleHigh,
    Size,
};

// The options as values. A default-made Options holds every option's default.
struct Options {
    Options();

    bool showMask;
    int maskColor;
    bool maskOverlay;
    bool maskInterlace;
    bool showGauge;
    int vibrate;
    bool showFlash;
    int flashColor;
    // The skin's images are scaled with filtering: for faces drawn far larger than a gauge.
    bool smooth;
    bool showNeedle;
    bool needleAverage;
    int needleWidth;
    int needleHeight;
    bool showBarsInside;
    bool showBarsFill;
    bool showBarsOutside;
    bool showPeakDrop;
    int peakDropColor;
    int barsTopColor;
    int barsMiddleColor;
    int barsBottomColor;
    int barsFillColor;
    int barsWidth;
    bool showWave;
    int waveColor;
    int waveWidth;
    bool showClock;
    int clockColor;

    bool onTop;
    bool playControls;
    bool animateSilence;
    bool screenSaver;
    int screenSaverLevel;
    bool screenSaverWithPeak;
    int screenSaverPeakColor;
    int opacity;
    bool cycleOpacity;
    bool cycleWithPeak;
    int cycleLow;
    int cycleHigh;

    // The window width in twips.
    int size;

    bool operator==(const Options&) const = default;
};

enum class OptionFile { Skin, Settings, None };
enum class OptionKind { Flag, Integer, Color };
// How the value reaches its page input: set (the input's click handler runs on its own), set
// and clicked, or by rules of its own (the option's effects).
enum class PageWrite { Set, Poke, Own, None };

struct OptionKey {
    Setting setting;
    OptionFile file;
    const char* section;
    const char* key;
    OptionKind kind;
    int min;
    int max;
    int fallback;
    const char* pageInput;
    PageWrite write;
    // Applied after the other keys of its section when a file is read: a color after the size
    // it is drawn with, the opacity after the cycle that may reset it.
    bool late;
    bool Options::*flag;
    int Options::*number;
};

// Every option, in the order a new file lists them.
std::span<const OptionKey> optionKeys();
const OptionKey& optionKey(Setting setting);

// A flag as 0 or 1, a number as it is.
int optionValue(const Options& options, Setting setting);
void setOptionValue(Options& options, Setting setting, int value);

} // namespace sorvane
