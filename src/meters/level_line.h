#pragma once

#include "meters/standard_meters.h"

#include <string>

namespace sorvane {

// The lines of --print-levels, ten a second, for scripts and for the eye: the seconds since
// the start, then per speaker (left, right) the needle in the type's own unit and the true
// peak in dBTP, then the momentary and short-term loudness in LUFS; fields apart by one space,
// one decimal (two for the BBC's marks), "-inf" for silence.
std::string levelLine(double seconds, const MeterReadings& readings);
// The line before the others, naming the fields: "# time L(VU) L(dBTP) ...".
std::string levelLineHeader(MeterType type);
// The last line, once the program is told to stop: "integrated -23.0 LUFS".
std::string integratedLine(double lufs);

} // namespace sorvane
