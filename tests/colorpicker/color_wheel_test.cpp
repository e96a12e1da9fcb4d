// The color wheel's model: properties and their refusals, the color in both systems, the
// selection parameter and its list, the mouse on the disc, the mouse wheel, the layout rules.

#include "colorpicker/color_wheel_model.h"
#include "colorpicker/picker_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace sorvane {
namespace {

// Drives a ColorWheelModel by direct calls: the tests use its setters and its mouse, key and timer
// methods, then read back the color, the parameters, the slider, the pointer and the disc. The
// fixture turns the signals it connects into words in one log, so a test can compare the order and
// number of events as well as their kind. Tests that check events after some setup clear the log
// first. The layout test at the end needs no wheel and calls fixWheelSize alone. Colors here hold
// red in the lowest byte, so rgb(0, 0, 255) is 0xFF0000.
constexpr OleColor rgb(int red, int green, int blue) {
    return red | green << 8 | blue << 16;
}

// A wheel at 96 dpi on a plain background, drawn as in a loaded dialog, with its events logged.
class WheelTest : public ::testing::Test {
protected:
    WheelTest() {
        wheel.setBackColor(rgb(240, 240, 240));
        wheel.formLoaded();
        // Connected only after the back color and the loading, so nothing those raise gets into
        // the log and each test starts with it empty.
        wheel.ColorChange.connect([this] { events.push_back("color"); });
        wheel.ParameterValueChange.connect([this] { events.push_back("value"); });
        wheel.SelectionParameterChange.connect([this] { events.push_back("selection"); });
        wheel.ColorSystemChange.connect([this] { events.push_back("system"); });
        wheel.DrawFixedChange.connect([this] { events.push_back("fixed"); });
        wheel.MouseWheelNavigation.connect(
            [this](int axis) { events.push_back("wheel " + std::to_string(axis)); });
    }

    // The captions in list order, so one comparison covers the number of items, their order and
    // their texts.
    std::vector<std::string> listTexts() const {
        std::vector<std::string> texts;
        for (const auto& item : wheel.listItems()) {
            texts.push_back(item.text);
        }
        return texts;
    }

