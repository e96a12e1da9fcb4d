// A skin's settings files from a stranger's archive. The first byte picks the file: even, the
// input is user.ini; odd, it is skin.ini and user.ini is missing, so it is made as a copy.
// Checked: only values in range reach the controls, the copy is byte for byte, and settings
// saved over the hostile file all read back.
#include "fuzz_support.h"

#include "skins/skin_settings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using sorvane::SkinSetting;
using sorvane::fuzz::check;

class Controls : public sorvane::SkinControls {
public:
    Controls() {
        for (const auto& key : sorvane::skinSettingKeys()) {
            values_[index(key.setting)] = key.max;
        }
    }
    long skinSetting(SkinSetting setting) const override { return values_[index(setting)]; }
    void applySkinSetting(SkinSetting setting, long value) override {
        const auto& key = sorvane::skinSettingKey(setting);
        check(value >= key.min && value <= key.max,
              std::string("out of range value applied to ") + key.section + "/" + key.key);
        values_[index(setting)] = value;
        ++applied_[index(setting)];
    }
    int applied(SkinSetting setting) const { return applied_[index(setting)]; }

private:
    static std::size_t index(SkinSetting setting) { return static_cast<std::size_t>(setting); }
    std::array<long, 32> values_{};
    std::array<int, 32> applied_{};
};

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

    Controls controls;
    sorvane::loadSkinSettings(folder, true, controls);
    check(sorvane::fuzz::readFile(user) == content, "user.ini is not the file it was made from");

    // Saved from the controls the file just filled, the file must give back exactly that.
    sorvane::saveSkinSettings(user, controls);
    Controls reloaded;
    sorvane::loadSkinSettings(folder, true, reloaded);
    for (const auto& key : sorvane::skinSettingKeys()) {
        check(reloaded.applied(key.setting) == 1 &&
                  reloaded.skinSetting(key.setting) == controls.skinSetting(key.setting),
              std::string("a saved setting does not read back: ") + key.section + "/" + key.key);
    }
    return 0;
}
