/*
 * Feeds tone bursts through the VU, RMS and quasi-peak filters and checks how fast and how far
 * their readings move. The tests share one pattern: build a filter for the sample rate under test,
 * run a generated burst through it, then measure the resulting series of readings. Most results
 * are taken relative to the filter's own steady reading, so timing errors are kept apart from
 * calibration, which has its own checks.
 */
#include "meters/quasi_peak.h"
#include "meters/rms_ballistics.h"
#include "meters/signals.h"
#include "meters/vu_ballistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace sorvane {
namespace {

using namespace sorvane::test;

class BallisticsTest : public ::testing::TestWithParam<int> {
protected:
    int rate() const { return GetParam(); }
};

// What a steady tone settles at: the highest of its last half second.
template <typename Filter> double settledReading(Filter filter, int rate, double hz) {
    // The filter is a by-value parameter, so the caller's own filter stays at rest and can be used
    // for the real measurement afterwards.
    const std::vector<double> out = responseOf(filter, toneBurst(rate, hz, 1.0, 2.0));
    return highestOf(out, out.size() - framesOf(0.5, rate));
}

TEST_P(BallisticsTest, VuStepRisesIn300MsWithASlightOvershoot) {
    VuBallistics vu(rate());
    const double steady = settledReading(vu, rate(), 1000);
    EXPECT_NEAR(steady, 1.0, 0.002) << "a sine reads its amplitude";
    const std::vector<double> step = responseOf(vu, toneBurst(rate(), 1000, 1.0, 2.0));
    // The rise time runs to 99 percent of the steady reading, with 10 percent allowed either side
    // of 300 ms.
    const double rise = secondsToReach(step, 0.99 * steady, rate());
    EXPECT_GE(rise, 0.270);
    EXPECT_LE(rise, 0.330);
    const double overshoot = highestOf(step) / steady - 1;
    EXPECT_GE(overshoot, 0.010);
    EXPECT_LE(overshoot, 0.015);
}

TEST_P(BallisticsTest, VuReads99PercentOfA300MsBurst) {
    VuBallistics vu(rate());
    const double steady = settledReading(vu, rate(), 1000);
    // The 300 ms tone is followed by a second of silence, so a peak that comes just after the tone
    // ends still counts.
    const double burst = highestOf(responseOf(vu, toneBurst(rate(), 1000, 1.0, 0.3, 1.0)));
    EXPECT_NEAR(burst / steady, 0.99, 0.005);
}

TEST_P(BallisticsTest, KAverageRisesIn600MsWithoutOvershoot) {
    RmsBallistics rms(rate());
    const std::vector<double> power = responseOf(rms, toneBurst(rate(), 1000, 1.0, 4.0));
    std::vector<double> reading;
    for (double p : power) {
        // This filter puts out power, so the root is needed before readings can be compared with
        // an amplitude. Without it, 99 percent would be reached at a different time.
        reading.push_back(std::sqrt(p));
    }
    const double steady = reading.back();
    EXPECT_NEAR(steady, 1.0, 0.002) << "sine-calibrated: a sine reads its amplitude";
    const double rise = secondsToReach(reading, 0.99 * steady, rate());
    EXPECT_GE(rise, 0.570);
    EXPECT_LE(rise, 0.630);
    EXPECT_LE(highestOf(reading), steady * 1.001);
}

struct BurstCase {
    MeterType type;
    double hz;
    double seconds;
    double expectedDb;
};

std::string describe(const BurstCase& c) {
    return std::string(meterTypeName(c.type)) + " " + std::to_string(c.hz) + " Hz " +
           std::to_string(c.seconds * 1000) + " ms";
}

TEST_P(BallisticsTest, PpmBurstsReadTheirShortfallAgainstTheSteadyTone) {
    const BurstCase cases[] = {
        {MeterType::PpmBbc, 5000, 0.1, 0},       {MeterType::PpmBbc, 5000, 0.01, -2},
        {MeterType::PpmBbc, 5000, 0.005, -4},    {MeterType::PpmBbc, 5000, 0.0015, -9},
        {MeterType::PpmBbc, 10000, 0.0005, -17}, {MeterType::PpmEbu, 5000, 0.01, -2},
        {MeterType::PpmDin, 5000, 0.01, -1},     {MeterType::PpmDin, 5000, 0.005, -2},
        {MeterType::PpmNordic, 5000, 0.01, -1},  {MeterType::PpmNordic, 5000, 0.005, -2},
    };
    for (const BurstCase& c : cases) {
        const QuasiPeakLaw law = quasiPeakLaw(c.type);
        // The reference is a 5000 Hz tone even for the 10000 Hz burst, and it uses a filter of its
        // own, so the burst starts from rest.
        const double steady = settledReading(QuasiPeak(law, rate()), rate(), 5000);
        QuasiPeak ppm(law, rate());
        const double burst =
            highestOf(responseOf(ppm, toneBurst(rate(), c.hz, 1.0, c.seconds, 0.2)));
        // A shortfall of -2 dB means the burst reaches about 0.79 of the steady reading.
        EXPECT_NEAR(decibels(burst / steady), c.expectedDb, 0.5) << describe(c);
    }
}

TEST_P(BallisticsTest, PpmFallsAtItsReturnRate) {
    const struct {
        MeterType type;
        double db;
        double seconds;
    } cases[] = {
        {MeterType::PpmBbc, 24, 2.8},
        {MeterType::PpmEbu, 24, 2.8},
        {MeterType::PpmDin, 20, 1.5},
        {MeterType::PpmNordic, 20, 1.7},
    };
    for (const auto& c : cases) {
        QuasiPeak ppm(quasiPeakLaw(c.type), rate());
        const std::vector<double> out = responseOf(ppm, toneBurst(rate(), 5000, 1.0, 1.0, 4.0));
        const std::size_t toneEnd = framesOf(1.0, rate());
        const double steady = highestOf(out);
        // 24 dB down is about 0.063 of the steady reading, 20 dB down is 0.1.
        const double target = steady * std::pow(10.0, -c.db / 20);
        std::size_t i = toneEnd;
        // Counts from the end of the tone. If the reading never falls far enough, the loop stops
        // at the end of the 4 second tail, and 4 seconds is outside the tolerance in every case.
        while (i < out.size() && out[i] > target) {
            ++i;
        }
        const double fall = static_cast<double>(i - toneEnd) / rate();
        EXPECT_NEAR(fall, c.seconds, 0.1 * c.seconds) << meterTypeName(c.type);
    }
}

TEST_P(BallisticsTest, PpmReadsASteadySineAtItsAmplitude) {
    for (MeterType type : {MeterType::PpmBbc, MeterType::PpmDin, MeterType::PpmNordic}) {
        for (double hz : {50.0, 100.0, 1000.0, 5000.0, 10000.0}) {
            const double steady = settledReading(QuasiPeak(quasiPeakLaw(type), rate()), rate(), hz);
            // 1000 Hz is held to 0.02 dB; the other frequencies may differ by half a decibel.
            EXPECT_NEAR(decibels(steady), 0, hz == 1000 ? 0.02 : 0.5)
                << meterTypeName(type) << " " << hz << " Hz";
        }
    }
}

// Runs each TEST_P above once for every sample rate in kRates.
INSTANTIATE_TEST_SUITE_P(Rates, BallisticsTest, ::testing::ValuesIn(kRates));

} // namespace
} // namespace sorvane