    ColorWheelModel wheel;
    std::vector<std::string> events;
};

TEST_F(WheelTest, DefaultInstance) {
    EXPECT_EQ(wheel.color(), 0x808080);
    EXPECT_EQ(wheel.ColorSystem(), kHsv);
    EXPECT_EQ(wheel.SelectionParameter(), kLightness);
    EXPECT_TRUE(wheel.DrawFixed());
    EXPECT_EQ(listTexts(), (std::vector<std::string>{"Value", "Sat."}));
    EXPECT_EQ(wheel.listIndex(), 0);
    EXPECT_EQ(wheel.L(), 50) << "128 x 100 / 255 = 50.2";
    EXPECT_EQ(wheel.sliderRange().maximum, 100);
    // The position is the maximum less the value. Here 100 - 50 is 50 again, which hides it; the
    // green parameter below shows it with 255 - 128.
    EXPECT_EQ(wheel.sliderRange().position, 50);
    // Saturation is the distance from the centre, and a gray has none, so the pointer sits exactly
    // on the centre.
    EXPECT_EQ(wheel.pointer().x, wheel.disc().centerX());
    EXPECT_EQ(wheel.pointer().y, wheel.disc().centerY());
    EXPECT_EQ(wheel.layout().width, 298);
    EXPECT_EQ(wheel.layout().height, 250);
    EXPECT_EQ(wheel.RadialParameter(), kSaturation);
    EXPECT_EQ(wheel.AxialParameter(), kHue);
    EXPECT_EQ(wheel.ColorHex(), "&H808080&");
}

TEST_F(WheelTest, PropertySettersRefuseOutOfRangeValues) {
    // The setters are wrapped in lambdas so that each one runs inside the try below. Many values
    // lie just past an edge, such as hue 361, where 360 is still taken.
    const std::vector<std::pair<const char*, std::function<void()>>> refused{
        {"H", [this] { wheel.setH(361); }},
        {"H negative", [this] { wheel.setH(-1); }},
        {"L", [this] { wheel.setL(101); }},
        {"S", [this] { wheel.setS(-5); }},
        {"r", [this] { wheel.setR(256); }},
        {"G", [this] { wheel.setG(-1); }},
        {"available", [this] { wheel.setSelectionParametersAvailable(4); }},
        {"selection", [this] { wheel.setSelectionParameter(6); }},
        {"system", [this] { wheel.setColorSystem(2); }},
        {"caption", [this] { wheel.SetCaption(11, "x"); }},
    };
    for (const auto& [name, action] : refused) {
        try {
            action();
            // This records a failure without leaving the loop, so one accepted value does not hide
            // the results of the rest.
            ADD_FAILURE() << name << " was accepted";
        } catch (const PickerError& error) {
            EXPECT_EQ(error.number(), 380) << name;
            EXPECT_EQ(error.source(), "ColorWheel") << name;
        }
        // A refusal has to come before any change: the color is still the default after each one,
        // and the log is still empty at the end.
        EXPECT_EQ(wheel.color(), 0x808080) << name;
    }
    EXPECT_TRUE(events.empty());
}

TEST_F(WheelTest, ParametersSetTheColorAndHueAtItsMaximumIsZero) {
    wheel.setColor(rgb(255, 0, 0));
    EXPECT_EQ(wheel.H(), 0);
    EXPECT_EQ(wheel.S(), 100);
    EXPECT_EQ(wheel.V(), 100);
    events.clear();
    wheel.setH(120);
    EXPECT_EQ(wheel.color(), rgb(0, 255, 0));
    // One change of hue raises the value event twice. The comparison is exact, so one event more
    // or less fails here.
    EXPECT_EQ(events, (std::vector<std::string>{"color", "value", "value"}));
    wheel.setH(360);
    EXPECT_EQ(wheel.H(), 0);
    EXPECT_EQ(wheel.color(), rgb(255, 0, 0));
    // Half of 255 is 127.5, which becomes the red of 128 below; hue and saturation stay.
    wheel.setL(50);
    EXPECT_EQ(wheel.sliderRange().position, 50) << "value is the selection parameter";
    EXPECT_EQ(wheel.color(), rgb(128, 0, 0));
    wheel.setB(200);
    EXPECT_EQ(wheel.color(), rgb(128, 0, 200));
    EXPECT_EQ(wheel.r(), 128);
    // Black keeps the hue and saturation it had; -1 is no color at all.
    wheel.setColor(rgb(0, 0, 0));
    wheel.setColor(-1);
    EXPECT_EQ(wheel.color(), 0);
    // A system color reference is kept as given and shown as its RGB value.
    wheel.setColor(systemColor(SystemColor::Window));
    // Code that needs channels has to read r, G and B: color() returns the reference itself, whose
    // low bytes are an index and not a color.
    EXPECT_EQ(wheel.color(), systemColor(SystemColor::Window));
    EXPECT_EQ(wheel.ColorHex(), "&H80000005&");
    EXPECT_EQ(rgbColor(wheel.r(), wheel.G(), wheel.B()),
              translateColor(systemColor(SystemColor::Window)));
}

// Taken to the 240 scale and back, the second color becomes the first, which is already set. The
// wheel then takes the new red, green and blue but leaves hue, saturation and pointer alone, so
// rounding does not shift them.
TEST_F(WheelTest, AColorWhoseRoundTripIsThePreviousOneOnlyUpdatesRgb) {
    wheel.setColorSystem(kHsl);
    // A color the 240 scale cannot hold exactly: its round trip is another color.
    OleColor exact = -1;
    OleColor lossy = -1;
    // Stops at the first color that the round trip changes. Both results start at -1, so finding
    // none fails the assertion below instead of testing nothing.
    for (int value = 1; value < 255 && exact < 0; ++value) {
        const OleColor color = rgb(value, 255 - value, 60);
        int h = 0;
        int l = 0;
        int s = 0;
        ColorRGBToHLS(color, h, l, s);
        if (ColorHLSToRGB(h, l, s) != color) {
            lossy = color;
            exact = ColorHLSToRGB(h, l, s);
        }
    }
    ASSERT_GE(exact, 0);
    wheel.setColor(exact);
    const int hue = wheel.H();
    const int saturation = wheel.S();
    const auto pointer = wheel.pointer();
    events.clear();
    wheel.setColor(lossy);
    EXPECT_EQ(rgbColor(wheel.r(), wheel.G(), wheel.B()), lossy);
    EXPECT_EQ(wheel.H(), hue);
    EXPECT_EQ(wheel.S(), saturation);
    EXPECT_EQ(wheel.pointer().x, pointer.x);
    // A single value event, against the two that follow a change of hue.
    EXPECT_EQ(events, (std::vector<std::string>{"color", "value"}));
}

TEST_F(WheelTest, SelectionParameterAndItsList) {
    // Green is not among the two parameters offered at first, so choosing it raises the number
    // available to 3 and the list grows to six. The color is untouched, hence the lone selection
    // event.
    wheel.setSelectionParameter(kGreen);
    EXPECT_EQ(wheel.SelectionParametersAvailable(), 3);
    EXPECT_EQ(events, (std::vector<std::string>{"selection"}));
    EXPECT_EQ(listTexts(),
              (std::vector<std::string>{"Hue", "Value", "Sat.", "Red", "Green", "Blue"}));
    EXPECT_EQ(wheel.listIndex(), 4);
    EXPECT_EQ(wheel.AxialParameter(), kRed);
    EXPECT_EQ(wheel.RadialParameter(), kBlue);
    EXPECT_EQ(wheel.sliderRange().maximum, 255);
    // The position counts down from the largest value, so green 128 stands at 127.
    EXPECT_EQ(wheel.sliderRange().position, 255 - 128);
    // Offering fewer parameters falls back to the first one offered.
    wheel.setSelectionParametersAvailable(1);
    EXPECT_EQ(wheel.SelectionParameter(), kLightness);
    // The index counts the items offered, not the parameters: with the hue left out, 1 is the
    // saturation, while in the longer list it would be the value.
    wheel.chooseListItem(1);
    EXPECT_EQ(wheel.SelectionParameter(), kSaturation);
    wheel.setSelectionParameter(kHue);
    EXPECT_EQ(wheel.SelectionParametersAvailable(), 2);
    // Caption 0 belongs to the hue. The new text shows in the list at once and the chosen item
    // stays chosen.
    wheel.SetCaption(0, "Tint");
    EXPECT_EQ(listTexts(), (std::vector<std::string>{"Tint", "Value", "Sat."}));
    EXPECT_EQ(wheel.listIndex(), 0);
}

TEST_F(WheelTest, SwitchingToHslKeepsTheColorOnThe240Scale) {
    wheel.setColor(rgb(255, 128, 0));
    events.clear();
    wheel.setColorSystem(kHsl);
    EXPECT_EQ(wheel.color(), rgb(255, 128, 0));
    // 30 of 360 degrees is 20 of 240. Luminance lies midway between the largest and smallest
    // channel, 255 and 0, so it is 120, half the scale.
    EXPECT_EQ(wheel.H(), 20);
    EXPECT_EQ(wheel.L(), 120);
    EXPECT_EQ(wheel.S(), 240);
    EXPECT_EQ(wheel.HMax(), 240);
    EXPECT_EQ(listTexts(), (std::vector<std::string>{"Lum.", "Sat."}));
    EXPECT_EQ(wheel.sliderRange().maximum, 240);
    // Only the last event is checked: system has to follow whatever else the switch raises.
    EXPECT_EQ(events.back(), "system");
    wheel.setColorSystem(kHsv);
    EXPECT_EQ(wheel.H(), 30);
    EXPECT_EQ(listTexts(), (std::vector<std::string>{"Value", "Sat."}));
}

TEST_F(WheelTest, DraggingOnTheDiscPicksTheReferenceColor) {
    // This blue has hue 240, so the hue of 0 below can only come from the press.
    wheel.setColor(rgb(0, 0, 128));
    const int value = wheel.V();
    // Straight right of the centre: hue 0 at the pixel's saturation, value kept.
    wheel.discButtonDown(200, 125);
    EXPECT_TRUE(wheel.discCaptured());
    EXPECT_FALSE(wheel.pointer().visible) << "the mouse cursor marks the point";
    EXPECT_EQ(wheel.H(), 0);
    EXPECT_EQ(wheel.V(), value);
    EXPECT_EQ(wheel.pointerColor(), wheel.disc().referenceColorAt(200, 125));
    const OleColor picked = wheel.color();
    // Equal green and blue with a larger red is what hue 0 means, whatever the pixel's exact
    // saturation.
    EXPECT_EQ(greenOf(picked), blueOf(picked));
    EXPECT_GT(redOf(picked), greenOf(picked));
    // Far outside, up and left: the point goes onto the rim along the same direction.
    wheel.discMove(-100, -100);
    EXPECT_TRUE(wheel.pointer().visible);
    // From the centre at (125, 125) the mouse is 225 left and 225 up. Angles run counterclockwise
    // from the right, so up is 90 and this is 135.
    EXPECT_NEAR(wheel.H(), 135, 2);
    EXPECT_NEAR(wheel.S(), 100, 2);
    // The release also picks: it ends the capture and takes its own point, 65 pixels straight
    // above the centre.
    wheel.discButtonUp(125, 60);
    EXPECT_FALSE(wheel.discCaptured());
    EXPECT_TRUE(wheel.pointer().visible);
    EXPECT_EQ(wheel.pointer().x, 125);
    EXPECT_EQ(wheel.pointer().y, 60);
    EXPECT_NEAR(wheel.H(), 90, 1);
    // A press off the disc takes nothing.
    wheel.discButtonDown(2, 2);
    EXPECT_FALSE(wheel.discCaptured());
}

TEST_F(WheelTest, MouseWheelWrapsTheAngleAndStopsTheDistance) {
    wheel.setColor(rgb(255, 0, 0)); // hue 0, saturation 100
    events.clear();
    // The flags after the position are down, Shift, and the radial parameter in place of the axial
    // one. A full step of the hue is 12 degrees.
    wheel.wheelStep(125, 125, true, false, false);
    EXPECT_EQ(wheel.H(), 348) << "0 - 360 / 30 wraps round";
    EXPECT_EQ(events.back(), "wheel 1");
    wheel.wheelStep(125, 125, false, true, false);
    EXPECT_EQ(wheel.H(), 349) << "Shift: one step";
    // The navigation event comes even when the value cannot move: the log gains "wheel 2" while
    // the saturation stays at 100.
    wheel.wheelStep(125, 125, false, false, true);
    EXPECT_EQ(wheel.S(), 100) << "the radial parameter stops at its maximum";
    EXPECT_EQ(events.back(), "wheel 2");
    // Enough steps to reach 0; the radial parameter stays there and does not wrap as the hue does.
    for (int i = 0; i < 20; ++i) {
        wheel.wheelStep(125, 125, true, false, true);
    }
    EXPECT_EQ(wheel.S(), 0);
    // Over the shades bar the slider moves: down is toward the user, a lower value.
    const int position = wheel.sliderRange().position;
    const PixelRect bar = wheel.layout().shades;
    wheel.wheelStep(bar.x + 2, bar.y + 20, true, false, false);
    // The position grows as the value falls, so this is a value lower by 3.
    EXPECT_EQ(wheel.sliderRange().position, position + 3);
    EXPECT_EQ(events.back(), "wheel 0");
    events.clear();
    wheel.wheelStep(wheel.layout().width - 1, wheel.layout().height - 1, true, false, false);
    EXPECT_TRUE(events.empty()) << "below the bar nothing moves";
}

TEST_F(WheelTest, SliderMovesRedrawTheDiscOnceOnTheTimer) {
    wheel.setSelectionParameter(kSaturation);
    // With this off, the disc's displayed colors follow the slider's parameter, which the pixel
    // compared below relies on.
    wheel.setDrawFixed(false);
    wheel.setColor(rgb(255, 0, 0));
    ASSERT_FALSE(wheel.drawPending());
    const OleColor before = wheel.disc().displayColorAt(200, 125);
    // Each key lowers the saturation by one and only marks a drawing as pending. The pixel keeps
    // its color until the tick, which draws once for both moves.
    wheel.sliderKey(false);
    wheel.sliderKey(false);
    EXPECT_EQ(wheel.S(), 98);
    EXPECT_TRUE(wheel.drawPending());
    EXPECT_EQ(wheel.disc().displayColorAt(200, 125), before);
    wheel.drawTimerTick();
    EXPECT_FALSE(wheel.drawPending());
    EXPECT_NE(wheel.disc().displayColorAt(200, 125), before);
    // Up at the top of the range does nothing.
    wheel.setS(100);
    // Cleared after setS so the log can hold only what the key raises.
    events.clear();
    wheel.sliderKey(true);
    EXPECT_TRUE(events.empty());
}

TEST_F(WheelTest, RedrawOffDefersDrawingUntilItIsOn) {
    wheel.setSelectionParameter(kHue);
    // Above the centre: a quarter of the value, the pixel's saturation, the current hue.
    const OleColor before = wheel.disc().displayColorAt(125, 50);
    wheel.setRedraw(false);
    wheel.setColor(rgb(0, 0, 255));
    EXPECT_EQ(wheel.disc().displayColorAt(125, 50), before);
    // Turning it on draws at once, with no timer tick needed, unlike the slider's moves.
    wheel.setRedraw(true);
    // The arguments are hue, value, saturation: 25 for the quarter turn, and 61 for a pixel 75
    // away from the centre.
    EXPECT_EQ(wheel.disc().displayColorAt(125, 50), hsvToRgb(240, 25, 61));
}

TEST(WheelLayout, KeepsItsProportions) {
    const WheelLayoutInput input{15, 9, 14, true, true};
    struct Case {
        int width;
        int height;
        int expectedWidth;
        int expectedHeight;
    };
    // Width less height is 48 in each expected size, as in 398 - 48 = 350. The even heights fit
    // halving with halves rounded to even: 333 / 2 = 166.5 goes to 166 and gives 332, while 251 /
    // 2 = 125.5 goes to 126 and gives 252.
    const Case cases[] = {
        {298, 250, 298, 250}, // the designer size holds
        {398, 250, 398, 350}, // wider makes taller
        {298, 333, 380, 332}, // taller makes wider, and even
        {100, 100, 296, 248}, // never below the parts' height
        {298, 251, 300, 252},
    };
    for (const Case& c : cases) {
        // fixWheelSize changes both arguments in place, so it gets copies and the row keeps its
        // numbers for the messages.
        int width = c.width;
        int height = c.height;
        fixWheelSize(width, height, input);
        EXPECT_EQ(width, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(height, c.expectedHeight) << c.width << "x" << c.height;
        EXPECT_EQ(height % 2, 0);
    }
    // Without the controls below it the wheel may be small, but not below the strip + 20.
    int width = 40;
    int height = 40;
    // With both flags off the width exceeds the height by 34 instead of 48.
    fixWheelSize(width, height, {15, 9, 14, false, false});
    EXPECT_EQ(height, 56);
    EXPECT_EQ(width, 90);
    // At 144 dpi the designer size is 447 x 375 pixels.
    width = 447;
    height = 375;
    fixWheelSize(width, height, {10, 13, 21, true, true});
    // 375 / 2 = 187.5 goes to 188, hence 376; the width stays as it was.
    EXPECT_EQ(height, 376);
    EXPECT_EQ(width, 447);
}

} // namespace
} // namespace sorvane
