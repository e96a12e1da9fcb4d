// The meter window's pointer, wheel and context-menu handling against a recording window.

#include "host/pointer_handler.h"
#include "support/recording_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sorvane {
namespace {

// Feeds PointerHandler made-up page events and checks what it asks of FakeWindow, a PointerHost
// that moves its own rectangle and records calls, page styles, keys and saved positions. The
// window is measured in twips and the events in pixels, at 15 twips per pixel unless a test
// changes it. An event's page and screen coordinates are tied together through shown(), which lets
// the tests play a window manager that lags behind the requests. Many tests assign a fresh
// FakeWindow between cases, while the fixture's handler stays bound to the same object and keeps
// its own state, so a case has to end with the button released.
struct Rect {
    float left, top, width, height;
    bool operator==(const Rect&) const = default;
};

// gtest prints failed comparisons through this operator; without it a Rect would appear as raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "{" << r.left << ", " << r.top << ", " << r.width << ", " << r.height << "}";
}

// A 1920 x 1080 screen at 96 dpi (15 twips per pixel) with a caption margin of 495 twips.
// Resizing keeps the gauges' aspect: the height is 0.3 of the width.
class FakeWindow : public PointerHost {
public:
    static constexpr float kScreenW = 1920 * 15;
    static constexpr float kScreenH = 1080 * 15;
    static constexpr int kCaptionMargin = 495;

    float Left() const override { return rect.left; }
    float Top() const override { return rect.top; }
    float Width() const override { return rect.width; }
    float Height() const override { return rect.height; }
    void setLeft(float twips) override { rect.left = twips; }
    void setTop(float twips) override { rect.top = twips; }

    bool sizingFrame() const override { return frame; }
    // Adds 7 pixels (105 twips) on the left and right and the caption on top, leaving the bottom
    // edge in place: {9000, 6000, 10000, 3000} becomes {8895, 5505, 10210, 3495}.
    void showFrame() override {
        calls.push_back("show frame");
        frame = true;
        rect = {rect.left - 7 * 15, rect.top - kCaptionMargin, rect.width + 14 * 15,
                rect.height + kCaptionMargin};
    }
    // Undoes showFrame exactly, but only while the frame is on. The call is recorded either way,
    // so "focus out" in calls does not prove that a frame was shown.
    void focusOutHandling() override {
        calls.push_back("focus out");
        if (frame) {
            frame = false;
            rect = {rect.left + 7 * 15, rect.top + kCaptionMargin, rect.width - 14 * 15,
                    rect.height - kCaptionMargin};
        }
    }
    // Counting the calls lets a test see how many moves were handled as a drag.
    int GetTaskBarSize() override {
        ++taskBarCalls;
        return allowance;
    }

    float screenWidthTwips() const override { return kScreenW; }
    float screenHeightTwips() const override { return kScreenH; }
    float twipsPerPixelX() const override { return tpp; }
    float twipsPerPixelY() const override { return tpp; }
    float tpp = 15;

    PageAccess& page() override { return pageInputs; }
    // Flattens each request to "id.property=value", so that one list shows the values and their
    // order.
    bool setPageStyle(std::string_view id, std::string_view property,
                      std::string_view value) override {
        styles.push_back(std::string(id) + "." + std::string(property) + "=" + std::string(value));
        return true;
    }

    // Like the other methods that need the options dialog, this one passes through dialog() first
    // and throws while dialogMissing is set.
    bool optionsVisible() const override {
        dialog();
        return optionsShown;
    }
    void showOptions() override {
        dialog();
        calls.push_back("show options");
        optionsShown = true;
    }
    void hideOptions() override {
        dialog();
        calls.push_back("hide options");
        optionsShown = false;
    }
    bool playControls() const override {
        dialog();
        return playControlsOn;
    }
    int meterSize() const override {
        dialog();
        return size;
    }
    int meterSizeMin() const override {
        dialog();
        return 1500;
    }
    int meterSizeMax() const override {
        dialog();
        return static_cast<int>(kScreenW);
    }
    // Keeps the left and bottom edges and moves the top: from 10000 to 10600 the height grows from
    // 3000 to 3180 and the top rises by 180. Nothing is clamped here, so the handler has to keep
    // the size within meterSizeMin and meterSizeMax.
    void setMeterSize(int twips) override {
        dialog();
        size = twips;
        const float h0 = rect.height;
        rect.width = static_cast<float>(twips);
        rect.height = rect.width * 0.3f;
        rect.top += h0 - rect.height;
    }

