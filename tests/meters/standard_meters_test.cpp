/*
 * Plays made-up sound through StandardMeters as a capture stream would and checks what it reads
 * back. Tones are interleaved, handed over in blocks and then read; a read gives the highest
 * needle since the previous read, so several tests throw one away to be rid of the rise.
 * Ballistics and loudness are checked at each rate in kRates, while speakers, stops and changes of
 * setting use fixed rates. The gating is also tested by itself, on lists of block loudnesses.
 */
#include "meters/gated_loudness.h"
#include "meters/signals.h"
#include "meters/standard_meters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ebur128.h>

namespace sorvane {
namespace {

using namespace sorvane::test;

// Interleaves one signal per channel (all the same length).
std::vector<float> interleaved(const std::vector<std::vector<float>>& channels) {
    // Needs at least one channel, as the first one's length sets the number of frames for the
    // rest.
    std::vector<float> out(channels.size() * channels[0].size());
    for (std::size_t frame = 0; frame < channels[0].size(); ++frame) {
        for (std::size_t channel = 0; channel < channels.size(); ++channel) {
            out[frame * channels.size() + channel] = channels[channel][frame];
        }
    }
    return out;
}

// Hands the samples over in blocks of 1024 frames, as a capture stream does.
void feed(StandardMeters& meters, const std::vector<float>& samples, int channels, int rate,
          const std::vector<int>* map = nullptr) {
    constexpr std::size_t kBlock = 1024;
    // Frames, not samples: a frame holds one sample for each channel.
    const std::size_t frames = samples.size() / channels;
    for (std::size_t start = 0; start < frames; start += kBlock) {
        SampleBlock block;
        // The block only points into the caller's samples, which stay alive throughout the call.
        block.samples = samples.data() + start * channels;
        // The last block is cut short, so the tail of the sound is measured too.
        block.frames = std::min(kBlock, frames - start);
        block.channels = channels;
        block.rate = rate;
        block.speakerToChannel = map;
        meters.onSamples(block);
    }
}

std::vector<float> stereoSine(int rate, double hz, double dbfs, double seconds) {
    // The level is the sine's peak; its RMS lies about 3 dB lower.
    const std::vector<float> tone = toneBurst(rate, hz, amplitudeOf(dbfs), seconds);
    return interleaved({tone, tone});
}

class StandardMetersTest : public ::testing::TestWithParam<int> {
protected:
    int rate() const { return GetParam(); }
};

TEST_P(StandardMetersTest, ASineAtTheTypesZeroReadsZero) {
    // The expected reading is the sine's level less the type's zero, in the type's unit. VU with a
    // reference of -20 reads -18 + 20 = 2; DIN takes the alignment of -9 and reads -9; BBC at -22
    // is 4 dB under its zero, so mark 3; the skin's type has its zero at full scale and reads -6.
    const struct {
        MeterType type;
        double reference;
        double alignment;
        double sineDbfs;
        double reading;
    } cases[] = {
        {MeterType::Vu, -18, -18, -18, 0},     {MeterType::Vu, -20, -18, -18, 2},
        {MeterType::Vu, -18, -18, -38, -20},   {MeterType::PpmEbu, -18, -18, -18, 0},
        {MeterType::PpmDin, -18, -9, -18, -9}, {MeterType::PpmBbc, -18, -18, -22, 3},
        {MeterType::K20, -18, -18, -20, 0},    {MeterType::K14, -18, -18, -20, -6},
        {MeterType::K12, -30, -30, -12, 0},    {MeterType::Skin, -18, -18, -6, -6},
    };
    for (const auto& c : cases) {
        StandardMeters meters(c.type, c.reference, c.alignment);
        feed(meters, stereoSine(rate(), 1000, c.sineDbfs, 2.0), 2, rate());
        // Takes away the highest needle of the rise, so that the next read covers only the settled
        // tenth of a second. The first tone ends on a whole cycle, so the second joins it without
        // a jump.
        meters.read();
        feed(meters, stereoSine(rate(), 1000, c.sineDbfs, 0.1), 2, rate());
        const MeterReadings readings = meters.read();
        for (const SpeakerReading& speaker : readings.speakers) {
            EXPECT_NEAR(meterReadingInUnit(c.type, speaker.needleDb), c.reading, 0.2)
                << meterTypeName(c.type) << " " << c.sineDbfs << " dBFS";
        }
    }
}

TEST_P(StandardMetersTest, LoudnessOfTheReferenceToneIsMinus23Lufs) {
    StandardMeters meters(MeterType::Vu);
    // Each channel's RMS is about -26 dB, and the energies of the two add up to -23 again. Twenty
    // seconds fill the momentary and short-term windows many times over.
    feed(meters, stereoSine(rate(), 997, -23, 20), 2, rate());
    MeterReadings readings = meters.read();
    EXPECT_NEAR(readings.momentaryLufs, -23, 0.1);
    EXPECT_NEAR(readings.shortTermLufs, -23, 0.1);
    EXPECT_NEAR(readings.integratedLufs, -23, 0.1);

    meters.resetIntegrated();
    // No block has come in between: the reset must show in the very next read.
    EXPECT_EQ(meters.read().integratedLufs, -INFINITY) << "forgotten at once";
    // Louder after the reset: the integrated value knows only what came since.
    feed(meters, stereoSine(rate(), 997, -13, 2), 2, rate());
    readings = meters.read();
    // Had the earlier 20 s at -23 still counted, the energies would average to about -20.4.
    EXPECT_NEAR(readings.integratedLufs, -13, 0.1);
    EXPECT_NEAR(readings.momentaryLufs, -13, 0.1);
}

// Passages far apart in level, some under either gate: the gating must agree with the
// library's own integrated loudness over the same sound.
TEST_P(StandardMetersTest, IntegratedLoudnessGatesAsTheLoudnessLibraryDoes) {
    std::vector<float> left;
    std::vector<float> right;
    // The channels differ in some passages, so the energy of each must be summed on its own. The
    // passage at -85 falls under the absolute gate.
    const struct {
        double hz;
        double leftDbfs;
        double rightDbfs;
        double seconds;
    } passages[] = {
        {997, -20, -20, 3.05}, {440, -35, -30, 2.5}, {3000, -50, -60, 4},
        {100, -85, -85, 2},    {997, -14, -26, 1.3}, {6000, -40, -40, 3},
    };
    for (const auto& p : passages) {
        const std::vector<float> l = toneBurst(rate(), p.hz, amplitudeOf(p.leftDbfs), p.seconds);
        const std::vector<float> r = toneBurst(rate(), p.hz, amplitudeOf(p.rightDbfs), p.seconds);
        left.insert(left.end(), l.begin(), l.end());
        right.insert(right.end(), r.begin(), r.end());
    }
    const std::vector<float> samples = interleaved({left, right});
    StandardMeters meters(MeterType::Vu);
    // The meters get the sound in blocks, the library in one piece: the result must not depend on
    // how the sound is cut up.
    feed(meters, samples, 2, rate());

    // In histogram mode the library sorts block loudness into bins instead of keeping each value,
    // so the two results agree closely but not exactly.
    ebur128_state* library = ebur128_init(2, rate(), EBUR128_MODE_I | EBUR128_MODE_HISTOGRAM);
    ASSERT_NE(library, nullptr);
    // The count is in frames, so it is the length of one channel and not of the interleaved
    // samples.
    ebur128_add_frames_float(library, samples.data(), left.size());
    double expected = 0;
    ASSERT_EQ(ebur128_loudness_global(library, &expected), EBUR128_SUCCESS);
    // Frees the state and clears the pointer, so the loudness has to be fetched before.
    ebur128_destroy(&library);
    EXPECT_NEAR(meters.read().integratedLufs, expected, 0.03);
}

// The rate is the tests' parameter. The tests after this one are plain ones and choose their rates
// themselves.
INSTANTIATE_TEST_SUITE_P(Rates, StandardMetersTest, ::testing::ValuesIn(kRates));

TEST(StandardMetersSpeakersTest, SpeakersComeFromTheirChannelsAndMonoFeedsBoth) {
    constexpr int kRate = 48000;
    const std::vector<float> loud = toneBurst(kRate, 1000, amplitudeOf(-6), 1);
    const std::vector<float> quiet = toneBurst(kRate, 1000, amplitudeOf(-26), 1);
    const std::vector<float> silent(loud.size());

    StandardMeters meters(MeterType::Skin);
    // Three channels: the left speaker on the third, the right on the first.
    const std::vector<int> map = {2, 0};
    feed(meters, interleaved({quiet, silent, loud}), 3, kRate, &map);
    MeterReadings readings = meters.read();
    EXPECT_NEAR(readings.speakers[0].needleDb, -6, 0.05);
    EXPECT_NEAR(readings.speakers[1].needleDb, -26, 0.05);

    StandardMeters mono(MeterType::Skin);
    // A single entry, for the left speaker; the right has none and must read the same channel.
    const std::vector<int> monoMap = {0};
    feed(mono, loud, 1, kRate, &monoMap);
    readings = mono.read();
    EXPECT_NEAR(readings.speakers[0].needleDb, -6, 0.05);
    EXPECT_NEAR(readings.speakers[1].needleDb, -6, 0.05);
}

TEST(StandardMetersSpeakersTest, AReadTakesTheHighestSinceTheLastAndKeepsTheLatestBetween) {
    constexpr int kRate = 48000;
    StandardMeters meters(MeterType::Skin);
    // Loud first, then quiet: the first read has to remember -3 although the sound has already
    // dropped to -20. The skin's type follows the sample peak, so a twentieth of a second is
    // enough to see it.
    feed(meters, stereoSine(kRate, 1000, -3, 0.05), 2, kRate);
    feed(meters, stereoSine(kRate, 1000, -20, 0.05), 2, kRate);
    EXPECT_NEAR(meters.read().speakers[0].needleDb, -3, 0.05);
    EXPECT_NEAR(meters.read().speakers[0].needleDb, -20, 0.05) << "nothing new: the latest";
}

TEST(StandardMetersSpeakersTest, AnOverloadLightsItsOwnSpeakersLampAndAStopPutsItOut) {
    constexpr int kRate = 48000;
    StandardMeters meters(MeterType::Vu);
    // Only the right channel goes over; the left stays far below, so a lamp shared between the
    // speakers would fail here.
    const std::vector<float> hot = toneBurst(kRate, 1000, amplitudeOf(-0.5), 0.1);
    const std::vector<float> calm = toneBurst(kRate, 1000, amplitudeOf(-12), 0.1);
    feed(meters, interleaved({calm, hot}), 2, kRate);
    MeterReadings readings = meters.read();
    EXPECT_FALSE(readings.speakers[0].overload);
    EXPECT_TRUE(readings.speakers[1].overload);
    EXPECT_NEAR(readings.speakers[1].heldTruePeakDbtp, -0.5, 0.1);
    EXPECT_NEAR(readings.speakers[0].truePeakDbtp, -12, 0.1);

    // A stop must clear needle, lamp and loudness at once, without another block to carry the
    // change.
    meters.onSamplesStopped();
    readings = meters.read();
    EXPECT_FALSE(readings.speakers[1].overload);
    EXPECT_EQ(readings.speakers[1].needleDb, -INFINITY);
    EXPECT_EQ(readings.momentaryLufs, -INFINITY);
    // The next stream starts from rest, not from where the last one left the needle.
    feed(meters, std::vector<float>(2 * 4800), 2, kRate);
    readings = meters.read();
    EXPECT_EQ(readings.speakers[1].needleDb, -INFINITY);
    EXPECT_FALSE(readings.speakers[1].overload);
}

TEST(StandardMetersSpeakersTest, ATypeReferenceOrRateChangeTakesHoldAtTheNextBlock) {
    StandardMeters meters(MeterType::Vu);
    feed(meters, stereoSine(48000, 1000, -18, 2), 2, 48000);
    EXPECT_NEAR(meters.read().speakers[0].needleDb, 0, 0.2);

    // The same tone now lies 6 dB above the zero. Reference and rate change together, and the
    // block that follows has to take up both.
    meters.setReferenceDbfs(-24);
    feed(meters, stereoSine(44100, 1000, -18, 2), 2, 44100);
    // Drops the highest needle from the two seconds of settling, as the next tone alone is to be
    // read.
    meters.read();
    feed(meters, stereoSine(44100, 1000, -18, 0.1), 2, 44100);
    MeterReadings readings = meters.read();
    EXPECT_NEAR(readings.speakers[0].needleDb, 6, 0.2);
    EXPECT_NEAR(readings.momentaryLufs, -18, 0.1) << "the loudness follows the new rate";

    meters.setType(MeterType::K14);
    // K-14 has its zero at -14 whatever the reference, so this tone reads 0, and so does the peak
    // bar, which is measured from the same zero.
    feed(meters, stereoSine(44100, 1000, -14, 2), 2, 44100);
    readings = meters.read();
    EXPECT_EQ(readings.type, MeterType::K14);
    EXPECT_NEAR(readings.speakers[1].needleDb, 0, 0.2);
    EXPECT_NEAR(readings.speakers[1].peakBarDb, 0, 0.2) << "a sine's crests are its K reading";
}

TEST(StandardMetersSpeakersTest, BlocksWithoutSoundOrWithStrayChannelsAreHarmless) {
    StandardMeters meters(MeterType::PpmEbu);
    // Left at its defaults, with no samples set.
    SampleBlock empty;
    meters.onSamples(empty);
    const std::vector<float> samples(2048, 0.5f);
    // Neither 7 nor -1 is a channel of a block with two.
    const std::vector<int> stray = {7, -1};
    SampleBlock block{samples.data(), 1024, 2, 48000, &stray};
    meters.onSamples(block);
    // Then the same sound with a rate that no filter could be built for.
    block.rate = 0;
    meters.onSamples(block);
    // Finite rules out both NAN and the minus infinity of silence, so the samples of 0.5 must have
    // moved the needle in spite of the stray map.
    EXPECT_TRUE(std::isfinite(meters.read().speakers[0].needleDb));
}

TEST(GatedLoudnessTest, GatesDropSilenceAndBlocksFarUnderTheRest) {
    // The first two rows have nothing above the absolute gate of -70 LUFS and so no loudness at
    // all. In the row with -31 the relative gate lies near -31.6, so that block counts and pulls
    // the result to about -21.6; at -32.5 it is dropped and the result stays at -20.
    const struct {
        std::vector<double> blocks;
        double integrated;
    } cases[] = {
        {{}, -INFINITY},
        {{-80, -75}, -INFINITY},
        {{-23, -23, -80}, -23},
        // Their mean is about -23 LUFS, so the -40 blocks fall under the relative gate.
        {{-20, -40, -20, -40}, -20},
        // Either side of the relative gate, 10 LU under their mean of -21.7 LUFS.
        {{-20, -20, -32.5}, -20},
        {{-20, -20, -31},
         loudnessOfEnergy((2 * energyOfLoudness(-20) + energyOfLoudness(-31)) / 3)},
        // -25 is within 10 LU of the mean: it counts.
        {{-20, -25}, loudnessOfEnergy((energyOfLoudness(-20) + energyOfLoudness(-25)) / 2)},
        {{35}, 35},
    };
    for (const auto& c : cases) {
        GatedLoudness gate;
        for (double block : c.blocks) {
            gate.addBlock(block);
        }
        // Minus infinity less itself is NAN, which no tolerance accepts, so silence is compared
        // for equality.
        if (std::isinf(c.integrated)) {
            EXPECT_EQ(gate.integrated(), c.integrated);
        } else {
            EXPECT_NEAR(gate.integrated(), c.integrated, 0.01);
        }
        // Clearing must bring back the state of a gate that has had no blocks.
        gate.clear();
        EXPECT_EQ(gate.integrated(), -INFINITY);
    }
}

} // namespace
} // namespace sorvane
