/*
 * Runs the color picker dialog around one shared color, the one in the wheel's model. The number
 * boxes, hex box, swatch and recent boxes each set the model, and its change signal comes back to
 * ColorWheel1_ParameterValueChange(), which rewrites the boxes and the swatch. The constructor
 * builds and connects the controls; load() then applies the options, lays out and reads the recent
 * colors, once. So setOptions() has to come before setCurrentColor(), SetCaptions() or runModal(),
 * which all load. closeDialog() stores the outcome and ends runModal().
 */
#include "colorpicker/wheel_color_dialog.h"

#include "colorpicker/box_text.h"
#include "colorpicker/captions.h"
#include "colorpicker/picker_error.h"
#include "colorpicker/recent_colors.h"
#include "platform/guarded.h"
#include "platform/screen_metrics.h"

#include <gdk/gdkkeysyms.h>
#include <gdkmm/seat.h>
#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/messagedialog.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>

namespace sorvane {

namespace {

constexpr const char* kProgramTitle = "Sorvane";
constexpr const char* kDefaultTitle = " Color Picker";
constexpr const char* kDefaultInvalidHex = "The Hex color is not valid.";
constexpr const char* kDefaultSingleSwatch = "Color:";
constexpr const char* kDefaultHintFirst = "Hold the Control key down to navigate";
constexpr const char* kDefaultHintSecond = "with the mouse wheel, Shift to go slowly";

// The hex text is applied 3 seconds after its last change. The hint goes after 10 seconds and then
// stays away for 59.
constexpr double kHexChangeMs = 3000;
constexpr double kHideHintMs = 10000;
constexpr double kQuietHintMs = 59000;

// Designer places, in twips, of what the layout does not move.
constexpr TwipRect kWheel{30, 30, 4470, 3750};
constexpr TwipRect kRecentLabel{0, 0, 804, 228};
constexpr double kParameterLabelGap = 60;

// Eight characters hold "#", six digits and the end mark. CSS wants red first while an OleColor
// has it in the low byte, so 0x00E1FFFF becomes "#ffffe1".
std::string cssColor(OleColor color) {
    const OleColor rgb = translateColor(color);
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", redOf(rgb), greenOf(rgb), blueOf(rgb));
    return text;
}

// A small dialog font and compact boxes and buttons, so every control fits the place the
// layout gives it; lengths grow with the screen's resolution, fonts follow it as points do.
std::string styleSheet(double scale) {
    // Lengths become whole pixels: at 15 twips to a pixel the scale is 1, and at 7.5 it is 2, so a
    // padding of 3 becomes 6.
    const auto px = [scale](double pixelsAt96) {
        return std::to_string(std::lround(pixelsAt96 * scale)) + "px";
    };
    return ".sorvane-picker { font-family: Sans; font-size: 7.5pt; }\n"
           ".sorvane-picker entry { min-height: 0; min-width: 0; padding: 0 " +
           px(3) +
           "; }\n"
           ".sorvane-picker button { min-height: 0; min-width: 0; padding: 0 " +
           px(4) +
           "; }\n"
           ".sorvane-picker combobox button { padding: 0 " +
           px(3) +
           "; }\n"
           ".sorvane-picker combobox arrow { min-width: " +
           px(10) + "; min-height: " + px(10) +
           "; }\n"
           ".sorvane-picker checkbutton check { min-width: " +
           px(11) + "; min-height: " + px(11) + "; margin: 0 " + px(3) +
           " 0 0; }\n"
           ".sorvane-picker .hint { background-color: " +
           cssColor(systemColor(SystemColor::InfoBackground)) +
           "; color: " + cssColor(systemColor(SystemColor::InfoText)) + "; }\n";
}

void setColorSource(const Cairo::RefPtr<Cairo::Context>& cr, OleColor color) {
    const OleColor rgb = translateColor(color);
    cr->set_source_rgb(redOf(rgb) / 255.0, greenOf(rgb) / 255.0, blueOf(rgb) / 255.0);
}

// Selects a box's whole text when it gets the focus with the caret at its start and nothing
// selected, so typing replaces the number.
bool selectAllAtStart(Gtk::Entry& box) {
    int start = 0;
    int end = 0;
    // A caret elsewhere or an existing selection was put there on purpose, as by a click, and is
    // left alone.
    if (box.get_position() == 0 && !box.get_selection_bounds(start, end)) {
        box.select_region(0, -1);
    }
    return false;
}

} // namespace

// Nothing is laid out yet, because the places depend on options that arrive later. A resolution of
// zero or less falls back to 15 twips to a pixel.
frmWheelColorDialog::frmWheelColorDialog(double twipsPerPixel)
    : ColorWheel1(twipsPerPixel),
      tmrHexChange(kHexChangeMs, true,
                   [this] { guarded("hex box", [this] { tmrHexChange_Timer(); }); }),
      tmrHideTT(kHideHintMs, false, [this] { tmrHideTT_Timer(); }),
      tmrDoNotShowTT(kQuietHintMs, false, [this] { tmrDoNotShowTT.setEnabled(false); }),
      tpp_(twipsPerPixel > 0 ? twipsPerPixel : 15), settingsFile_(PickerSettings::defaultFile()) {
    // run() blocks in a loop of its own until the box is answered, so the caller of showWarning
    // goes on only after that.
    showWarning = [this](const std::string& text, const std::string& title) {
        Gtk::MessageDialog box(*this, text, false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK, true);
        box.set_title(title);
        box.run();
    };
    set_title(kDefaultTitle);
    set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
    set_resizable(false);
    set_skip_taskbar_hint(true);
    set_skip_pager_hint(true);
    set_keep_above(true);
    // The GDK window that takes these settings does not exist before the dialog is realized.
    signal_realize().connect([this] {
        // A fixed dialog frame: no minimize or maximize box.
        get_window()->set_functions(Gdk::FUNC_MOVE | Gdk::FUNC_CLOSE);
        get_window()->set_decorations(Gdk::DECOR_BORDER | Gdk::DECOR_TITLE | Gdk::DECOR_MENU);
    });
    get_style_context()->add_class("sorvane-picker");
    // One style sheet serves every picker in the process. It is built for the first dialog, with
    // that dialog's scale, screen and desktop colors, and later dialogs reuse it as it is.
    static Glib::RefPtr<Gtk::CssProvider> css;
    if (!css) {
        css = Gtk::CssProvider::create();
        Gtk::StyleContext::add_provider_for_screen(get_screen(), css,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        css->load_from_data(styleSheet(15 / tpp_));
    }
    buildControls();
    connectHandlers();
    add(frame_);
    frame_.show();
}

frmWheelColorDialog::~frmWheelColorDialog() = default;

int frmWheelColorDialog::pixels(double twips) const {
    // Qualified, since the member hides the free function of the same name.
    return sorvane::pixels(twips, tpp_);
}

// Works for a first placing and for a later move: a widget already in the container is moved,
// another one is put there. The size is a minimum request, so a widget whose content needs more
// would outgrow its rectangle; that is why the style sheet takes the minimum sizes off boxes and
// buttons.
void frmWheelColorDialog::placeIn(Gtk::Fixed& container, Gtk::Widget& widget,
                                  const TwipRect& rect) {
    const int x = pixels(rect.x);
    const int y = pixels(rect.y);
    // Right and bottom edges round on their own, so neighbours never overlap or part.
    const int width = std::max(1, pixels(rect.right()) - x);
    const int height = std::max(1, pixels(rect.bottom()) - y);
    widget.set_size_request(width, height);
    if (widget.get_parent() == &container) {
        container.move(widget, x, y);
    } else {
        container.put(widget, x, y);
    }
}

void frmWheelColorDialog::place(Gtk::Widget& widget, const TwipRect& rect) {
    placeIn(frame_, widget, rect);
}

// Puts the controls into their containers once, with the default captions. Those put at 0, 0 wait
// there until layOut(), or for the hint showHint(), gives them their real place.
void frmWheelColorDialog::buildControls() {
    frame_.put(ColorWheel1, pixels(kWheel.x), pixels(kWheel.y));
    ColorWheel1.setSize(pixels(kWheel.width), pixels(kWheel.height));
    ColorWheel1.show();

    lblRecent.set_text("Recent:");
    placeIn(picRecentContainer, lblRecent, kRecentLabel);
    frame_.put(picRecentContainer, 0, 0);

    const struct {
        Gtk::Label& label;
        const char* caption;
        Gtk::Entry& box;
        int column;
        int row;
    } parameters[] = {
        {lblRed, "Red:", txtRed, 0, 0},    {lblGreen, "Green:", txtGreen, 0, 1},
        {lblBlue, "Blue:", txtBlue, 0, 2}, {lblHue, "Hue:", txtHue, 1, 0},
        {lblSat, "Sat.:", txtSat, 1, 1},   {lblLum, "Lum.:", txtLum, 1, 2},
    };
    for (const auto& p : parameters) {
        p.label.set_text(p.caption);
        p.label.set_xalign(1);
        // The access key in the label's text moves the focus to this box.
        p.label.set_mnemonic_widget(p.box);
        p.box.set_max_length(3);
        // Keeps the box's own wish for width small, so the rectangle from the layout decides.
        p.box.set_width_chars(1);
        // The reference is bound to the entry itself and not to the table row, which is gone when
        // this method returns.
        p.box.signal_focus_in_event().connect(
            [&box = p.box](GdkEventFocus*) { return selectAllAtStart(box); });
        placeIn(picParametersContainer, p.label, parameterLabelBox(p.column, p.row));
        placeIn(picParametersContainer, p.box, parameterTextBox(p.column, p.row));
    }
    frame_.put(picParametersContainer, 0, 0);

    // Asks for the button events that the press and release handlers in connectHandlers() live on.
    picSelection.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    frame_.put(picSelection, 0, 0);
    lblNew.set_text("new");
    lblCurrent.set_text("current");
    frame_.put(lblNew, 0, 0);
    frame_.put(lblCurrent, 0, 0);

    lblHex.set_text("Hex:");
    lblHex.set_xalign(1);
    lblHex.set_mnemonic_widget(txtHex);
    txtHex.set_max_length(11);
    txtHex.set_width_chars(1);
    // Enter in this box applies the typed color through txtHex_Enter() and must not press a
    // default button as well.
    txtHex.set_activates_default(false);
    frame_.put(lblHex, 0, 0);
    frame_.put(txtHex, 0, 0);

    cmdOK.set_label("OK");
    cmdCancel.set_label("Cancel");
    for (Gtk::Button* button : {&cmdOK, &cmdCancel}) {
        button->set_use_underline(true);
        frame_.put(*button, 0, 0);
    }

    lblTT.get_style_context()->add_class("hint");
    lblTT.set_justify(Gtk::JUSTIFY_CENTER);
    lblTT.set_line_wrap(true);
    // Keeps show_all() at the end of this method from showing the hint; showHint() does that when
    // it is wanted. The parameter label below is held back the same way.
    lblTT.set_no_show_all(true);
    frame_.put(lblTT, 0, 0);

    lblParameter.set_text("Lum.");
    lblParameter.set_no_show_all(true);
    frame_.put(lblParameter, 0, 0);

    mnuForgetRecent.set_label("Forget");
    mnuClearAllRecent.set_label("Clear recent colors");
    mnuPopupRecent.append(mnuForgetRecent);
    mnuPopupRecent.append(mnuClearAllRecent);
    // The menu is no child of the frame, so its items have to be shown separately.
    mnuPopupRecent.show_all();

    frame_.show_all();
}

// Joins the controls to the model in both directions. Setting the model makes it report back, and
// the boxes rewritten by that report emit their own change signals, so the handlers must cope with
// being entered again.
void frmWheelColorDialog::connectHandlers() {
    ColorWheelModel& wheel = ColorWheel1.model();
    wheel.ParameterValueChange.connect(
        [this] { guarded("color", [this] { ColorWheel1_ParameterValueChange(); }); });
    wheel.ColorSystemChange.connect([this] { ColorWheel1_ColorSystemChange(); });
    // The hint names the parameter moved along the radius, so a text already on screen may no
    // longer fit.
    wheel.SelectionParameterChange.connect([this] { hideHint(); });
    wheel.MouseWheelNavigation.connect(
        [this](int axis) { ColorWheel1_MouseWheelNavigation(axis); });

    const std::pair<Gtk::Entry*, int> numberBoxes[] = {
        {&txtRed, kRed}, {&txtGreen, kGreen},    {&txtBlue, kBlue},
        {&txtHue, kHue}, {&txtSat, kSaturation}, {&txtLum, kLightness},
    };
    for (const auto& [entry, index] : numberBoxes) {
        // Copied out: clang before 16 cannot capture a structured binding.
        Gtk::Entry* box = entry;
        const int parameter = index;
        box->signal_changed().connect([this, box, parameter] {
            // Changes nest: the wheel's reaction rewrites the other boxes.
            Gtk::Entry* const outer = std::exchange(changingBox_, box);
            guarded("numeric box", [&] { numberBoxChanged(*box, parameter); });
            // Typing in the red box rewrites the hue box, whose own change signal makes it the
            // current one for a moment. Putting the outer box back lets showNumber() still
            // recognize the red box afterwards.
            changingBox_ = outer;
        });
    }
    txtHex.signal_changed().connect([this] { txtHex_Change(); });
    txtHex.signal_activate().connect([this] { guarded("hex box", [this] { txtHex_Enter(); }); });
    txtHex.signal_focus_in_event().connect([this](GdkEventFocus*) {
        // After the toolkit's own focus handling, which selects the text; not after the
        // dialog is gone.
        Glib::signal_idle().connect_once(sigc::track_obj(
            [this] {
                if (txtHex.get_position() == 0) {
                    // -1 means the end of the text. A caret that already stands elsewhere stays
                    // where it is.
                    txtHex.set_position(-1);
                }
            },
            *this));
        return false;
    });

    picSelection.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        drawSwatch(cr);
        return true;
    });
    // The press is taken here and does nothing; the color is chosen on release.
    picSelection.signal_button_press_event().connect([](GdkEventButton*) { return true; });
    picSelection.signal_button_release_event().connect([this](GdkEventButton* event) {
        if (event->button == 1) {
            picSelection_MouseUp(event->x, event->y);
        }
        return true;
    });

