#pragma once

#include "meters/meter_settings.h"
#include "platform/sound_source.h"

namespace sorvane {

// Meters the source and prints a line of readings ten times a second on standard output,
// until SIGINT or SIGTERM, then the integrated loudness. Returns the exit status: non-zero
// only when no sound server answers at the start.
int printLevels(const SoundSource& source, const MeterSettings& meter);

} // namespace sorvane
