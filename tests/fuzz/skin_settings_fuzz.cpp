// A skin's settings files from a stranger's archive. The first byte picks the file: even, the
// input is user.ini; odd, it is skin.ini and user.ini is missing, so it is made as a copy.
// Checked: only values in range reach the controls, the copy is byte for byte, and settings
// saved over the hostile file all read back.
#include "fuzz_support.h"

#include "skins/option_files.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using sorvane::OptionFile;
using sorvane::fuzz::check;

// The options the file gives, each checked against its range, over a start where every
// option holds its largest value.
sorvane::Options load(const std::filesystem::path& folder, int& applied) {
    sorvane::Options options;
    for (const auto& key : sorvane::optionKeys()) {
        sorvane::setOptionValue(options, key.setting, key.max);
    }
    const auto file = sorvane::skinSettingsToRead(folder, true);
    applied = 0;
    for (const auto& [setting, value] :
         sorvane::readOptions(sorvane::IniDocument(file), OptionFile::Skin)) {
        const auto& key = sorvane::optionKey(setting);
        check(value >= key.min && value <= key.max,
              std::string("out of range value applied to ") + key.section + "/" + key.key);
        sorvane::setOptionValue(options, setting, value);
        ++applied;
    }
    return options;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool copied = (data[0] & 1) != 0;
    const std::string_view content(reinterpret_cast<const char*>(data) + 1, size - 1);

    const std::filesystem::path folder = sorvane::fuzz::scratchFolder() / "skin";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto user = sorvane::skinSettingsFile(folder, true);
    sorvane::fuzz::writeFile(sorvane::skinSettingsFile(folder, !copied), content);

    int applied = 0;
    const sorvane::Options options = load(folder, applied);
    check(sorvane::fuzz::readFile(user) == content, "user.ini is not the file it was made from");

    // Saved from the options the file just gave, the file must give back exactly that.
    sorvane::IniDocument document(user);
    sorvane::writeOptions(document, OptionFile::Skin, options);
    document.save();
    int reapplied = 0;
    const sorvane::Options reloaded = load(folder, reapplied);
    int skinKeys = 0;
    for (const auto& key : sorvane::optionKeys()) {
        skinKeys += key.file == OptionFile::Skin;
    }
    check(reapplied == skinKeys && reloaded == options, "a saved setting does not read back");
    return 0;
}
