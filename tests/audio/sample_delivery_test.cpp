// The samples themselves, as a listener of the metered source receives them on each kind of
// source: their level per channel, each channel kept apart, and none of them lost.

#include "audio/audio_meter_information.h"
#include "audio/sample_listener.h"
#include "sound_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sorvane {
namespace {

using namespace soundtest;
using Kind = SoundSource::Kind;

// What arrived, per front channel (speaker order 0 and 1), in stretches of sound: a stretch
// ends where 5 ms of exact zeros follow it (a sine's own zeros are single samples).
class Collector : public SampleListener {
public:
    struct Stretch {
        // From its first to its last sounding frame, both included.
        std::size_t frames = 0;
        std::vector<double> rms;
        std::vector<float> peak;
    };
    struct Summary {
        int rate = 0;
        std::size_t speakers = 0;
        std::size_t largestBlock = 0;
        std::vector<Stretch> stretches;
    };

    void onSamples(const SampleBlock& block) override {
        std::lock_guard lock(mutex_);
        const std::vector<int>& map = *block.speakerToChannel;
        rate_ = block.rate;
        speakers_ = std::min<std::size_t>(map.size(), 2);
        largestBlock_ = std::max(largestBlock_, block.frames);
        for (std::size_t f = 0; f < block.frames; ++f, ++received_) {
            const float* frame = block.samples + f * static_cast<std::size_t>(block.channels);
            bool sounds = false;
            for (std::size_t s = 0; s < speakers_; ++s) {
                sounds = sounds || frame[map[s]] != 0.0f;
            }
            if (sounds && (open_.empty() ||
                           received_ - open_.back().last > static_cast<std::size_t>(rate_ / 200))) {
                open_.push_back({received_, received_, std::vector<double>(speakers_, 0.0),
                                 std::vector<float>(speakers_, 0.0f)});
            }
            if (open_.empty()) {
                continue;
            }
            Open& stretch = open_.back();
            if (sounds) {
                stretch.last = received_;
            }
            for (std::size_t s = 0; s < speakers_; ++s) {
                const float x = frame[map[s]];
                stretch.sumOfSquares[s] += static_cast<double>(x) * x;
                stretch.peak[s] = std::max(stretch.peak[s], std::fabs(x));
            }
        }
    }

    std::size_t lastSounding() {
        std::lock_guard lock(mutex_);
        return open_.empty() ? 0 : open_.back().last + 1;
    }

    Summary summary() {
        std::lock_guard lock(mutex_);
        Summary result{rate_, speakers_, largestBlock_, {}};
        for (const Open& stretch : open_) {
            Stretch done{stretch.last - stretch.first + 1, {}, stretch.peak};
            for (double sum : stretch.sumOfSquares) {
                // The zeros after the last sounding frame add nothing to the sum.
                done.rms.push_back(std::sqrt(sum / static_cast<double>(done.frames)));
            }
            result.stretches.push_back(std::move(done));
        }
        return result;
    }

private:
    struct Open {
        std::size_t first = 0;
        std::size_t last = 0;
        std::vector<double> sumOfSquares;
        std::vector<float> peak;
    };

