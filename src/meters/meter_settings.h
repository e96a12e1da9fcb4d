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

// The wheel over the right gauge in a standard type: each notch away from the user lowers
// the zero by half a dB, so the needle reads higher, and each notch toward raises it; the K and
// skin types keep theirs. Within -30 ... -8 dBFS.
MeterSettings withZeroTurned(MeterSettings settings, int notchesAway);
// The zero the type takes from the user's levels, as vu.ini keeps it: "Reference" or
// "Alignment"; nothing for the types with a zero of their own.
std::optional<std::string_view> zeroKey(MeterType type);

// What the command line chose for one run, over the stored settings.
struct MeterChoice {
    std::optional<MeterType> type;
    std::optional<double> zeroDbfs;
};
MeterSettings chosenFor(MeterSettings stored, const MeterChoice& choice);

} // namespace sorvane
