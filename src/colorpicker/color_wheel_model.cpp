/*
 * Keeps one color at once as RGB, as hue, lightness and saturation, and as a slider position, and
 * paints the disc, the shades bar, the slider and the pointer from them. Every change of color
 * ends in SetColor, whether it comes from a property setter, a slider move or a drag; that method
 * brings the other forms into step, repaints and raises the events. Boolean flags held during a
 * call tell SetColor and the drawing methods who started the change, so that the caller's own
 * value is not overwritten and no loop arises. Painting of the disc waits for formLoaded and for
 * redraw to be on.
 */
#include "colorpicker/color_wheel_model.h"

#include "colorpicker/picker_error.h"
#include "platform/screen_metrics.h"
#include "platform/timer_resolution.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>

namespace sorvane {

namespace {

constexpr const char* kSource = "ColorWheel";

// The designer size of the control, in twips: 298 x 250 pixels at 96 dpi.
constexpr double kDesignWidth = 4470;
constexpr double kDesignHeight = 3750;
// The slider pointer and the wheel pointer, in pixels at 96 dpi.
constexpr double kSliderPointerHeight = 14;
constexpr double kSliderPointerWidth = 7;
// How far the wheel pointer extends from its point, and the length of each arm, again in pixels at
// 96 dpi; pointer() scales both at each call.
constexpr double kPointerReach = 14;
constexpr double kPointerArm = 8;

// A pixel at 96 dpi is 15 twips, so the size is turned into twips and divided by the screen's
// twips per pixel. At 12 twips per pixel, 14 becomes 17.5 and rounds to the even 18, while 8
// becomes 10.
int scaled(double pixelsAt96, double tpp) {
    return static_cast<int>(roundHalfEven(pixelsAt96 * 15 / tpp));
}

// Level 1 offers lightness and saturation, level 2 adds hue, and level 3 offers all six
// parameters. Level 0 has no list, so it falls to the default and offers nothing.
bool offered(int parameter, int available) {
    switch (available) {
    case 1:
        return parameter == kLightness || parameter == kSaturation;
    case 2:
        return parameter <= kSaturation;
    case 3:
        return isWheelParameter(parameter);
    default:
        return false;
    }
}

} // namespace

ColorWheelModel::ColorWheelModel(double twipsPerPixel)
    : tpp_(twipsPerPixel > 0 ? twipsPerPixel : 15),
      backColor_(systemColor(SystemColor::ButtonFace)),
      drawTimer_(kTimerResolutionMs, false, [this] { drawTimerTick(); }) {
    // The captions must be in place before rebuildList, which copies them into the list items, and
    // the pointer sizes before fullSetUp, whose relayout needs them.
    parameterCaptions_ = {"Hue", "Lum.", "Sat.", "Red", "Green", "Blue", "Value"};
    sliderPointerHeight_ = scaled(kSliderPointerHeight, tpp_);
    sliderPointerWidth_ = scaled(kSliderPointerWidth, tpp_);
    width_ = pixels(kDesignWidth, tpp_, Halves::ToEven);
    height_ = pixels(kDesignHeight, tpp_, Halves::ToEven);
    rebuildList();
    fullSetUp();
    // Set last, so that the SetColor call inside fullSetUp raises nothing during construction.
    eventsEnabled_ = true;
}

// The callback is empty during construction and until an owner sets it; calling an empty
// std::function would throw.
void ColorWheelModel::notify(Part part) const {
    if (changed) {
        changed(part);
    }
}

void ColorWheelModel::raise(sigc::signal<void()>& event) {
    if (eventsEnabled_) {
        event.emit();
    }
}

void ColorWheelModel::navigated(int axis) {
    if (eventsEnabled_) {
        MouseWheelNavigation.emit(axis);
    }
}

// ---- Set-up ----

void ColorWheelModel::fullSetUp() {
    const bool redraw = redraw_;
    // With redraw off, each DrawDisc below only notes that a drawing is due. The setRedraw call at
    // the end then paints once, or leaves the drawing pending if redraw was already off on entry.
    redraw_ = false;
    sliderRange_ = {0, 100, 50};
    relayout();
    applySelectionParameter();
    const OleColor rgb = translateColor(color_);
    red_ = redOf(rgb);
    green_ = greenOf(rgb);
    blue_ = blueOf(rgb);
    HlsValues values{hue_, lightness_, saturation_};
    hlsFromColor(system_, rgb, values);
    hue_ = values.hue;
    lightness_ = values.lightness;
    saturation_ = values.saturation;
    PlacePointer();
    notify(Part::Controls);
    // Everything derived from the color once more, and reported once.
    const OleColor color = color_;
    // SetColor compares with the stored color, and -1 can't equal any color it accepts. The forced
    // flag also makes it reload hue, lightness and saturation whatever parameter is selected, and
    // holds back the painting of disc and shades.
    color_ = -1;
    forced_ = true;
    SetColor(color);
    forced_ = false;
    setRedraw(redraw);
}

void ColorWheelModel::formLoaded() {
    if (ready_) {
        return;
    }
    // Must come before the calls below, since all but DrawSlider do nothing while it is false. A
    // second call returns above and repaints nothing.
    ready_ = true;
    buildTables();
    DrawDisc();
    DrawShades();
    PlacePointer();
    DrawSlider();
}

void ColorWheelModel::relayout() {
    const WheelLayoutInput input{
        tpp_, sliderPointerWidth_ + 2, sliderPointerHeight_, available_ != 0,
        available_ != 0 || drawFixedControlVisible_ || colorSystemControlVisible_};
    fixWheelSize(width_, height_, input);
    layout_ = layoutWheel(width_, height_, input);
    // Keeps a surface whose size still fits and replaces it otherwise. A new surface starts out
    // blank, so callers have to draw the shades and the slider again after a relayout. Sizes below
    // one pixel are raised to one.
    const auto fit = [](Cairo::RefPtr<Cairo::ImageSurface>& surface, const PixelRect& rect) {
        const int width = std::max(1, rect.width);
        const int height = std::max(1, rect.height);
        if (!surface || surface->get_width() != width || surface->get_height() != height) {
            surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, width, height);
        }
    };
    fit(shades_, layout_.shades);
    fit(slider_, layout_.slider);
    // Has to be read before buildGeometry replaces the geometry. The color tables are built again
    // only when the disc's size changed or its geometry was forgotten, as setBackColor does.
    const bool hadGeometry = disc_.hasGeometry() && disc_.width() == layout_.disc.width &&
                             disc_.height() == layout_.disc.height;
    disc_.buildGeometry(layout_.disc.width, layout_.disc.height, translateColor(backColor_));
    if (!hadGeometry) {
        buildTables();
    }
    notify(Part::Controls);
}

