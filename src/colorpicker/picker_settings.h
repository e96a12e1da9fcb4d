#pragma once

#include "colorpicker/ole_color.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace sorvane {

// The picker's remembered settings in the user's own settings store: the last color and view in
// section "Initialize", the recent colors in section "RecentColors", keys and section carrying
// the context suffix ("_" and the context) when a context is given. A key that is not there reads
// as "-".
class PickerSettings {
public:
    PickerSettings(std::filesystem::path file, std::string_view context);

    // $XDG_CONFIG_HOME/sorvane/ColorDialog.ini (~/.config when that is not set), or nothing
    // when there is no home to keep it in.
    static std::filesystem::path defaultFile();

    std::string readInitialize(std::string_view key) const;
    void writeInitialize(std::string_view key, std::string_view value) const;
    // Recent color n, counting from 1.
    std::string readRecent(int n) const;
    void writeRecent(int n, OleColor color) const;
    void forgetRecent(int n) const;

    const std::filesystem::path& file() const { return file_; }

private:
    std::string read(std::string_view section, std::string_view key) const;
    void write(std::string_view section, std::string_view key, std::string_view value) const;

    std::filesystem::path file_;
    std::string suffix_;
};

} // namespace sorvane
