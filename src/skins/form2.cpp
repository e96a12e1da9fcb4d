/*
 * Runs the meter's options dialog: it lays out the controls, ties most of them to one Setting
 * each, and carries changes both ways. A control writes to the model at once, and the model's
 * changed signal comes back through reflect(), which updates the control and shows or hides those
 * that depend on it. The skin lists, sound source and meter type go to their own owners instead,
 * with listing_ and showingMeter_ marking updates made by the code. Showing the dialog remembers
 * the source and meter settings; OK compares with them when it saves, and Cancel puts them back.
 */
#include "skins/form2.h"

#include "platform/guarded.h"
#include "platform/ini_file.h"
#include "platform/pixel_measure.h"
#include "platform/pulse_connection.h"
#include "platform/screen_metrics.h"
#include "platform/uri_opener.h"
#include "skins/color_formats.h"
#include "skins/forum_address.h"
#include "skins/input_box.h"
#include "skins/new_skin.h"
#include "skins/option_files.h"

#include <gdk/gdkkeysyms.h>
#include <glib.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/messagedialog.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <string_view>

namespace sorvane {

namespace fs = std::filesystem;

namespace {

// A level as vu.ini keeps it: "-18", "-18.5".
std::string formatLevel(double dbfs) {
    char text[16];
    std::snprintf(text, sizeof text, "%g", dbfs);
    return text;
}

constexpr const char* kCaption = "Sorvane - Brivex";
// The dialog's size in twips: 407 x 301 pixels at 96 dpi, the last rows holding the source list
// and the start with the desktop, with the margin of the first row below the last.
constexpr float kWidthTwips = 6105;
constexpr float kHeightTwips = 4515;

// The color boxes are framed in dark gray, whatever the desktop's border color, so that a white
// box stands out from a light dialog too.
constexpr OleColor kSwatchFrame = 0x404040;

// Widths of the first skin list with and without the second one beside it. It starts at x 40: the
// narrow list ends at 154, about where the second begins (152), and the wide one ends at 268,
// where the + button begins.
constexpr int kCombo1Narrow = 114;
constexpr int kCombo1Wide = 228;

// A desktop without a taskbar or desktop icons has another way back, the usual one.
constexpr const char* kClickThruText =
    "To restore close  by right clicking the taskbar icon and then double click the desktop "
    "icon\n\nOn Linux, start the meter again from the application menu to end Click-Thru.";
constexpr const char* kClickThruTitle = "Start Click-Thru?";
constexpr const char* kNewSkinPrompt = "Enter New Skin Name";
constexpr const char* kNewSkinTitle = "Duplicate User Settings to New Skin?";

// The layers besides the wave that "Wave Only" hides and "All" shows.
constexpr Setting kLayers[] = {
    Setting::ShowGauge,    Setting::ShowNeedle, Setting::ShowBarsInside, Setting::ShowBarsOutside,
    Setting::ShowPeakDrop, Setting::ShowClock,  Setting::ShowBarsFill,   Setting::ShowMask};

void setVisible(std::initializer_list<Gtk::Widget*> widgets, bool visible) {
    for (Gtk::Widget* widget : widgets) {
        widget->set_visible(visible);
    }
}

// Blocks in a nested main loop until the box is answered. The text is taken literally, not as
// markup, and closing the box counts as No, since only the Yes response gives true.
bool askYesNoDialog(Gtk::Window& parent, const std::string& text, const std::string& title) {
    Gtk::MessageDialog box(parent, text, false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, true);
    box.set_title(title);
    return box.run() == Gtk::RESPONSE_YES;
}

// A small dialog font and compact controls, so that every control fits the box the layout gives
// it. "$N" stands for N pixels at 96 dpi and grows with the screen's resolution; fonts follow it
// by being given in points.
std::string styleSheet(double scale) {
    const std::string_view rules = R"(.sorvane-options { font-family: Sans; font-size: 8pt; }
.sorvane-options checkbutton { padding: 0; margin: 0; min-height: 0; }
.sorvane-options checkbutton check { min-width: $11; min-height: $11; padding: 0; }
.sorvane-options checkbutton check { margin: 0 $3 0 0; }
.sorvane-options button { padding: 0 $2; min-height: 0; min-width: 0; }
.sorvane-options button.plus { font-family: Serif; font-size: 12pt; padding: 0; }
.sorvane-options combobox button { padding: 0 $3; min-height: 0; }
.sorvane-options combobox arrow { min-width: $10; min-height: $10; }
.sorvane-options scale { padding: 0 $5; min-height: 0; }
.sorvane-options scale trough { min-height: $3; }
.sorvane-options scale slider { min-width: $10; min-height: $18; margin: -$8 -$5; }
.sorvane-options spinbutton { min-height: 0; }
.sorvane-options spinbutton entry { min-height: 0; min-width: 0; padding: 0 $3; }
.sorvane-options spinbutton button { min-height: 0; min-width: 0; padding: 0 $2; }
)";
    // Copies the rules character by character and replaces each "$N" by a scaled length. At scale
    // 1.5, "$11" becomes 16.5, rounded to "17px"; in "-$8" the minus has already been copied, so
    // the result is "-12px".
    std::string css;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        if (rules[i] != '$') {
            css += rules[i];
            continue;
        }
        // The inner loop leaves i on the last digit, so the outer loop's increment goes on with
        // the character after the number.
        int pixels = 0;
        while (i + 1 < rules.size() && rules[i + 1] >= '0' && rules[i + 1] <= '9') {
            pixels = pixels * 10 + (rules[++i] - '0');
        }
        css += std::to_string(std::lround(pixels * scale)) + "px";
    }
    return css;
}

} // namespace