// The new layout comes first because the drawings fill surfaces of its sizes. DrawDisc goes before
// DrawShades and PlacePointer because it sets the pending mark that makes those two wait while
// redraw is off.
void ColorWheelModel::resize(int width, int height) {
    width_ = width;
    height_ = height;
    relayout();
    DrawDisc();
    DrawShades();
    PlacePointer();
    DrawSlider();
}

// ---- The color ----

void ColorWheelModel::SetColor(OleColor color) {
    // -1 stands for no color and leaves everything as it is, without an event.
    if (color == -1) {
        return;
    }
    const OleColor old = color_;
    color_ = color;
    if (color == old && !forced_) {
        return;
    }
    // Makes the sliderChange call below only move and redraw the slider. Without it that call
    // would count as a user's move and enter SetColor again.
    busy_ = true;
    const OleColor rgb = translateColor(color);
    // A drag or a slider move keeps the slider's own component as it is.
    const bool keepSelected = !setThroughProperty_;
    if (!(keepSelected && selection_ == kRed)) {
        red_ = redOf(rgb);
    }
    if (!(keepSelected && selection_ == kGreen)) {
        green_ = greenOf(rgb);
    }
    if (!(keepSelected && selection_ == kBlue)) {
        blue_ = blueOf(rgb);
    }
    HlsValues fresh;
    hlsFromColor(system_, rgb, fresh);
    // If the new color, taken through the color system and back, gives the old color, the two
    // differ only by rounding. Hue, lightness, saturation, slider and pointer then stay put,
    // though the RGB parts and the events still follow the new color.
    const OleColor roundTrip = colorFromHls(system_, fresh.hue, fresh.lightness, fresh.saturation);
    if (roundTrip != old || forced_) {
        // One set flag protects all three values, not just its own. The caller composed the color
        // from them, and reading them back from whole-number RGB would shift them slightly.
        if (!hueSet_ && !lightnessSet_ && !saturationSet_) {
            const bool byUser = !forced_ && !setThroughProperty_;
            if (!(byUser && selection_ == kSaturation)) {
                saturation_ = fresh.saturation;
            }
            if (!(byUser && selection_ == kHue)) {
                // The maximum hue is the same angle as 0, so hue is kept below the maximum.
                hue_ = fresh.hue >= HMax() ? 0 : fresh.hue;
            }
            if (!(byUser && selection_ == kLightness)) {
                lightness_ = fresh.lightness;
            }
        }
        // During a slider move the slider is already in place, and during a drag it must not move,
        // since the selected parameter stays fixed. The pointer color is likewise left alone: a
        // slider move does not affect it, and dragTo has already set it.
        if (!sliderChanging_ && !dragging_) {
            sliderChange(sliderRange_.maximum - roundHalfEven(parameterValue(selection_)));
            computePointerColor();
        }
        DrawShades();
        PlacePointer();
    }
    // The disc does not depend on the color while it shows a fixed value or a drag runs.
    if (!drawTimer_.enabled() && !dragging_ &&
        !((selection_ == kLightness || selection_ == kSaturation) && drawFixed_)) {
        DrawDisc();
    }
    busy_ = false;
    raise(ColorChange);
    raise(ParameterValueChange);
}

