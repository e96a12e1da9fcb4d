// The meter window's placement on a window that is never shown, fed the reports a window
// manager would send: the model in twips, the frame around the client area and the held
// geometry of a maximized window.

#include "host/meter_placement.h"
#include "support/toolkit.h"

#include <gtest/gtest.h>

#include <optional>

namespace sorvane {
namespace {

struct Rect {
    float left, top, width, height;
    bool operator==(const Rect&) const = default;
};

Rect rect(const TwipRect& r) {
    return {r.left, r.top, r.width, r.height};
}

std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "{" << r.left << ", " << r.top << ", " << r.width << ", " << r.height << "}";
}

// Seven pixels left and right, a 33-pixel caption, at 15 twips a pixel.
constexpr FrameTwips kFrame{105, 495, 105, 0};

class MeterPlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::toolkitStarted()) {
            GTEST_SKIP() << "no display";
        }
        window_.emplace();
        placement_.emplace(*window_, 15.0f, 15.0f, [this] { ++resized_; });
    }

    // A report of the window's client area in pixels; a manager's own reports also say where
    // the client area lies on the screen.
    void report(int width, int height, std::optional<std::pair<int, int>> managerPlace = {}) {
        GdkEventConfigure event{};
        event.type = GDK_CONFIGURE;
        event.width = width;
        event.height = height;
        if (managerPlace) {
            event.send_event = 1;
            event.x = managerPlace->first;
            event.y = managerPlace->second;
        }
        placement_->configured(event);
    }

    static GdkEventWindowState maximizing(bool maximized) {
        GdkEventWindowState event{};
        event.type = GDK_WINDOW_STATE;
        event.changed_mask = GDK_WINDOW_STATE_MAXIMIZED;
        event.new_window_state = maximized ? GDK_WINDOW_STATE_MAXIMIZED : GdkWindowState(0);
        return event;
    }

    std::optional<Gtk::Window> window_;
    std::optional<MeterPlacement> placement_;
    int resized_ = 0;
};

TEST_F(MeterPlacementTest, TheFrameComesAndGoesAroundTheClientAreaWhichStaysPut) {
    const TwipRect client{3000, 6000, 9000, 2700};
    placement_->guessFrame(kFrame);
    placement_->setBounds(client);
    resized_ = 0;

    placement_->showFrame();
    EXPECT_TRUE(placement_->sizingFrame());
    EXPECT_EQ(rect(placement_->bounds()), rect(withFrame(client, kFrame)));
    EXPECT_GT(resized_, 0);

    placement_->removeFrame();
    EXPECT_FALSE(placement_->sizingFrame());
    EXPECT_EQ(rect(placement_->bounds()), rect(client));

    // Removing a frame that is not shown changes nothing and runs no resize handling.
    resized_ = 0;
    placement_->removeFrame();
    EXPECT_EQ(rect(placement_->bounds()), rect(client));
    EXPECT_EQ(resized_, 0);
}

TEST_F(MeterPlacementTest, AWidthChangeKeepsTheBottomEdgeWhateverHeightTheResizeHandlingGives) {
    // The resize handling gives the gauges their aspect, as the page does.
    placement_.emplace(*window_, 15.0f, 15.0f, [this] {
        TwipRect r = placement_->bounds();
        r.height = r.width * 3 / 10;
        placement_->place(r);
    });
    placement_->place({3000, 6000, 9000, 2700});
    placement_->setWidthKeepingBottom(6000);
    EXPECT_EQ(rect(placement_->bounds()), (Rect{3000, 6900, 6000, 1800}));
}

TEST_F(MeterPlacementTest, ReportsOfOlderStatesWaitForTheRequestThenMovesAndResizesAreTaken) {
    placement_->setBounds({1500, 3000, 6000, 3000});
    resized_ = 0;

    // Older states until the window shows the request: the model stays.
    report(300, 150);
    report(300, 150, std::pair{0, 0});
    EXPECT_EQ(rect(placement_->bounds()), (Rect{1500, 3000, 6000, 3000}));
    // The request granted, then the user's resize and the manager's move.
    report(400, 200);
    report(500, 250);
    EXPECT_EQ(rect(placement_->bounds()), (Rect{1500, 3000, 7500, 3750}));
    EXPECT_EQ(resized_, 1);
    report(500, 250, std::pair{10, 20});
    EXPECT_EQ(rect(placement_->bounds()), (Rect{150, 300, 7500, 3750}));
    EXPECT_EQ(resized_, 1);
}

TEST_F(MeterPlacementTest, AWindowFramedInsideTheRectangleItHadIsNotResized) {
    // Asked again for the client size; the window must exist to be asked.
    gtk_widget_realize(GTK_WIDGET(window_->gobj()));
    placement_->guessFrame(kFrame);
    placement_->startFramed();
    const TwipRect outer = withFrame({1500, 3000, 6000, 3000}, kFrame);
    placement_->setBounds(outer);
    resized_ = 0;

    // The client area short by the frame on both axes, twice: neither is the user's resize.
    report(400 - 14, 200 - 33);
    report(400 - 14, 200 - 33);
    EXPECT_EQ(rect(placement_->bounds()), rect(outer));
    EXPECT_EQ(resized_, 0);
}

TEST_F(MeterPlacementTest, AMaximizedWindowGetsItsClientAreaBackWhenTheManagerLetsGo) {
    placement_->guessFrame(kFrame);
    placement_->startFramed();
    const TwipRect outer = withFrame({1500, 3000, 6000, 3000}, kFrame);
    placement_->setBounds(outer);
    report(400, 200);

    EXPECT_FALSE(placement_->stateChanged(maximizing(true)));
    // The manager's size for the maximized window goes into the model meanwhile.
    report(1920, 1000, std::pair{0, 33});
    EXPECT_NE(rect(placement_->bounds()), rect(outer));

    EXPECT_TRUE(placement_->stateChanged(maximizing(false)));
    EXPECT_EQ(rect(placement_->bounds()), rect(outer));
}

} // namespace
} // namespace sorvane
