/*
 * Checks the parts that follow peaks: the true peak filter, fed sample by sample, and the peak
 * hold and overload lamp, fed one peak per block together with its length in frames. Time passes
 * for the latter two only through those frame counts, so the tests play seconds without waiting.
 * Each test runs at every rate in kRates, since hold times and falls must come out the same in
 * seconds.
 */
#include "meters/overload_lamp.h"
#include "meters/peak_hold.h"
#include "meters/signals.h"
#include "meters/true_peak.h"

#include <gtest/gtest.h>

#include <numbers>

namespace sorvane {
namespace {

using namespace sorvane::test;

class PeaksTest : public ::testing::TestWithParam<int> {
protected:
    int rate() const { return GetParam(); }
    // 10 ms blocks, as the sound arrives.
    std::size_t block() const { return framesOf(0.01, rate()); }
};

// The case the recommendation gives: every sample 3 dB under the crests between them.
TEST_P(PeaksTest, TruePeakSeesTheCrestBetweenSamples) {
    // At 48000 a 12000 Hz tone has four samples a cycle. Starting an eighth of a cycle in, each
    // lands at 0.707 of the crest, so the samples peak at -9 dBFS under a true peak of -6.
    const std::vector<float> tone =
        toneBurst(rate(), 12000, amplitudeOf(-6), 0.5, 0, std::numbers::pi / 4);
    TruePeak truePeak(rate());
    const std::vector<double> out = responseOf(truePeak, tone);
    // Past the tone's abrupt start, which rings.
    const double dbtp = decibels(highestOf(out, framesOf(0.01, rate())));
    EXPECT_LE(dbtp, -6.0 + 0.2);
    EXPECT_GE(dbtp, -6.0 - 0.4);
    // Only at this rate do the samples keep missing the crests by the same amount.
    if (rate() == 48000) {
        double samplePeak = 0;
        for (float sample : tone) {
            samplePeak = std::max(samplePeak, static_cast<double>(std::fabs(sample)));
        }
        EXPECT_NEAR(decibels(samplePeak), -9.0, 0.05);
    }
}

// The burst starts at a zero of the sine, so its beginning need not be skipped.
TEST_P(PeaksTest, TruePeakOfALowToneIsItsAmplitude) {
    TruePeak truePeak(rate());
    const std::vector<double> out = responseOf(truePeak, toneBurst(rate(), 997, 0.5, 0.2));
    EXPECT_NEAR(decibels(highestOf(out)), decibels(0.5), 0.05);
}

TEST_P(PeaksTest, PeakBarHoldsHalfASecondThenFalls15DbASecond) {
    // Half a second of hold, then a fall of 15 dB a second.
    PeakHold bar(0.5, 15, rate());
    bar.update(1.0, block());
    for (std::size_t frames = 0; frames < framesOf(0.49, rate()); frames += block()) {
        bar.update(0.01, block());
    }
    EXPECT_DOUBLE_EQ(bar.value(), 1.0) << "still held";
    for (std::size_t frames = 0; frames < framesOf(1.0, rate()); frames += block()) {
        bar.update(0.01, block());
    }
    // The bar was held for the first hundredth of this second, so it has fallen slightly less than
    // 15 dB; 0.3 dB allows for two blocks of fall.
    EXPECT_NEAR(decibels(bar.value()), -15, 0.3);
    bar.update(0.5, block());
    EXPECT_DOUBLE_EQ(bar.value(), 0.5) << "a new peak above the falling bar takes it";
}

TEST_P(PeaksTest, HeldTruePeakDropsToWhatPlaysAfterTwoSeconds) {
    // With a fall of 0 the value doesn't slide: when the hold runs out it goes straight to the
    // current peak.
    PeakHold held(2, 0, rate());
    held.update(0.9, block());
    for (std::size_t frames = 0; frames < framesOf(1.95, rate()); frames += block()) {
        held.update(0.1, block());
    }
    EXPECT_DOUBLE_EQ(held.value(), 0.9);
    // Ten more blocks take the time from 1.95 s to 2.05 s, past the end of the hold.
    for (int i = 0; i < 10; ++i) {
        held.update(0.1, block());
    }
    EXPECT_DOUBLE_EQ(held.value(), 0.1);
}

TEST_P(PeaksTest, LampLightsFromMinusOneDbtpAndStaysLitTwoSecondsAfterTheLast) {
    const double threshold = amplitudeOf(-1);
    OverloadLamp lamp(threshold, 2, rate());
    lamp.update(amplitudeOf(-1.1), block());
    EXPECT_FALSE(lamp.lit()) << "under the threshold";
    // The very same double as the lamp was given, so this tests equality without rounding.
    lamp.update(threshold, block());
    EXPECT_TRUE(lamp.lit()) << "at the threshold";
    // Another overload a second later restarts the two seconds.
    for (std::size_t frames = 0; frames < framesOf(1.0, rate()); frames += block()) {
        lamp.update(0.1, block());
    }
    lamp.update(amplitudeOf(-0.5), block());
    for (std::size_t frames = 0; frames < framesOf(1.95, rate()); frames += block()) {
        lamp.update(0.1, block());
    }
    // Nearly three seconds after the first overload: only the restart by the second one can keep
    // the lamp lit.
    EXPECT_TRUE(lamp.lit());
    for (int i = 0; i < 10; ++i) {
        lamp.update(0.1, block());
    }
    EXPECT_FALSE(lamp.lit());
}

INSTANTIATE_TEST_SUITE_P(Rates, PeaksTest, ::testing::ValuesIn(kRates));

} // namespace
} // namespace sorvane