    void ontopchange() override { calls.push_back("ontopchange"); }
    // Stores the rectangle as it is at the moment of the call, so a save made before the last move
    // or resize shows up as a wrong position.
    void savePosition() override {
        calls.push_back("save position");
        saved.push_back(rect);
    }
    void writeScaleDouble(bool value) override {
        calls.push_back(std::string("ScaleDouble=") + (value ? "1" : "0"));
    }
    bool doubleSize() const override { return doubled; }
    void setDoubleSize(bool value) override { doubled = value; }

    void setVolumeLevel(int level) override { volumeLevels.push_back(level); }
    bool sendMediaKey(MediaKey key) override {
        keys.push_back(key);
        return true;
    }
    // The attempt is recorded even when the answer is false, which tells the handler that no
    // integrated loudness is shown and the click is still unused.
    bool resetIntegratedLoudness() override {
        calls.push_back("reset loudness");
        return loudnessShown;
    }
    void setCursorPos(int x, int y) override { cursor = {x, y}; }

    // Places the window with the width in the Size slider.
    void place(float left, float top, float width) {
        size = static_cast<int>(width);
        rect = {left, top, width, width * 0.3f};
    }

    // Where the window manager shows the window, which the page's pointer coordinates are
    // relative to. A lagging manager grants each request only after the next pointer event,
    // as a busy one does during a quick drag.
    Rect shown() const { return lagging ? granted : rect; }
    // Both stages start from the current rectangle, so call this after placing the window;
    // otherwise shown() would report the earlier place.
    void lagBehind() {
        lagging = true;
        granted = asked = rect;
    }
    // Two stages make the delay: a move requested during one event goes into asked after that
    // event, and into granted only after the next one.
    void pointerEventHandled() {
        granted = asked;
        asked = rect;
    }

    // What the program asked for last.
    Rect rect{9000, 6000, 10000, 3000};
    bool lagging = false;
    // Reads rect, which is declared above and therefore already initialized; moving this line
    // before it would copy an unset value.
    Rect granted = rect;
    Rect asked = rect;
    bool frame = false;
    int allowance = 600;
    int taskBarCalls = 0;
    bool dialogMissing = false;
    bool optionsShown = false;
    bool playControlsOn = false;
    // Kept apart from rect.width, as the dialog's slider value is. place() sets both to the same
    // width.
    int size = 10000;
    bool doubled = false;
    bool loudnessShown = true;
    testing::RecordingPage pageInputs;
    std::vector<std::string> calls;
    std::vector<std::string> styles;
    std::vector<Rect> saved;
    std::vector<int> volumeLevels;
    std::vector<MediaKey> keys;
    std::optional<std::pair<int, int>> cursor;

private:
    // Throws for the methods that depend on the dialog. Saving the position, ontopchange and
    // writing ScaleDouble do not call it, so they still work without the dialog.
    void dialog() const {
        if (dialogMissing) {
            throw std::runtime_error("the options dialog is not loaded");
        }
    }
};

class PointerHandlerTest : public ::testing::Test {
protected:
    // An event at a point of the page, which lies where the window manager shows the window.
    DocumentEvent event(const char* kind, double x = 0, double y = 0, const char* source = "",
                        bool ctrl = false) const {
        const Rect place = window.shown();
        return pointer(kind, x, y, x + place.left / 15, y + place.top / 15, source, ctrl);
    }
    // The pointer at a screen position in pixels; the page sees it relative to where the
    // window manager shows the window, which the drag moves.
    void at(const char* kind, float screenX, float screenY, const char* source = "") {
        // Taken before the event is handled, because the handler may move the window and the page
        // coordinates must match the place the window had when the event arose.
        const Rect place = window.shown();
        handler.handle(pointer(kind, screenX - place.left / 15, screenY - place.top / 15, screenX,
                               screenY, source, false));
        // Only events sent through at() advance the lag; those passed straight to handler.handle()
        // leave it where it is.
        window.pointerEventHandled();
    }
    // A press at page point (100, 50), on the screen's pixel nearest to it, and moves by the
    // given pixels from there.
    void dragBy(std::initializer_list<std::pair<float, float>> steps) {
        // Rounding puts the press on a whole pixel even if the window is not: a left edge of -1300
        // twips is -86.67 pixels, so the press lands at -87 + 100 = 13. The steps are offsets from
        // this point, not from each other, and no release is sent, so an empty list is just a
        // press.
        const float x = std::round(window.shown().left / 15) + 100;
        const float y = std::round(window.shown().top / 15) + 50;
        at("mousedown", x, y);
        for (const auto& [dx, dy] : steps) {
            at("mousemove", x + dx, y + dy);
        }
    }