    cmdOK.signal_clicked().connect([this] { closeDialog(true); });
    cmdCancel.signal_clicked().connect([this] { closeDialog(false); });
    mnuForgetRecent.signal_activate().connect([this] { mnuForgetRecent_Click(); });
    mnuClearAllRecent.signal_activate().connect([this] { mnuClearAllRecent_Click(); });
}

void frmWheelColorDialog::setOptions(const PickerOptions& options) {
    // Only the first load() lays out by these options and opens the settings with their context,
    // so options set after it do not rearrange the dialog.
    options_ = options;
}

void frmWheelColorDialog::setDialogTitle(const std::string& title) {
    set_title(title);
}

// Tells whether the user can change the view at all. Without one of these three controls nothing
// is read from or written to the "Initialize" section.
bool frmWheelColorDialog::initializeInUse() const {
    return options_.SelectionParametersAvailable != 0 || options_.DrawFixedControlVisible ||
           options_.ColorSystemControlVisible;
}

// ---- Load ----

void frmWheelColorDialog::load() {
    // Callers may load as often as they like, but only the first call does anything, with the
    // options as they stand at that moment.
    if (loaded_) {
        return;
    }
    loaded_ = true;
    // Made here and not in the constructor because the context comes with the options.
    settings_ = std::make_unique<PickerSettings>(settingsFile_, options_.Context);
    ColorWheelModel& wheel = ColorWheel1.model();
    wheel.formLoaded();
    // Held off until the end of load(), so the wheel is not redrawn for every setting in between.
    wheel.setRedraw(false);
    wheel.setSelectionParametersAvailable(options_.SelectionParametersAvailable);
    wheel.setDrawFixedControlVisible(options_.DrawFixedControlVisible);
    wheel.setColorSystemControlVisible(options_.ColorSystemControlVisible);
    wheel.setDrawFixed(options_.DrawFixed);
    wheel.setColorSystem(options_.ColorSystem);
    wheel.setSelectionParameter(options_.SelectionParameter);
    // Called directly, as is the color handler further down, so that labels and boxes are filled
    // even when the setters above changed nothing and raised no signal.
    ColorWheel1_ColorSystemChange();
    layOut();
    guarded("color", [this] { ColorWheel1_ParameterValueChange(); });
    okPressed_ = false;
    // Has to follow layOut(), which creates the boxes; their number decides how many keys are
    // read.
    loadRecentColors();
    wheel.setRedraw(true);
}

