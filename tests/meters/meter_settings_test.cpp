/*
 * Checks how the meter's settings come about: from stored texts, from the choices of a single run
 * laid over them, and from turns of the wheel. In the last two, the type decides which of the two
 * levels a new zero goes to. VU moves the reference, the PPM types move the alignment, and the K
 * types and the skin's own have a fixed zero that nothing moves.
 */
#include "meters/meter_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace sorvane {
namespace {

TEST(MeterSettingsTest, StoredTextsTakeEffectAndTextsThatNameNothingKeepTheDefaults) {
    // -9.8 goes to the nearest half decibel: doubled it is -19.6, which rounds to -20, hence -10.
    const MeterSettings read = meterSettingsFromText("ppm ebu", "-20", "-9.8 dBFS", "1");
    EXPECT_EQ(read.type, MeterType::PpmEbu);
    EXPECT_EQ(read.referenceDbfs, -20);
    EXPECT_EQ(read.alignmentDbfs, -10);
    EXPECT_TRUE(read.readout);

    // The capture has to begin before the call, and fetching the text ends it, so stderr is back
    // to normal for later tests.
    testing::internal::CaptureStderr();
    const MeterSettings bad = meterSettingsFromText("loud", "zero", "", "yes");
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_EQ(bad.type, MeterType::Skin);
    EXPECT_EQ(bad.referenceDbfs, kDefaultReferenceDbfs);
    EXPECT_EQ(bad.alignmentDbfs, kDefaultAlignmentDbfs);
    EXPECT_FALSE(bad.readout);
    // Counts the lines and leaves their wording free: three for the four texts.
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 3) << warnings;
}

TEST(MeterSettingsTest, TheRunsZeroSetsWhatTheChosenTypeTakesItsZeroFrom) {
    struct Case {
        MeterChoice choice;
        MeterType type;
        double reference;
        double alignment;
    };
    // The two levels differ, so a zero written to the wrong one shows up. With no type chosen the
    // stored VU stays and -20 becomes its reference; DIN puts -9 into the alignment and leaves the
    // reference at -18; -50 is held at the limit of -30.
    const MeterSettings stored{MeterType::Vu, -18, -16, false};
    const Case cases[] = {
        {{std::nullopt, -20}, MeterType::Vu, -20, -16},
        {{MeterType::PpmDin, -9}, MeterType::PpmDin, -18, -9},
        {{MeterType::K14, -20}, MeterType::K14, -18, -16},
        {{MeterType::Skin, -20}, MeterType::Skin, -18, -16},
        {{MeterType::Vu, -50}, MeterType::Vu, -30, -16},
        {{MeterType::PpmBbc, std::nullopt}, MeterType::PpmBbc, -18, -16},
    };
    for (const Case& c : cases) {
        const MeterSettings chosen = chosenFor(stored, c.choice);
        EXPECT_EQ(chosen.type, c.type);
        EXPECT_EQ(chosen.referenceDbfs, c.reference) << meterTypeName(c.type);
        EXPECT_EQ(chosen.alignmentDbfs, c.alignment) << meterTypeName(c.type);
    }
}

TEST(MeterSettingsTest, EachWheelNotchMovesTheTypesOwnZeroHalfADbWithinItsRange) {
    struct Case {
        MeterType type;
        int notchesAway;
        double reference;
        double alignment;
    };
    // A notch away lowers the zero by 0.5 dB, a negative count raises it. Three towards give -18 +
    // 1.5 = -16.5; 40 away would give -38 and stop at -30; 40 towards would take the alignment
    // from -16 to 4 and stop at -8.
    const Case cases[] = {
        {MeterType::Vu, 1, -18.5, -16},       {MeterType::Vu, -3, -16.5, -16},
        {MeterType::PpmEbu, 2, -18, -17},     {MeterType::K20, 5, -18, -16},
        {MeterType::Skin, 1, -18, -16},       {MeterType::Vu, 40, -30, -16},
        {MeterType::PpmNordic, -40, -18, -8},
    };
    for (const Case& c : cases) {
        const MeterSettings turned = withZeroTurned({c.type, -18, -16, false}, c.notchesAway);
        EXPECT_EQ(turned.referenceDbfs, c.reference) << meterTypeName(c.type) << c.notchesAway;
        EXPECT_EQ(turned.alignmentDbfs, c.alignment) << meterTypeName(c.type) << c.notchesAway;
    }
    // The setting under which a turned zero is stored; a type with a fixed zero has none.
    EXPECT_EQ(zeroKey(MeterType::Vu), "Reference");
    EXPECT_EQ(zeroKey(MeterType::PpmBbc), "Alignment");
    EXPECT_EQ(zeroKey(MeterType::K14), std::nullopt);
}

} // namespace
} // namespace sorvane
