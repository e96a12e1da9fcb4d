#include "host/settings_store.h"

#include "platform/ini_file.h"
#include "platform/pixel_measure.h"

namespace sorvane {

std::filesystem::path settingsFile(const std::filesystem::path& programFolder,
                                   std::string_view name) {
    return programFolder /
           (name.empty() ? std::string("vu.ini") : "vu-" + std::string(name) + ".ini");
}

void writePositionKeys(const std::filesystem::path& file, float topPx, float leftPx, float widthPx,
                       float heightPx) {
    writeini("Position", "Top", formatPixelMeasure(topPx), file);
    writeini("Position", "Left", formatPixelMeasure(leftPx), file);
    writeini("Position", "Width", formatPixelMeasure(widthPx), file);
    writeini("Position", "Height", formatPixelMeasure(heightPx), file);
}

} // namespace sorvane