void frmWheelColorDialog::layOut() {
    const ColorWheelModel& wheel = ColorWheel1.model();
    const WheelLayout& wheelLayout = wheel.layout();
    int newWidth = 0;
    int newHeight = 0;
    int ignored = 0;
    // The natural size of "new" in the current font; the compact layout puts both labels beside
    // the swatch at this size.
    lblNew.get_preferred_width(ignored, newWidth);
    lblNew.get_preferred_height(ignored, newHeight);

    DialogLayoutInput input;
    input.big = options_.DialogSizeBig;
    input.recentVisible = options_.RecentColorsVisible;
    input.parametersVisible = options_.ColorParametersVisible;
    input.hexVisible = options_.HexValueVisible;
    input.selectionParametersAvailable = options_.SelectionParametersAvailable;
    input.wheel = {kWheel.x, kWheel.y, wheelLayout.width * tpp_, wheelLayout.height * tpp_};
    // The big dialog offers the wheel a height of 5000 twips in place of 3750. The wheel settles
    // its own size, so width and height are read back after setSize(), and the readers below must
    // also wait for it.
    if (options_.DialogSizeBig) {
        ColorWheel1.setSize(pixels(kWheel.width), pixels(5000));
        input.wheel.width = wheel.layout().width * tpp_;
        input.wheel.height = wheel.layout().height * tpp_;
    }
    input.shadesLeft = wheel.ParameterSelectorLeft();
    input.shadesWidth = wheel.ParameterSelectorWidth();
    input.listLeft = wheel.SelectionParameterControlLeft();
    input.listWidth = wheel.SelectionParameterControlWidth();
    input.wheelCenterLeft = wheel.WheelCenterLeft();
    input.newLabelWidth = newWidth * tpp_;
    input.newLabelHeight = newHeight * tpp_;
    layout_ = layoutPickerDialog(input);

    // Recent boxes below the first one, as many as the size shows.
    picRecent.clear();
    for (int i = 0; i < layout_.recentBoxes; ++i) {
        auto box = std::make_unique<ColorSwatch>();
        TwipRect rect = layout_.recentBox;
        // Box 0 stays at the first place; in the normal size box 1 starts at 240 + 405 = 645 and
        // box 2 at 1050.
        rect.y += i * layout_.recentBoxStep;
        placeIn(picRecentContainer, *box, rect);
        // The index is captured by value and ties the box to its entry in recent_.
        box->signal_released().connect([this, i](guint button, GdkEventButton* event) {
            guarded("recent color", [&] { picRecent_MouseUp(i, button, event); });
        });
        box->show();
        picRecent.push_back(std::move(box));
    }
    // Runs parallel to picRecent, one entry per box. No value means an empty box.
    recent_.assign(picRecent.size(), std::nullopt);
    place(picRecentContainer, layout_.recentPanel);
    picRecentContainer.set_visible(layout_.recentVisible);

    place(picParametersContainer, layout_.parameters);
    picParametersContainer.set_visible(layout_.parametersVisible);
    place(picSelection, layout_.swatch);
    place(lblNew, layout_.newLabel);
    place(lblCurrent, layout_.currentLabel);
    // "new" stands right of the swatch and "current" left of it, so each text is drawn towards the
    // swatch.
    if (layout_.labelsBesideSwatch) {
        lblNew.set_xalign(0);
        lblCurrent.set_xalign(1);
    }
    place(lblHex, layout_.hexLabel);
    place(txtHex, layout_.hexBox);
    lblHex.set_visible(layout_.hexVisible);
    txtHex.set_visible(layout_.hexVisible);
    place(cmdOK, layout_.ok);
    place(cmdCancel, layout_.cancel);
    frame_.set_size_request(pixels(layout_.clientWidth), pixels(layout_.clientHeight));
    // The label naming the slider's parameter appears only when the wheel has no parameter list.
    // Other methods test its visibility to learn whether it needs placing again.
    if (options_.SelectionParametersAvailable == 0) {
        placeParameterLabel();
        lblParameter.show();
    }
}

