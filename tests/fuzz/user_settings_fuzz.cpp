// The user's own settings files edited by hand: the input is the settings file, read as the
// meter's settings (startup options, window position, chosen skin) and as the color picker's.
// Checked: startup options and position values written back over the file read back as they
// were applied; the picker's recent colors are never more than the file's entries.
#include "fuzz_support.h"

#include "colorpicker/picker_settings.h"
#include "colorpicker/recent_colors.h"
#include "platform/ini_file.h"
#include "platform/pixel_measure.h"
#include "skins/option_files.h"
#include "skins/skin_folders.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using sorvane::fuzz::check;

// Values applied from the file, written back over it, must read back as they were applied.
void checkStartupOptions(const std::filesystem::path& file) {
    using sorvane::OptionFile;
    sorvane::Options options;
    const auto applied = sorvane::readOptions(sorvane::IniDocument(file), OptionFile::Settings);
    for (const auto& [setting, value] : applied) {
        const auto& key = sorvane::optionKey(setting);
        check(value >= key.min && value <= key.max,
              std::string("out of range value applied to ") + key.key);
        sorvane::setOptionValue(options, setting, value);
    }
    sorvane::IniDocument document(file);
    sorvane::writeOptions(document, OptionFile::Settings, options);
    document.save();
    sorvane::Options reloaded;
    for (const auto& [setting, value] :
         sorvane::readOptions(sorvane::IniDocument(file), OptionFile::Settings)) {
        sorvane::setOptionValue(reloaded, setting, value);
    }
    if (options.cycleOpacity) {
        options.opacity = 255;
    }
    check(reloaded == options, "a startup option does not read back");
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
