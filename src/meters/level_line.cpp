#include "meters/level_line.h"

#include <cmath>
#include <cstdio>

namespace sorvane {
namespace {

std::string number(double value, int decimals) {
    if (std::isnan(value) || (std::isinf(value) && value < 0)) {
        return "-inf";
    }
    if (std::isinf(value)) {
        return "inf";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    // No "-0.0": a reading that rounds to zero reads zero.
    if (std::string(text).find_first_not_of("-0.") == std::string::npos) {
        std::snprintf(text, sizeof text, "%.*f", decimals, 0.0);
    }
    return text;
}

} // namespace

std::string levelLine(double seconds, const MeterReadings& readings) {
    const int decimals = readings.type == MeterType::PpmBbc ? 2 : 1;
    std::string line = number(seconds, 1);
    for (const SpeakerReading& speaker : readings.speakers) {
        line += ' ';
        line += number(meterReadingInUnit(readings.type, speaker.needleDb), decimals);
        line += ' ';
        line += number(speaker.truePeakDbtp, 1);
    }
    line += ' ';
    line += number(readings.momentaryLufs, 1);
    line += ' ';
    line += number(readings.shortTermLufs, 1);
    return line;
}

std::string levelLineHeader(MeterType type) {
    const std::string unit(meterScale(type).unit);
    return "# time L(" + unit + ") L(dBTP) R(" + unit + ") R(dBTP) M(LUFS) S(LUFS)";
}

std::string integratedLine(double lufs) {
    return "integrated " + number(lufs, 1) + " LUFS";
}

} // namespace sorvane