// ---- The opening color ----

void frmWheelColorDialog::setCurrentColor(OleColor color) {
    // Refused before anything is loaded or changed, so the dialog stays as it was when this
    // throws.
    if (!isOleColor(color)) {
        throw PickerError(kInvalidOleColor, "ColorWheelDialog", "Invalid OLE color.");
    }
    load();
    ColorWheelModel& wheel = ColorWheel1.model();
    wheel.setRedraw(false);
    // Kept as given, even when it is a system or palette reference, so Cancel can hand the very
    // same value back to the preview.
    opening_ = color;
    wheel.setColor(color);
    hasOpening_ = true;
    updateSwatch();
    if (initializeInUse()) {
        // The order matters: restoreView() compares this color with the stored LastColor. Written
        // first, the new value would match itself and bring back a view that belongs to another
        // color.
        restoreView();
        settings_->writeInitialize("LastColor", std::to_string(color));
    }
    wheel.setRedraw(true);
}

void frmWheelColorDialog::restoreView() {
    // The view comes back only for the color it was last opened on or confirmed with.
    const std::optional<std::int32_t> last = parseInt32(settings_->readInitialize("LastColor"));
    // A missing key reads as "-", which is no number, so a first use ends here as well.
    if (!last || *last != opening_) {
        return;
    }
    ColorWheelModel& wheel = ColorWheel1.model();
    const auto stored = [this](const char* key) {
        return parseInt32(settings_->readInitialize(key));
    };
    if (options_.DrawFixedControlVisible) {
        if (const auto fixed = stored("DrawFixed")) {
            // Any number but 0 counts as true; closeDialog() writes -1 for it.
            wheel.setDrawFixed(*fixed != 0);
        }
    }
    if (options_.SelectionParametersAvailable != 0) {
        // A stored number that is no wheel parameter is passed over, and the parameter from the
        // options stays.
        if (const auto parameter = stored("SelectionParameter");
            parameter && isWheelParameter(*parameter)) {
            wheel.setSelectionParameter(*parameter);
            options_.SelectionParameter = *parameter;
        }
    }
    if (options_.ColorSystemControlVisible) {
        if (const auto system = stored("ColorSystem"); system && (*system == 0 || *system == 1)) {
            wheel.setColorSystem(*system);
            // applyCaption() goes by this option when it chooses between the two lightness
            // captions, so it has to follow the restored system.
            options_.ColorSystem = *system;
        }
    }
}

// ---- Reactions to the wheel ----