// Composes from the set of values the selection belongs to, so that the part just changed by the
// slider or the drag goes in unrounded by a detour through the other set.
OleColor ColorWheelModel::composeColor() const {
    if (isRgbParameter(selection_)) {
        return rgbColor(red_, green_, blue_);
    }
    return colorFromHls(system_, hue_, lightness_, saturation_);
}

// Gives the current color with the selected parameter replaced by a fixed value, so the result
// does not vary as the slider moves. With red selected, red 200, green 100 and blue 50 give 0,
// 100, 50. DrawShades takes the other two parameters from it.
void ColorWheelModel::computePointerColor() {
    const ColorSystemScale& scale = colorSystemScale(system_);
    switch (selection_) {
    case kHue:
        pointerColor_ = colorFromHls(system_, scale.fixedHue, lightness_, saturation_);
        break;
    case kLightness:
        pointerColor_ = colorFromHls(system_, hue_, scale.fixedLightness, saturation_);
        break;
    case kSaturation:
        pointerColor_ = colorFromHls(system_, hue_, lightness_, scale.fixedSaturation);
        break;
    case kRed:
        pointerColor_ = rgbColor(0, green_, blue_);
        break;
    case kGreen:
        pointerColor_ = rgbColor(red_, 0, blue_);
        break;
    default:
        pointerColor_ = rgbColor(red_, green_, 0);
        break;
    }
}

double ColorWheelModel::parameterValue(int parameter) const {
    switch (parameter) {
    case kHue:
        return hue_;
    case kLightness:
        return lightness_;
    case kSaturation:
        return saturation_;
    case kRed:
        return red_;
    case kGreen:
        return green_;
    default:
        return blue_;
    }
}

void ColorWheelModel::assignParameter(int parameter, int value) {
    if (isRgbParameter(parameter)) {
        setComponent(parameter, value);
    } else {
        setHls(parameter, value);
    }
}

// The flag tells SetColor that no slider or drag is behind the change, so the selected parameter
// is updated along with the rest.
void ColorWheelModel::setColor(OleColor color) {
    setThroughProperty_ = true;
    SetColor(color);
    setThroughProperty_ = false;
}

void ColorWheelModel::setH(int value) {
    setHls(kHue, value);
}
void ColorWheelModel::setL(int value) {
    setHls(kLightness, value);
}
void ColorWheelModel::setS(int value) {
    setHls(kSaturation, value);
}
void ColorWheelModel::setR(int value) {
    setComponent(kRed, value);
}
void ColorWheelModel::setG(int value) {
    setComponent(kGreen, value);
}
void ColorWheelModel::setB(int value) {
    setComponent(kBlue, value);
}

