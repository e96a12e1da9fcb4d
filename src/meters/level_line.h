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
// The line of digits a gauge shows for one speaker (0 left, 1 right): the needle in the type's
// unit, the held true peak and a loudness, short-term on the left gauge,
// "-2.0 VU  -15.3 dBTP  -18.0 LUFS", and on the right the integrated one, which a click on it
// restarts: "-2.1 VU  -15.0 dBTP  I -23.0 LUFS".
std::string readoutText(const MeterReadings& readings, int speaker);
// The skin's own type reads sample peaks, given as a fraction of full scale: "-6.0 dBFS".
std::string peakReadoutText(double peak);
// What the wheel just set, as the gauge shows it for a moment: "Ref -18.5 dBFS".
std::string zeroReadoutText(double zeroDbfs);
// The last line, once the program is told to stop: "integrated -23.0 LUFS".
std::string integratedLine(double lufs);

} // namespace sorvane