Form2::Form2(MeterWindow& meter, OptionsModel& model, SkinChoice& skins)
    : meter_(meter), model_(model), skins_(skins),
      sources_(
          sourceList, [] { return PulseConnection::shared()->inventory(); },
          [this](const SoundSource& source) { meter_.setSoundSource(source); }) {
    // The layout is written in pixels at 96 dpi, where a pixel is 15 twips. At 144 dpi a pixel is
    // 10 twips, so the scale is 1.5 and a width of 114 becomes 171.
    scaleX_ = 15.0 / meter_.twipsPerPixelX();
    scaleY_ = 15.0 / meter_.twipsPerPixelY();
    // The handlers ask their questions through these function objects rather than opening the
    // dialogs themselves, so assigning another function replaces the prompt, the question, the
    // folder opener or the color picker.
    inputBox = [this](const std::string& prompt, const std::string& title,
                      const std::string& text) { return InputBox(this, prompt, title, text); };
    askYesNo = [this](const std::string& text, const std::string& title) {
        return askYesNoDialog(*this, text, title);
    };
    openFolder = [](const std::string& uri) { return openUri(uri); };
    showColorDialog = [](ColorDialog& picker) { return picker.Show(); };

    set_title(kCaption);
    // A dialog: most window managers offer no way to minimize it.
    set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
    set_skip_taskbar_hint(true);
    set_skip_pager_hint(true);
    set_resizable(false);
    set_deletable(false);
    // Always above other windows while it shows.
    set_keep_above(true);
    // The GDK window exists only once the dialog is realized, so its functions and decorations
    // cannot be set in the constructor itself.
    signal_realize().connect([this] {
        // A caption that only moves the dialog: no minimize, maximize or close box.
        get_window()->set_functions(Gdk::FUNC_MOVE);
        get_window()->set_decorations(Gdk::DECOR_BORDER | Gdk::DECOR_TITLE);
    });
    get_style_context()->add_class("sorvane-options");
    // One style sheet for the screen; its rules only match inside this dialog.
    static Glib::RefPtr<Gtk::CssProvider> css;
    // The provider is registered with the screen once, by the first dialog. Loading the data below
    // happens for every dialog and replaces the rules with ones made for its scale.
    if (!css) {
        css = Gtk::CssProvider::create();
        Gtk::StyleContext::add_provider_for_screen(get_screen(), css,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    css->load_from_data(styleSheet(scaleX_));

    // The order matters: buildControls() fills bindings_ and gives the controls their first
    // values, and connectHandlers() then walks bindings_. Connected earlier, the handlers would
    // write those first values back to the model.
    buildControls();
    connectHandlers();
    modelChanged_ = model_.signal_changed().connect([this](Setting setting) { reflect(setting); });
    showSkins();
    skinsChanged_ = skins_.signal_changed().connect([this] { showSkins(); });
    // Each opening takes new snapshots of the source and the meter settings, which Cancel restores
    // and saveoptions() compares with. Reflecting Size also fetches its limits from the model
    // again, and the start box is set from the actual state, dropping a tick left over from a
    // canceled visit.
    signal_show().connect([this] {
        reflect(Setting::Size);
        sourceAtOpen_ = meter_.soundSource();
        sources_.start(sourceAtOpen_);
        startWithDesktop.set_active(meter_.startsWithDesktop());
        meterAtOpen_ = meter_.meterSettings();
        showMeterSettings(meterAtOpen_);
    });
    signal_hide().connect([this] { sources_.stop(); });
    add(frame_);
    frame_.show();
}

// Both handlers capture this, while the model and the skin choice are held by reference and do not
// belong to the dialog. Without the disconnects a later change would call into a destroyed dialog.
Form2::~Form2() {
    modelChanged_.disconnect();
    skinsChanged_.disconnect();
}

// Takes position and size in 96 dpi pixels and scales each number by itself: at scale 1.5, x 16
// becomes 24 and width 57 becomes 85.5, rounded to 86. It also shows the widget, so hiding one has
// to come after its placing.
void Form2::place(Gtk::Widget& widget, int x, int y, int width, int height) {
    widget.set_size_request(static_cast<int>(std::lround(width * scaleX_)),
                            static_cast<int>(std::lround(height * scaleY_)));
    frame_.put(widget, static_cast<int>(std::lround(x * scaleX_)),
               static_cast<int>(std::lround(y * scaleY_)));
    widget.show();
}

void Form2::buildControls() {
    frame_.set_size_request(pixels(kWidthTwips, meter_.twipsPerPixelX()),
                            pixels(kHeightTwips, meter_.twipsPerPixelY()));

    // Each of check, slider and swatch adds a binding with exactly one of its three control
    // pointers set. connectHandlers() and reflect() count on that: they test for a check box, then
    // a slider, and take the rest as a swatch.
    const auto check = [this](Gtk::CheckButton& box, const char* caption, Setting setting, int x,
                              int y, int width, int height) {
        if (*caption != '\0') {
            box.set_label(caption);
            box.set_use_underline(true);
        }
        bindings_.push_back({setting, &box, nullptr, nullptr});
        place(box, x, y, width, height);
    };
    const auto label = [this](Gtk::Label& text, const char* caption, int x, int y, int width,
                              int height, Gtk::Widget* target = nullptr) {
        // A label cannot take the focus itself, so its underlined letter needs a target widget to
        // act on.
        text.set_text_with_mnemonic(caption);
        text.set_xalign(0);
        text.set_yalign(0);
        if (target != nullptr) {
            text.set_mnemonic_widget(*target);
        }
        place(text, x, y, width, height);
    };
    const auto slider = [this](Slider& bar, Setting setting, int x, int y, int width, int height) {
        // The limits come from the option's table entry. For Size they are only a start: reflect()
        // replaces them with the model's current ones.
        const OptionKey& key = optionKey(setting);
        bar.setRange(key.min, key.max);
        bindings_.push_back({setting, nullptr, &bar, nullptr});
        place(bar, x, y, width, height);
    };
    const auto button = [this](Gtk::Button& command, const char* caption, int x, int y, int width,
                               int height) {
        command.set_label(caption);
        command.set_use_underline(true);
        place(command, x, y, width, height);
    };
    const auto swatch = [this](int index, Setting setting, int x, int y, int width, int height) {
        bindings_.push_back({setting, nullptr, nullptr, &Picture1[index]});
        Picture1[index].set_can_focus(true);
        Picture1[index].setFrameColor(kSwatchFrame);
        place(Picture1[index], x, y, width, height);
    };

    // Labels go in first so the controls they touch draw over them.
    label(Label1, "to", 192, 13, 25, 17);
    label(Label7, "Si_ze", 272, 13, 33, 17, &Slider2[6]);
    label(Label3, "O_pacity", 8, 40, 57, 17, &Slider1);
    label(Label4, "_Skin", 8, 70, 41, 25, &Combo1);
    label(Label2, "Mask Color", 125, 104, 57, 17);
    label(Label5, "Vibrate", 80, 128, 33, 13);
    label(Label6[1], "W", 133, 152, 25, 25);
    label(Label6[0], "H", 200, 152, 17, 25);

    check(Check11, "C_ycle", Setting::CycleOpacity, 16, 13, 57, 17);
    check(Check1, "w/ Pea_k", Setting::CycleWithPeak, 72, 13, 65, 17);
    slider(Slider2[1], Setting::CycleLow, 136, 8, 57, 26);
    slider(Slider2[2], Setting::CycleHigh, 208, 8, 57, 26);
    slider(Slider2[6], Setting::Size, 296, 8, 105, 26);
    slider(Slider1, Setting::Opacity, 48, 36, 249, 26);
    button(Command4, "Click-_Thru", 296, 40, 97, 21);
    place(Combo1, 40, 64, kCombo1Narrow, 21);
    place(Combo2, 152, 64, 114, 21);
    button(Command1, "+", 268, 65, 20, 19);
    Command1.get_style_context()->add_class("plus");
    button(Command2, "_Files", 296, 68, 65, 17);
    button(Command6, "_DL", 368, 68, 25, 17);
    check(Check18, "_Interlace", Setting::MaskInterlace, 192, 88, 65, 17);
    check(Check16, "Screen Saver", Setting::ScreenSaver, 296, 96, 97, 21);
    Check16.set_tooltip_text("Cycle Color and Blink Screen every minute to prevent Burn-in");
    check(Check15, "_Mask Image", Setting::ShowMask, 16, 104, 81, 13);
    swatch(0, Setting::MaskColor, 104, 100, 17, 17);
    check(Check13, "O_verlay", Setting::MaskOverlay, 192, 104, 73, 13);
    slider(Slider2[3], Setting::ScreenSaverLevel, 296, 114, 97, 26);
    // Has no caption, as there is no room for one: the box stands on top of the column of bar
    // colors at x 269, whose first swatch is the peak drop's.
    check(Check4, "", Setting::ShowPeakDrop, 272, 116, 9, 13);
    check(Check12, "_Gauge", Setting::ShowGauge, 16, 128, 57, 13);
    slider(Slider2[0], Setting::Vibrate, 120, 123, 65, 26);
    check(Check8, "Flas_h", Setting::ShowFlash, 192, 128, 65, 13);
    swatch(1, Setting::FlashColor, 240, 125, 17, 17);
    swatch(7, Setting::PeakDropColor, 269, 136, 17, 7);
    check(Check17, "_w/ Peak", Setting::ScreenSaverWithPeak, 312, 139, 73, 13);
    swatch(8, Setting::ScreenSaverPeakColor, 376, 138, 17, 17);
    swatch(6, Setting::BarsTopColor, 269, 148, 17, 13);
    check(Check5, "N_eedle", Setting::ShowNeedle, 16, 152, 57, 13);
    check(Check19, "_Avg.", Setting::NeedleAverage, 80, 152, 44, 13);
    slider(Slider2[4], Setting::NeedleWidth, 144, 147, 57, 26);
    slider(Slider2[5], Setting::NeedleHeight, 208, 147, 57, 26);
    swatch(5, Setting::BarsMiddleColor, 269, 162, 17, 13);
    check(Check6, "_Bars In", Setting::ShowBarsInside, 16, 176, 73, 13);
    check(Check20, "Center", Setting::ShowBarsFill, 80, 176, 51, 13);
    swatch(9, Setting::BarsFillColor, 135, 173, 17, 17);
    check(Check10, "O_ut", Setting::ShowBarsOutside, 168, 176, 49, 13);
    slider(Slider2[8], Setting::BarsWidth, 208, 169, 57, 26);
    swatch(4, Setting::BarsBottomColor, 269, 176, 17, 13);
    check(Check3, "Animate Silence ", Setting::AnimateSilence, 296, 168, 97, 13);
    check(Check9, "Play Controls", Setting::PlayControls, 296, 184, 81, 13);
    Check9.set_tooltip_text("Auto Show Play Controls in the Center");
    check(Check7, "Wave", Setting::ShowWave, 16, 200, 57, 13);
    swatch(2, Setting::WaveColor, 77, 197, 17, 17);
    slider(Slider2[7], Setting::WaveWidth, 96, 195, 57, 26);
    check(Check2, "Clock", Setting::ShowClock, 216, 200, 57, 13);
    swatch(3, Setting::ClockColor, 264, 197, 17, 17);
    check(Check14, "Always on top", Setting::OnTop, 296, 200, 97, 13);
    button(Command7, "Wave O_nly", 8, 224, 73, 17);
    button(Command8, "A_ll", 88, 224, 33, 17);
    button(Command5, "_Restore Skin", 128, 224, 81, 17);
    button(Command10, "_Cancel", 216, 224, 81, 17);
    button(Command3, "_OK", 304, 216, 89, 25);
    label(sourceLabel, "Source", 8, 252, 41, 17, &sourceList);
    // The last row has no room left; the readout's box ends the source list's row.
    place(sourceList, 48, 248, 269, 21);
    meterReadout.set_label("Read_out");
    meterReadout.set_use_underline(true);
    meterReadout.set_tooltip_text("A line of digits on each gauge: the reading, the held true "
                                  "peak and the loudness, short-term on the left, integrated on "
                                  "the right (a click on it starts it again)");
    place(meterReadout, 324, 250, 69, 17);
    startWithDesktop.set_label("Start with the desktop");
    place(startWithDesktop, 8, 274, 160, 17);
    label(meterLabel, "Meter", 176, 276, 33, 17, &meterList);
    place(meterList, 208, 272, 97, 21);
    // The rows follow kAllMeterTypes, so a row number is an index into it. showMeterSettings() and
    // meterControlsChanged() both depend on this, and a row added or sorted elsewhere would select
    // the wrong type.
    for (const MeterType type : kAllMeterTypes) {
        meterList.append(std::string(meterTypeName(type)));
    }
    meterZero.set_range(kLowestReferenceDbfs, kHighestReferenceDbfs);
    meterZero.set_increments(0.5, 1);
    meterZero.set_digits(1);
    // Room for "-30.0" in the dialog's small font: a spin button otherwise asks for the width
    // of its widest value in the toolkit's own padding, more than its slot.
    meterZero.set_width_chars(4);
    meterZero.set_tooltip_text("The level in dBFS that reads 0: the reference of a VU, the "
                               "alignment level of a PPM");
    place(meterZero, 312, 272, 81, 21);
    // No type is selected yet, and meterControlsChanged() returns while the row is -1, so nothing
    // reaches the meter before showMeterSettings() has filled these controls.
    meterList.signal_changed().connect([this] { meterControlsChanged(); });
    meterZero.signal_value_changed().connect([this] { meterControlsChanged(); });
    meterReadout.signal_toggled().connect([this] { meterControlsChanged(); });
    Label2.set_mnemonic_widget(Picture1[0]);

    separator_.signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& cr) {
        cr->set_source_rgb(0xC0 / 255.0, 0xC0 / 255.0, 0xC0 / 255.0);
        cr->paint();
        return true;
    });
    // At least one pixel wide, since a scale below 0.5 would round the width to 0.
    separator_.set_size_request(std::max(1, static_cast<int>(std::lround(scaleX_))),
                                static_cast<int>(std::lround(120 * scaleY_)));
    frame_.put(separator_, static_cast<int>(std::lround(291 * scaleX_)),
               static_cast<int>(std::lround(93 * scaleY_)));
    separator_.show();

    // Long skin and device names are cut short instead of widening the lists, and so the
    // dialog: a list asks for no more width than its placed size.
    for (Gtk::ComboBoxText* combo : {&Combo1, &Combo2, &sourceList, &meterList}) {
        for (Gtk::CellRenderer* cell : combo->get_cells()) {
            cell->set_property("ellipsize", Pango::ELLIPSIZE_END);
            cell->set_property("max-width-chars", 1);
        }
    }

    // Gives every bound control its first value and hides those whose parent option is off. It has
    // to follow the placing above, because place() shows each widget and would bring the hidden
    // ones back.
    for (const Binding& binding : bindings_) {
        reflect(binding.setting);
    }
}

