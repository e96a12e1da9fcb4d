#pragma once

#include "colorpicker/color_disc.h"
#include "colorpicker/wheel_drawing.h"
#include "colorpicker/wheel_layout.h"
#include "colorpicker/wheel_parameters.h"
#include "platform/window_timer.h"

#include <cairomm/surface.h>
#include <sigc++/signal.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

// The color wheel without its window: the current color in RGB and in the color system's hue,
// lightness (or value) and saturation, the slider of the selection parameter, the pictures of
// the disc, the shades bar and the slider, the wheel pointer, and the reactions to the mouse
// and the keyboard given in the pictures' pixels. The control (ColorWheel) shows the pictures
// and passes its input on.
//
// Property setters refuse values out of range with PickerError 380 from "ColorWheel" and change
// nothing. Events are raised from the end of the set-up on.
class ColorWheelModel {
public:
    // The parts the window has to show again after a change.
    enum class Part { Disc, Shades, Slider, Pointer, List, Controls };

    explicit ColorWheelModel(double twipsPerPixel = 15);
    ColorWheelModel(const ColorWheelModel&) = delete;
    ColorWheelModel& operator=(const ColorWheelModel&) = delete;

    // Called with each part that changed.
    std::function<void(Part)> changed;

    sigc::signal<void()> ColorChange;
    sigc::signal<void()> ParameterValueChange;
    sigc::signal<void()> SelectionParameterChange;
    sigc::signal<void()> DrawFixedChange;
    sigc::signal<void()> ColorSystemChange;
    // 0 the slider, 1 the axial parameter, 2 the radial parameter.
    sigc::signal<void(int)> MouseWheelNavigation;

    // The parent dialog has loaded: from now on the wheel draws.
    void formLoaded();

    // ---- Properties ----
    OleColor color() const { return color_; }
    // -1 is ignored; references are translated, and what cannot be translated is black.
    void setColor(OleColor color);
    int H() const { return static_cast<int>(roundHalfEven(hue_)); }
    int L() const { return static_cast<int>(roundHalfEven(lightness_)); }
    int V() const { return L(); }
    int S() const { return static_cast<int>(roundHalfEven(saturation_)); }
    int r() const { return red_; }
    int G() const { return green_; }
    int B() const { return blue_; }
    void setH(int value);
    void setL(int value);
    void setV(int value) { setL(value); }
    void setS(int value);
    void setR(int value);
    void setG(int value);
    void setB(int value);
    // "&H", at least six upper-case hexadecimal digits, "&".
    std::string ColorHex() const;

    int SelectionParametersAvailable() const { return available_; }
    void setSelectionParametersAvailable(int value);
    bool DrawFixedControlVisible() const { return drawFixedControlVisible_; }
    void setDrawFixedControlVisible(bool value);
    bool ColorSystemControlVisible() const { return colorSystemControlVisible_; }
    void setColorSystemControlVisible(bool value);
    bool DrawFixed() const { return drawFixed_; }
    void setDrawFixed(bool value);
    int SelectionParameter() const { return selection_; }
    void setSelectionParameter(int value);
    int ColorSystem() const { return system_; }
    void setColorSystem(int value);
    OleColor BackColor() const { return backColor_; }
    void setBackColor(OleColor value);
    bool Redraw() const { return redraw_; }
    void setRedraw(bool value);

    int HMax() const { return colorSystemScale(system_).hMax; }
    int LMax() const { return colorSystemScale(system_).lMax; }
    int SMax() const { return colorSystemScale(system_).sMax; }
    int RadialParameter() const { return radial_; }
    int AxialParameter() const { return axial_; }

    // Where the shades bar, the parameter list and the disc's centre are, in twips from the
    // control's top-left corner.
    double ParameterSelectorLeft() const;
    double ParameterSelectorWidth() const;
    double SelectionParameterControlLeft() const;
    double SelectionParameterControlWidth() const;
    double WheelCenterLeft() const;
    double WheelCenterTop() const;

    // Captions 0 to 6 name the parameters (1 lightness in HSL, 6 value in HSV), 7 and 8 are
    // the "Fixed" box's caption and tooltip, 9 the list's tooltip, 10 the "Mode:" label.
    void SetCaption(int id, const std::string& text);
    std::string GetCaption(int id) const;
    // The caption of a parameter in the current color system.
    std::string parameterCaption(int parameter) const;

