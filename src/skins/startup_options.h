#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace sorvane {

// The global options kept in the settings file's [Startup] section.
enum class StartupOption {
    OnTop,
    PlayPause,
    AnimateSilence,
    ScreenSaver,
    ScreenSaverSlider,
    ScreenSaverwPeak,
    ScreenSaverwPeakColor,
    OpacityCycle,
    OpacityCyclewPeak,
    OpacityCycleSlider1,
    OpacityCycleSlider2,
    Opacity,
};

// The controls that hold the global options.
class StartupControls {
public:
    virtual ~StartupControls() = default;
    // Flags as 0 or 1, sliders as their position, the color as 0x00BBGGRR.
    virtual long startupOption(StartupOption option) const = 0;
    // Sets the control as a user would, so its change handling runs when the value changes.
    virtual void applyStartupOption(StartupOption option, long value) = 0;
};

// Applies the [Startup] values that are present and convert, in the order whose side effects
// the program expects (always-on-top first, opacity last). An empty AnimateSilence turns the
// animation off rather than keeping it on.
void applyStartupOptions(const std::filesystem::path& settingsFile, StartupControls& controls);

// Writes the [Startup] options. While opacity cycling is on, the stored opacity is 255: the
// slider then only shows a moment of the cycle.
void writeStartupOptions(const std::filesystem::path& settingsFile,
                         const StartupControls& controls);

// The skin path stored as Skin, from the page's changeskin value ("skins\Brivex\Red\" gives
// "Brivex\Red\").
std::string skinPathFromPage(std::string_view changeskin);

} // namespace sorvane
