// The user's own settings files edited by hand: the input is the settings file, read as the
// meter's settings (startup options, window position, chosen skin) and as the color picker's.
// Checked: startup options and position values written back over the file read back as they
// were applied; the picker's recent colors are never more than the file's entries.
#include "fuzz_support.h"

#include "colorpicker/picker_settings.h"
#include "colorpicker/recent_colors.h"
#include "platform/ini_file.h"
#include "platform/pixel_measure.h"
#include "skins/skin_folders.h"
#include "skins/startup_options.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using sorvane::StartupOption;
using sorvane::fuzz::check;

constexpr std::size_t kOptions = 12;

class Controls : public sorvane::StartupControls {
public:
    // Values the options accept, so what the file does not set still writes back.
    Controls() {
        values_.fill(25);
        for (StartupOption flag :
             {StartupOption::OnTop, StartupOption::PlayPause, StartupOption::AnimateSilence,
              StartupOption::ScreenSaver, StartupOption::ScreenSaverwPeak,
              StartupOption::OpacityCycle, StartupOption::OpacityCyclewPeak}) {
            values_[index(flag)] = 0;
        }
    }
    long startupOption(StartupOption option) const override { return values_[index(option)]; }
    void applyStartupOption(StartupOption option, long value) override {
        values_[index(option)] = value;
        ++applied_[index(option)];
    }
    int applied(StartupOption option) const { return applied_[index(option)]; }

private:
    static std::size_t index(StartupOption option) { return static_cast<std::size_t>(option); }
    std::array<long, kOptions> values_{};
    std::array<int, kOptions> applied_{};
};

void checkStartupOptions(const std::filesystem::path& file) {
    Controls controls;
    sorvane::applyStartupOptions(file, controls);
    sorvane::writeStartupOptions(file, controls);
    Controls reloaded;
    sorvane::applyStartupOptions(file, reloaded);
    for (std::size_t i = 0; i < kOptions; ++i) {
        const auto option = static_cast<StartupOption>(i);
        long expected = controls.startupOption(option);
        if (option == StartupOption::Opacity &&
            controls.startupOption(StartupOption::OpacityCycle) != 0) {
            expected = 255;
        }
        check(reloaded.applied(option) == 1 && reloaded.startupOption(option) == expected,
              "a startup option does not read back: " + std::to_string(i));
    }
}

void checkPosition(const std::filesystem::path& file) {
    for (const char* key : {"Top", "Left", "Width", "Height"}) {
        const auto stored = sorvane::parsePixelMeasure(sorvane::ReadINI("Position", key, file));
        if (!stored) {
            continue;
        }
        check(std::isfinite(*stored), std::string("a position that is no number: ") + key);
        sorvane::writeini("Position", key, sorvane::formatPixelMeasure(*stored), file);
        const auto back = sorvane::parsePixelMeasure(sorvane::ReadINI("Position", key, file));
        // Seven significant digits are kept.
        check(back && std::fabs(*back - *stored) <= 1e-6f * std::fabs(*stored),
              std::string("a position does not read back: ") + key);
    }
}

void checkSkinPath(const std::filesystem::path& file) {
    const std::string skin = sorvane::ReadINI("Startup", "Skin", file);
    const auto segments = sorvane::skinPathSegments(skin);
    check(segments.top.size() + segments.sub.size() <= skin.size(), "skin path segments grew");
    sorvane::skinFolderOf(sorvane::fuzz::scratchFolder() / "skins", skin);
}

void checkRecentColors(const std::filesystem::path& file) {
    const sorvane::PickerSettings settings(file, "");
    std::vector<std::string> stored;
    for (int n = 1; n <= 16; ++n) {
        stored.push_back(settings.readRecent(n));
    }
    const auto colors = sorvane::recentColorsFromStore(stored, 0);
    check(colors.size() <= stored.size(), "more recent colors than stored entries");
    settings.readInitialize("Color");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = sorvane::fuzz::scratchFolder() / "vu.ini";
    sorvane::fuzz::writeFile(file, {reinterpret_cast<const char*>(data), size});
    checkSkinPath(file);
    checkRecentColors(file);
    checkPosition(file);
    checkStartupOptions(file);
    return 0;
}