void ColorWheelModel::setHls(int parameter, int value) {
    // The stored value may have a fraction. With 119.6 stored the property reads 120, yet setting
    // 120 is not equal and goes through, making it exactly 120.
    if (value == parameterValue(parameter)) {
        return;
    }
    const int maximum = parameterMax(parameter, system_);
    // Refused before anything is stored, so a bad value leaves the color, the flags and the slider
    // untouched.
    if (value < 0 || value > maximum) {
        refuseProperty(kSource);
    }
    bool& setFlag = parameter == kHue         ? hueSet_
                    : parameter == kLightness ? lightnessSet_
                                              : saturationSet_;
    double& stored = parameter == kHue ? hue_ : parameter == kLightness ? lightness_ : saturation_;
    stored = parameter == kHue && value == maximum ? 0 : value;
    // Keeps SetColor from deriving the three values anew from RGB, so the property reads back as
    // it was set.
    setFlag = true;
    setThroughProperty_ = true;
    SetColor(colorFromHls(system_, hue_, lightness_, saturation_));
    // SetColor may have returned early: with black, another saturation gives the same RGB. The
    // slider is therefore moved here, and the pictures are drawn again below. For the maximum hue,
    // stored as 0, this also puts the slider at position 0 instead of the far end.
    if (parameter == selection_) {
        sliderRange_.position = sliderRange_.maximum - value;
        DrawSlider();
    }
    DrawDisc();
    DrawShades();
    PlacePointer();
    raise(ParameterValueChange);
    setFlag = false;
    setThroughProperty_ = false;
}

void ColorWheelModel::setComponent(int parameter, int value) {
    if (value == parameterValue(parameter)) {
        return;
    }
    if (value < 0 || value > 255) {
        refuseProperty(kSource);
    }
    (parameter == kRed ? red_ : parameter == kGreen ? green_ : blue_) = value;
    setThroughProperty_ = true;
    SetColor(rgbColor(red_, green_, blue_));
    setThroughProperty_ = false;
    // SetColor skips the shades when the color comes back from the color system as the old one,
    // but the bar still depends on the changed component.
    DrawShades();
}

// Writes the color as stored, so a system color reference is not translated and shows eight
// digits, such as &H8000000F&. Plain colors are padded to six: 255 gives &H0000FF&.
std::string ColorWheelModel::ColorHex() const {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%06X", static_cast<std::uint32_t>(color_));
    return std::string("&H") + digits + "&";
}

// ---- Settings ----

void ColorWheelModel::setSelectionParametersAvailable(int value) {
    if (value < 0 || value > 3) {
        refuseProperty(kSource);
    }
    if (value == available_) {
        return;
    }
    available_ = value;
    rebuildList();
    resize(width_, height_);
}

void ColorWheelModel::setDrawFixedControlVisible(bool value) {
    if (value == drawFixedControlVisible_) {
        return;
    }
    drawFixedControlVisible_ = value;
    resize(width_, height_);
}

void ColorWheelModel::setColorSystemControlVisible(bool value) {
    if (value == colorSystemControlVisible_) {
        return;
    }
    colorSystemControlVisible_ = value;
    resize(width_, height_);
}

void ColorWheelModel::setDrawFixed(bool value) {
    if (value == drawFixed_) {
        return;
    }
    drawFixed_ = value;
    notify(Part::Controls);
    DrawDisc();
    DrawShades();
    raise(DrawFixedChange);
}

void ColorWheelModel::setSelectionParameter(int value) {
    if (!isWheelParameter(value)) {
        refuseProperty(kSource);
    }
    if (value == selection_) {
        return;
    }
    selection_ = value;
    // Widens the list just enough to hold the new choice: hue needs level 2, a red, green or blue
    // choice needs level 3. With no list shown, any parameter may be selected without changing the
    // level.
    if (available_ != 0 && !offered(value, available_)) {
        setSelectionParametersAvailable(value == kHue ? 2 : 3);
    }
    applySelectionParameter();
    raise(SelectionParameterChange);
}

void ColorWheelModel::setColorSystem(int value) {
    if (value != kHsv && value != kHsl) {
        refuseProperty(kSource);
    }
    if (value == system_) {
        return;
    }
    // The color stays the same while its hue, lightness and saturation are worked out on the new
    // scales. Clearing the stored color and forcing SetColor makes it run in full with the same
    // color.
    const OleColor remembered = color_;
    color_ = -1;
    system_ = value;
    HlsValues values{hue_, lightness_, saturation_};
    hlsFromColor(system_, translateColor(remembered), values);
    hue_ = values.hue;
    lightness_ = values.lightness;
    saturation_ = values.saturation;
    buildTables();
    forced_ = true;
    rebuildList();
    applySelectionParameter();
    SetColor(remembered);
    notify(Part::Controls);
    // DrawDisc and DrawShades paint nothing while the flag is set, so it is cleared first.
    forced_ = false;
    DrawDisc();
    DrawShades();
    raise(ColorSystemChange);
}

