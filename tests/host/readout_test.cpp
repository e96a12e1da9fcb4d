// The gauges' line of digits as the metering tick hands it to the page.

#include "host/standard_needles.h"
#include "support/recording_page.h"

#include <gtest/gtest.h>

#include <algorithm>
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

} // namespace
} // namespace sorvane::testing