    static DocumentEvent pointer(const char* kind, double x, double y, double screenX,
                                 double screenY, const char* source, bool ctrl) {
        DocumentEvent e;
        e.kind = kind;
        e.sourceId = source;
        e.clientX = x;
        e.clientY = y;
        e.screenX = screenX;
        e.screenY = screenY;
        e.ctrlKey = ctrl;
        return e;
    }

    FakeWindow window;
    // Declared after window, because members are built in this order and the handler is
    // constructed from the window.
    PointerHandler handler{window};
};

TEST_F(PointerHandlerTest, PlainClickShowsTheFrameAndTheNextClickRemovesIt) {
    const Rect borderless = window.rect;
    handler.handle(event("mousedown", 100, 50));
    handler.handle(event("mouseup", 100, 50));
    const Rect framed{borderless.left - 105, borderless.top - 495, borderless.width + 210,
                      borderless.height + 495};
    EXPECT_TRUE(window.frame);
    EXPECT_EQ(window.rect, framed);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"show frame", "save position"}));

    // The same spot on the screen as the first click: the frame moved the window's corner 7 pixels
    // left and 33 up (495 / 15), so page point (100, 50) is now (107, 83).
    handler.handle(event("mousedown", 107, 83));
    handler.handle(event("mouseup", 107, 83));
    EXPECT_FALSE(window.frame);
    EXPECT_EQ(window.rect, borderless);
    ASSERT_EQ(window.saved.size(), 2u);
    EXPECT_EQ(window.saved[1], borderless);
    EXPECT_FALSE(handler.buttonDown());
}

TEST_F(PointerHandlerTest, DragPassesTheDeadZoneOnEachAxisAlone) {
    struct Case {
        float dx, dy;       // pixels
        float moveX, moveY; // twips the window moves
    };
    const Case cases[] = {
        {40, 0, 0, 0},        // 600 twips: inside the 750-twip dead zone
        {50, 0, 0, 0},        // exactly 750: not past it
        {60, 0, 900, 0},      // past it: the window follows the pointer
        {-60, 40, -900, 0},   // only the axis that passed moves
        {0, 60, 0, 900},      // vertically the same
        {60, -60, 900, -900}, // both axes at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "drag by " << c.dx << ", " << c.dy);
        window.rect = {9000, 6000, 10000, 3000};
        dragBy({{c.dx, c.dy}});
        EXPECT_EQ(window.rect.left, 9000 + c.moveX);
        EXPECT_EQ(window.rect.top, 6000 + c.moveY);
        // Also true for the drags that stayed inside the dead zone. Any distance counts as
        // movement, so their release does not act as a plain click although the window never
        // moved.
        EXPECT_TRUE(handler.moved());
        handler.handle(event("mouseup"));
    }
}