void frmWheelColorDialog::ColorWheel1_ParameterValueChange() {
    const ColorWheelModel& wheel = ColorWheel1.model();
    // While this is set, numberBoxChanged() ignores the hue, saturation and lightness boxes: their
    // new texts only show what the wheel already has and must not be sent back to it.
    boxUpdateGuard_ = true;
    selected_ = wheel.color();
    if (preview) {
        guarded("preview", [this] { preview(selected_); });
    }
    guarded("hex box", [&] {
        int start = 0;
        int end = 0;
        // set_text() loses caret and selection, and this may run while the user is in the box, so
        // both are saved and put back.
        const bool selected = txtHex.get_selection_bounds(start, end);
        const int caret = txtHex.get_position();
        txtHex.set_text(hexDigits(wheel.color(), false));
        if (selected) {
            txtHex.select_region(start, end);
        } else {
            txtHex.set_position(caret);
        }
    });
    // Each number goes with its largest value, which showNumber() needs to read a box the way
    // numberBoxChanged() does.
    showNumber(txtRed, wheel.r(), 255);
    showNumber(txtGreen, wheel.G(), 255);
    showNumber(txtBlue, wheel.B(), 255);
    showNumber(txtHue, wheel.H(), wheel.HMax());
    showNumber(txtSat, wheel.S(), wheel.SMax());
    showNumber(txtLum, wheel.L(), wheel.LMax());
    boxUpdateGuard_ = false;
    updateSwatch();
}

void frmWheelColorDialog::ColorWheel1_ColorSystemChange() {
    // The third box is lightness in HSL and value in HSV, so its label switches between the
    // wheel's captions 1 and 6.
    const ColorWheelModel& wheel = ColorWheel1.model();
    lblLum.set_text_with_mnemonic(withAccessKey(
        withColon(wheel.GetCaption(wheel.ColorSystem() == kHsl ? 1 : 6)), std::string::npos));
    // Another caption has another width, so a visible label showing it must be centered again.
    if (lblParameter.get_visible() && wheel.SelectionParameter() == kLightness) {
        placeParameterLabel();
    }
    hideHint();
}

void frmWheelColorDialog::placeParameterLabel() {
    const ColorWheelModel& wheel = ColorWheel1.model();
    lblParameter.set_text(
        withoutColon(withoutAccessKey(wheel.parameterCaption(wheel.SelectionParameter()))));
    int width = 0;
    int ignored = 0;
    lblParameter.get_preferred_width(ignored, width);
    // Centers the label on the slider: with the slider at 4000, 300 wide, and a label of 20 pixels
    // at 15 twips each, left is 30 + 4000 + 150 - 150 = 4030.
    const double left = kWheel.x + wheel.ParameterSelectorLeft() +
                        wheel.ParameterSelectorWidth() / 2 - width * tpp_ / 2;
    const double top = wheel.layout().height * tpp_ + kParameterLabelGap;
    frame_.move(lblParameter, pixels(left), pixels(top));
}

// ---- The swatch ----

void frmWheelColorDialog::updateSwatch() {
    // Without an opening color there is nothing to compare with: the swatch shows one color, and
    // lblNew carries the caption for that while lblCurrent is hidden.
    if (!hasOpening_) {
        lblNew.set_text(singleSwatchText_.empty() ? kDefaultSingleSwatch : singleSwatchText_);
        lblCurrent.hide();
    } else {
        lblNew.set_text(newText_);
        lblCurrent.show();
    }
    picSelection.queue_draw();
}

void frmWheelColorDialog::drawSwatch(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double width = picSelection.get_allocated_width();
    const double height = picSelection.get_allocated_height();
    // The compact swatch is split into left and right to match the labels beside it, opening color
    // left. Otherwise the selected color is on top, next to the "new" label above it.
    // picSelection_MouseUp() repeats this split and has to change with it.
    if (!hasOpening_) {
        setColorSource(cr, selected_);
        cr->paint();
    } else if (layout_.compact) {
        setColorSource(cr, opening_);
        cr->rectangle(0, 0, width / 2, height);
        cr->fill();
        setColorSource(cr, selected_);
        cr->rectangle(width / 2, 0, width - width / 2, height);
        cr->fill();
    } else {
        setColorSource(cr, selected_);
        cr->rectangle(0, 0, width, height / 2);
        cr->fill();
        setColorSource(cr, opening_);
        cr->rectangle(0, height / 2, width, height - height / 2);
        cr->fill();
    }
    setColorSource(cr, systemColor(SystemColor::ActiveBorder));
    cr->set_line_width(1);
    // A line one pixel wide is centered on its path, so the half pixel inset makes it fill exactly
    // the outermost pixels. It is drawn last, over the edges of the colors.
    cr->rectangle(0.5, 0.5, width - 1, height - 1);
    cr->stroke();
}

void frmWheelColorDialog::picSelection_MouseUp(double x, double y) {
    const double width = picSelection.get_allocated_width();
    const double height = picSelection.get_allocated_height();
    bool opening = false;
    if (hasOpening_) {
        // The halves are told apart as drawSwatch() paints them. Without an opening color the
        // whole swatch counts as the selected color.
        opening = layout_.compact ? x < width / 2 : y >= height / 2;
    }
    // Translated first, so a click picks plain RGB: a system reference such as 0x80000005 becomes
    // the color it stands for at the moment.
    ColorWheel1.model().setColor(translateColor(opening ? opening_ : selected_));
}

// ---- Numeric and hex boxes ----

void frmWheelColorDialog::showNumber(Gtk::Entry& box, int value, int maximum) {
    // The box being typed into keeps its text while that reads as the value: rewritten, an
    // emptied box would take a "0" with the caret in front of it, and the next digit typed
    // would land before that 0.
    if (&box == changingBox_ && readBoxNumber(box.get_text().raw(), maximum) == value) {
        return;
    }
    // A different text emits the box's change signal at once, so numberBoxChanged() runs inside
    // this call.
    box.set_text(std::to_string(value));
}

void frmWheelColorDialog::numberBoxChanged(Gtk::Entry& box, int parameter) {
    ColorWheelModel& wheel = ColorWheel1.model();
    const std::string text = box.get_text();
    // Red, green and blue share the fixed maximum of 255, while the three below ask the wheel for
    // theirs.
    if (isRgbParameter(parameter)) {
        // These act under the guard too: the wheel ignores a component that did not change.
        const int value = readBoxNumber(text, 255);
        parameter == kRed     ? wheel.setR(value)
        : parameter == kGreen ? wheel.setG(value)
                              : wheel.setB(value);
        return;
    }
    if (boxUpdateGuard_) {
        return;
    }
    switch (parameter) {
    case kHue:
        wheel.setH(readBoxNumber(text, wheel.HMax()));
        break;
    case kSaturation:
        wheel.setS(readBoxNumber(text, wheel.SMax()));
        break;
    // connectHandlers() passes six parameters, so only lightness is left here.
    default:
        wheel.setL(readBoxNumber(text, wheel.LMax()));
        break;
    }
}

