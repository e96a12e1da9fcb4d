/*
 * Checks the progress bar on two levels: its plain values, which need no display, and the control
 * that shows them in a Gtk::ProgressBar. The control's tests share a fixture that skips them when
 * the toolkit cannot start. ReadProperties builds the inner bar, so most tests call it first; one
 * leaves it out to see what is dropped and what is stored until a bar exists.
 */
#include "controls/progress_values.h"
#include "controls/uc_progress_bar.h"
#include "support/toolkit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace sorvane {
namespace {

// Setting and adding stop at the ends, while a step wraps: 95 + 20 gives 100, but 95 plus the
// default step of 10 is 105 and comes out as 5. Narrowing the range pulls the position in with it.
TEST(ProgressValuesTest, PositionStaysInTheRangeAndAStepPastTheEndStartsOver) {
    const struct {
        const char* name;
        std::function<void(ProgressValues&)> act;
        int position;
    } cases[] = {
        {"set inside", [](ProgressValues& v) { v.setPosition(40); }, 40},
        {"set above", [](ProgressValues& v) { v.setPosition(140); }, 100},
        {"set below", [](ProgressValues& v) { v.setPosition(-5); }, 0},
        {"add", [](ProgressValues& v) { v.setPosition(95), v.addToPosition(20); }, 100},
        {"add negative", [](ProgressValues& v) { v.setPosition(5), v.addToPosition(-20); }, 0},
        {"step", [](ProgressValues& v) { v.setPosition(40), v.stepIt(); }, 50},
        {"step past the end", [](ProgressValues& v) { v.setPosition(95), v.stepIt(); }, 5},
        {"narrower range", [](ProgressValues& v) { v.setPosition(80), v.setRange(0, 50); }, 50},
        {"wider range", [](ProgressValues& v) { v.setRange(0, 500), v.setPosition(300); }, 300},
    };
    for (const auto& c : cases) {
        ProgressValues values;
        c.act(values);
        EXPECT_EQ(values.position(), c.position) << c.name;
    }
    ProgressValues values;
    // A refused state is reported by the return value, not by an exception.
    EXPECT_FALSE(values.setState(4));
    EXPECT_TRUE(values.setState(3));
    EXPECT_EQ(values.state(), 3);
}

class LevelBarTest : public ::testing::Test {
protected:
    // Skipping in SetUp keeps the test body from running, so no widget is created without a
    // display.
    void SetUp() override {
        if (!testing::toolkitStarted()) {
            GTEST_SKIP() << "no display";
        }
    }
};

// The minimum is written first, onto 0 to 100. For 80 and 50 the second write turns the range
// upside down, and both ends fall back, not just the one written. Equal ends are allowed.
TEST_F(LevelBarTest, RangeWritesFallBackTo0To100WhenUpsideDown) {
    const struct {
        int minimum;
        int maximum;
        int wantMinimum;
        int wantMaximum;
    } cases[] = {{80, 50, 0, 100}, {20, 20, 20, 20}, {-10, 300, -10, 300}, {0, 50, 0, 50}};
    for (const auto& c : cases) {
        ucProgressBar bar;
        bar.ReadProperties({});
        bar.setMinimum(c.minimum);
        bar.setMaximum(c.maximum);
        EXPECT_EQ(bar.Minimum(), c.wantMinimum) << c.minimum << ".." << c.maximum;
        EXPECT_EQ(bar.Maximum(), c.wantMaximum) << c.minimum << ".." << c.maximum;
    }
}

TEST_F(LevelBarTest, ARebuildKeepsPositionAndRange) {
    const std::function<void(ucProgressBar&)> rebuilds[] = {
        [](ucProgressBar& b) { b.setSmooth(true); },
        [](ucProgressBar& b) { b.setOrientation(1); },
        [](ucProgressBar& b) { b.setSmoothReverse(true); },
    };
    for (const auto& rebuild : rebuilds) {
        ucProgressBar bar;
        bar.ReadProperties({});
        bar.setMaximum(500);
        bar.setMinimum(10);
        bar.setPosition(300);
        // Kept just to compare addresses: a different pointer shows that the property replaced the
        // widget.
        const Gtk::ProgressBar* before = bar.bar();
        rebuild(bar);
        EXPECT_NE(bar.bar(), before);
        EXPECT_EQ(bar.Position(), 300);
        EXPECT_EQ(bar.Minimum(), 10);
        EXPECT_EQ(bar.Maximum(), 500);
        // The fraction counts from the minimum: (300 - 10) / (500 - 10). It shows that the new
        // widget received the values too, not just the control's getters.
        EXPECT_DOUBLE_EQ(bar.bar()->get_fraction(), 290.0 / 490);
    }
    ucProgressBar bar;
    bar.ReadProperties({});
    bar.setOrientation(1);
    EXPECT_EQ(bar.bar()->get_orientation(), Gtk::ORIENTATION_VERTICAL);
    // A vertical GTK bar fills downwards unless inverted.
    EXPECT_TRUE(bar.bar()->get_inverted());
}

TEST_F(LevelBarTest, CallsBeforeTheBarExistsDoNothing) {
    ucProgressBar bar;
    bar.setPosition(50);
    bar.setStep(5);
    bar.setState(2);
    bar.StepIt();
    bar.AddValue(7);
    EXPECT_EQ(bar.bar(), nullptr);
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_EQ(bar.Step(), 0);
    EXPECT_EQ(bar.state(), 0);
    // The range is only stored, and reads back as stored.
    bar.setMaximum(60);
    EXPECT_EQ(bar.Maximum(), 60);
    EXPECT_EQ(bar.Minimum(), 0);
    // The first property that shapes the bar builds it with the stored range.
    bar.setSmooth(true);
    ASSERT_NE(bar.bar(), nullptr);
    bar.setPosition(90);
    // 90 is cut to the maximum of 60 stored before the bar existed.
    EXPECT_EQ(bar.Position(), 60);
    // The defaults, not the 5 and 2 written earlier: those calls were dropped, not kept for later.
    EXPECT_EQ(bar.Step(), 10);
    EXPECT_EQ(bar.state(), 1);
}

TEST_F(LevelBarTest, MarqueeRunsOnlyInMarqueeMode) {
    ucProgressBar bar;
    bar.ReadProperties({});
    bar.StartMarquee(30);
    EXPECT_FALSE(bar.marqueeRunning());
    bar.setIsMarquee(true);
    bar.StartMarquee(30);
    EXPECT_TRUE(bar.marqueeRunning());
    // An interval of 0 stops the marquee, so it is started again before StopMarquee is tried.
    bar.StartMarquee(0);
    EXPECT_FALSE(bar.marqueeRunning());
    bar.StartMarquee(30);
    bar.StopMarquee();
    EXPECT_FALSE(bar.marqueeRunning());
}

} // namespace
} // namespace sorvane