void Form2::connectHandlers() {
    // The lambdas capture the setting and the control itself, not the binding, so they do not
    // depend on where bindings_ keeps its elements.
    for (const Binding& binding : bindings_) {
        const Setting setting = binding.setting;
        if (binding.check != nullptr) {
            Gtk::CheckButton& box = *binding.check;
            box.signal_toggled().connect(
                [this, setting, &box] { model_.set(setting, box.get_active() ? 1 : 0); });
        } else if (binding.slider != nullptr) {
            Slider& bar = *binding.slider;
            bar.signal_value_changed().connect(
                [this, setting, &bar] { model_.set(setting, bar.value()); });
        } else {
            binding.swatch->signal_clicked().connect(
                [this, setting] { guarded("Color", [this, setting] { pickColor(setting); }); });
        }
    }
    // Both lists change their active row when showSkins() refills them too; listing_ tells that
    // apart from the user's pick, which alone may choose a skin.
    Combo1.signal_changed().connect([this] {
        if (!listing_) {
            guarded("Skin list", [this] { skins_.chooseTop(Combo1.get_active_row_number()); });
        }
    });
    Combo2.signal_changed().connect([this] {
        if (!listing_) {
            guarded("Skin choice", [this] { skins_.chooseSub(Combo2.get_active_row_number()); });
        }
    });

    const auto onClick = [](Gtk::Button& command, const char* name, auto handler) {
        command.signal_clicked().connect([name, handler] { guarded(name, handler); });
    };
    onClick(Command1, "New skin", [this] { Command1_Click(); });
    onClick(Command2, "Files", [this] { Command2_Click(); });
    onClick(Command3, "OK", [this] { Command3_Click(); });
    onClick(Command4, "Click-Thru", [this] { Command4_Click(); });
    onClick(Command5, "Restore Skin", [this] { Command5_Click(); });
    onClick(Command6, "DL", [this] { openUri(forumSkinPage(forumHost(meter_.settingsFile()))); });
    onClick(Command7, "Wave Only", [this] { Command7_Click(); });
    onClick(Command8, "All", [this] { Command8_Click(); });
    onClick(Command10, "Cancel", [this] { Command10_Click(); });
}

