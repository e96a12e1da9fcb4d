/*
 * Checks CAudioEndpointVolume against the server's own word, obtained by running pactl, in both
 * directions: changes made through an object must reach the device vu_test, and changes made by
 * pactl must reach objects and their callbacks. The two sides do not change at the same instant,
 * so what crosses from one to the other is polled or waited for. The tests share one device and
 * count on finding it at full volume and unmuted, which TearDown restores. The last test makes and
 * drops many objects and compares descriptors and server clients before and after.
 */
#include "audio/audio_endpoint_volume.h"
#include "sound_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>

namespace sorvane {
namespace {

using namespace soundtest;

class EndpointVolumeTest : public SharedServerTest {
protected:

    // GoogleTest calls TearDown even when SetUp skipped the test, hence the guard around the pactl
    // calls. 65536 is full volume; a test that left another value behind would break those that
    // expect 0 dB or a scalar of 1.0 at their start.
    void TearDown() override {
        if (inTestEnvironment()) {
            run({"pactl", "set-sink-volume", "vu_test", "65536"});
            run({"pactl", "set-sink-mute", "vu_test", "0"});
        }
    }

    static std::string serverVolume() {
        return run({"pactl", "get-sink-volume", "vu_test"}).output;
    }
    static std::string serverMute() { return run({"pactl", "get-sink-mute", "vu_test"}).output; }
};

TEST_F(EndpointVolumeTest, HalfVolumeAndUnmuteReachTheDeviceAndANewObject) {
    run({"pactl", "set-sink-mute", "vu_test", "1"});
    // Waits until the mute is seen on this side too, so that the SetMute(0) below is a real change
    // and not a repeat of a stale state.
    ASSERT_TRUE(waitUntil([] { return CAudioEndpointVolume().GetMute() == 1; }, 10s));
    {
        // The object is gone right after its calls, so the changes have to outlive it. The new
        // object below is read without waiting and must already give the new values.
        CAudioEndpointVolume volume;
        ASSERT_TRUE(volume.bound());
        volume.SetMasterVolumeLevelScalar(0.5f);
        volume.SetMute(0);
        EXPECT_EQ(volume.lastResult(), CAudioEndpointVolume::kResultOk);
    }
    CAudioEndpointVolume fresh;
    int step = 0;
    int steps = 0;
    fresh.GetVolumeStepInfo(step, steps);
    ASSERT_GT(steps, 1);
    // The tolerance is one volume step. Counting both ends, steps positions have steps - 1 gaps:
    // 101 positions would allow 0.01. The assertion before it rules out a division by zero.
    EXPECT_NEAR(fresh.GetMasterVolumeLevelScalar(), 0.5f, 1.0 / (steps - 1));
    EXPECT_EQ(fresh.GetMute(), 0);
    EXPECT_TRUE(waitUntil(
        [] {
            // 0.5 of 65536 is 32768. The space after the number keeps a longer one that begins
            // with the same digits from matching.
            return serverVolume().find("front-left: 32768 ") != std::string::npos &&
                   serverVolume().find("front-right: 32768 ") != std::string::npos;
        },
        10s))
        << serverVolume();
    EXPECT_TRUE(waitUntil([] { return serverMute() == "Mute: no\n"; }, 10s)) << serverMute();
}

TEST_F(EndpointVolumeTest, ChannelDecibelAndStepMethodsWorkOnTheSameDevice) {
    CAudioEndpointVolume volume;
    ASSERT_TRUE(volume.bound());
    EXPECT_EQ(volume.GetChannelCount(), 2);
    EXPECT_EQ(volume.GetMasterVolumeLevel(), 0.0f) << "full volume is 0 dB";
    EXPECT_EQ(volume.QueryHardwareSupport(), 0) << "a null sink has no hardware controls";
    float minimum = 1;
    float maximum = 1;
    float increment = 0;
    volume.GetVolumeRange(minimum, maximum, increment);
    EXPECT_LT(minimum, -60.0f);
    EXPECT_EQ(maximum, 0.0f);
    EXPECT_GT(increment, 0.0f);

    volume.SetChannelVolumeLevelScalar(1, 0.25f);
    EXPECT_FLOAT_EQ(CAudioEndpointVolume().GetChannelVolumeLevelScalar(1), 0.25f);
    EXPECT_FLOAT_EQ(CAudioEndpointVolume().GetChannelVolumeLevelScalar(0), 1.0f);
    EXPECT_TRUE(waitUntil(
        [] { return serverVolume().find("front-right: 16384 ") != std::string::npos; }, 10s))
        << serverVolume();

    // Master changes keep the balance between the channels.
    volume.SetMasterVolumeLevelScalar(0.3125f);
    // The master is the mean of the channels, not the loudest. They stood at 1.0 and 0.25, mean
    // 0.625; asking for 0.3125 halves both, giving 0.5 and 0.125. Scaling by the loudest would
    // have given 0.3125 and about 0.078.
    EXPECT_NEAR(volume.GetChannelVolumeLevelScalar(0), 0.5f, 1e-4f);
    EXPECT_NEAR(volume.GetChannelVolumeLevelScalar(1), 0.125f, 1e-4f);

    volume.SetChannelVolumeLevelScalar(1, 0.5f);
    volume.SetMasterVolumeLevel(-6.0f);
    EXPECT_NEAR(volume.GetMasterVolumeLevel(), -6.0f, 0.01f);
    volume.SetChannelVolumeLevel(0, -12.0f);
    EXPECT_NEAR(volume.GetChannelVolumeLevel(0), -12.0f, 0.01f);

    // Puts both channels at the middle, which leaves room to step either way. One step up and two
    // down then end one below the start: from 50 to 51, then to 49.
    volume.SetChannelVolumeLevelScalar(0, 0.5f);
    volume.SetChannelVolumeLevelScalar(1, 0.5f);
    int step = 0;
    int steps = 0;
    volume.GetVolumeStepInfo(step, steps);
    volume.VolumeStepUp();
    int after = 0;
    volume.GetVolumeStepInfo(after, steps);
    EXPECT_EQ(after, step + 1);
    volume.VolumeStepDown();
    volume.VolumeStepDown();
    volume.GetVolumeStepInfo(after, steps);
    EXPECT_EQ(after, step - 1);

    struct Refused {
        const char* name;
        std::function<void(CAudioEndpointVolume&)> call;
    };
    // Two channels make 2 the first index out of range. Not-a-number has its own case because it
    // compares false with both limits, so a check written as "below 0 or above 1" would let it
    // through.
    const std::vector<Refused> refused{
        {"channel out of range", [](auto& v) { v.SetChannelVolumeLevelScalar(2, 0.5f); }},
        {"negative channel", [](auto& v) { v.GetChannelVolumeLevelScalar(-1); }},
        {"scalar above 1", [](auto& v) { v.SetMasterVolumeLevelScalar(1.5f); }},
        {"scalar not a number", [](auto& v) { v.SetMasterVolumeLevelScalar(std::nanf("")); }},
        {"decibels above 0", [](auto& v) { v.SetMasterVolumeLevel(3.0f); }},
        {"no callback", [](auto& v) { v.RegisterControlChangeNotify(nullptr); }},
    };
    for (const auto& r : refused) {
        const float before = volume.GetMasterVolumeLevelScalar();
        r.call(volume);
        // The result is read straight after the refused call, before the getter below is called.
        // The volume is compared exactly, since a refused call must not move it at all.
        EXPECT_EQ(volume.lastResult(), CAudioEndpointVolume::kResultInvalidArgument) << r.name;
        EXPECT_EQ(volume.GetMasterVolumeLevelScalar(), before) << r.name;
    }
}

// Keeps each notification it gets, under a lock because they may arrive on a thread other than the
// test's. It has to outlive its registration, as the volume object is given a plain pointer to it.
class Recorder : public AudioEndpointVolumeCallback {
public:
    void OnNotify(const AudioVolumeNotificationData& data) override {
        std::lock_guard lock(mutex_);
        seen_.push_back(data);
        changed_.notify_all();
    }

