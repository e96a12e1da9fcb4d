#pragma once

#include "meters/meter_settings.h"
#include "platform/pixel_measure.h"

#include <filesystem>
#include <string_view>

namespace sorvane {

// The settings file of the meter called `name` in the program folder: vu.ini for the default
// meter (""), vu-NAME.ini beside it for a named one, so skins and their user settings stay
// shared while each meter keeps its own options, source and place.
std::filesystem::path settingsFile(const std::filesystem::path& programFolder,
                                   std::string_view name);

// The meter type, its zeros and the readout as the settings file keeps them in [Meter].
MeterSettings storedMeterSettings(const std::filesystem::path& file);

// The four window keys, always written together and in this order.
void writePositionKeys(const std::filesystem::path& file, float topPx, float leftPx, float widthPx,
                       float heightPx);

} // namespace sorvane