TEST_F(PointerHandlerTest, OnceUnlockedTheGrabbedPointStaysUnderThePointer) {
    // Horizontally unlocked at 60: every later step follows exactly, even back inside the dead
    // zone and back to the press point, however far behind the window manager is. Vertically
    // never past 50 pixels: the window stays.
    const std::pair<float, float> steps[] = {{60, 0}, {65, 10}, {20, 30}, {0, 0}};
    for (const bool lagging : {false, true}) {
        SCOPED_TRACE(lagging ? "lagging window manager" : "prompt window manager");
        window = FakeWindow();
        if (lagging) {
            window.lagBehind();
        }
        // Only presses, so that the window can be checked after every single move below.
        dragBy({});
        for (const auto& [dx, dy] : steps) {
            at("mousemove", 9000 / 15 + 100 + dx, 6000 / 15 + 50 + dy);
            EXPECT_EQ(window.rect.left, 9000 + dx * 15) << "at " << dx << ", " << dy;
            EXPECT_EQ(window.rect.top, 6000);
        }
        // One call for each of the four moves, including the last one, which is back at the press
        // point and has no distance left.
        EXPECT_EQ(window.taskBarCalls, 4);

        // Released exactly where it was pressed, yet this ends a drag: the movement in between
        // counts, not the final distance. Otherwise the frame would appear.
        at("mouseup", 9000 / 15 + 100, 6000 / 15 + 50);
        EXPECT_FALSE(window.frame);
        EXPECT_EQ(window.calls, (std::vector<std::string>{"focus out", "save position"}));
        EXPECT_FALSE(handler.moved());
    }
}

TEST_F(PointerHandlerTest, MovesWithoutDistanceOrButtonDoNotDrag) {
    handler.handle(event("mousemove", 300, 300));
    handler.handle(event("mousedown", 100, 50));
    // A move event with zero distance must not turn the click into a drag.
    handler.handle(event("mousemove", 100, 50));
    EXPECT_FALSE(handler.moved());
    // The taskbar is asked about only while dragging, so zero calls show that neither move got
    // that far.
    EXPECT_EQ(window.taskBarCalls, 0);
    handler.handle(event("mouseup", 100, 50));
    EXPECT_TRUE(window.frame) << "a release without movement is a plain click";
}

TEST_F(PointerHandlerTest, SnapsToTheEdgesAndTheTaskbar) {
    // Window 10000 x 3000 twips on a 28800 x 16200 screen. Docks: left 0; right at
    // 28800 - 10000 + 45 = 18845 when within 200 of 18830; above the taskbar at
    // 16200 - allowance - 3000 - 165; screen bottom at 16200 - 3000 + 65 = 13265; top 0.
    struct Case {
        const char* name;
        bool horizontal;
        float target; // where the pointer alone would put the edge
        int allowance;
        float expected;
    };
    // Near means strictly less than 200: 19025 is 195 from 18830 and docks, 18630 is exactly 200
    // away and stays. With no allowance the taskbar dock lies at 16200 - 3000 - 165 = 13035, so a
    // target of 13150 is 115 from it and also 115 from the bottom dock at 13265; the taskbar's is
    // expected to win.
    const Case cases[] = {
        {"near the left edge", true, 150, 600, 0},
        {"just left of the screen", true, -195, 600, 0},
        {"200 away is not near", true, 200, 600, 200},
        {"near the right edge", true, 18700, 600, 18845},
        {"past the right edge", true, 19025, 600, 18845},
        {"200 from the right dock is not near", true, 18630, 600, 18630},
        {"free", true, 5000, 600, 5000},
        {"above the taskbar", false, 12300, 600, 12435},
        {"200 from the taskbar dock is not near", false, 12235, 600, 12235},
        {"the screen bottom", false, 13300, 600, 13265},
        {"taskbar wins over the bottom", false, 13150, 0, 13035},
        {"near the top", false, 150, 600, 0},
        {"free vertically", false, 8000, 600, 8000},
    };
    for (const bool lagging : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << c.name << (lagging ? ", lagging window manager" : ""));
            window = FakeWindow();
            window.allowance = c.allowance;
            // Start 100 pixels away so the drag is past the dead zone on that axis only, in
            // quick steps the way a flick of the mouse goes.
            window.rect = {c.horizontal ? c.target - 1500 : 9000,
                           c.horizontal ? 6000 : c.target - 1500, 10000, 3000};
            // Has to follow the assignment of rect, since lagBehind() copies it as the place
            // already granted.
            if (lagging) {
                window.lagBehind();
            }
            const auto step = [&c](float pixels) {
                return c.horizontal ? std::pair{pixels, 0.0f} : std::pair{0.0f, pixels};
            };
            // The first two steps, 375 and 750 twips, stay in the dead zone; the third unlocks the
            // axis and the fourth reaches the target. For target 200 the third step would put the
            // edge at 200 - 375 = -175, which docks at 0, so the last step also shows that a
            // docked window comes free again.
            dragBy({step(25), step(50), step(75), step(100)});
            EXPECT_EQ(c.horizontal ? window.rect.left : window.rect.top, c.expected);
            // The axis that was not dragged keeps its start value, although docking is considered
            // on both.
            EXPECT_EQ(c.horizontal ? window.rect.top : window.rect.left,
                      c.horizontal ? 6000 : 9000);
            handler.handle(event("mouseup"));
        }
    }
}

