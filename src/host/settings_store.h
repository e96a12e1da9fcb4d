#pragma once

#include "platform/pixel_measure.h"

#include <filesystem>

namespace sorvane {

// The four window keys, always written together and in this order.
void writePositionKeys(const std::filesystem::path& file, float topPx, float leftPx,
                       float widthPx, float heightPx);

} // namespace sorvane
