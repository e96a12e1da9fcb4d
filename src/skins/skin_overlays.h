#pragma once

#include "page/gauge_overlays.h"

#include <filesystem>
#include <optional>

namespace sorvane {

// Where a skin puts the meter's readout and clip lamps, from its skin.ini:
//   [Readout] X=0.5  Y=0.8  Color=1711134    the line's centre and baseline, its color
//   [Lamp]    X=0.92 Y=0.1  Size=0.035       the lamp's centre and side (of the gauge's width)
// as fractions of the left gauge, which the right one mirrors. A key left out keeps its
// default; a value that does not read is said in one warning line and keeps it too.
struct SkinOverlays {
    ReadoutPlace readout;
    // 0x00BBGGRR as the skin file stores colors; none for the clock's color.
    std::optional<long> readoutColor;
    LampPlace lamp;
    bool operator==(const SkinOverlays&) const = default;
};

SkinOverlays skinOverlays(const std::filesystem::path& skinFolder);

} // namespace sorvane