TEST_F(PointerHandlerTest, PlayControlReleaseSendsItsKeyOnlyWithoutMovement) {
    const std::pair<const char*, MediaKey> controls[] = {
        {"playpause", MediaKey::PlayPause}, {"prev", MediaKey::Previous}, {"next", MediaKey::Next}};
    for (const auto& [id, key] : controls) {
        SCOPED_TRACE(id);
        window = FakeWindow();
        // Press and release both name the control as their source, without a move between them.
        // That makes it a key press, and the usual click with its frame and save is left out.
        handler.handle(event("mousedown", 300, 90, id));
        handler.handle(event("mouseup", 300, 90, id));
        EXPECT_EQ(window.keys, std::vector<MediaKey>{key});
        EXPECT_FALSE(window.frame);
        EXPECT_TRUE(window.calls.empty()) << "a key press saves nothing";

        // The same release after a drag is the end of the drag.
        dragBy({{60, 0}});
        // The pointer is where the drag left it, and only the source id names a control. The key
        // count stays at the one from the click above.
        at("mouseup", window.rect.left / 15 + 100, window.rect.top / 15 + 50, id);
        EXPECT_EQ(window.keys.size(), 1u);
        EXPECT_EQ(window.calls, (std::vector<std::string>{"focus out", "save position"}));
    }
}

// A click on the right gauge's digits restarts the integrated loudness that shows there, and
// does nothing else; where none shows, or after a drag, it is an ordinary release.
TEST_F(PointerHandlerTest, ReadoutClickResetsTheLoudnessWhereItShows) {
    handler.handle(event("mousedown", 300, 90, "readoutright"));
    handler.handle(event("mouseup", 300, 90, "readoutright"));
    EXPECT_EQ(window.calls, std::vector<std::string>{"reset loudness"});
    EXPECT_FALSE(window.frame);

    window = FakeWindow();
    window.loudnessShown = false;
    handler.handle(event("mousedown", 300, 90, "readoutright"));
    handler.handle(event("mouseup", 300, 90, "readoutright"));
    // The reset is tried first; its false answer sends the release on to the ordinary click.
    EXPECT_EQ(window.calls.front(), "reset loudness");
    EXPECT_TRUE(window.frame) << "the skin's type: the click shows the frame as anywhere else";

    window = FakeWindow();
    dragBy({{60, 0}});
    at("mouseup", window.rect.left / 15 + 100, window.rect.top / 15 + 50, "readoutright");
    // No "reset loudness" here: after a drag the reset is not even tried.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"focus out", "save position"}));
}

TEST_F(PointerHandlerTest, PlayControlsFollowTheMiddleWhileChecked) {
    window.place(9000, 6000, 692 * 15);
    // Replaces the height place() derived (0.3 of the width, 207.6 pixels) with 189 pixels, on
    // which the expected positions are based.
    window.rect.height = 189 * 15;
    handler.handle(event("mousemove", 10, 10));
    EXPECT_TRUE(window.styles.empty()) << "Play Controls unchecked";

    window.playControlsOn = true;
    handler.handle(event("mousemove", 10, 10));
    // The middle is (346, 94.5). The 50 x 25 button is centered there: left 346 - 25 = 321, top
    // 94.5 - 12.5 = 82.5. "prev" ends where it begins, at 321 - 25 = 296, and "next" starts 20 to
    // the right of the middle, at 366.
    EXPECT_EQ(window.styles,
              (std::vector<std::string>{
                  "playpause.left=321px", "playpause.top=82.5px", "playpause.width=50px",
                  "playpause.height=25px", "playpause.display=block", "prev.left=296px",
                  "prev.top=82.5px", "prev.width=25px", "prev.height=25px", "prev.display=block",
                  "next.left=366px", "next.top=82.5px", "next.width=25px", "next.height=25px",
                  "next.display=block"}));

    // The same window at 144 dpi: as large on the screen, in one and a half times the pixels,
    // and so are the controls.
    window.styles.clear();
    window.tpp = 10;
    handler.handle(event("mousemove", 10, 10));
    // 10380 twips are now 1038 pixels and 2835 are 283.5, so the middle is (519, 141.75). With
    // lengths scaled by 1.5 the button starts at 519 - 37.5 = 481.5 and "next" at 519 + 30 = 549.
    EXPECT_EQ(window.styles,
              (std::vector<std::string>{
                  "playpause.left=481.5px", "playpause.top=123.75px", "playpause.width=75px",
                  "playpause.height=37.5px", "playpause.display=block", "prev.left=444px",
                  "prev.top=123.75px", "prev.width=37.5px", "prev.height=37.5px",
                  "prev.display=block", "next.left=549px", "next.top=123.75px", "next.width=37.5px",
                  "next.height=37.5px", "next.display=block"}));

    window.styles.clear();
    // Leaving the page only switches the display off; the positions are set again by the next
    // move.
    handler.handle(event("mouseout"));
    EXPECT_EQ(window.styles, (std::vector<std::string>{"playpause.display=none",
                                                       "prev.display=none", "next.display=none"}));
}