void ColorWheelModel::setBackColor(OleColor value) {
    if (value == backColor_) {
        return;
    }
    backColor_ = value;
    // Makes relayout, called from fullSetUp, treat the disc as new and rebuild the tables along
    // with the geometry that takes the background color.
    disc_.forgetGeometry();
    fullSetUp();
}

void ColorWheelModel::setRedraw(bool value) {
    if (value == redraw_) {
        return;
    }
    redraw_ = value;
    if (value && redrawPending_) {
        // Cleared before drawing, because DrawShades and PlacePointer return while it is set.
        redrawPending_ = false;
        DrawDisc();
        DrawShades();
        PlacePointer();
    }
}

// ---- The parameter list ----

void ColorWheelModel::rebuildList() {
    if (available_ == 0) {
        list_.clear();
        listIndex_ = -1;
        notify(Part::List);
        return;
    }
    // The item chosen in the old list is looked up in the new one, so it must be read before the
    // list is cleared. Without a chosen item the selected parameter serves instead.
    const int remembered = listIndex_ >= 0 ? list_[listIndex_].parameter : selection_;
    list_.clear();
    int index = -1;
    for (int parameter = kHue; parameter <= kBlue; ++parameter) {
        if (offered(parameter, available_)) {
            if (parameter == remembered) {
                index = static_cast<int>(list_.size());
            }
            list_.push_back({parameter, parameterCaption(parameter)});
        }
    }
    listIndex_ = index < 0 ? 0 : index;
    notify(Part::List);
    // Choosing the first item is a click on it: it takes over from a parameter the list no
    // longer offers.
    if (index < 0 && list_[0].parameter != selection_) {
        setSelectionParameter(list_[0].parameter);
    }
}

void ColorWheelModel::chooseListItem(int index) {
    if (index >= 0 && index < static_cast<int>(list_.size())) {
        setSelectionParameter(list_[index].parameter);
    }
}

void ColorWheelModel::applySelectionParameter() {
    // Marks the slider change below as the model's own, so it does not alter the color.
    applying_ = true;
    listIndex_ = -1;
    for (std::size_t i = 0; i < list_.size(); ++i) {
        if (list_[i].parameter == selection_) {
            listIndex_ = static_cast<int>(i);
        }
    }
    notify(Part::List);
    buildTables();
    // The maximum is set before the position, which is clamped to it and counted down from it: the
    // top of the slider is the parameter's highest value.
    sliderRange_.maximum = parameterMax(selection_, system_);
    sliderChange(sliderRange_.maximum - roundHalfEven(parameterValue(selection_)));
    computePointerColor();
    // Needed before PlacePointer, which reads the angle from the axial parameter and the distance
    // from the centre from the radial one.
    radial_ = radialParameterOf(selection_);
    axial_ = axialParameterOf(selection_);
    applying_ = false;
    DrawDisc();
    DrawShades();
    PlacePointer();
}

// Only lightness changes its name with the color system; its caption comes from slot 1 in HSL and
// from slot 6 in HSV.
std::string ColorWheelModel::parameterCaption(int parameter) const {
    if (parameter == kLightness) {
        return parameterCaptions_[system_ == kHsl ? 1 : 6];
    }
    return isWheelParameter(parameter) ? parameterCaptions_[parameter] : std::string();
}

void ColorWheelModel::SetCaption(int id, const std::string& text) {
    if (id >= 0 && id <= 6) {
        parameterCaptions_[id] = text;
        // The list items hold copies of the captions, so they have to be made again.
        rebuildList();
        return;
    }
    switch (id) {
    case 7:
        checkCaption_ = text;
        break;
    case 8:
        checkTooltip_ = text;
        break;
    case 9:
        listTooltip_ = text;
        break;
    case 10:
        modeCaption_ = text;
        break;
    default:
        refuseProperty(kSource);
    }
    notify(Part::Controls);
}

std::string ColorWheelModel::GetCaption(int id) const {
    if (id >= 0 && id <= 6) {
        return parameterCaptions_[id];
    }
    switch (id) {
    case 7:
        return checkCaption_;
    case 8:
        return checkTooltip_;
    case 9:
        return listTooltip_;
    case 10:
        return modeCaption_;
    default:
        refuseProperty(kSource);
    }
}

