#include "colorpicker/picker_settings.h"

#include "colorpicker/picker_error.h"
#include "platform/ini_file.h"

#include <cstdlib>
#include <system_error>

namespace sorvane {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMissing = "-";

} // namespace

PickerSettings::PickerSettings(fs::path file, std::string_view context)
    // Appended, not "_" + a temporary: GCC 12 takes that for an overlapping copy (-Wrestrict).
    : file_(std::move(file)), suffix_(context.empty() ? "" : std::string("_").append(context)) {}

fs::path PickerSettings::defaultFile() {
    fs::path config;
    // The XDG rule: only an absolute XDG_CONFIG_HOME counts.
    if (const char* home = std::getenv("XDG_CONFIG_HOME"); home != nullptr && *home == '/') {
        config = home;
    } else if (const char* user = std::getenv("HOME"); user != nullptr && *user == '/') {
        config = fs::path(user) / ".config";
    } else {
        return {};
    }
    return config / "sorvane" / "ColorDialog.ini";
}

std::string PickerSettings::read(std::string_view section, std::string_view key) const {
    if (file_.empty()) {
        return std::string(kMissing);
    }
    std::string value = ReadINI(section, key, file_);
    return value.empty() ? std::string(kMissing) : value;
}

void PickerSettings::write(std::string_view section, std::string_view key,
                           std::string_view value) const {
    if (file_.empty()) {
        return;
    }
    std::error_code error;
    fs::create_directories(file_.parent_path(), error);
    if (error) {
        pickerWarning("cannot make " + file_.parent_path().string() + ": " + error.message() +
                      "; the color picker's settings are not kept");
        return;
    }
    writeini(section, key, value, file_);
}

std::string PickerSettings::readInitialize(std::string_view key) const {
    return read("Initialize", std::string(key) + suffix_);
}

void PickerSettings::writeInitialize(std::string_view key, std::string_view value) const {
    write("Initialize", std::string(key) + suffix_, value);
}

std::string PickerSettings::readRecent(int n) const {
    return read("RecentColors" + suffix_, std::to_string(n));
}

void PickerSettings::writeRecent(int n, OleColor color) const {
    write("RecentColors" + suffix_, std::to_string(n), std::to_string(color));
}

void PickerSettings::forgetRecent(int n) const {
    // A missing key reads as "-", so "-" is how a key is deleted: the store's INI module has no
    // deletion, and no reader can tell the two apart.
    if (readRecent(n) != kMissing) {
        write("RecentColors" + suffix_, std::to_string(n), kMissing);
    }
}

} // namespace sorvane