TEST_F(PointerHandlerTest, DoubleClickHalvesOrDoublesAndKeepsTheWindowOnScreen) {
    constexpr float W = FakeWindow::kScreenW;
    constexpr float H = FakeWindow::kScreenH;
    struct Case {
        const char* name;
        bool doubled;
        float left, top, width; // before; the height follows the width
        bool expectDoubled;
        float newWidth, newLeft, newTop;
    };
    // The bottom edge is kept first and the screen limits come after. Halving 20000 at top 1000
    // gives 1000 + 6000 - 3000 = 4000. In the slider case 32000 is cut to 28800, so the height is
    // 8640 and the top 13800 - 8640 = 5160. In the last case the top would be 3400 - 4800 = -1400
    // and is raised to 0. A docked window ends flush with the screen, at 28800 - 10000 = 18800,
    // not 45 beyond it.
    const Case cases[] = {
        {"docked right at double size stays docked", true, W - 20000 + 45, 1000, 20000, false,
         10000, W - 10000, 1000 + 6000 - 3000},
        {"right edge 499 from the screen's counts as docked", true, W - 20499, 1000, 20000, false,
         10000, W - 10000, 4000},
        {"right edge 500 from the screen's does not", true, W - 20500, 1000, 20000, false, 10000,
         W - 20500, 4000},
        {"half size rounds half to even", true, 1000, 1000, 10001, false, 5000, 1000,
         1000 + 10001 * 0.3f - 1500},
        {"half size rounds half to even, upwards", true, 1000, 1000, 10003, false, 5002, 1000,
         1000 + 10003 * 0.3f - 5002 * 0.3f},
        {"doubling", false, 1000, 6000, 8000, true, 16000, 1000, 6000 - 2400},
        {"doubling pulls the right edge onto the screen", false, 15000, 6000, 8000, true, 16000,
         W - 16000, 3600},
        {"doubling beyond the slider stops at its end", false, 0, 9000, 16000, true, W, 0,
         9000 + 4800 - W * 0.3f},
        {"half may hang off the left", true, -9000, 1000, 20000, false, 10000, -5000, 4000},
        {"the bottom may sit 65 below the screen", true, 1000, H - 1000, 20000, false, 10000, 1000,
         H - 3000 + 65},
        {"not above the screen", false, 1000, 1000, 8000, true, 16000, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window = FakeWindow();
        window.place(c.left, c.top, c.width);
        window.doubled = c.doubled;
        handler.handle(event("dblclick"));
        EXPECT_EQ(window.doubled, c.expectDoubled);
        EXPECT_EQ(window.size, static_cast<int>(c.newWidth));
        EXPECT_EQ(window.rect.width, c.newWidth);
        EXPECT_FLOAT_EQ(window.rect.left, c.newLeft);
        EXPECT_FLOAT_EQ(window.rect.top, c.newTop);
        // The frame goes first, so that the borderless size is the one changed, and the save comes
        // last, so that it stores the final place.
        EXPECT_EQ(window.calls,
                  (std::vector<std::string>{"focus out",
                                            c.expectDoubled ? "ScaleDouble=1" : "ScaleDouble=0",
                                            "save position"}));
        ASSERT_EQ(window.saved.size(), 1u);
        EXPECT_EQ(window.saved[0], window.rect) << "the position is written last";
    }
}

TEST_F(PointerHandlerTest, DoubleClickRemovesTheFrameFirst) {
    window.place(9000, 6000, 10000);
    // With the frame on, the width is 10210. Doubling that would give 20420 instead of the 20000
    // expected below.
    window.showFrame();
    window.calls.clear();
    handler.handle(event("dblclick"));
    EXPECT_FALSE(window.frame);
    EXPECT_EQ(window.rect.width, 20000) << "the borderless width is doubled";
    EXPECT_EQ(window.calls.front(), "focus out");
}

TEST_F(PointerHandlerTest, CtrlWheelPlacesTheCursorAndStepsTheSize) {
    struct Case {
        const char* scrolldelta;
        int size;
        int expected;
    };
    // One wheel step is 600 twips, with the sign taken from the page's scrolldelta. 28500 + 600 =
    // 29100 is cut to 28800, and 1600 - 600 = 1000 is raised to 1500.
    const Case cases[] = {
        {"1", 10000, 10600},
        {"-1", 10000, 9400},
        {"1", 28800 - 300, 28800}, // clamped at the screen width, the maximum
        {"-1", 1600, 1500},        // and at the minimum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.scrolldelta << " at " << c.size);
        window = FakeWindow();
        window.place(1000, 2000, static_cast<float>(c.size));
        window.pageInputs.pageWrite("scrolldelta", c.scrolldelta);
        const float bottom = window.rect.top + window.rect.height;
        handler.handle(event("mousewheel", 500, 20, "", true));
        EXPECT_EQ(window.size, c.expected);
        EXPECT_FLOAT_EQ(window.rect.top + window.rect.height, bottom) << "the bottom stays";
        EXPECT_TRUE(window.volumeLevels.empty());
    }
    // The cursor went 300 twips inside the left edge and 500 above the bottom, in pixels:
    // (1000 + 300) / 15 = 86.67 and (2000 + 0.3 * 1600 - 500) / 15 = 132.
    ASSERT_TRUE(window.cursor.has_value());
    EXPECT_EQ(*window.cursor, std::make_pair(87, 132));
}

TEST_F(PointerHandlerTest, WheelOverTheLeftHalfSetsTheVolumeFromThePage) {
    window.place(0, 0, 692 * 15); // 692 pixels wide: the left half ends before 346
    window.pageInputs.pageWrite("volumelevel", "51");
    handler.handle(event("mousewheel", 345, 20));
    handler.handle(event("mousewheel", 346, 20));
    // Only the event at 345 sets the level. 346 is exactly the middle and already belongs to the
    // right half, where a plain wheel turn does nothing.
    EXPECT_EQ(window.volumeLevels, std::vector<int>{51});
    EXPECT_FALSE(window.cursor.has_value());
}

TEST_F(PointerHandlerTest, RightClickTogglesTheOptionsDialog) {
    handler.handle(event("contextmenu", 100, 50));
    EXPECT_TRUE(window.optionsShown);
    handler.handle(event("contextmenu", 100, 50));
    EXPECT_FALSE(window.optionsShown);
    // Showing and hiding take the same steps: the position is saved before the dialog changes, and
    // ontopchange follows it.
    EXPECT_EQ(window.calls,
              (std::vector<std::string>{"save position", "show options", "ontopchange",
                                        "save position", "hide options", "ontopchange"}));
}

TEST_F(PointerHandlerTest, RightClickRemovesAShownFrame) {
    window.showFrame();
    window.calls.clear();
    handler.handle(event("contextmenu", 100, 50));
    EXPECT_FALSE(window.frame);
    // The frame is removed before the save, so the stored position is the borderless one.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"focus out", "save position", "show options",
                                                      "ontopchange"}));
}