void frmWheelColorDialog::txtHex_Change() {
    // Applied when typing pauses.
    tmrHexChange.setEnabled(false);
    // Off and on again starts the interval anew, so the 3 seconds count from the last change and
    // not from the first.
    tmrHexChange.setEnabled(true);
}

void frmWheelColorDialog::tmrHexChange_Timer() {
    // Switched off first, so one pause in typing applies the text once.
    tmrHexChange.setEnabled(false);
    const std::optional<OleColor> color = readHexColor(std::string(txtHex.get_text()));
    // Text that is no color yet is passed over in silence, since the user may still be typing.
    // Only Enter brings the warning.
    if (color && isOleColor(*color)) {
        ColorWheel1.model().setColor(*color);
    }
}

void frmWheelColorDialog::txtHex_Enter() {
    std::string text = txtHex.get_text();
    // Lets a color copied from a style sheet, such as "#ff8000", be used without editing.
    std::erase(text, '#');
    txtHex.set_text(text);
    ColorWheelModel& wheel = ColorWheel1.model();
    const std::optional<OleColor> color = readHexColor(text);
    bool valid = color && isOleColor(*color);
    if (valid) {
        wheel.setColor(*color);
        // Reads the color back from the wheel: if it does not show the digits asked for, the input
        // counts as invalid too.
        valid = hexDigits(wheel.color(), true) == hexDigits(*color, true);
    }
    if (!valid) {
        showWarning(invalidHexText_.empty() ? kDefaultInvalidHex : invalidHexText_, kProgramTitle);
        // Puts the wheel's present color back in place of the refused text.
        txtHex.set_text(hexDigits(wheel.color(), true));
    }
    // The set_text() calls above have started the typing timer again. This applies the final text
    // now and switches the timer off.
    tmrHexChange_Timer();
}

// ---- Recent colors ----

void frmWheelColorDialog::loadRecentColors() {
    std::vector<std::string> stored;
    // Keys count from 1 and boxes from 0. Only as many keys are read as this size of dialog has
    // boxes.
    for (std::size_t n = 1; n <= picRecent.size(); ++n) {
        stored.push_back(settings_->readRecent(static_cast<int>(n)));
    }
    const std::vector<OleColor> colors =
        recentColorsFromStore(stored, systemColor(SystemColor::Window));
    // The colors come without gaps: stored "-", "255" puts 255 into the top box. The boxes left
    // over are emptied.
    for (std::size_t i = 0; i < picRecent.size(); ++i) {
        setRecent(static_cast<int>(i),
                  i < colors.size() ? std::optional<OleColor>(colors[i]) : std::nullopt);
    }
}

void frmWheelColorDialog::setRecent(int index, std::optional<OleColor> color) {
    // An empty box is painted in the window color and so looks just like a box holding that color.
    // Only recent_ tells them apart, which is why clicks and saving go by it.
    recent_[static_cast<std::size_t>(index)] = color;
    picRecent[static_cast<std::size_t>(index)]->setColor(
        color.value_or(systemColor(SystemColor::Window)));
}

void frmWheelColorDialog::picRecent_MouseUp(int index, guint button, GdkEventButton* event) {
    if (index < 0 || index >= static_cast<int>(recent_.size())) {
        return;
    }
    const std::optional<OleColor> color = recent_[static_cast<std::size_t>(index)];
    if (button == 1 && color) {
        ColorWheel1.model().setColor(*color);
    } else if (button == 3) {
        // The menu item is activated later, without knowing its box, so the index is kept for
        // mnuForgetRecent_Click().
        rightClickedRecent_ = index;
        // An empty box has nothing to forget, but its menu still offers to clear all boxes.
        mnuForgetRecent.set_visible(color.has_value());
        if (event != nullptr) {
            mnuPopupRecent.popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
        }
    }
}

void frmWheelColorDialog::mnuForgetRecent_Click() {
    if (rightClickedRecent_ < 0 || rightClickedRecent_ >= static_cast<int>(recent_.size())) {
        return;
    }
    // By position: the box at the top is key "1".
    setRecent(rightClickedRecent_, std::nullopt);
    // Box 2 is key 3. The boxes below stay where they are for now; the next loading closes the
    // gap.
    settings_->forgetRecent(rightClickedRecent_ + 1);
}

void frmWheelColorDialog::mnuClearAllRecent_Click() {
    for (std::size_t i = 0; i < recent_.size(); ++i) {
        // Keys that already read as missing are not written again, so clearing empty boxes costs
        // no writes.
        settings_->forgetRecent(static_cast<int>(i) + 1);
        setRecent(static_cast<int>(i), std::nullopt);
    }
}

void frmWheelColorDialog::saveRecentColors() {
    // With B, A and C in the boxes, choosing A stores A, B, C as keys 1 to 3. Nine full boxes and
    // a new color make ten keys; a normal dialog reads nine of them, a big one up to twelve.
    const std::vector<OleColor> colors = recentColorsToStore(selected_, recent_);
    for (std::size_t i = 0; i < colors.size(); ++i) {
        settings_->writeRecent(static_cast<int>(i) + 1, colors[i]);
    }
}

// ---- The wheel hint ----

void frmWheelColorDialog::ColorWheel1_MouseWheelNavigation(int axis) {
    // Once the user has navigated along axis 2, the movement the hint explains, the hint is not
    // offered again. Until then axis 1 brings it up, unless it is already visible or in its quiet
    // time.
    if (axis == 2) {
        radialHintUsed_ = true;
    } else if (axis == 1 && !radialHintUsed_ && !tmrDoNotShowTT.enabled() && !lblTT.get_visible()) {
        showHint();
    }
}

