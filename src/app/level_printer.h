#pragma once

#include "meters/meter_type.h"
#include "platform/sound_source.h"

namespace sorvane {

// What a run without a window meters, and on which scale.
struct LevelPrinting {
    SoundSource source;
    MeterType type = MeterType::Skin;
    double referenceDbfs;
    double alignmentDbfs;
};

// Meters the source and prints a line of readings ten times a second on standard output,
// until SIGINT or SIGTERM, then the integrated loudness. Returns the exit status: non-zero
// only when no sound server answers at the start.
int printLevels(const LevelPrinting& printing);

} // namespace sorvane