// ---- Skin lists ----

void Form2::showSkins() {
    // Refills a list only when its entries differ from the ones it shows, because remove_all()
    // also drops the active row. The comparison uses the names as the skin choice gives them, kept
    // in shown, not the text made by shownSkinName().
    const auto fill = [](Gtk::ComboBoxText& combo, std::vector<std::string>& shown,
                         const std::vector<std::string>& entries) {
        if (shown != entries) {
            combo.remove_all();
            for (const std::string& entry : entries) {
                combo.append(shownSkinName(entry));
            }
            shown = entries;
        }
    };
    // Set around all changes to the lists. Otherwise remove_all() and set_active() would fire the
    // changed handlers, and these would choose a skin in the middle of an update that came from
    // the skin choice.
    listing_ = true;
    fill(Combo1, shownTops_, skins_.tops());
    if (Combo1.get_active_row_number() != skins_.top()) {
        Combo1.set_active(skins_.top());
    }
    if (skins_.top() >= 0) {
        // Row 0 of the second list stands for the top-level skin itself, so row n is subs()[n -
        // 1]: a sub() of 2 means subs()[1]. Command1_Click() does the same conversion.
        std::vector<std::string> entries{"Default"};
        entries.insert(entries.end(), skins_.subs().begin(), skins_.subs().end());
        fill(Combo2, shownSubs_, entries);
        if (Combo2.get_active_row_number() != skins_.sub()) {
            Combo2.set_active(skins_.sub());
        }
        // Without sub-skins the second list would hold only "Default", so it is hidden and the
        // first list takes the room of both.
        setCombo1Width(skins_.subs().empty() ? kCombo1Wide : kCombo1Narrow);
        Combo2.set_visible(!skins_.subs().empty());
    } else if (skins_.tops().empty()) {
        // With no top-level skin chosen, the second list is emptied only if there are no skins at
        // all; otherwise it stays as it was.
        fill(Combo2, shownSubs_, {});
    }
    listing_ = false;
}

