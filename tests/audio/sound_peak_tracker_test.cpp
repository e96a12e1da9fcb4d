/*
 * Checks the peak bookkeeping behind a two-channel meter without a sound server: the tests feed in
 * frames of per-channel peaks at made-up times and compare what the readings return. Each frame is
 * stamped with the fixture's clock, which then moves on. Long gaps stand for a stalled server or a
 * suspended device, tiny ones for a backlog. A separate table covers the step that turns
 * interleaved samples into such peaks.
 */
#include "platform/sound_peak_tracker.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace sorvane {
namespace {

using namespace std::chrono_literals;
using Clock = SoundPeakTracker::Clock;

constexpr auto kFrame = 10ms;
constexpr auto kWatchdog = 500ms;

class SoundPeakTrackerTest : public ::testing::Test {
protected:
    void SetUp() override { tracker.start(2); }

    // A frame at the current time, which then moves on by `after`.
    void frame(float left, float right, Clock::duration after = kFrame) {
        const std::vector<float> peaks{left, right};
        tracker.addFrame(peaks, now);
        now += after;
    }

    SoundPeakTracker tracker{kFrame, kWatchdog};
    // Only the tests move this clock, so gaps of seconds cost no waiting and every run sees the
    // same times.
    Clock::time_point now = Clock::time_point() + 100s;
};

TEST_F(SoundPeakTrackerTest, ReadingIsTheHighestPeakSinceThatChannelsPreviousReading) {
    frame(0.1f, 0.2f);
    frame(0.6f, 0.1f);
    frame(0.3f, 0.4f);
    EXPECT_FLOAT_EQ(tracker.read(0, now), 0.6f);
    frame(0.2f, 0.0f);
    // The right channel was not read in between: its peaks since its own last reading count.
    EXPECT_FLOAT_EQ(tracker.read(1, now), 0.4f);
    EXPECT_FLOAT_EQ(tracker.read(0, now), 0.2f);
    frame(0.0f, 0.0f);
    EXPECT_EQ(tracker.read(0, now), 0.0f);
    EXPECT_EQ(tracker.read(1, now), 0.0f);
}

TEST_F(SoundPeakTrackerTest, ReadingBetweenTwoFramesShowsTheNewestFrameAgain) {
    frame(0.7f, 0.3f);
    frame(0.5f, 0.25f);
    EXPECT_FLOAT_EQ(tracker.read(0, now), 0.7f);
    // No frame came since the last reading, so the newest one, 0.5, is shown rather than zero or
    // the 0.7 already read.
    EXPECT_FLOAT_EQ(tracker.read(0, now), 0.5f);
    EXPECT_FLOAT_EQ(tracker.read(0, now), 0.5f);
}

TEST_F(SoundPeakTrackerTest, AllChannelsReadingIsKeptApartFromTheChannelReadings) {
    frame(0.2f, 0.9f);
    frame(0.3f, 0.1f);
    EXPECT_FLOAT_EQ(tracker.read(1, now), 0.9f);
    // The channel's own reading has used up its 0.9, yet the reading over all channels still finds
    // it.
    EXPECT_FLOAT_EQ(tracker.readAll(now), 0.9f);
    frame(0.3f, 0.1f);
    EXPECT_FLOAT_EQ(tracker.readAll(now), 0.3f);
}

TEST_F(SoundPeakTrackerTest, NothingToReadBeforeTheFirstFrameOrWithoutAStream) {
    EXPECT_EQ(tracker.read(0, now), 0.0f);
    EXPECT_FALSE(tracker.stallBegan(now + 10s)) << "a stream that never sent is not stalled";
    frame(0.5f, 0.5f);
    tracker.stop();
    EXPECT_EQ(tracker.read(0, now), 0.0f);
    EXPECT_EQ(tracker.read(7, now), 0.0f);
}

TEST_F(SoundPeakTrackerTest, StalledServerReadsSilenceAndIsReportedOnce) {
    frame(0.5f, 0.25f, 400ms);
    EXPECT_FLOAT_EQ(tracker.read(0, now), 0.5f) << "a late frame is not yet a stall";
    EXPECT_FALSE(tracker.stallBegan(now));
    // 400 ms plus 200 ms is 600 ms without a frame, past the 500 ms watchdog. Even the right
    // channel's 0.25, not yet read, gives way to silence.
    now += 200ms;
    EXPECT_EQ(tracker.read(0, now), 0.0f);
    EXPECT_EQ(tracker.read(1, now), 0.0f);
    EXPECT_TRUE(tracker.stallBegan(now));
    EXPECT_FALSE(tracker.stallBegan(now + 1s));
}

TEST_F(SoundPeakTrackerTest, BacklogAfterAStallIsDroppedAndLiveFramesCountAgain) {
    frame(0.0f, 0.0f, 2s);
    ASSERT_TRUE(tracker.stallBegan(now));
    // The resumed server pushes out the two seconds it owed, back to back.
    for (int i = 0; i < 200; ++i) {
        // Two seconds owed at 10 ms a frame is 200 frames; at 50 us apart they all arrive within
        // 10 ms.
        frame(0.9f, 0.9f, 50us);
        EXPECT_EQ(tracker.read(0, now), 0.0f) << "backlog frame " << i;
    }
    now += kFrame;
    frame(0.1f, 0.2f);
    EXPECT_FLOAT_EQ(tracker.read(0, now), 0.1f);
    EXPECT_FLOAT_EQ(tracker.read(1, now), 0.2f);
    frame(0.0f, 0.0f, 1s);
    EXPECT_TRUE(tracker.stallBegan(now)) << "a second stall is reported again";
}

TEST_F(SoundPeakTrackerTest, BacklogDroppingEndsOnceTheStalledTimeIsMadeUp) {
    frame(0.0f, 0.0f, 600ms);
    // 600 ms of stall at 10 ms a frame is 60 owed frames, so the 61st counts although it follows
    // just as closely.
    for (int i = 0; i < 60; ++i) {
        frame(0.9f, 0.9f, 50us);
    }
    frame(0.4f, 0.4f, 50us);
    EXPECT_FLOAT_EQ(tracker.read(0, now), 0.4f);
}

TEST_F(SoundPeakTrackerTest, SuspendedDeviceIsSilentWithoutBeingAStall) {
    frame(0.5f, 0.5f);
    tracker.setSuspended(true, now);
    now += 5s;
    EXPECT_EQ(tracker.read(0, now), 0.0f);
    EXPECT_FALSE(tracker.stallBegan(now));
    tracker.setSuspended(false, now);
    EXPECT_EQ(tracker.read(0, now), 0.0f) << "what was measured before the pause is gone";
    frame(0.3f, 0.3f);
    EXPECT_FLOAT_EQ(tracker.read(0, now), 0.3f) << "frames after the pause are live at once";
}

// A server may report the resume after the sound has begun to flow, or report it twice.
TEST_F(SoundPeakTrackerTest, ALateResumeNoticeKeepsTheLevelThatIsFlowing) {
    tracker.setSuspended(true, now);
    frame(0.4f, 0.2f);
    tracker.setSuspended(false, now);
    EXPECT_FLOAT_EQ(tracker.read(0, now), 0.4f);
    frame(0.4f, 0.2f);
    tracker.setSuspended(false, now);
    EXPECT_FLOAT_EQ(tracker.read(1, now), 0.2f);
    EXPECT_FLOAT_EQ(tracker.read(0, now), 0.4f) << "a reading between frames shows the level";
}

} // namespace
} // namespace sorvane