void frmWheelColorDialog::showHint() {
    const ColorWheelModel& wheel = ColorWheel1.model();
    std::string first = hintFirstPart_.empty() ? kDefaultHintFirst : hintFirstPart_;
    // Trims blanks at both ends. A text of nothing but blanks becomes empty: the first erase takes
    // it all, and npos + 1 wraps to 0 in the second.
    first.erase(0, first.find_first_not_of(' '));
    first.erase(first.find_last_not_of(' ') + 1);
    const std::string middle = withoutAccessKey(wheel.parameterCaption(wheel.RadialParameter()));
    lblTT.set_text(first + " " + middle + " " +
                   (hintSecondPart_.empty() ? kDefaultHintSecond : hintSecondPart_));

    // Hidden widgets measure nothing.
    lblTT.show();
    // placeWheelHint() measures in the normal font and, if room is short, once more in the small
    // one. The font measured last stays on the label and is the one the placement was made for, so
    // smallFont need not be looked at here.
    const HintPlacement placement = placeWheelHint(layout_, [this](double width, bool small) {
        Pango::AttrList font;
        if (small) {
            auto size = Pango::Attribute::create_attr_size(static_cast<int>(6.5 * PANGO_SCALE));
            font.insert(size);
        }
        // For the normal font the list is empty, which also removes a small font left from an
        // earlier hint.
        lblTT.set_attributes(font);
        int height = 0;
        int ignored = 0;
        lblTT.get_preferred_height_for_width(pixels(width), ignored, height);
        return height * tpp_;
    });
    place(lblTT, placement.box);
    // Starts the 10 seconds after which tmrHideTT_Timer() takes the hint away.
    tmrHideTT.setEnabled(true);
}

void frmWheelColorDialog::hideHint() {
    // Also ends the quiet time, so after a change of parameter or color system the hint may appear
    // again at once.
    lblTT.hide();
    tmrHideTT.setEnabled(false);
    tmrDoNotShowTT.setEnabled(false);
}

void frmWheelColorDialog::tmrHideTT_Timer() {
    // Unlike hideHint(), this starts the quiet time: the hint was on screen long enough and stays
    // away for 59 seconds.
    lblTT.hide();
    tmrHideTT.setEnabled(false);
    tmrDoNotShowTT.setEnabled(true);
}

// ---- Captions ----

void frmWheelColorDialog::SetCaptions(const CaptionTable& captions) {
    // Loading sets the lightness label from the wheel's caption, so it has to happen before the
    // new captions and access keys are put in.
    load();
    for (int id = 0; id < kCaptionCount; ++id) {
        if (!captions[static_cast<std::size_t>(id)].empty()) {
            guarded("caption", [&] { applyCaption(id, captions[static_cast<std::size_t>(id)]); });
        }
    }
    if (lblParameter.get_visible()) {
        placeParameterLabel();
    }
    // Comes last, because the keys are chosen from the final texts of all captions together.
    assignAccessKeys();
}

void frmWheelColorDialog::applyCaption(int id, const std::string& text) {
    ColorWheelModel& wheel = ColorWheel1.model();
    // The label beside a box ends in a colon, while the wheel gets the same caption without one.
    const auto label = [&](Gtk::Label& target, int wheelId) {
        target.set_text(withColon(text));
        if (wheelId >= 0) {
            wheel.SetCaption(wheelId, withoutColon(text));
        }
    };
    switch (id) {
    case 0:
        label(lblHue, 0);
        break;
    case 1:
    case 6:
        // Captions 1 and 6 share one label, so only that of the current color system is shown. The
        // wheel gets both, and ColorWheel1_ColorSystemChange() fetches the other one after a
        // switch.
        if (options_.ColorSystem == (id == 1 ? kHsl : kHsv)) {
            lblLum.set_text(withColon(text));
        }
        wheel.SetCaption(id, withoutColon(text));
        break;
    case 2:
        label(lblSat, 2);
        break;
    case 3:
        label(lblRed, 3);
        break;
    case 4:
        label(lblGreen, 4);
        break;
    case 5:
        label(lblBlue, 5);
        break;
    case 7:
    case 8:
    case 9:
        wheel.SetCaption(id, text);
        break;
    case 10:
        lblRecent.set_text(text);
        break;
    case 11:
        // Stored and not set on the label, which may be showing the single swatch caption;
        // updateSwatch() decides between them.
        newText_ = text;
        updateSwatch();
        break;
    case 12:
        lblCurrent.set_text(text);
        break;
    case 13:
        singleSwatchText_ = withColon(text);
        updateSwatch();
        break;
    case 14:
        lblHex.set_text(withColon(text));
        break;
    case 15:
        invalidHexText_ = withFullStop(text);
        break;
    case 16:
        cmdOK.set_label(text);
        break;
    case 17:
        cmdCancel.set_label(text);
        break;
    case 18:
        mnuForgetRecent.set_label(text);
        break;
    case 19:
        mnuClearAllRecent.set_label(text);
        break;
    case 20:
        // The numbering differs here: id 10 of the table is the label over the recent colors, and
        // the wheel's own caption 10 comes as id 20.
        wheel.SetCaption(10, text);
        break;
    case 21:
        hintFirstPart_ = text;
        break;
    case 22:
        hintSecondPart_ = text;
        break;
    default:
        break;
    }
}