void Form2::setCombo1Width(int pixels) {
    Combo1.set_size_request(static_cast<int>(std::lround(pixels * scaleX_)),
                            static_cast<int>(std::lround(21 * scaleY_)));
}

void Form2::saveoptions() {
    IniDocument ini(meter_.settingsFile());
    // Without a changeskin value on the page, the Startup skin is not written here.
    if (const auto changeskin = meter_.page().value("changeskin")) {
        ini.write("Startup", "Skin", skinPathFromPage(*changeskin));
    }
    // The position is held in twips but written in pixels: 3000 twips at 15 per pixel are written
    // as 200.
    ini.write("OptionsPosition", "Top", formatPixelMeasure(top_ / meter_.twipsPerPixelY()));
    ini.write("OptionsPosition", "Left", formatPixelMeasure(left_ / meter_.twipsPerPixelX()));
    writeOptions(ini, OptionFile::Settings, model_.options());
    // A source given on the command line for one run is kept only once the user picks one.
    if (const SoundSource source = meter_.soundSource(); source != sourceAtOpen_) {
        ini.write("Audio", "Source", soundSourceText(source));
    }
    // A type given on the command line for one run is kept only once the user changes it.
    if (const MeterSettings meter = meter_.meterSettings();
        meter.type != meterAtOpen_.type || meter.referenceDbfs != meterAtOpen_.referenceDbfs ||
        meter.alignmentDbfs != meterAtOpen_.alignmentDbfs ||
        meter.readout != meterAtOpen_.readout) {
        // A change in one of the four values writes them all, so the section holds one matching
        // set.
        ini.write("Meter", "Type", meterTypeName(meter.type));
        ini.write("Meter", "Reference", formatLevel(meter.referenceDbfs));
        ini.write("Meter", "Alignment", formatLevel(meter.alignmentDbfs));
        ini.write("Meter", "Readout", meter.readout ? "1" : "0");
    }
    ini.save();
    skins_.saveskinoptions(true);
}

