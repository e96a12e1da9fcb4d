#pragma once

#include "meters/meter_type.h"
#include "meters/reference_level.h"

#include <optional>
#include <string_view>

namespace sorvane {

// The user's choice of meter, as vu.ini's [Meter] group keeps it.
struct MeterSettings {
    MeterType type = MeterType::Skin;
    double referenceDbfs = kDefaultReferenceDbfs;
    double alignmentDbfs = kDefaultAlignmentDbfs;
    // The line of digits on each gauge.
    bool readout = false;
};

// From the stored texts of Type=, Reference=, Alignment= and Readout=; an empty text keeps
// the default, one that names nothing keeps it too with one warning line.
MeterSettings meterSettingsFromText(std::string_view type, std::string_view reference,
                                    std::string_view alignment, std::string_view readout);

// A level given as the zero of the chosen type (--reference): the reference for the VU, the
// alignment for a PPM; the K and skin types keep theirs.
MeterSettings withZeroDbfs(MeterSettings settings, double dbfs);

// What the command line chose for one run, over the stored settings.
struct MeterChoice {
    std::optional<MeterType> type;
    std::optional<double> zeroDbfs;
};
MeterSettings chosenFor(MeterSettings stored, const MeterChoice& choice);

} // namespace sorvane
