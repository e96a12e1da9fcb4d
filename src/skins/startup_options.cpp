/*
 * Moves the global options between the settings file and the controls. Loading follows
 * kApplyOrder, which also holds each key's name and range; saving follows kWriteOrder and looks
 * the names up in the first table. A new option therefore belongs in both.
 */
#include "skins/startup_options.h"

#include "platform/ini_file.h"
#include "skins/stored_value.h"

#include <array>

namespace sorvane {

namespace {

using enum StartupOption;

struct StartupKey {
    StartupOption option;
    const char* key;
    long min;
    long max;
};

constexpr const char* kSection = "Startup";

constexpr std::array<StartupKey, 12> kApplyOrder{{
    {OnTop, "OnTop", 0, 1},
    {PlayPause, "PlayPause", 0, 1},
    {AnimateSilence, "AnimateSilence", 0, 1},
    {ScreenSaver, "ScreenSaver", 0, 1},
    {ScreenSaverSlider, "ScreenSaverSlider", 0, 200},
    {ScreenSaverwPeak, "ScreenSaverwPeak", 0, 1},
    {ScreenSaverwPeakColor, "ScreenSaverwPeakColor", 0, 0xFFFFFF},
    {OpacityCycle, "OpacityCycle", 0, 1},
    {OpacityCyclewPeak, "OpacityCyclewPeak", 0, 1},
    {OpacityCycleSlider1, "OpacityCycleSlider1", 25, 255},
    {OpacityCycleSlider2, "OpacityCycleSlider2", 25, 255},
    {Opacity, "Opacity", 25, 255},
}};

// The file lists Opacity before the cycle keys.
constexpr std::array<StartupOption, 12> kWriteOrder{
    OnTop,
    PlayPause,
    AnimateSilence,
    ScreenSaver,
    ScreenSaverSlider,
    ScreenSaverwPeak,
    ScreenSaverwPeakColor,
    Opacity,
    OpacityCycle,
    OpacityCyclewPeak,
    OpacityCycleSlider1,
    OpacityCycleSlider2,
};

// The empty name is a fallback that kWriteOrder never reaches, as its options all have a row.
const char* keyName(StartupOption option) {
    for (const StartupKey& key : kApplyOrder) {
        if (key.option == option) {
            return key.key;
        }
    }
    return "";
}

} // namespace

void applyStartupOptions(const std::filesystem::path& settingsFile, StartupControls& controls) {
    for (const StartupKey& key : kApplyOrder) {
        // This has to come before readStoredInteger, which would skip an empty value and leave the
        // control alone. Text that is present but does not convert still takes that path.
        if (key.option == AnimateSilence && ReadINI(kSection, key.key, settingsFile).empty()) {
            controls.applyStartupOption(AnimateSilence, 0);
            continue;
        }
        if (const auto value =
                readStoredInteger(kSection, key.key, settingsFile, key.min, key.max)) {
            controls.applyStartupOption(key.option, *value);
        }
    }
}

void writeStartupOptions(const std::filesystem::path& settingsFile,
                         const StartupControls& controls) {
    for (const StartupOption option : kWriteOrder) {
        long value = controls.startupOption(option);
        // Only the written number changes, not the control: with the cycle on and the slider at
        // 90, the file gets 255.
        if (option == Opacity && controls.startupOption(OpacityCycle) != 0) {
            value = 255;
        }
        writeini(kSection, keyName(option), std::to_string(value), settingsFile);
    }
}

std::string skinPathFromPage(std::string_view changeskin) {
    constexpr std::string_view prefix = "skins\\";
    std::string path(changeskin);
    // The prefix is removed wherever it occurs, not just at the start. The search resumes at the
    // erased position, so a repeat that moves up into it is found: "skins\skins\Red\" gives
    // "Red\".
    for (auto at = path.find(prefix); at != std::string::npos; at = path.find(prefix, at)) {
        path.erase(at, prefix.size());
    }
    return path;
}

} // namespace sorvane