// ---- The controls as views of the options ----

const Form2::Binding* Form2::bindingFor(Setting setting) const {
    // Null means that no control shows this setting. reflect() then skips the control but still
    // goes through its visibility rules.
    for (const Binding& binding : bindings_) {
        if (binding.setting == setting) {
            return &binding;
        }
    }
    return nullptr;
}

// Runs for each change the model reports, whoever made it. Setting a check box to the state it
// already has emits no signal, so a click travels to the model, comes back here and ends.
void Form2::reflect(Setting setting) {
    const int value = model_.value(setting);
    if (const Binding* binding = bindingFor(setting)) {
        if (binding->check != nullptr) {
            binding->check->set_active(value != 0);
        } else if (binding->slider != nullptr) {
            // The range goes in before the value, so that a new size is not set against the old
            // limits.
            if (setting == Setting::Size) {
                binding->slider->setRange(model_.sizeMin(), model_.sizeMax());
            }
            binding->slider->setValue(value);
        } else {
            binding->swatch->setColor(value);
        }
    }
    const auto showWith = [value](std::initializer_list<Gtk::Widget*> widgets) {
        setVisible(widgets, value != 0);
    };
    // These options have controls that are of use only while they are on. Turning the gauge off,
    // for example, hides the flash box with its color and the vibrate slider with its label. Only
    // the visibility changes; the hidden options keep their values in the model.
    switch (setting) {
    case Setting::ShowGauge:
        showWith({&Check8, &Picture1[1], &Label5, &Slider2[0]});
        break;
    case Setting::ShowNeedle:
        showWith({&Check19, &Label6[0], &Label6[1], &Slider2[4], &Slider2[5]});
        break;
    case Setting::ShowPeakDrop:
        showWith({&Picture1[7]});
        break;
    case Setting::MaskOverlay:
        showWith({&Check18});
        break;
    case Setting::CycleOpacity:
        showWith({&Slider2[1], &Slider2[2], &Label1, &Check1});
        break;
    default:
        break;
    }
}

