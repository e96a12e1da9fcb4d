// The gauges' line of digits as the metering tick hands it to the page.

#include "host/standard_needles.h"
#include "support/recording_page.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace sorvane::testing {
namespace {

class ReadoutTest : public ::testing::Test {
protected:
    // One metering tick: the loop reads the left speaker, then the right.
    void tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            needles.GetChannelPeak(0);
            needles.GetChannelPeak(1);
        }
    }
    std::string shown(const char* id) const { return page.value(id).value_or("?"); }
    long writesOf(const char* id) const {
        const std::string prefix = std::string("set ") + id + " ";
        return std::count_if(page.log().begin(), page.log().end(),
                             [&](const std::string& entry) { return entry.starts_with(prefix); });
    }

    RecordingPage page;
    StandardNeedles needles{page, "/nonexistent"};
};

TEST_F(ReadoutTest, ChangesAboutTenTimesASecondAndGoesWithTheBox) {
    needles.apply({MeterType::Vu, -18, -20, true});
    tick();
    EXPECT_EQ(shown("readoutleft"), "-inf VU  -inf dBTP  -inf LUFS");
    EXPECT_EQ(shown("readoutright"), "-inf VU  -inf dBTP  I -inf LUFS");
    const long before = writesOf("readoutleft");
    tick(64);
    EXPECT_GE(writesOf("readoutleft") - before, 8);
    EXPECT_LE(writesOf("readoutleft") - before, 11);

    needles.apply({MeterType::PpmBbc, -18, -20, true});
    tick();
    EXPECT_EQ(shown("readoutleft"), "-inf mark  -inf dBTP  -inf LUFS");
    needles.apply({MeterType::PpmBbc, -18, -20, false});
    tick(20);
    EXPECT_EQ(shown("readoutleft"), "");
    EXPECT_EQ(shown("readoutright"), "");
}

// The wheel over the right gauge turns the zero: the right gauge says where it now stands for
// a second and a half of ticks, then reads again.
TEST_F(ReadoutTest, TheWheelsZeroShowsOnTheRightGaugeAndGoes) {
    needles.apply({MeterType::Vu, -18.5, -20, true});
    tick();
    needles.showZero(-18.5);
    EXPECT_EQ(shown("readoutright"), "Ref -18.5 dBFS");
    tick(90);
    EXPECT_EQ(shown("readoutright"), "Ref -18.5 dBFS");
    EXPECT_EQ(shown("readoutleft"), "-inf VU  -inf dBTP  -inf LUFS");
    tick(10);
    EXPECT_EQ(shown("readoutright"), "-inf VU  -inf dBTP  I -inf LUFS");

    needles.apply({MeterType::Vu, -18.5, -20, false});
    needles.showZero(-19);
    EXPECT_EQ(shown("readoutright"), "") << "no readout, no zero on it";
}

// The page learns where the skin it wears puts the digits and the lamps, in the skin's type as
// in a standard one, and again when it changes skins.
TEST(ReadoutPlacesTest, FollowTheSkinThePageWears) {
    TempFolder program{"readout-places"};
    std::filesystem::create_directories(program.path() / "skins" / "Plain");
    std::filesystem::create_directories(program.path() / "skins" / "Placed");
    std::ofstream(program.path() / "skins" / "Placed" / "skin.ini")
        << "[Readout]\r\nX=0.25\r\nY=0.3\r\nColor=255\r\n[Lamp]\r\nX=0.1\r\nY=0.8\r\n"
           "Size=0.05\r\n";
    RecordingPage page;
    StandardNeedles needles{page, program.path()};
    const struct {
        MeterType type;
        const char* skin;
        const char* readout;
        const char* color;
        const char* lamp;
    } cases[] = {
        {MeterType::Skin, "skins\\Placed\\", "0.25 0.3", "255, 0,0", "0.1 0.8 0.05"},
        {MeterType::Vu, "skins\\Plain\\", "0.5 0.9", "", "0.9225 0.1 0.035"},
        {MeterType::Vu, "skins\\Placed\\", "0.25 0.3", "255, 0,0", "0.1 0.8 0.05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skin);
        needles.apply({c.type, -18, -20, true});
        page.setValue("changeskin", c.skin);
        needles.GetChannelPeak(0);
        needles.GetChannelPeak(1);
        EXPECT_EQ(page.value("readoutplace"), c.readout);
        EXPECT_EQ(page.value("readoutcolor"), c.color);
        EXPECT_EQ(page.value("lampplace"), c.lamp);
    }
}

// A click on the integrated loudness restarts it in a standard type and shows at once, not
// at the readout's next turn; the skin's type measures none.
TEST_F(ReadoutTest, RestartingTheIntegratedLoudnessShowsAtTheNextTick) {
    needles.apply({MeterType::Vu, -18, -20, true});
    tick();
    const long before = writesOf("readoutright");
    EXPECT_TRUE(needles.resetIntegrated());
    tick();
    EXPECT_EQ(writesOf("readoutright") - before, 1);
    EXPECT_EQ(shown("readoutright"), "-inf VU  -inf dBTP  I -inf LUFS");

    needles.apply({MeterType::Skin, -18, -20, true});
    EXPECT_FALSE(needles.resetIntegrated());
}

} // namespace
} // namespace sorvane::testing
