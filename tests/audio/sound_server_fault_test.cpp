#include "audio/audio_endpoint_volume.h"
#include "audio/audio_meter_information.h"
#include "sound_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace sorvane {
namespace {

using namespace soundtest;

// Each test runs the process's connection against a server of its own, which it starts,
// kills or stops; the environment's server is never disturbed.
class SoundServerFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!inTestEnvironment()) {
            GTEST_SKIP() << "needs tests/env/run";
        }
        if (!claimConnectionFor(server.address())) {
            GTEST_SKIP() << "needs a process of its own; run through ctest";
        }
        server.becomeTheSessionsServer();
    }

    static bool reads(clsIAudioMeterInformation& meter, float left) {
        return std::fabs(meter.GetChannelPeak(0) - left) < 0.01f;
    }

    // Starts the server with its one sink, a meter on it and a tone there that the meter
    // shows; call through ASSERT_NO_FATAL_FAILURE.
    void meterATone() {
        ASSERT_TRUE(server.start(oneSink));
        toneMeter = std::make_unique<clsIAudioMeterInformation>();
        ASSERT_TRUE(toneMeter->bound());
        tone = makeTone("tone", {0.5, 0.25}, 30);
        playTone();
        ASSERT_TRUE(waitUntil([&] { return reads(*toneMeter, 0.5f); }, 10s));
    }

    // The tone on vu_private, again after the player lost its server.
    void playTone() { player = play(tone, {"--device=vu_private"}, server.address()); }

    PrivateSoundServer server;
    const std::vector<std::string> oneSink{
        "load-module module-null-sink sink_name=vu_private",
        "set-default-sink vu_private",
    };
    std::unique_ptr<clsIAudioMeterInformation> toneMeter;
    std::string tone;
    std::unique_ptr<ChildProcess> player;
};

TEST_F(SoundServerFaultTest, NoServerAtStartLeavesObjectsUnboundAndQuiet) {
    StderrCapture capture;
    clsIAudioMeterInformation meter;
    EXPECT_FALSE(meter.bound());
    for (int channel : {0, 1, 2, 7, -1}) {
        EXPECT_EQ(meter.GetChannelPeak(channel), 0.0f) << "channel " << channel;
    }
    EXPECT_EQ(meter.GetPeak(), 0.0f);

    CAudioEndpointVolume volume;
    EXPECT_FALSE(volume.bound());
    EXPECT_EQ(volume.GetMasterVolumeLevelScalar(), 0.0f);
    EXPECT_EQ(volume.GetChannelCount(), 0);
    volume.SetMasterVolumeLevelScalar(0.5f);
    volume.SetMute(1);
    float minimum = 7;
    float maximum = 7;
    float increment = 7;
    volume.GetVolumeRange(minimum, maximum, increment);
    EXPECT_EQ(minimum + maximum + increment, 21.0f) << "outputs are left as they were";

    // A server that turns up later serves new objects; the meter made before stays unbound.
    ASSERT_TRUE(server.start(oneSink));
    EXPECT_TRUE(waitUntil([] { return CAudioEndpointVolume().bound(); }, 10s));
    EXPECT_FALSE(meter.bound());
    EXPECT_EQ(capture.warnings().size(), 1u);
}

TEST_F(SoundServerFaultTest, MeterResumesItsOwnDeviceAfterTheServerIsKilledAndRestarted) {
    ASSERT_NO_FATAL_FAILURE(meterATone());
    StderrCapture capture;
    server.signal(SIGKILL);
    server.stop();
    EXPECT_TRUE(waitUntil([&] { return toneMeter->GetChannelPeak(0) == 0.0f; }, 5s));
    // Several reconnection attempts fail meanwhile.
    std::this_thread::sleep_for(1500ms);

    // It comes back with another default device; the meter keeps to its own, by name.
    ASSERT_TRUE(server.start({"load-module module-null-sink sink_name=vu_decoy",
                              "load-module module-null-sink sink_name=vu_private",
                              "set-default-sink vu_decoy"}));
    playTone();
    ASSERT_TRUE(waitUntil([&] { return reads(*toneMeter, 0.5f); }, 10s));
    std::this_thread::sleep_for(15625us);
    EXPECT_NEAR(toneMeter->GetChannelPeak(1), 0.25f, 0.01f);
    EXPECT_EQ(capture.warnings().size(), 1u);
}

// On a PipeWire desktop the pulse server restarts on its own while the devices stay with the
// daemon, under the same name and number.
TEST_F(SoundServerFaultTest, TwentyRestartsInARowLeaveNothingBehind) {
    ASSERT_NO_FATAL_FAILURE(meterATone());
    player.reset();
    const int descriptors = openDescriptors();
    const int threadsBefore = threadCount();
    std::chrono::milliseconds slowest{0};
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        server.signal(SIGKILL);
        server.stop();
        ASSERT_TRUE(waitUntil([&] { return toneMeter->GetChannelPeak(0) == 0.0f; }, 5s));
        ASSERT_TRUE(server.start(oneSink));
        const auto restarted = std::chrono::steady_clock::now();
        playTone();
        ASSERT_TRUE(waitUntil([&] { return reads(*toneMeter, 0.5f); }, 10s));
        slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - restarted));
        player.reset();
    }
    // How long metering took to come back is a figure to read, not a pass mark.
    RecordProperty("slowest_return_ms", static_cast<int>(slowest.count()));
    std::printf("slowest return of metering after a restart: %lld ms\n",
                static_cast<long long>(slowest.count()));
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_EQ(threadCount(), threadsBefore);
}

TEST_F(SoundServerFaultTest, MeterResumesAfterOnlyThePulseServerRestarts) {
    if (!underPipeWire()) {
        GTEST_SKIP() << "PulseAudio's devices go with its server";
    }
    ASSERT_NO_FATAL_FAILURE(meterATone());
    StderrCapture capture;
    ASSERT_TRUE(server.restartPulseServer());
    playTone();
    ASSERT_TRUE(waitUntil([&] { return capture.warnings().size() == 1; }, 5s));
    ASSERT_TRUE(waitUntil([&] { return reads(*toneMeter, 0.5f); }, 10s));
    std::this_thread::sleep_for(15625us);
    EXPECT_NEAR(toneMeter->GetChannelPeak(1), 0.25f, 0.01f);
    EXPECT_EQ(capture.warnings().size(), 1u);
}

TEST_F(SoundServerFaultTest, StalledServerReadsSilenceUntilItResumes) {
    ASSERT_NO_FATAL_FAILURE(meterATone());
    StderrCapture capture;
    server.signal(SIGSTOP);
    EXPECT_TRUE(waitUntil([&] { return toneMeter->GetChannelPeak(0) == 0.0f; }, 5s));
    EXPECT_TRUE(waitUntil([&] { return capture.warnings().size() == 1; }, 5s));
    std::this_thread::sleep_for(1s);
    server.signal(SIGCONT);
    EXPECT_TRUE(waitUntil([&] { return reads(*toneMeter, 0.5f); }, 10s));
    EXPECT_EQ(capture.warnings().size(), 1u);
}

} // namespace
} // namespace sorvane
