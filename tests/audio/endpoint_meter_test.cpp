/*
 * Plays tones of known level through a real sound server and compares them with what a meter
 * reads, and checks when the meter's recording flows, rests or wakes the main loop. A meter takes
 * the output that is the default when it is made, so a test of another output makes that one the
 * default first. Sound arrives some time after the player starts, so the tests wait for a first
 * non-zero peak or wake before judging levels, and for silence or rest before expecting exact
 * zeros.
 */
#include "audio/audio_endpoint_volume.h"
#include "audio/audio_meter_information.h"
#include "sound_test_support.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace sorvane {
namespace {

using namespace soundtest;

class EndpointMeterTest : public SharedServerTest {
protected:
    // Waits until the connection has seen the new default, told by its channel count.
    static bool defaultHasChannels(int channels) {
        // A fresh volume object for each poll, because one made earlier need not follow a later
        // change of default.
        return waitUntil([&] { return CAudioEndpointVolume().GetChannelCount() == channels; }, 10s);
    }

    // One 64th of a second, so 20 ticks span about 0.31 s, well inside even the shortest tone read
    // this way.
    static void tick() { std::this_thread::sleep_for(15625us); }
};

TEST_F(EndpointMeterTest, StereoToneReadsEachChannelsPeakThenExactSilence) {
    clsIAudioMeterInformation meter;
    ASSERT_TRUE(meter.bound());
    // The channels differ, so a swap or a mix of left and right fails the readings below.
    const auto tone = makeTone("stereo", {0.5, 0.25}, 4);
    ASSERT_FALSE(tone.empty());

    auto player = play(tone, {"--device=vu_test"});
    ASSERT_TRUE(waitUntil([&] { return meter.GetChannelPeak(0) > 0.0f; }, 10s));

    for (int i = 0; i < 20; ++i) {
        tick();
        EXPECT_NEAR(meter.GetChannelPeak(0), 0.5f, 0.01f) << "reading " << i;
        EXPECT_NEAR(meter.GetChannelPeak(1), 0.25f, 0.01f) << "reading " << i;
    }
    // The overall peak is that of the louder channel: 0.5, not the 0.375 mean.
    EXPECT_NEAR(meter.GetPeak(), 0.5f, 0.01f);

    player->waitForExit();
    // The player's exit doesn't mean the meter has taken in the last of the sound, so both
    // channels get time to reach zero.
    ASSERT_TRUE(waitUntil(
        [&] { return meter.GetChannelPeak(0) == 0.0f && meter.GetChannelPeak(1) == 0.0f; }, 5s));
    // Nearly half a second of exact zeros: no late remnant of the tone may show after the first
    // silent reading.
    for (int i = 0; i < 30; ++i) {
        tick();
        EXPECT_EQ(meter.GetChannelPeak(0), 0.0f) << "reading " << i;
        EXPECT_EQ(meter.GetChannelPeak(1), 0.0f) << "reading " << i;
    }
}

// A meter at rest is woken on the main loop by the first sound, once, and not by silence.
TEST_F(EndpointMeterTest, WakeComesOnTheMainLoopWithTheFirstSound) {
    clsIAudioMeterInformation meter;
    ASSERT_TRUE(meter.bound());
    int wakes = 0;
    const auto mainThread = std::this_thread::get_id();
    bool onMainThread = false;
    // FALSE keeps the iteration from blocking, so waitUntil can still reach its time limit when no
    // event comes.
    const auto turn = [] { g_main_context_iteration(nullptr, FALSE); };
    ASSERT_TRUE(meter.wakeOnSound([&] {
        ++wakes;
        onMainThread = std::this_thread::get_id() == mainThread;
    }));
    // Success here is running out of time: the loop is turned for 500 ms and no wake may come.
    EXPECT_FALSE(waitUntil(
        [&] {
            turn();
            return wakes > 0;
        },
        500ms))
        << "woken by silence";

    const auto tone = makeTone("wake", {0.3, 0.3}, 2);
    ASSERT_FALSE(tone.empty());
    auto player = play(tone, {"--device=vu_test"});
    EXPECT_TRUE(waitUntil(
        [&] {
            turn();
            return wakes > 0;
        },
        10s));
    EXPECT_TRUE(onMainThread);
    EXPECT_GT(meter.GetChannelPeak(0), 0.0f);
    player->waitForExit();
    // The condition is never true, so this only turns the main loop for 300 ms more, letting a
    // second wake that is still queued run and be counted.
    waitUntil(
        [&] {
            turn();
            return false;
        },
        300ms);
    EXPECT_EQ(wakes, 1);
}

// While nothing plays on the metered output its recording rests, so silence costs neither
// the server nor the meter a wake; a player wakes it in time for its sound, and it rests
// again once the player is gone.
TEST_F(EndpointMeterTest, RecordingRestsWhileNothingPlaysOnItsOutput) {
    clsIAudioMeterInformation meter;
    ASSERT_TRUE(meter.bound());
    EXPECT_TRUE(waitUntil([] { return meterRecordingCorked("yes"); }, 10s));

    const auto tone = makeTone("rest", {0.4, 0.4}, 2);
    ASSERT_FALSE(tone.empty());
    auto player = play(tone, {"--device=vu_test"});
    ASSERT_TRUE(waitUntil([&] { return meter.GetChannelPeak(0) > 0.0f; }, 10s));
    // Checked once without waiting, since a non-zero peak already shows that the recording flows.
    EXPECT_TRUE(meterRecordingCorked("no"));
    player->waitForExit();
    EXPECT_TRUE(waitUntil([] { return meterRecordingCorked("yes"); }, 10s));
    EXPECT_EQ(meter.GetChannelPeak(0), 0.0f);
}

// Paused, the recording rests while its output plays, whether the pause came before the
// recording was made or while it flowed, and it flows again as soon as the pause ends.
TEST_F(EndpointMeterTest, PausedRecordingRestsWhileItsOutputPlays) {
    const auto tone = makeTone("paused", {0.4, 0.4}, 20);
    ASSERT_FALSE(tone.empty());
    // The recording can be started by the player or already be flowing when the pause comes; each
    // round takes one of these paths with a new meter and player.
    for (const bool pausedFirst : {true, false}) {
        SCOPED_TRACE(pausedFirst ? "paused before the recording" : "paused while it flowed");
        clsIAudioMeterInformation meter;
        ASSERT_TRUE(meter.bound());
        if (pausedFirst) {
            meter.setPaused(true);
        }
        auto player = play(tone, {"--device=vu_test"});
        if (!pausedFirst) {
            ASSERT_TRUE(waitUntil([&] { return meter.GetChannelPeak(0) > 0.0f; }, 10s));
            meter.setPaused(true);
        }
        EXPECT_TRUE(waitUntil([] { return meterRecordingCorked("yes"); }, 10s));
        // Long enough for an unpaused recording to wake for the player, and for the last
        // delivery before the rest to be read.
        std::this_thread::sleep_for(1500ms);
        // This result is dropped because it may still hold sound delivered before the rest; the
        // reading after it must be zero.
        meter.GetChannelPeak(0);
        EXPECT_TRUE(meterRecordingCorked("yes"));
        EXPECT_EQ(meter.GetChannelPeak(0), 0.0f);

        meter.setPaused(false);
        // The same player is still running, so the sound must return from the meter's own
        // resumption.
        EXPECT_TRUE(waitUntil([&] { return meter.GetChannelPeak(0) > 0.0f; }, 2s));
        EXPECT_TRUE(meterRecordingCorked("no"));
    }
}

TEST_F(EndpointMeterTest, MonoDeviceReadsItsChannelOnBothFrontChannels) {
    LoadedSink mono({"sink_name=vu_mono", "channels=1", "channel_map=mono"});
    ASSERT_TRUE(mono.loaded());
    std::unique_ptr<clsIAudioMeterInformation> meter;
    {
        DefaultSink scope("vu_mono");
        // A meter made before the connection has seen the change could take the former default
        // instead of vu_mono.
        ASSERT_TRUE(defaultHasChannels(1));
        meter = std::make_unique<clsIAudioMeterInformation>();
    }
    ASSERT_TRUE(meter->bound());
    auto player = play(makeTone("mono", {0.5}, 4), {"--device=vu_mono"});
    ASSERT_TRUE(waitUntil([&] { return meter->GetChannelPeak(0) > 0.0f; }, 10s));
    for (int i = 0; i < 10; ++i) {
        tick();
        EXPECT_NEAR(meter->GetChannelPeak(0), 0.5f, 0.01f);
        EXPECT_NEAR(meter->GetChannelPeak(1), 0.5f, 0.01f);
    }
    // The single channel is shown as a front pair, 0 and 1. The next index reads zero, and only
    // beyond it, or below zero, does the call throw.
    EXPECT_EQ(meter->GetChannelPeak(2), 0.0f);
    EXPECT_THROW(meter->GetChannelPeak(3), std::out_of_range);
    EXPECT_THROW(meter->GetChannelPeak(-1), std::out_of_range);
}

TEST_F(EndpointMeterTest, SixChannelDeviceGivesChannelsInSpeakerOrder) {
    // The server keeps this device's channels in an order where left and right are not first.
    LoadedSink six({"sink_name=vu_six", "channels=6",
                    "channel_map=front-center,lfe,front-left,front-right,rear-left,rear-right"});
    ASSERT_TRUE(six.loaded());
    std::unique_ptr<clsIAudioMeterInformation> meter;
    {
        DefaultSink scope("vu_six");
        ASSERT_TRUE(defaultHasChannels(6));
        meter = std::make_unique<clsIAudioMeterInformation>();
    }
    // Indexed in the order the meter reports: front left, front right, centre, lfe, rear left,
    // rear right. The values all differ by more than the tolerance, so a misplaced channel is
    // caught: in the sink's own order channel 0 would be the centre and read 0.1, not 0.5.
    const std::vector<double> levels{0.5, 0.25, 0.1, 0.05, 0.7, 0.8};
    auto player =
        play(makeTone("six", levels, 4),
             {"--device=vu_six",
              "--channel-map=front-left,front-right,front-center,lfe,rear-left,rear-right"});
    ASSERT_TRUE(waitUntil([&] { return meter->GetChannelPeak(0) > 0.0f; }, 10s));
    // The first non-zero reading may cover just the onset of the tone, so one more tick passes
    // before levels are compared.
    tick();
    for (int channel = 0; channel < 6; ++channel) {
        EXPECT_NEAR(meter->GetChannelPeak(channel), levels[static_cast<std::size_t>(channel)], 0.01)
            << "channel " << channel;
    }
    // As with the mono device, one index past the last channel reads zero and the next throws.
    EXPECT_EQ(meter->GetChannelPeak(6), 0.0f);
    EXPECT_THROW(meter->GetChannelPeak(7), std::out_of_range);
}

TEST_F(EndpointMeterTest, MeterKeepsItsDeviceWhileNewObjectsFollowTheDefault) {
    LoadedSink other({"sink_name=vu_other"});
    ASSERT_TRUE(other.loaded());
    // Full volume is 65536, so 52429 is 0.800003, within the 1e-4 allowed below. This volume is
    // the mark by which the new default is recognised.
    run({"pactl", "set-sink-volume", "vu_other", "52429"}); // 0.8
    clsIAudioMeterInformation meter;
    ASSERT_TRUE(meter.bound());

    // Stays in force to the end of the test, unlike the inner blocks above, because the player
    // below names no device and must land on vu_other.
    DefaultSink scope("vu_other");
    EXPECT_TRUE(waitUntil(
        [] {
            return std::fabs(CAudioEndpointVolume().GetMasterVolumeLevelScalar() - 0.8f) < 1e-4f;
        },
        10s))
        << "a volume object made after the change controls the new default";
    clsIAudioMeterInformation newMeter;
    auto player = play(makeTone("other", {0.5, 0.5}, 4));
    ASSERT_TRUE(waitUntil([&] { return newMeter.GetChannelPeak(0) > 0.0f; }, 10s));
    for (int i = 0; i < 20; ++i) {
        tick();
        // Both meters are read in the same tick: sound on the new one shows that the tone is
        // playing while the first reads exactly zero.
        EXPECT_GT(newMeter.GetChannelPeak(0), 0.0f);
        EXPECT_EQ(meter.GetChannelPeak(0), 0.0f) << "the first meter still meters vu_test";
    }
}

} // namespace
} // namespace sorvane
