/*
 * Builds a skin's overlay settings by starting from the defaults and letting each usable skin.ini
 * key overwrite its own field. Each key is looked up and checked separately, so one bad value
 * costs only itself.
 */
#include "skins/skin_overlays.h"

#include "platform/ini_file.h"
#include "skins/color_formats.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace sorvane {
namespace {

// One key of the file into value, when it is there and reads as a number within low..high.
template <typename Number>
void readKey(const std::filesystem::path& file, const char* section, const char* key, double low,
             double high, Number& value) {
    const std::string text = ReadINI(section, key, file);
    // Empty text leaves the default without a warning; only text that is there but unusable is
    // reported.
    if (text.empty()) {
        return;
    }
    Number read{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
    // The whole text must be used up: for the integer Color, "255.0" stops at the point and is
    // refused, not cut to 255.
    if (error == std::errc() && end == text.data() + text.size() && std::isfinite(double(read)) &&
        read >= low && read <= high) {
        value = read;
        return;
    }
    std::fprintf(stderr,
                 "sorvane: warning: %s: [%s] %s=%s is not a number from %g to %g; the default "
                 "is kept\n",
                 file.c_str(), section, key, text.c_str(), low, high);
}

} // namespace

SkinOverlays skinOverlays(const std::filesystem::path& skinFolder) {
    const std::filesystem::path file = skinFolder / "skin.ini";
    SkinOverlays overlays;
    readKey(file, "Readout", "X", 0, 1, overlays.readout.x);
    readKey(file, "Readout", "Y", 0, 1, overlays.readout.y);
    // Below the range readKey accepts, so -1 remains only when the key gave no usable value.
    long color = -1;
    readKey(file, "Readout", "Color", 0, 0xFFFFFF, color);
    if (isColorValue(color)) {
        overlays.readoutColor = color;
    }
    readKey(file, "Lamp", "X", 0, 1, overlays.lamp.x);
    readKey(file, "Lamp", "Y", 0, 1, overlays.lamp.y);
    readKey(file, "Lamp", "Size", 0.005, 0.25, overlays.lamp.size);
    return overlays;
}

} // namespace sorvane