TEST_F(PointerHandlerTest, ContextMenuReportedAtThePressTakesTheReleaseAlong) {
    // Press, context menu, release: the release must not show the sizing frame.
    handler.handle(event("mousedown", 100, 50));
    // Arrives while the button is still down. The handler has to remember it until the release,
    // which would otherwise count as a plain click.
    handler.handle(event("contextmenu", 100, 50));
    handler.handle(event("mouseup", 100, 50));
    EXPECT_FALSE(window.frame);
    EXPECT_TRUE(window.optionsShown);
    EXPECT_FALSE(handler.buttonDown());

    // The next plain click is a click again.
    handler.handle(event("mousedown", 100, 50));
    handler.handle(event("mouseup", 100, 50));
    EXPECT_TRUE(window.frame);

    // A drag with the button that opened the menu still saves where it ended.
    window = FakeWindow();
    dragBy({});
    handler.handle(event("contextmenu", 100, 50));
    // The press was at 600 + 100 = 700, so this lies 100 pixels further right and moves the window
    // by 1500 twips. The release below adds only 100 because the window's left edge has moved
    // along by then.
    at("mousemove", window.rect.left / 15 + 200, window.rect.top / 15 + 50);
    at("mouseup", window.rect.left / 15 + 100, window.rect.top / 15 + 50);
    EXPECT_EQ(window.rect.left, 9000 + 1500);
    EXPECT_FALSE(window.frame);
    EXPECT_EQ(window.saved.back(), window.rect);
}