    std::mutex mutex_;
    int rate_ = 0;
    std::size_t speakers_ = 0;
    std::size_t largestBlock_ = 0;
    std::size_t received_ = 0;
    std::vector<Open> open_;
};

// A 1 kHz sine in 32-bit float, so that the file holds the exact amplitude and exact zeros,
// with no dither.
std::string sine(const std::string& name, const std::vector<double>& gains, int seconds) {
    const std::string path = scratchFolder() + "/" + name + ".wav";
    std::vector<std::string> argv{"sox",
                                  "-n",
                                  "-r",
                                  "48000",
                                  "-e",
                                  "floating-point",
                                  "-b",
                                  "32",
                                  "-c",
                                  std::to_string(gains.size()),
                                  path,
                                  "synth",
                                  std::to_string(seconds),
                                  "sine",
                                  "1000",
                                  "remix"};
    for (double gain : gains) {
        argv.push_back("1v" + std::to_string(gain));
    }
    return run(argv).status == 0 ? path : std::string();
}

struct SourceCase {
    const char* label;
    SoundSource source;
    // Where the tone plays, and as whom.
    std::vector<std::string> playerArguments;
    bool mono = false;
    // A recording of one application stream can only begin once that stream exists, by when
    // the server may have mixed its first delivery.
    bool beginsWithItsStream = false;
};

class SampleDeliveryTest : public SharedServerTest,
                           public ::testing::WithParamInterface<SourceCase> {
protected:
    void play(const std::string& file) {
        soundtest::play(file, GetParam().playerArguments)->waitForExit();
    }

    // Waits until nothing more sounding arrives.
    static void settle(Collector& collector) {
        std::size_t seen = collector.lastSounding();
        waitUntil(
            [&] {
                std::this_thread::sleep_for(500ms);
                const std::size_t now = collector.lastSounding();
                const bool settled = now == seen && now > 0;
                seen = now;
                return settled;
            },
            10s);
    }
};

// The long tone follows the short one at once, while the recording flows: none of its frames
// may go missing. (How soon a recording at rest wakes is the wake tests' business.)
TEST_P(SampleDeliveryTest, SineReadsItsRmsPerChannelEveryFrameArrivesAndLeftStaysLeft) {
    const SourceCase& source = GetParam();
    std::unique_ptr<LoadedSink> sink;
    std::unique_ptr<LoadedModule> microphone;
    if (source.source.kind == Kind::Output) {
        sink = std::make_unique<LoadedSink>(std::vector<std::string>{"sink_name=vu_samples_out"});
        ASSERT_TRUE(sink->loaded());
    } else if (source.source.kind == Kind::Input) {
        sink = std::make_unique<LoadedSink>(std::vector<std::string>{
            "sink_name=vu_samples_feed", "channels=1", "channel_map=mono"});
        microphone = std::make_unique<LoadedModule>(
            "module-remap-source",
            std::vector<std::string>{"master=vu_samples_feed.monitor", "source_name=vu_samples_mic",
                                     "channels=1", "channel_map=mono"});
        ASSERT_TRUE(sink->loaded() && microphone->loaded());
    }
    clsIAudioMeterInformation meter(source.source);
    ASSERT_TRUE(meter.bound());
    constexpr int kSeconds = 10;
    const double rms = 0.1 / std::sqrt(2.0);
    const auto left = sine("left", source.mono ? std::vector{0.1} : std::vector{0.1, 0.0}, 2);
    const auto both =
        sine("both", source.mono ? std::vector{0.1} : std::vector{0.1, 0.1}, kSeconds);
    ASSERT_FALSE(left.empty() || both.empty());

    Collector collector;
    meter.addSampleListener(collector);
    play(left);
    play(both);
    settle(collector);
    meter.removeSampleListener(collector);
    const Collector::Summary heard = collector.summary();
    ASSERT_GT(heard.rate, 0) << "no samples arrived";
    ASSERT_EQ(heard.speakers, source.mono ? 1u : 2u);
    ASSERT_EQ(heard.stretches.size(), 2u) << "not the two tones, one after the other";

    const Collector::Stretch& leftOnly = heard.stretches[0];
    EXPECT_NEAR(leftOnly.rms[0], rms, rms / 100);
    if (!source.mono) {
        EXPECT_EQ(leftOnly.peak[1], 0.0f) << "the right channel heard the left one";
    }
    const Collector::Stretch& tone = heard.stretches[1];
    for (std::size_t s = 0; s < heard.speakers; ++s) {
        EXPECT_NEAR(tone.rms[s], rms, rms / 100) << "channel " << s;
    }
    const double played = static_cast<double>(tone.frames) / heard.rate;
    const double delivery = static_cast<double>(heard.largestBlock) / heard.rate;
    EXPECT_NEAR(played, kSeconds, source.beginsWithItsStream ? 2 * delivery : delivery)
        << tone.frames << " frames at " << heard.rate << " per second, deliveries of up to "
        << heard.largestBlock;
}

INSTANTIATE_TEST_SUITE_P(
    EachKind, SampleDeliveryTest,
    ::testing::Values(
        SourceCase{"Default", {Kind::Default, ""}, {"--device=vu_test"}},
        SourceCase{"Output", {Kind::Output, "vu_samples_out"}, {"--device=vu_samples_out"}},
        SourceCase{"Input", {Kind::Input, "vu_samples_mic"}, {"--device=vu_samples_feed"}, true},
        SourceCase{"App",
                   {Kind::App, "Sample Player"},
                   {"--device=vu_test", "--client-name=Sample Player"},
                   false,
                   true}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace sorvane