    // ---- Size and layout ----
    // Asks for a size in pixels; the control keeps its own proportions (see fixWheelSize).
    void resize(int width, int height);
    const WheelLayout& layout() const { return layout_; }
    double twipsPerPixel() const { return tpp_; }
    bool listVisible() const { return available_ != 0; }

    // ---- The parameter list and the color-system list ----
    struct ListItem {
        int parameter;
        std::string text;
    };
    const std::vector<ListItem>& listItems() const { return list_; }
    int listIndex() const { return listIndex_; }
    // A click on an item of the parameter list.
    void chooseListItem(int index);

    // ---- Pictures ----
    const ColorDisc& disc() const { return disc_; }
    const Cairo::RefPtr<Cairo::ImageSurface>& shades() const { return shades_; }
    const Cairo::RefPtr<Cairo::ImageSurface>& slider() const { return slider_; }
    SliderRange sliderRange() const { return sliderRange_; }
    OleColor pointerColor() const { return pointerColor_; }
    struct Pointer {
        int x = 0;
        int y = 0;
        bool visible = false;
        PointerInk ink = PointerInk::Black;
        int reach = 14;
        int armLength = 8;
    };
    Pointer pointer() const;

    // ---- Input, in the pixels of the part concerned ----
    void discButtonDown(double x, double y);
    void discMove(double x, double y);
    void discButtonUp(double x, double y);
    bool discCaptured() const { return captured_; }
    void shadesButtonDown(double y);
    void shadesMove(double y);
    void sliderButton(double y);
    // A mouse-wheel step at (x, y) in the control; down is toward the user.
    void wheelStep(double x, double y, bool down, bool shift, bool ctrl);
    // Up and Down arrows.
    void sliderKey(bool up);

    // The deferred disc redraw after slider moves; the timer runs it, tests may too.
    bool drawPending() const { return drawTimer_.enabled(); }
    void drawTimerTick();

private:
    void fullSetUp();
    void SetColor(OleColor color);
    OleColor composeColor() const;
    void computePointerColor();
    double parameterValue(int parameter) const;
    void assignParameter(int parameter, int value);
    void setHls(int parameter, int value);
    void setComponent(int parameter, int value);
    void sliderChange(long position);
    void applySelectionParameter();
    void rebuildList();
    void buildTables();
    void DrawDisc();
    void DrawShades();
    void DrawSlider();
    void PlacePointer();
    void DrawPointer(double x, double y);
    void relayout();
    void notify(Part part) const;
    void raise(sigc::signal<void()>& event);
    void navigated(int axis);
    std::optional<PointerPoint> ontoDisc(double x, double y) const;
    void dragTo(double x, double y);

    double tpp_;
    OleColor color_ = 0x808080;
    double hue_ = 0;
    double lightness_ = 0;
    double saturation_ = 0;
    int red_ = 0;
    int green_ = 0;
    int blue_ = 0;
    int available_ = 1;
    bool drawFixedControlVisible_ = false;
    bool colorSystemControlVisible_ = false;
    bool drawFixed_ = true;
    int selection_ = kLightness;
    int system_ = kHsv;
    OleColor backColor_;
    bool redraw_ = true;
    int radial_ = kSaturation;
    int axial_ = kHue;
    SliderRange sliderRange_;
    OleColor pointerColor_ = 0;

    bool busy_ = false;
    bool sliderChanging_ = false;
    bool dragging_ = false;
    bool hueSet_ = false;
    bool lightnessSet_ = false;
    bool saturationSet_ = false;
    bool setThroughProperty_ = false;
    bool forced_ = false;
    bool applying_ = false;
    bool redrawPending_ = false;
    bool ready_ = false;
    bool captured_ = false;
    bool eventsEnabled_ = false;

    std::array<std::string, 7> parameterCaptions_;
    std::string checkCaption_ = "Fixed";
    std::string checkTooltip_ = "Reflects color changes visually or not";
    std::string listTooltip_ = "Select parameter";
    std::string modeCaption_ = "Mode:";
    std::vector<ListItem> list_;
    int listIndex_ = -1;

    int width_ = 0;
    int height_ = 0;
    WheelLayout layout_;
    int sliderPointerHeight_ = 14;
    int sliderPointerWidth_ = 7;
    ColorDisc disc_;
    Cairo::RefPtr<Cairo::ImageSurface> shades_;
    Cairo::RefPtr<Cairo::ImageSurface> slider_;
    PointerPoint pointerAt_{0, 0};
    bool pointerVisible_ = true;
    WindowTimer drawTimer_;
};

} // namespace sorvane