// ---- Layout readers ----

double ColorWheelModel::ParameterSelectorLeft() const {
    // Converted from the current pixel layout at each call, so the result changes with every
    // relayout. Ten pixels at 15 twips each give 150.
    return static_cast<double>(roundHalfEven(layout_.shades.x * tpp_));
}

double ColorWheelModel::ParameterSelectorWidth() const {
    return static_cast<double>(roundHalfEven(layout_.shades.width * tpp_));
}

double ColorWheelModel::SelectionParameterControlLeft() const {
    return static_cast<double>(roundHalfEven(layout_.list.x * tpp_));
}

double ColorWheelModel::SelectionParameterControlWidth() const {
    return static_cast<double>(roundHalfEven(layout_.list.width * tpp_));
}

double ColorWheelModel::WheelCenterLeft() const {
    return static_cast<double>(roundHalfEven(disc_.centerX() * tpp_));
}

double ColorWheelModel::WheelCenterTop() const {
    return static_cast<double>(roundHalfEven(disc_.centerY() * tpp_));
}

// ---- Drawing ----

void ColorWheelModel::buildTables() {
    if (ready_) {
        disc_.buildTables(selection_, system_);
    }
}

void ColorWheelModel::DrawDisc() {
    if (!redraw_) {
        redrawPending_ = true;
        return;
    }
    if (!ready_) {
        return;
    }
    // This drawing covers whatever the timer was waiting to show.
    drawTimer_.setEnabled(false);
    if (forced_) {
        return;
    }
    disc_.recolor({selection_,
                   system_,
                   drawFixed_,
                   {hue_, lightness_, saturation_},
                   red_,
                   green_,
                   blue_,
                   translateColor(backColor_)});
    notify(Part::Disc);
}

void ColorWheelModel::drawTimerTick() {
    // DrawDisc returns before stopping the timer while redraw is off, so the timer is stopped here
    // first.
    drawTimer_.setEnabled(false);
    DrawDisc();
}

void ColorWheelModel::DrawShades() {
    if (redrawPending_ || !ready_ || forced_) {
        return;
    }
    HlsValues pointer;
    hlsFromColor(system_, pointerColor_, pointer);
    drawShades(shades_, {selection_, system_, drawFixed_, pointer, red_, green_, blue_,
                         translateColor(backColor_)});
    notify(Part::Shades);
}

void ColorWheelModel::DrawSlider() {
    drawSliderPointer(slider_, sliderPointerHeight_, sliderRange_, translateColor(backColor_));
    notify(Part::Slider);
}

// Works out the pointer's place from the color. During a drag the mouse sets the place, and during
// a slider move the two parameters shown on the disc do not change, so both cases return.
void ColorWheelModel::PlacePointer() {
    if (redrawPending_ || !ready_ || dragging_ || sliderChanging_) {
        return;
    }
    const PointerTarget target{parameterValue(axial_),
                               static_cast<double>(parameterMax(axial_, system_)),
                               parameterValue(radial_),
                               static_cast<double>(parameterMax(radial_, system_)),
                               color_,
                               translateColor(color_)};
    if (const auto point = placePointer(disc_, target)) {
        DrawPointer(point->x, point->y);
    }
}

void ColorWheelModel::DrawPointer(double x, double y) {
    pointerAt_ = {x, y};
    notify(Part::Pointer);
}

ColorWheelModel::Pointer ColorWheelModel::pointer() const {
    Pointer pointer;
    pointer.x = static_cast<int>(std::floor(pointerAt_.x));
    pointer.y = static_cast<int>(std::floor(pointerAt_.y));
    pointer.visible = pointerVisible_ && ready_;
    pointer.reach = scaled(kPointerReach, tpp_);
    pointer.armLength = scaled(kPointerArm, tpp_);
    // Distance from the pointer to the rim, measured inward. pointerInk weighs it against the arm
    // length, because near the rim the arms reach past the disc: with radius 100 and the pointer
    // 96 from the centre, only 4 pixels are left for an arm of 8.
    const double insideRim =
        disc_.radius() - std::hypot(pointerAt_.x - disc_.centerX(), pointerAt_.y - disc_.centerY());
    pointer.ink =
        pointerInk(luma(disc_.displayColorAt(pointer.x, pointer.y)), insideRim, pointer.armLength);
    return pointer;
}

