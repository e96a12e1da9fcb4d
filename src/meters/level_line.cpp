/*
 * Formats meter readings as text, for the printed lines and for the gauges. Levels under a quiet
 * floor become minus infinity first, are then converted to the type's unit where they belong to
 * the needle, and end as fixed-decimal digits. All digits come from one formatter, so silence and
 * zero look alike everywhere.
 */
#include "meters/level_line.h"

#include <cmath>
#include <cstdio>

namespace sorvane {
namespace {

// NaN prints as "-inf" too, so a reading without a value looks like silence.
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
        // With one decimal, -0.04 first prints as "-0.0" and is printed again here as "0.0".
        std::snprintf(text, sizeof text, "%.*f", decimals, 0.0);
    }
    return text;
}

// Below these nothing is heard: the filters' decay after a sound runs on toward zero, and a
// loudness window of silence below the absolute gate of -70 LUFS means no loudness at all.
constexpr double kQuietestReadingDb = -100;
constexpr double kQuietestLufs = -70;

// A value exactly at the floor is kept. NaN compares false and passes through unchanged.
double heard(double value, double quietest) {
    return value < quietest ? -INFINITY : value;
}

} // namespace

std::string levelLine(double seconds, const MeterReadings& readings) {
    // One dB is a quarter of a BBC mark, 0.25, which a single decimal could not show.
    const int decimals = readings.type == MeterType::PpmBbc ? 2 : 1;
    std::string line = number(seconds, 1);
    for (const SpeakerReading& speaker : readings.speakers) {
        line += ' ';
        // The floor is in dB, so it must come before the unit conversion: -100 dB would be mark
        // -21.
        line +=
            number(meterReadingInUnit(readings.type, heard(speaker.needleDb, kQuietestReadingDb)),
                   decimals);
        line += ' ';
        line += number(heard(speaker.truePeakDbtp, kQuietestReadingDb), 1);
    }
    line += ' ';
    line += number(heard(readings.momentaryLufs, kQuietestLufs), 1);
    line += ' ';
    line += number(heard(readings.shortTermLufs, kQuietestLufs), 1);
    return line;
}

std::string readoutText(const MeterReadings& readings, int speaker) {
    const SpeakerReading& reading = readings.speakers.at(static_cast<std::size_t>(speaker));
    const int decimals = readings.type == MeterType::PpmBbc ? 2 : 1;
    return number(meterReadingInUnit(readings.type, heard(reading.needleDb, kQuietestReadingDb)),
                  decimals) +
           " " + std::string(meterScale(readings.type).unit) + "  " +
           number(heard(reading.heldTruePeakDbtp, kQuietestReadingDb), 1) + " dBTP  " +
           (speaker == 0 ? number(heard(readings.shortTermLufs, kQuietestLufs), 1)
                         : "I " + number(heard(readings.integratedLufs, kQuietestLufs), 1)) +
           " LUFS";
}

// A peak of 0 has a logarithm of minus infinity and so prints "-inf"; 0.5 prints "-6.0".
std::string peakReadoutText(double peak) {
    return number(heard(20 * std::log10(peak), kQuietestReadingDb), 1) + " dBFS";
}

std::string zeroReadoutText(double zeroDbfs) {
    return "Ref " + number(zeroDbfs, 1) + " dBFS";
}

// The fields named here must keep the order in which levelLine writes them.
std::string levelLineHeader(MeterType type) {
    const std::string unit(meterScale(type).unit);
    return "# time L(" + unit + ") L(dBTP) R(" + unit + ") R(dBTP) M(LUFS) S(LUFS)";
}

std::string integratedLine(double lufs) {
    return "integrated " + number(lufs, 1) + " LUFS";
}

} // namespace sorvane