namespace sorvane {
namespace {

// Each channel of an interleaved block keeps its own highest |x|; what is not a number or
// infinite is no level at all.
TEST(BlockPeaksTest, EachChannelsHighestMagnitudeOfTheBlock) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::vector<float> interleaved;
        std::vector<float> expected;
    };
    // Values that fill no whole frame at the end are left out: with three channels, the seventh
    // value, 0.9, raises no peak. An empty block gives zeros.
    const std::vector<Case> cases{
        {{0.1f, -0.2f, -0.7f, 0.3f, 0.2f, 0.0f}, {0.7f, 0.3f}},
        {{0.25f, -0.5f, 0.125f}, {0.5f}},
        {{nan, 0.4f, 0.3f, nan}, {0.3f, 0.4f}},
        {{inf, 0.1f}, {0.0f, 0.1f}},
        {{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.9f}, {0.4f, 0.5f, 0.6f}},
        {{}, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        // An entry left unwritten would show up as 9.0 in the comparison. The vector's size also
        // tells blockPeaks the number of channels.
        std::vector<float> peaks(c.expected.size(), 9.0f);
        blockPeaks(c.interleaved, peaks);
        EXPECT_EQ(peaks, c.expected) << "block of " << c.interleaved.size() << " values";
    }
}

} // namespace
} // namespace sorvane