// ---- Input ----

void ColorWheelModel::sliderChange(long position) {
    position = std::clamp(position, 0L, static_cast<long>(sliderRange_.maximum));
    // An unchanged position ends here, so holding the mouse still or pushing past an end raises no
    // events.
    if (position == sliderRange_.position) {
        return;
    }
    sliderRange_.position = static_cast<int>(position);
    DrawSlider();
    if (busy_ || applying_ || !ready_) {
        return;
    }
    sliderChanging_ = true;
    // Positions count down from the top. With a maximum of 255, position 55 means the value 200.
    const int value = sliderRange_.maximum - sliderRange_.position;
    switch (selection_) {
    case kHue:
        hueSet_ = true;
        hue_ = value == HMax() ? 0 : value;
        break;
    case kLightness:
        lightnessSet_ = true;
        lightness_ = value;
        break;
    case kSaturation:
        saturationSet_ = true;
        saturation_ = value;
        break;
    case kRed:
        red_ = value;
        break;
    case kGreen:
        green_ = value;
        break;
    default:
        blue_ = value;
        break;
    }
    // Several moves between two ticks cost one disc redraw.
    if (!((selection_ == kLightness || selection_ == kSaturation) && drawFixed_)) {
        // Started before SetColor, which leaves the disc alone while the timer is enabled;
        // otherwise each move would repaint it at once.
        drawTimer_.setEnabled(true);
    }
    SetColor(composeColor());
    raise(ParameterValueChange);
    sliderChanging_ = false;
    hueSet_ = false;
    lightnessSet_ = false;
    saturationSet_ = false;
}

// Scales the height within the slider to its range. At y 50 of 200 with a range of 0 to 255 this
// gives 63.75, so position 64 and value 191. A height of zero is raised to one to avoid dividing
// by it.
void ColorWheelModel::sliderButton(double y) {
    const int height = std::max(1, layout_.slider.height);
    sliderChange(roundHalfEven(y / height * (sliderRange_.maximum - sliderRange_.minimum) +
                               sliderRange_.minimum));
}

void ColorWheelModel::shadesButtonDown(double y) {
    shadesMove(y);
}

// The first row inside the bar, y 1, is position 0. With height 256 and maximum 255, y 101 gives
// position 100 and value 155. Points above or below the bar are clamped by sliderChange, and a
// height of at least 2 keeps the divisor above zero.
void ColorWheelModel::shadesMove(double y) {
    const int height = std::max(2, layout_.shades.height);
    sliderChange(roundHalfEven(static_cast<double>(sliderRange_.maximum) / (height - 1) * (y - 1)));
}

void ColorWheelModel::sliderKey(bool up) {
    if (up && sliderRange_.position > 0) {
        sliderChange(sliderRange_.position - 1);
    } else if (!up && sliderRange_.position < sliderRange_.maximum) {
        sliderChange(sliderRange_.position + 1);
    }
}

void ColorWheelModel::discButtonDown(double x, double y) {
    if (!disc_.onDisc(x, y)) {
        return;
    }
    pointerVisible_ = false;
    // Must be set before discMove, which ignores moves without it. A press outside the disc never
    // starts a drag.
    captured_ = true;
    notify(Part::Pointer);
    discMove(x, y);
}

void ColorWheelModel::discMove(double x, double y) {
    if (!captured_) {
        return;
    }
    if (disc_.onDisc(x, y)) {
        dragTo(x, y);
        // The mouse cursor marks the point while the button is held.
        pointerVisible_ = false;
        notify(Part::Pointer);
        return;
    }
    const auto rim = ontoDisc(x, y);
    if (!rim) {
        return;
    }
    dragTo(rim->x, rim->y);
    // Off the disc the mouse cursor no longer marks the color, so the pointer is shown at the rim
    // point that was picked instead.
    DrawPointer(rim->x, rim->y);
    pointerVisible_ = true;
    notify(Part::Pointer);
}

void ColorWheelModel::discButtonUp(double x, double y) {
    if (!captured_) {
        return;
    }
    discMove(x, y);
    captured_ = false;
    if (disc_.onDisc(x, y)) {
        // Moves over the disc leave the pointer's stored place behind, so it is brought up to the
        // release point before being shown again.
        DrawPointer(x, y);
    }
    pointerVisible_ = true;
    notify(Part::Pointer);
}