void Form2::pickColor(Setting setting) {
    // The boxes hold RGB colors only; the picker may also hand over color references.
    ColorDialog picker;
    picker.setColor(static_cast<OleColor>(model_.value(setting)));
    // Each color tried in the picker goes into the model at once, and reflect() brings it to the
    // box while the picker is still open.
    picker.preview = [this, setting](OleColor color) {
        model_.set(setting, static_cast<int>(translateColor(color)));
    };
    if (showColorDialog(picker)) {
        model_.set(setting, static_cast<int>(translateColor(picker.color())));
    } else {
        model_.set(setting, model_.value(setting));
    }
}

void Form2::Command1_Click() {
    const fs::path& current = skins_.currentSkinFolder();
    // A sub() below 0 means nothing is chosen in the second list, and the subscript below would
    // then be out of range; only 0 (Default) and above can be converted.
    if (current.empty() || skins_.sub() < 0) {
        return;
    }
    // Offered as shown: the typed name becomes the new folder's, in UTF-8.
    const std::string selected =
        skins_.sub() == 0 ? "Default" : shownSkinName(skins_.subs()[skins_.sub() - 1]);
    const std::string answer = inputBox(kNewSkinPrompt, kNewSkinTitle, selected + " ");
    const std::optional<std::string> name = newSkinName(answer, selected);
    if (!name) {
        return;
    }
    // The flag tells whether the copied skin is the top-level one. The new folder sits directly
    // below a top-level skin's folder, which is why its parent's name is looked up among the tops
    // further down.
    const fs::path folder = newSkinFolder(current, skins_.sub() == 0, *name);
    copySkinFiles(current, folder);
    // Written after the copy, so that files brought over from the old skin cannot replace them.
    // Both get the options in use now, so the new skin's own settings and its user settings start
    // out the same.
    skins_.saveskinoptions(true, folder / "skin.ini");
    skins_.saveskinoptions(true, folder / "user.ini");

    const std::string top = folder.parent_path().filename().string();
    skins_.loadskins();
    // The new skin's own top-level skin, even when the settings file names another one.
    const std::vector<std::string>& tops = skins_.tops();
    for (std::size_t i = 0; i < tops.size(); ++i) {
        if (tops[i] == top) {
            skins_.chooseTop(static_cast<int>(i));
        }
    }
    // Read after chooseTop(), because these are the sub-skins of the chosen top-level skin. The 1
    // added below skips the Default row: subs()[0] is choice 1.
    const std::vector<std::string>& subs = skins_.subs();
    for (std::size_t i = 0; i < subs.size(); ++i) {
        if (subs[i] == *name) {
            skins_.chooseSub(static_cast<int>(i) + 1);
        }
    }
}

void Form2::Command2_Click() {
    const fs::path& current = skins_.currentSkinFolder();
    const fs::path folder = current.empty() ? meter_.skinsFolder() : current;
    // GLib converts absolute paths only and returns null when it cannot. The string it returns
    // belongs to the caller, so it is copied and freed before the folder is opened.
    gchar* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
    if (uri == nullptr) {
        std::fprintf(stderr, "sorvane: warning: cannot open %s\n", folder.c_str());
        return;
    }
    const std::string text = uri;
    g_free(uri);
    openFolder(text);
}

// Hiding comes first and also stops the source list through the hide handler. The options are
// already in effect by now, so what is left is to apply the on-top choice and save.
void Form2::Command3_Click() {
    hide();
    meter_.ontopchange();
    saveoptions();
    // The start box has no handler of its own: it takes effect only here, and only when it differs
    // from the present state. That is why Cancel has nothing to undo for it.
    if (startWithDesktop.get_active() != meter_.startsWithDesktop()) {
        meter_.setStartsWithDesktop(startWithDesktop.get_active());
    }
}

// Answering No leaves the dialog open and everything as it was. Yes turns click-through on and
// then does all that OK does, so the options are saved and the dialog closes.
void Form2::Command4_Click() {
    if (!askYesNo(kClickThruText, kClickThruTitle)) {
        return;
    }
    meter_.ClickThru(true);
    Command3_Click();
}

// Much like Cancel's reload, but with false for loadskinoptions(); the dialog stays open, and the
// sound source and the meter settings are left alone.
void Form2::Command5_Click() {
    skins_.loadskinoptions(false);
    meter_.resizeHandling();
    meter_.forcevudraw();
}

