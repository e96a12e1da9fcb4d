// Metering and volume of a source the user chose: another output, an input (a mono one among
// them) or one application, with sound playing elsewhere at the same time, and sources that
// come and go.

#include "audio/audio_endpoint_volume.h"
#include "audio/audio_meter_information.h"
#include "sound_test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

namespace sorvane {
namespace {

using namespace soundtest;
using Kind = SoundSource::Kind;

class ChosenSourceTest : public SharedServerTest {
protected:
    static void tick() { std::this_thread::sleep_for(15625us); }

    // Every reading over a few ticks lies near level on both channels: the chosen source's
    // sound, and nothing of what plays elsewhere.
    static void expectReadings(clsIAudioMeterInformation& meter, float level) {
        ASSERT_TRUE(waitUntil([&] { return meter.GetChannelPeak(0) > 0.0f; }, 10s))
            << "the chosen source's sound never came";
        tick();
        for (int i = 0; i < 20; ++i) {
            tick();
            EXPECT_NEAR(meter.GetChannelPeak(0), level, 0.02f) << "reading " << i;
            EXPECT_NEAR(meter.GetChannelPeak(1), level, 0.02f) << "reading " << i;
        }
    }

    // A tone playing on vu_test, the default, for the whole test: sound elsewhere.
    void SetUp() override {
        SharedServerTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        elsewhere_ = play(makeTone("elsewhere", {0.9, 0.9}, 20), {"--device=vu_test"});
    }

    std::unique_ptr<ChildProcess> elsewhere_;
};

// A capture device of its own (not a monitor) with one channel, as most microphones have,
// that hears what plays on the mono output vu_feed; mono throughout, so no server's mixing
// law stands between the tone and the reading.
struct MonoMicrophone {
    LoadedSink feed{{"sink_name=vu_feed", "channels=1", "channel_map=mono"}};
    LoadedModule source{
        "module-remap-source",
        {"master=vu_feed.monitor", "source_name=vu_mic", "channels=1", "channel_map=mono"}};
    bool loaded() const { return feed.loaded() && source.loaded(); }
};

TEST_F(ChosenSourceTest, AnotherOutputIsMeteredWhileTheDefaultPlaysLouder) {
    LoadedSink other({"sink_name=vu_other", "sink_properties=device.description=Other"});
    ASSERT_TRUE(other.loaded());
    clsIAudioMeterInformation meter({Kind::Output, "vu_other"});
    EXPECT_FALSE(meter.defaultMovedAway()) << "a chosen output never follows the default";
    auto player = play(makeTone("other", {0.3, 0.3}, 6), {"--device=vu_other"});
    expectReadings(meter, 0.3f);
}

TEST_F(ChosenSourceTest, AMonoInputIsMeteredOnBothChannels) {
    MonoMicrophone microphone;
    ASSERT_TRUE(microphone.loaded());
    clsIAudioMeterInformation meter({Kind::Input, "vu_mic"});
    auto player = play(makeTone("mic", {0.4}, 6), {"--device=vu_feed"});
    expectReadings(meter, 0.4f);
    EXPECT_EQ(meter.GetChannelPeak(2), 0.0f);
}

TEST_F(ChosenSourceTest, AnApplicationIsMeteredByItsOwnStreamsAndAgainWhenItPlaysAgain) {
    clsIAudioMeterInformation meter({Kind::App, "Quiet Player"});
    const auto quiet = makeTone("quiet", {0.25, 0.25}, 3);
    {
        auto player = play(quiet, {"--device=vu_test", "--client-name=Quiet Player"});
        expectReadings(meter, 0.25f);
    }
    ASSERT_TRUE(waitUntil([&] { return meter.GetChannelPeak(0) == 0.0f; }, 5s))
        << "an application that stopped reads silence";
    auto again = play(quiet, {"--device=vu_test", "--client-name=Quiet Player"});
    expectReadings(meter, 0.25f);
}

TEST_F(ChosenSourceTest, AMissingDeviceIsPickedUpWhenItComesWithOneWarningEachTime) {
    StderrCapture capture;
    clsIAudioMeterInformation meter({Kind::Output, "vu_late"});
    clsIAudioMeterInformation application({Kind::App, "Nobody"});
    ASSERT_TRUE(waitUntil([&] { return capture.warnings().size() == 1; }, 5s));
    EXPECT_NE(capture.warnings()[0].find("vu_late"), std::string::npos) << capture.warnings()[0];

    const auto tone = makeTone("late", {0.5, 0.5}, 4);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        LoadedSink late({"sink_name=vu_late"});
        ASSERT_TRUE(late.loaded());
        auto player = play(tone, {"--device=vu_late"});
        expectReadings(meter, 0.5f);
        player.reset();
    }
    // Gone after each round: one more line per time it went.
    EXPECT_TRUE(waitUntil([&] { return capture.warnings().size() == 3; }, 5s));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(capture.warnings().size(), 3u);
    EXPECT_EQ(application.GetChannelPeak(0), 0.0f);
}

// The volume the wheel changes is that of what is metered; the default output stays.
TEST_F(ChosenSourceTest, TheVolumeOfEachKindIsThatOfTheChosenSource) {
    LoadedSink other({"sink_name=vu_other"});
    MonoMicrophone microphone;
    ASSERT_TRUE(other.loaded() && microphone.loaded());
    auto player =
        play(makeTone("app", {0.2, 0.2}, 10), {"--device=vu_test", "--client-name=Tuner"});

    const auto serverSays = [](const std::vector<std::string>& argv, const std::string& block) {
        std::string text = run(argv).output;
        if (!block.empty()) {
            const auto at = text.find(block);
            text = at == std::string::npos ? "" : text.substr(0, at);
            text = text.substr(
                text.rfind("Sink Input #") == std::string::npos ? 0 : text.rfind("Sink Input #"));
        }
        return text.find(" 50%") != std::string::npos;
    };
    const struct {
        SoundSource source;
        std::vector<std::string> query;
        std::string block;
    } cases[] = {
        {{Kind::Output, "vu_other"}, {"pactl", "get-sink-volume", "vu_other"}, ""},
        {{Kind::Input, "vu_mic"}, {"pactl", "get-source-volume", "vu_mic"}, ""},
        {{Kind::App, "Tuner"}, {"pactl", "list", "sink-inputs"}, "application.name = \"Tuner\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(soundSourceText(c.source));
        ASSERT_TRUE(
            waitUntil([&] { return CAudioEndpointVolume(c.source).GetChannelCount() > 0; }, 10s));
        // PipeWire's session manager puts a node it has just made to its stored volume a
        // moment later, over a change that came first: the change is sent again until the
        // server holds it. Sent to any other object, it never shows on this one.
        EXPECT_TRUE(waitUntil(
            [&] {
                CAudioEndpointVolume(c.source).SetMasterVolumeLevelScalar(0.5f);
                return serverSays(c.query, c.block);
            },
            10s));
        EXPECT_NEAR(CAudioEndpointVolume(c.source).GetMasterVolumeLevelScalar(), 0.5f, 0.01f);
    }
    EXPECT_NEAR(CAudioEndpointVolume().GetMasterVolumeLevelScalar(), 1.0f, 1e-4f)
        << "the default output keeps its volume";
}

} // namespace
} // namespace sorvane