void frmWheelColorDialog::assignAccessKeys() {
    ColorWheelModel& wheel = ColorWheel1.model();
    // Gives buttons, labels and wheel captions one common form, so the loop at the end can treat
    // them alike.
    struct Caption {
        std::function<std::string()> get;
        std::function<void(const std::string&)> set;
    };
    // The getters return the text without its access key, so assigning keys a second time starts
    // from clean captions and does not pile up marks.
    const auto button = [](Gtk::Button& b) {
        return Caption{[&b] { return withoutAccessKey(std::string(b.get_label())); },
                       [&b](const std::string& text) { b.set_label(text); }};
    };
    const auto label = [](Gtk::Label& l) {
        return Caption{[&l] { return std::string(l.get_text()); },
                       [&l](const std::string& text) { l.set_text_with_mnemonic(text); }};
    };
    const auto wheelCaption = [&wheel](int id) {
        return Caption{[&wheel, id] { return withoutAccessKey(wheel.GetCaption(id)); },
                       [&wheel, id](const std::string& text) { wheel.SetCaption(id, text); }};
    };
    const std::vector<Caption> captions{button(cmdOK),   button(cmdCancel), label(lblRed),
                                        label(lblGreen), label(lblBlue),    label(lblLum),
                                        label(lblHue),   label(lblSat),     label(lblHex),
                                        wheelCaption(7), wheelCaption(10)};
    // All texts are read before any is changed, since accessKeyPositions() needs the whole set.
    // Entry i of texts, keys and captions belongs to the same control.
    std::vector<std::string> texts;
    for (const Caption& caption : captions) {
        texts.push_back(caption.get());
    }
    const std::vector<std::size_t> keys = accessKeyPositions(texts);
    for (std::size_t i = 0; i < captions.size(); ++i) {
        captions[i].set(withAccessKey(texts[i], keys[i]));
    }
}

// ---- Showing and closing ----

void frmWheelColorDialog::placeOnScreen() {
    Gtk::Window* active = nullptr;
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (window != this && window->get_visible() && window->is_active()) {
            active = window;
        }
    }
    // The sizes come from layout_, so load() must have run before this.
    int width = pixels(layout_.clientWidth);
    int height = pixels(layout_.clientHeight);
    std::optional<ScreenPoint> corner;
    if (active != nullptr) {
        // Ties the dialog to the active window, so the window manager keeps it above its owner.
        set_transient_for(*active);
        ScreenPoint at;
        active->get_position(at.x, at.y);
        corner = at;
        // The dialog's frame is as thick as its owner's.
        if (auto window = active->get_window()) {
            Gdk::Rectangle frame;
            window->get_frame_extents(frame);
            // Adds what the frame takes: an owner 800 wide whose frame measures 802 makes the
            // dialog count 2 pixels wider.
            width += frame.get_width() - active->get_width();
            height += frame.get_height() - active->get_height();
        }
    }
    // Stays at 0, 0 when there is no display to ask.
    ScreenPoint pointer;
    if (auto display = Gdk::Display::get_default()) {
        display->get_default_seat()->get_pointer()->get_position(pointer.x, pointer.y);
    }
    const ScreenPoint at = placePickerDialog(corner, pointer, width, height, screenWidthPixels(),
                                             screenHeightPixels());
    move(at.x, at.y);
}

void frmWheelColorDialog::runModal(const std::function<void(frmWheelColorDialog&)>& whileShown) {
    load();
    placeOnScreen();
    set_modal(true);
    // Cleared for each showing; otherwise closeDialog() would return at once when the dialog is
    // used again.
    closing_ = false;
    auto loop = Glib::MainLoop::create();
    // Connected before show(), so a close right after showing still ends the loop. However the
    // dialog is hidden, runModal() returns.
    sigc::connection hidden = signal_hide().connect([loop] { loop->quit(); });
    show();
    present();
    if (whileShown) {
        // run() below does not return until the dialog is hidden, so the callback is queued to run
        // inside the loop. track_obj() drops it if the dialog is destroyed first.
        Glib::signal_idle().connect_once(
            sigc::track_obj([this, whileShown] { whileShown(*this); }, *this));
    }
    loop->run();
    // Without this each further showing would add another handler, still holding a loop that has
    // ended.
    hidden.disconnect();
}

void frmWheelColorDialog::closeDialog(bool ok) {
    // Only the first request counts, so nothing is stored twice when a second one arrives while
    // the dialog is closing.
    if (closing_) {
        return;
    }
    closing_ = true;
    if (ok) {
        guarded("recent colors", [this] { saveRecentColors(); });
        // Set before the settings are written, because the block below reads it.
        okPressed_ = true;
    } else if (hasOpening_ && preview) {
        // The preview has followed every change, so Cancel sends the opening color to undo it.
        guarded("preview", [this] { preview(opening_); });
    }
    guarded("settings", [this] {
        if (!initializeInUse() || !settings_) {
            return;
        }
        const ColorWheelModel& wheel = ColorWheel1.model();
        // After Cancel the stored LastColor remains the opening color that setCurrentColor()
        // wrote. The view below is stored either way and comes back when the dialog is next opened
        // on that color.
        if (okPressed_) {
            settings_->writeInitialize("LastColor", std::to_string(selected_));
        }
        if (options_.SelectionParametersAvailable != 0) {
            settings_->writeInitialize("SelectionParameter",
                                       std::to_string(wheel.SelectionParameter()));
        }
        if (options_.DrawFixedControlVisible) {
            settings_->writeInitialize("DrawFixed", wheel.DrawFixed() ? "-1" : "0");
        }
        if (options_.ColorSystemControlVisible) {
            settings_->writeInitialize("ColorSystem", std::to_string(wheel.ColorSystem()));
        }
    });
    // A typing pause still running must not change the wheel once the dialog is closed.
    tmrHexChange.setEnabled(false);
    hideHint();
    // Hiding comes last, since it ends the loop in runModal() and everything has to be stored by
    // then.
    hide();
}

bool frmWheelColorDialog::on_key_press_event(GdkEventKey* event) {
    // Tested before the base class passes the key to the focused control, so Escape closes the
    // dialog from any box. It goes through the Cancel button and so takes the same path as a
    // click.
    if (event->keyval == GDK_KEY_Escape) {
        cmdCancel.clicked();
        return true;
    }
    return Gtk::Window::on_key_press_event(event);
}

bool frmWheelColorDialog::on_delete_event(GdkEventAny*) {
    closeDialog(false);
    // True keeps the toolkit from destroying the window; closeDialog() has already hidden it, and
    // the caller can still read the result.
    return true;
}

} // namespace sorvane