// Takes the two parameters the disc shows from the color under the point and leaves the selected
// one to the slider. The dragging flag then stops SetColor from moving the slider or repainting
// the disc, while the shades follow the new color.
void ColorWheelModel::dragTo(double x, double y) {
    pointerColor_ = disc_.referenceColorAt(x, y);
    if (isRgbParameter(selection_)) {
        if (selection_ != kRed) {
            red_ = redOf(pointerColor_);
        }
        if (selection_ != kGreen) {
            green_ = greenOf(pointerColor_);
        }
        if (selection_ != kBlue) {
            blue_ = blueOf(pointerColor_);
        }
    } else {
        HlsValues picked;
        hlsFromColor(system_, pointerColor_, picked);
        const double hue = picked.hue >= HMax() ? 0 : picked.hue;
        if (selection_ != kHue) {
            hue_ = hue;
        }
        if (selection_ != kLightness) {
            lightness_ = picked.lightness;
        }
        if (selection_ != kSaturation) {
            saturation_ = picked.saturation;
        }
    }
    dragging_ = true;
    SetColor(composeColor());
    dragging_ = false;
}

std::optional<PointerPoint> ColorWheelModel::ontoDisc(double x, double y) const {
    const double cx = disc_.centerX();
    const double cy = disc_.centerY();
    // The arctangent covers only the right half, and a point straight above or below the centre
    // would divide by zero, so that case is given its angle directly. For points on the left both
    // offsets are negated below: 30 left and 40 down gives the direction (0.6, -0.8), which
    // becomes (-0.6, 0.8).
    const double angle = x == cx ? (y >= cy ? std::numbers::pi / 2 : 3 * std::numbers::pi / 2)
                                 : std::atan((y - cy) / (x - cx));
    double distance = 1.02 * disc_.radius();
    // From just outside the rim inward until the point is on the disc; a few hundred steps.
    for (int step = 0; step < 20000 && distance > 0; ++step) {
        double px = distance * std::cos(angle);
        double py = distance * std::sin(angle);
        if (x < cx) {
            px = -px;
            py = -py;
        }
        if (disc_.onDisc(cx + px, cy + py)) {
            return PointerPoint{cx + px, cy + py};
        }
        // Shrinking by a ten-thousandth each time takes about 198 steps from 1.02 times the radius
        // to the rim.
        distance *= 0.9999;
    }
    return std::nullopt;
}

void ColorWheelModel::wheelStep(double x, double y, bool down, bool shift, bool ctrl) {
    const double fromCentre = std::hypot(x - disc_.centerX(), y - disc_.centerY());
    if (fromCentre > disc_.radius()) {
        const PixelRect& bar = layout_.shades;
        // The left limit lies one bar width before the bar, and there is no right limit, so
        // anything further right at the bar's height also moves the slider. Elsewhere off the disc
        // the step is ignored and raises no event.
        if (x < bar.x - bar.width || y < bar.y || y > bar.bottom()) {
            return;
        }
        // Turning down raises the position and so lowers the value. With maximum 255 a step is
        // 8.5, and from position 100 it leads to 108.5, rounded to the even 108. Shift makes the
        // step 1.
        const double step = shift ? 1 : sliderRange_.maximum / 30.0;
        sliderChange(roundHalfEven(sliderRange_.position + (down ? step : -step)));
        navigated(0);
        return;
    }
    if (ctrl) {
        const double maximum = parameterMax(radial_, system_);
        const double step = shift ? 1 : maximum / 15;
        // The distance from the centre has two ends, so it stops at them instead of going round as
        // the angle does.
        const double value =
            std::clamp(parameterValue(radial_) + (down ? -step : step), 0.0, maximum);
        assignParameter(radial_, static_cast<int>(roundHalfEven(value)));
        navigated(2);
        return;
    }
    const double maximum = parameterMax(axial_, system_);
    const double step = shift ? 1 : maximum / 30;
    // With maximum 255, a step down from 3 gives -5.5, which wraps to 249.5 and is assigned as
    // 250.
    double value = parameterValue(axial_) + (down ? -step : step);
    // The angle goes round.
    if (value < 0) {
        value += maximum;
    } else if (value > maximum) {
        value -= maximum;
    }
    assignParameter(axial_, static_cast<int>(roundHalfEven(value)));
    navigated(1);
}

} // namespace sorvane