// The wave is turned on before the layers go off, so there is no moment with everything hidden.
// ShowFlash is not among kLayers: its controls vanish with the gauge's, but its value stays.
void Form2::Command7_Click() {
    model_.set(Setting::ShowWave, 1);
    for (const Setting layer : kLayers) {
        model_.set(layer, 0);
    }
}

void Form2::Command8_Click() {
    model_.set(Setting::ShowWave, 1);
    for (const Setting layer : kLayers) {
        model_.set(layer, 1);
    }
}

// Changes act on the meter as they are made, so canceling means undoing them: the source and the
// meter settings return to the snapshots taken when the dialog was shown, and the skin options are
// loaded again. The size and the picture are then brought in line with what was loaded.
void Form2::Command10_Click() {
    hide();
    meter_.setSoundSource(sourceAtOpen_);
    meter_.setMeterSettings(meterAtOpen_);
    skins_.loadskinoptions(true);
    meter_.resizeHandling();
    meter_.forcevudraw();
}

// ---- The window ----

void Form2::setLeft(float twips) {
    left_ = twips;
    positionWindow();
}

void Form2::setTop(float twips) {
    top_ = twips;
    positionWindow();
}

void Form2::showMeterSettings(const MeterSettings& settings) {
    // Each setter below may fire meterControlsChanged(). Without the flag, that would read a
    // half-filled set of controls, such as the new type with the old zero, and hand it to the
    // meter.
    showingMeter_ = true;
    const auto at = std::find(std::begin(kAllMeterTypes), std::end(kAllMeterTypes), settings.type);
    meterList.set_active(static_cast<int>(at - std::begin(kAllMeterTypes)));
    const auto key = zeroKey(settings.type);
    // A type without a settings key for its zero has nothing to adjust, so the field is disabled.
    meterZero.set_sensitive(key.has_value());
    // The skin's own meter reads full scale; the field keeps the reference for the VU.
    meterZero.set_value(
        meterZeroSource(settings.type) == ZeroSource::FullScale
            ? settings.referenceDbfs
            : meterZeroDbfs(settings.type, settings.referenceDbfs, settings.alignmentDbfs));
    meterReadout.set_active(settings.readout);
    showingMeter_ = false;
}

void Form2::meterControlsChanged() {
    // Row -1 means no type is selected; it would index before the start of kAllMeterTypes.
    const int row = meterList.get_active_row_number();
    if (showingMeter_ || row < 0) {
        return;
    }
    MeterSettings settings = meter_.meterSettings();
    settings.readout = meterReadout.get_active();
    const MeterType type = kAllMeterTypes[row];
    // After a change of type the field still holds the zero of the previous one, so it must not be
    // read: a VU's -18 would become the alignment level of a PPM. The new type is applied with the
    // levels already stored, and the field is then refilled from them.
    if (type != settings.type) {
        // Another type shows its own zero.
        settings.type = type;
        meter_.setMeterSettings(settings);
        showMeterSettings(settings);
        return;
    }
    meter_.setMeterSettings(withZeroDbfs(settings, meterZero.get_value()));
}

float Form2::Width() {
    return kWidthTwips;
}

float Form2::Height() {
    return kHeightTwips;
}

void Form2::positionWindow() {
    move(pixels(left_, meter_.twipsPerPixelX()), pixels(top_, meter_.twipsPerPixelY()));
}

bool Form2::on_configure_event(GdkEventConfigure* event) {
    const bool handled = Gtk::Window::on_configure_event(event);
    // Follow the user moving the dialog; our own moves arrive here too and change nothing.
    int x = 0;
    int y = 0;
    // Asks for the position instead of taking it from the event, because get_position() uses the
    // same reference point as move(), so the two can be compared.
    get_position(x, y);
    const float tppx = meter_.twipsPerPixelX();
    const float tppy = meter_.twipsPerPixelY();
    // Compares whole pixels, not twips, so a fraction of a pixel is not lost to the dialog's own
    // moves. If left_ is 3005 twips, shown at pixel 200, a report of 200 leaves it at 3005; a drag
    // to 210 makes it 3150.
    if (x != pixels(left_, tppx)) {
        left_ = static_cast<float>(x) * tppx;
    }
    if (y != pixels(top_, tppy)) {
        top_ = static_cast<float>(y) * tppy;
    }
    return handled;
}

bool Form2::on_key_press_event(GdkEventKey* event) {
    // Emits the Cancel button's own click, so Escape takes exactly the same path as the button.
    if (event->keyval == GDK_KEY_Escape) {
        Command10.clicked();
        return true;
    }
    return Gtk::Window::on_key_press_event(event);
}

bool Form2::on_delete_event(GdkEventAny*) {
    // Closing through the window manager hides the dialog like the other ways out; it lives
    // as long as the meter.
    hide();
    // True marks the event as handled, which keeps the toolkit from applying its default action to
    // the window.
    return true;
}

} // namespace sorvane