    bool waitFor(const std::function<bool(const AudioVolumeNotificationData&)>& match) {
        std::unique_lock lock(mutex_);
        // Searches everything recorded so far, so a notification that came before the wait still
        // counts and unrelated ones do no harm. The match runs with the mutex held and must not
        // call back into the recorder: count() would lock the same mutex again.
        return changed_.wait_for(lock, 10s,
                                 [&] { return std::any_of(seen_.begin(), seen_.end(), match); });
    }

    std::size_t count() {
        std::lock_guard lock(mutex_);
        return seen_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<AudioVolumeNotificationData> seen_;
};

TEST_F(EndpointVolumeTest, ChangeNotificationsTellOwnChangesFromOthers) {
    CAudioEndpointVolume volume;
    Recorder recorder;
    volume.RegisterControlChangeNotify(&recorder);
    EXPECT_EQ(volume.lastResult(), CAudioEndpointVolume::kResultOk);

    run({"pactl", "set-sink-volume", "vu_test", "32768"});
    EXPECT_TRUE(recorder.waitFor([](const auto& d) {
        // A change made by another program carries an empty context, while the object's own change
        // below carries kEventContext.
        return d.eventContext.empty() && std::fabs(d.masterVolume - 0.5f) < 1e-4f &&
               d.channelVolumes.size() == 2;
    }));
    volume.SetMute(1);
    EXPECT_TRUE(recorder.waitFor([](const auto& d) {
        return d.muted && d.eventContext == CAudioEndpointVolume::kEventContext;
    }));

    // Unregistered before the count is taken, so nothing may be added from here on. The recorder
    // is also destroyed before the volume object, being declared after it.
    volume.UnregisterControlChangeNotify(&recorder);
    const std::size_t heard = recorder.count();
    run({"pactl", "set-sink-mute", "vu_test", "0"});
    // Shows that the change has reached this process. Without this wait an unchanged count could
    // merely mean that it was compared too early.
    ASSERT_TRUE(waitUntil([] { return CAudioEndpointVolume().GetMute() == 0; }, 10s));
    EXPECT_EQ(recorder.count(), heard);
}

std::size_t openDescriptors() {
    // The iterator holds a descriptor of its own while it lists the directory. It is counted on
    // both occasions, so the comparison is not affected.
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                      std::filesystem::directory_iterator()));
}

std::string serverClients() {
    return run({"pactl", "list", "short", "clients"}).output;
}

TEST_F(EndpointVolumeTest, TenThousandObjectsLeaveNoDescriptorOrConnectionBehind) {
    // One object is made before the baseline, so that whatever the first use opens and keeps is
    // not taken for a leak.
    ASSERT_TRUE(CAudioEndpointVolume().bound());
    const std::size_t descriptors = openDescriptors();
    const auto clients = run({"pactl", "list", "short", "clients"}).output;
    // Compares the number of lines, one per client, and not the text: pactl is a client itself and
    // is listed under a new index on each run.
    const auto countLines = [](const std::string& text) {
        return std::count(text.begin(), text.end(), '\n');
    };

    // Declared outside the loop so that it outlives the objects it is registered with; they are
    // dropped while still registered, which puts that path under the leak check too.
    Recorder recorder;
    for (int i = 0; i < 10000; ++i) {
        CAudioEndpointVolume volume;
        ASSERT_TRUE(volume.bound()) << "cycle " << i;
        ASSERT_FLOAT_EQ(volume.GetMasterVolumeLevelScalar(), 1.0f) << "cycle " << i;
        volume.RegisterControlChangeNotify(&recorder);
    }
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_EQ(countLines(serverClients()), countLines(clients));
}

} // namespace
} // namespace sorvane
