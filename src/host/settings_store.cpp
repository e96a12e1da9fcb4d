#include "host/settings_store.h"

#include "platform/ini_file.h"
#include "platform/pixel_measure.h"

namespace sorvane {

std::filesystem::path settingsFile(const std::filesystem::path& programFolder,
                                   std::string_view name) {
    return programFolder /
           (name.empty() ? std::string("vu.ini") : "vu-" + std::string(name) + ".ini");
}

MeterSettings storedMeterSettings(const std::filesystem::path& file) {
    const IniDocument settings(file);
    return meterSettingsFromText(
        settings.read("Meter", "Type"), settings.read("Meter", "Reference"),
        settings.read("Meter", "Alignment"), settings.read("Meter", "Readout"));
}

void writePositionKeys(const std::filesystem::path& file, float topPx, float leftPx, float widthPx,
                       float heightPx) {
    // One replacement of the file for the four: a file that cannot be written says so once,
    // and a kill never leaves a place of which only some keys were saved.
    IniDocument settings(file);
    settings.write("Position", "Top", formatPixelMeasure(topPx));
    settings.write("Position", "Left", formatPixelMeasure(leftPx));
    settings.write("Position", "Width", formatPixelMeasure(widthPx));
    settings.write("Position", "Height", formatPixelMeasure(heightPx));
    settings.save();
}

} // namespace sorvane
