/*
 * Holds the text forms of the meter readings to exact strings: the running line of levels, its
 * header and closing line, and the readouts under the gauges. A shared helper fills one set of
 * readings, the tests overwrite single fields, and the formatted text is compared whole. Rounding,
 * spacing and the order of the columns are therefore all part of what is checked.
 */
#include "meters/level_line.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sorvane {
namespace {

MeterReadings readingsOf(MeterType type, double left, double right) {
    MeterReadings readings{};
    readings.type = type;
    // Filled by position, so the order here must follow the fields of the speaker reading. The
    // left speaker alone has a true peak.
    readings.speakers[0] = {left, -INFINITY, -3.04, -3.04, false};
    readings.speakers[1] = {right, -INFINITY, -INFINITY, -INFINITY, false};
    readings.momentaryLufs = -23.04;
    readings.shortTermLufs = -INFINITY;
    readings.integratedLufs = -23;
    return readings;
}

TEST(LevelLineTest, ReadingsInTheTypesUnitAndSilenceAsMinusInf) {
    // A BBC level of -12 dB is mark 4 - 12/4 = 1 and prints as 1.00, with two decimals where the
    // dB types have one. -0.04 must lose its minus sign when it rounds to 0.0, and NAN reads as
    // silence.
    const struct {
        double seconds;
        MeterType type;
        double left;
        double right;
        std::string_view line;
    } cases[] = {
        {0.1, MeterType::Vu, 0.04, -20.0, "0.1 0.0 -3.0 -20.0 -inf -23.0 -inf"},
        {12.3, MeterType::PpmBbc, -12.0, 2.0, "12.3 1.00 -3.0 4.50 -inf -23.0 -inf"},
        {1.0, MeterType::K20, -0.04, -INFINITY, "1.0 0.0 -3.0 -inf -inf -23.0 -inf"},
        {1.0, MeterType::Skin, NAN, 3.0, "1.0 -inf -3.0 3.0 -inf -23.0 -inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(levelLine(c.seconds, readingsOf(c.type, c.left, c.right)), c.line);
    }
}

// The filters' decay after a burst runs on far below anything heard; it reads as silence.
TEST(LevelLineTest, WhatFallsBelowHearingReadsAsSilence) {
    // The floor lies somewhere under -99.0, which still prints, and above -140.7, which doesn't.
    MeterReadings readings = readingsOf(MeterType::Vu, -140.7, -99.0);
    readings.speakers[0].truePeakDbtp = -180;
    readings.momentaryLufs = -3187.2;
    readings.shortTermLufs = -69.9;
    EXPECT_EQ(levelLine(2.5, readings), "2.5 -inf -inf -99.0 -inf -inf -69.9");
}

// A gauge's line of digits: its own speaker's needle and held true peak, then the short-term
// loudness on the left and the integrated one on the right; the skin's type its sample peak;
// the wheel's zero.
TEST(LevelLineTest, ReadoutsOfEachGauge) {
    MeterReadings held = readingsOf(MeterType::Vu, 0.04, -20.0);
    // Moves the current true peak away from the held one, so that -3.0 dBTP in the readout can
    // only come from the held value.
    held.speakers[0].truePeakDbtp = -40;
    held.shortTermLufs = -18.04;
    MeterReadings silent = readingsOf(MeterType::Vu, -INFINITY, -INFINITY);
    silent.integratedLufs = -INFINITY;
    // The peak readout takes a linear peak, not decibels: 0.5 is 20 * log10(0.5), about -6.02, and
    // 0 has no finite level.
    const struct {
        std::string text;
        std::string_view wanted;
    } cases[] = {
        {readoutText(held, 0), "0.0 VU  -3.0 dBTP  -18.0 LUFS"},
        {readoutText(held, 1), "-20.0 VU  -inf dBTP  I -23.0 LUFS"},
        {readoutText(readingsOf(MeterType::PpmBbc, -12.0, 2.0), 1),
         "4.50 mark  -inf dBTP  I -23.0 LUFS"},
        {readoutText(silent, 1), "-inf VU  -inf dBTP  I -inf LUFS"},
        {readoutText(readingsOf(MeterType::K14, -140, 0), 0), "-inf dB  -3.0 dBTP  -inf LUFS"},
        {peakReadoutText(0.5), "-6.0 dBFS"},
        {peakReadoutText(1.0), "0.0 dBFS"},
        {peakReadoutText(0), "-inf dBFS"},
        {zeroReadoutText(-18.5), "Ref -18.5 dBFS"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, c.wanted);
    }
}

TEST(LevelLineTest, HeaderNamesTheUnitsAndTheLastLineTheIntegratedLoudness) {
    EXPECT_EQ(levelLineHeader(MeterType::Vu), "# time L(VU) L(dBTP) R(VU) R(dBTP) M(LUFS) S(LUFS)");
    EXPECT_EQ(levelLineHeader(MeterType::PpmBbc),
              "# time L(mark) L(dBTP) R(mark) R(dBTP) M(LUFS) S(LUFS)");
    EXPECT_EQ(integratedLine(-23.04), "integrated -23.0 LUFS");
    EXPECT_EQ(integratedLine(-INFINITY), "integrated -inf LUFS");
}

} // namespace
} // namespace sorvane
