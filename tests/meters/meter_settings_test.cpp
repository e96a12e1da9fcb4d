#include "meters/meter_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace sorvane {
namespace {

TEST(MeterSettingsTest, StoredTextsTakeEffectAndTextsThatNameNothingKeepTheDefaults) {
    const MeterSettings read = meterSettingsFromText("ppm ebu", "-20", "-9.8 dBFS", "1");
    EXPECT_EQ(read.type, MeterType::PpmEbu);
    EXPECT_EQ(read.referenceDbfs, -20);
    EXPECT_EQ(read.alignmentDbfs, -10);
    EXPECT_TRUE(read.readout);

    testing::internal::CaptureStderr();
    const MeterSettings bad = meterSettingsFromText("loud", "zero", "", "yes");
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_EQ(bad.type, MeterType::Skin);
    EXPECT_EQ(bad.referenceDbfs, kDefaultReferenceDbfs);
    EXPECT_EQ(bad.alignmentDbfs, kDefaultAlignmentDbfs);
    EXPECT_FALSE(bad.readout);
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 3) << warnings;
}

TEST(MeterSettingsTest, TheRunsZeroSetsWhatTheChosenTypeTakesItsZeroFrom) {
    struct Case {
        MeterChoice choice;
        MeterType type;
        double reference;
        double alignment;
    };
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

} // namespace
} // namespace sorvane