TEST_F(PointerHandlerTest, WithoutTheOptionsDialogTheOtherStepsStillRun) {
    window.dialogMissing = true;
    window.place(1000, 2000, 10000);
    window.doubled = true;
    window.pageInputs.pageWrite("scrolldelta", "1");
    ::testing::internal::CaptureStderr();
    // Each of these moves asks for playControls() and fails; five of them show that a repeated
    // failure is reported only once.
    for (int i = 0; i < 5; ++i) {
        handler.handle(event("mousemove", 10, 10));
    }
    handler.handle(event("dblclick"));
    handler.handle(event("mousewheel", 500, 20, "", true));
    handler.handle(event("contextmenu", 100, 50));
    const std::string errors = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(window.doubled) << "the flag is cleared although the size could not change";
    // The first three come from the double-click and the last from the context menu, which saves
    // before it asks for the dialog. Its failure there also keeps ontopchange from being called.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"focus out", "ScaleDouble=0", "save position",
                                                      "save position"}));
    EXPECT_TRUE(window.cursor.has_value());
    // One line per failing step, however often it fails.
    std::vector<std::string> lines;
    // Takes only text that ends in a newline, so a warning without one would be missing from the
    // count.
    for (std::size_t start = 0, end; (end = errors.find('\n', start)) != std::string::npos;
         start = end + 1) {
        lines.push_back(errors.substr(start, end - start));
    }
    // The double-click and the Ctrl wheel both fail at the size and share one line.
    EXPECT_EQ(lines.size(), 3u) << errors; // play controls, size, context menu
    for (const std::string& line : lines) {
        EXPECT_EQ(line.rfind("sorvane: warning: ", 0), 0u) << line;
    }
}

TEST_F(PointerHandlerTest, WheelWithoutAUsablePageValueChangesNothing) {
    struct Case {
        const char* name;
        bool refused; // the page answers no read
        const char* text;
    };
    const Case cases[] = {
        {"page not there", true, ""},
        {"empty", false, ""},
        {"not a number", false, "x1"},
        {"beyond any step", false, "1e12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window = FakeWindow();
        // A new handler for each case, because a handler reports a failing step only once; a
        // reused one would stay silent from the second case on.
        PointerHandler fresh{window};
        window.pageInputs.loaded = !c.refused;
        window.pageInputs.pageWrite("scrolldelta", c.text);
        window.pageInputs.pageWrite("volumelevel", c.text);
        ::testing::internal::CaptureStderr();
        // With Ctrl the turn reads scrolldelta for the size. The next one, without Ctrl and at 5
        // in the left half, reads volumelevel.
        fresh.handle(event("mousewheel", 500, 20, "", true));
        fresh.handle(event("mousewheel", 5, 20));
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(window.size, 10000);
        EXPECT_TRUE(window.volumeLevels.empty());
        // One for the size, one for the volume.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
        EXPECT_EQ(errors.rfind("sorvane: warning: ", 0), 0u) << errors;
    }
}

} // namespace
} // namespace sorvane
