#include "skins/form2.h"

#include "imageinfo/image_header.h"
#include "platform/ini_file.h"
#include "platform/message_pump.h"
#include "platform/pixel_measure.h"
#include "platform/pulse_connection.h"
#include "platform/uri_opener.h"
#include "skins/color_formats.h"
#include "skins/forum_address.h"
#include "skins/input_box.h"
#include "skins/new_skin.h"
#include "skins/skin_folders.h"

#include <gdk/gdkkeysyms.h>
#include <glib.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/messagedialog.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <initializer_list>
#include <string_view>

namespace sorvane {

namespace fs = std::filesystem;

namespace {

constexpr int kPageLoadPatienceMs = 5000;

constexpr const char* kCaption = "Sorvane - Brivex";
// The dialog's size in twips: 407 x 277 pixels at 96 dpi, the last row holding the source list.
constexpr float kWidthTwips = 6105;
constexpr float kHeightTwips = 4155;
constexpr long kDesignMaskColor = 0x0040B100;
constexpr int kCombo1Narrow = 114;
constexpr int kCombo1Wide = 228;

constexpr const char* kClickThruText = "To restore close  by right clicking the taskbar icon and "
                                       "then double click the desktop icon";
constexpr const char* kClickThruTitle = "Start Click-Thru?";
constexpr const char* kNewSkinPrompt = "Enter New Skin Name";
constexpr const char* kNewSkinTitle = "Duplicate User Settings to New Skin?";

// A handler that fails must not take the program down: it is reported and the dialog goes on.
template <typename Handler> void guarded(const char* name, Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sorvane: warning: %s stopped: %s\n", name, error.what());
    } catch (const Glib::Exception& error) {
        std::fprintf(stderr, "sorvane: warning: %s stopped: %s\n", name, error.what().c_str());
    } catch (...) {
        std::fprintf(stderr, "sorvane: warning: %s stopped\n", name);
    }
}

std::string flag(const Gtk::CheckButton& check) {
    return check.get_active() ? "1" : "0";
}

void setVisible(std::initializer_list<Gtk::Widget*> widgets, bool visible) {
    for (Gtk::Widget* widget : widgets) {
        widget->set_visible(visible);
    }
}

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
)";
    std::string css;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        if (rules[i] != '$') {
            css += rules[i];
            continue;
        }
        int pixels = 0;
        while (i + 1 < rules.size() && rules[i + 1] >= '0' && rules[i + 1] <= '9') {
            pixels = pixels * 10 + (rules[++i] - '0');
        }
        css += std::to_string(std::lround(pixels * scale)) + "px";
    }
    return css;
}

} // namespace

Form2::Form2(MeterWindow& meter)
    : meter_(meter), sources_(
                         sourceList, [] { return PulseConnection::shared()->inventory(); },
                         [this](const SoundSource& source) { meter_.setSoundSource(source); }) {
    scaleX_ = 15.0 / meter_.twipsPerPixelX();
    scaleY_ = 15.0 / meter_.twipsPerPixelY();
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
    signal_realize().connect([this] {
        // A caption that only moves the dialog: no minimize, maximize or close box.
        get_window()->set_functions(Gdk::FUNC_MOVE);
        get_window()->set_decorations(Gdk::DECOR_BORDER | Gdk::DECOR_TITLE);
    });
    get_style_context()->add_class("sorvane-options");
    // One style sheet for the screen; its rules only match inside this dialog.
    static Glib::RefPtr<Gtk::CssProvider> css;
    if (!css) {
        css = Gtk::CssProvider::create();
        Gtk::StyleContext::add_provider_for_screen(get_screen(), css,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    css->load_from_data(styleSheet(scaleX_));

    buildControls();
    connectHandlers();
    signal_show().connect([this] {
        sourceAtOpen_ = meter_.soundSource();
        sources_.start(sourceAtOpen_);
    });
    signal_hide().connect([this] { sources_.stop(); });
    add(frame_);
    frame_.show();
}

Form2::~Form2() = default;

void Form2::place(Gtk::Widget& widget, int x, int y, int width, int height) {
    widget.set_size_request(static_cast<int>(std::lround(width * scaleX_)),
                            static_cast<int>(std::lround(height * scaleY_)));
    frame_.put(widget, static_cast<int>(std::lround(x * scaleX_)),
               static_cast<int>(std::lround(y * scaleY_)));
    widget.show();
}

void Form2::buildControls() {
    frame_.set_size_request(static_cast<int>(std::lround(kWidthTwips / meter_.twipsPerPixelX())),
                            static_cast<int>(std::lround(kHeightTwips / meter_.twipsPerPixelY())));

    const auto check = [this](Gtk::CheckButton& box, const char* caption, bool active, int x, int y,
                              int width, int height) {
        if (*caption != '\0') {
            box.set_label(caption);
            box.set_use_underline(true);
        }
        box.set_active(active);
        place(box, x, y, width, height);
    };
    const auto label = [this](Gtk::Label& text, const char* caption, int x, int y, int width,
                              int height, Gtk::Widget* target = nullptr) {
        text.set_text_with_mnemonic(caption);
        text.set_xalign(0);
        text.set_yalign(0);
        if (target != nullptr) {
            text.set_mnemonic_widget(*target);
        }
        place(text, x, y, width, height);
    };
    const auto slider = [this](Slider& bar, int value, int min, int max, int x, int y, int width,
                               int height) {
        bar.setRange(min, max);
        bar.setValue(value);
        place(bar, x, y, width, height);
    };
    const auto button = [this](Gtk::Button& command, const char* caption, int x, int y, int width,
                               int height) {
        command.set_label(caption);
        command.set_use_underline(true);
        place(command, x, y, width, height);
    };
    const auto swatch = [this](int index, long color, int x, int y, int width, int height) {
        Picture1[index].setColor(color);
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

    check(Check11, "C_ycle", false, 16, 13, 57, 17);
    check(Check1, "w/ Pea_k", true, 72, 13, 65, 17);
    slider(Slider2[1], 128, 25, 255, 136, 8, 57, 26);
    slider(Slider2[2], 255, 25, 255, 208, 8, 57, 26);
    slider(Slider2[6], 3000, 3000, 4000, 296, 8, 105, 26);
    slider(Slider1, 255, 25, 255, 48, 36, 249, 26);
    button(Command4, "Click-_Thru", 296, 40, 97, 21);
    place(Combo1, 40, 64, kCombo1Narrow, 21);
    place(Combo2, 152, 64, 114, 21);
    button(Command1, "+", 268, 65, 20, 19);
    Command1.get_style_context()->add_class("plus");
    button(Command2, "_Files", 296, 68, 65, 17);
    button(Command6, "_DL", 368, 68, 25, 17);
    check(Check18, "_Interlace", false, 192, 88, 65, 17);
    check(Check16, "Screen Saver", false, 296, 96, 97, 21);
    Check16.set_tooltip_text("Cycle Color and Blink Screen every minute to prevent Burn-in");
    check(Check15, "_Mask Image", false, 16, 104, 81, 13);
    swatch(0, kDesignMaskColor, 104, 100, 17, 17);
    check(Check13, "O_verlay", false, 192, 104, 73, 13);
    slider(Slider2[3], 50, 0, 200, 296, 114, 97, 26);
    check(Check4, "", true, 272, 116, 9, 13);
    check(Check12, "_Gauge", true, 16, 128, 57, 13);
    slider(Slider2[0], 50, 0, 200, 120, 123, 65, 26);
    check(Check8, "Flas_h", true, 192, 128, 65, 13);
    swatch(1, 0x00FF8000, 240, 125, 17, 17);
    swatch(7, 0x00FFFFFF, 269, 136, 17, 7);
    check(Check17, "_w/ Peak", true, 312, 139, 73, 13);
    swatch(8, 0x00FF8000, 376, 138, 17, 17);
    swatch(6, 0x000000FF, 269, 148, 17, 13);
    check(Check5, "N_eedle", true, 16, 152, 57, 13);
    check(Check19, "_Avg.", false, 80, 152, 44, 13);
    slider(Slider2[4], 100, 10, 210, 144, 147, 57, 26);
    slider(Slider2[5], 100, 100, 150, 208, 147, 57, 26);
    swatch(5, 0x0000FFFF, 269, 162, 17, 13);
    check(Check6, "_Bars In", true, 16, 176, 73, 13);
    check(Check20, "Center", false, 80, 176, 51, 13);
    swatch(9, 0x00FFFFFF, 135, 173, 17, 17);
    check(Check10, "O_ut", false, 168, 176, 49, 13);
    slider(Slider2[8], 26, 10, 200, 208, 169, 57, 26);
    swatch(4, 0x0000FF00, 269, 176, 17, 13);
    check(Check3, "Animate Silence ", true, 296, 168, 97, 13);
    check(Check9, "Play Controls", true, 296, 184, 81, 13);
    Check9.set_tooltip_text("Auto Show Play Controls in the Center");
    check(Check7, "Wave", true, 16, 200, 57, 13);
    swatch(2, 0x00FFFFFF, 77, 197, 17, 17);
    slider(Slider2[7], 15, 5, 50, 96, 195, 57, 26);
    check(Check2, "Clock", true, 216, 200, 57, 13);
    swatch(3, 0x00FFFFFF, 264, 197, 17, 17);
    check(Check14, "Always on top", true, 296, 200, 97, 13);
    button(Command7, "Wave O_nly", 8, 224, 73, 17);
    button(Command8, "A_ll", 88, 224, 33, 17);
    button(Command5, "_Restore Skin", 128, 224, 81, 17);
    button(Command10, "_Cancel", 216, 224, 81, 17);
    button(Command3, "_OK", 304, 216, 89, 25);
    label(sourceLabel, "Source", 8, 252, 41, 17, &sourceList);
    place(sourceList, 48, 248, 345, 21);
    Label2.set_mnemonic_widget(Picture1[0]);

    separator_.signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& cr) {
        cr->set_source_rgb(0xC0 / 255.0, 0xC0 / 255.0, 0xC0 / 255.0);
        cr->paint();
        return true;
    });
    separator_.set_size_request(std::max(1, static_cast<int>(std::lround(scaleX_))),
                                static_cast<int>(std::lround(120 * scaleY_)));
    frame_.put(separator_, static_cast<int>(std::lround(291 * scaleX_)),
               static_cast<int>(std::lround(93 * scaleY_)));
    separator_.show();

    // Long skin and device names are cut short instead of widening the lists, and so the
    // dialog: a list asks for no more width than its placed size.
    for (Gtk::ComboBoxText* combo : {&Combo1, &Combo2, &sourceList}) {
        for (Gtk::CellRenderer* cell : combo->get_cells()) {
            cell->set_property("ellipsize", Pango::ELLIPSIZE_END);
            cell->set_property("max-width-chars", 1);
        }
    }

    setVisible({&Check1, &Slider2[1], &Label1, &Slider2[2], &Check18}, false);
}

void Form2::connectHandlers() {
    const auto onToggle = [](Gtk::CheckButton& box, const char* name, auto handler) {
        box.signal_toggled().connect([name, handler] { guarded(name, handler); });
    };
    const auto pokeFlag = [this](Gtk::CheckButton& box, const char* id) {
        return [this, &box, id] { meter_.page().setValue(id, flag(box)); };
    };
    onToggle(Check15, "Mask Image", [this] { Check15_Click(); });
    onToggle(Check13, "Overlay", [this] { Check13_Click(); });
    onToggle(Check18, "Interlace", [this] { Check18_Click(); });
    onToggle(Check12, "Gauge", [this] { Check12_Click(); });
    onToggle(Check8, "Flash", pokeFlag(Check8, "showflash"));
    onToggle(Check5, "Needle", [this] { Check5_Click(); });
    onToggle(Check19, "Avg.", pokeFlag(Check19, "showneedleaverage"));
    onToggle(Check6, "Bars In", pokeFlag(Check6, "showbarsinner"));
    onToggle(Check20, "Center", pokeFlag(Check20, "showbarsfill"));
    onToggle(Check10, "Out", pokeFlag(Check10, "showbarsouter"));
    onToggle(Check4, "Peak drop", [this] { Check4_Click(); });
    onToggle(Check7, "Wave", pokeFlag(Check7, "showpeakwave"));
    onToggle(Check2, "Clock", [this] { Check2_Click(); });
    onToggle(Check3, "Animate Silence", [this] { Check3_Click(); });
    onToggle(Check11, "Cycle", [this] { Check11_Click(); });
    onToggle(Check14, "Always on top", [this] { meter_.ontopchange(); });
    onToggle(Check16, "Screen Saver", [this] { meter_.showBurnInGuard(Check16.get_active()); });

    Slider1.signal_value_changed().connect(
        [this] { guarded("Opacity", [this] { Slider1_Change(); }); });
    for (int i = 0; i < static_cast<int>(Slider2.size()); ++i) {
        Slider2[i].signal_value_changed().connect(
            [this, i] { guarded("Slider", [this, i] { Slider2_Change(i); }); });
    }
    for (int i = 0; i < static_cast<int>(Picture1.size()); ++i) {
        Picture1[i].signal_clicked().connect(
            [this, i] { guarded("Color", [this, i] { Picture1_Click(i); }); });
    }
    Combo1.signal_changed().connect([this] { guarded("Skin list", [this] { Combo1_Click(); }); });
    Combo2.signal_changed().connect([this] { guarded("Skin choice", [this] { Combo2_Click(); }); });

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

void Form2::load() {
    windowColorKey_ = kDesignMaskColor;
    loadskins();
}

void Form2::applyStartupOptions() {
    sorvane::applyStartupOptions(meter_.settingsFile(), *this);
}

// ---- Skin lists and skin choice ----

void Form2::loadskins() {
    const auto saved = skinPathSegments(ReadINI("Startup", "Skin", meter_.settingsFile()));
    const std::vector<std::string> tops = skinFolderNames(meter_.skinsFolder());
    int match = -1;
    listing_ = true;
    Combo1.remove_all();
    for (std::size_t i = 0; i < tops.size(); ++i) {
        Combo1.append(tops[i]);
        if (tops[i] == saved.top) {
            match = static_cast<int>(i);
        }
    }
    listing_ = false;
    // Lets a page that is still loading finish before the skin is applied to it. The page's
    // view loads in a process of its own and often needs longer than the usual 100 ms; a
    // skin applied too early would leave the page with its defaults, so the wait goes on
    // (a few seconds at most) until the page is there.
    pumpWait(100);
    for (int waited = 0; !meter_.page().isLoaded() && waited < kPageLoadPatienceMs; waited += 20) {
        pumpWait(20);
    }
    if (tops.empty()) {
        listing_ = true;
        Combo2.remove_all();
        listing_ = false;
        return;
    }
    Combo1.set_active(match >= 0 ? match : 0);
}

void Form2::Combo1_Click() {
    if (listing_ || Combo1.get_active_row_number() < 0) {
        return;
    }
    const std::string top = Combo1.get_active_text();
    const std::string savedSub =
        skinPathSegments(ReadINI("Startup", "Skin", meter_.settingsFile())).sub;
    const std::vector<std::string> subs = skinFolderNames(meter_.skinsFolder() / top);
    int pick = 0;
    listing_ = true;
    Combo2.remove_all();
    Combo2.append("Default");
    for (std::size_t i = 0; i < subs.size(); ++i) {
        Combo2.append(subs[i]);
        if (!savedSubSkinPending_ && subs[i] == savedSub) {
            pick = static_cast<int>(i) + 1;
        }
    }
    Combo2.set_active(pick);
    listing_ = false;
    setCombo1Width(subs.empty() ? kCombo1Wide : kCombo1Narrow);
    Combo2.set_visible(!subs.empty());
    savedSubSkinPending_ = true;
    Combo2_Click();
}

void Form2::setCombo1Width(int pixels) {
    Combo1.set_size_request(static_cast<int>(std::lround(pixels * scaleX_)),
                            static_cast<int>(std::lround(21 * scaleY_)));
}

void Form2::Combo2_Click() {
    const int entry = Combo2.get_active_row_number();
    if (listing_ || entry < 0 || Combo1.get_active_row_number() < 0) {
        return;
    }
    const std::string top = Combo1.get_active_text();
    setskin(entry == 0 ? top : top + "\\" + std::string(Combo2.get_active_text()));
    meter_.forcevudraw();
}

void Form2::setskin(const std::string& skinPath) {
    currentSkinFolder_ = skinFolderOf(meter_.skinsFolder(), skinPath);
    setPNGdimensions();
    meter_.page().poke("changeskin", "skins\\" + skinPath + "\\");
    loadskinoptions(true);
    meter_.resizeHandling();
    meter_.forcevudraw();
}

void Form2::setPNGdimensions() {
    // A size of 0 would scale the page's gauges to nothing and leave the whole meter blank, so
    // an image without a usable size leaves the page with the last good one. The page warns of
    // an image it cannot use; a missing one it passes over in silence, so that is said here.
    const auto imageSize = [this](const char* name) {
        const fs::path file = currentSkinFolder_ / name;
        std::error_code error;
        if (!fs::exists(file, error)) {
            std::fprintf(stderr,
                         "sorvane: warning: %s is missing; the meter keeps the size it had\n",
                         file.c_str());
        }
        return ReadImageInfo(file);
    };
    PageAccess& page = meter_.page();
    const auto poke = [&page](const char* widthId, const char* heightId, const ImageInfo& info) {
        if (info.PNGWidth != 0 && info.PNGHeight != 0) {
            page.poke(widthId, std::to_string(info.PNGWidth));
            page.poke(heightId, std::to_string(info.PNGHeight));
        }
    };
    poke("VUPNGnw", "VUPNGnwheight", imageSize("Needle.png"));
    poke("VUPNGgw", "VUPNGgh", imageSize("Gauge.png"));
}

void Form2::loadskinoptions(bool user) {
    if (currentSkinFolder_.empty()) {
        return;
    }
    loadSkinSettings(currentSkinFolder_, user, *this);
}

void Form2::saveskinoptions(bool user, const fs::path& file) {
    if (file.empty() && currentSkinFolder_.empty()) {
        std::fprintf(stderr, "sorvane: warning: no skin is chosen; its settings are not saved\n");
        return;
    }
    saveSkinSettings(file.empty() ? skinSettingsFile(currentSkinFolder_, user) : file, *this);
}

void Form2::saveoptions() {
    const fs::path ini = meter_.settingsFile();
    if (const auto changeskin = meter_.page().value("changeskin")) {
        writeini("Startup", "Skin", skinPathFromPage(*changeskin), ini);
    }
    writeini("OptionsPosition", "Top", formatPixelMeasure(top_ / meter_.twipsPerPixelY()), ini);
    writeini("OptionsPosition", "Left", formatPixelMeasure(left_ / meter_.twipsPerPixelX()), ini);
    writeStartupOptions(ini, *this);
    // A source given on the command line for one run is kept only once the user picks one.
    if (const SoundSource source = meter_.soundSource(); source != sourceAtOpen_) {
        writeini("Audio", "Source", soundSourceText(source), ini);
    }
    saveskinoptions(true);
}

// ---- The controls as the holders of the options ----

namespace {

struct ControlRef {
    Gtk::CheckButton* check = nullptr;
    Slider* slider = nullptr;
    int swatch = -1;
};

ControlRef controlFor(Form2& self, SkinSetting setting) {
    using enum SkinSetting;
    switch (setting) {
    case MaskImage:
        return {&self.Check15};
    case MaskColor:
        return {nullptr, nullptr, 0};
    case MaskOverlay:
        return {&self.Check13};
    case MaskInterlace:
        return {&self.Check18};
    case GaugeVisible:
        return {&self.Check12};
    case GaugeVibrate:
        return {nullptr, &self.Slider2[0]};
    case GaugeFlash:
        return {&self.Check8};
    case GaugeFlashColor:
        return {nullptr, nullptr, 1};
    case NeedleVisible:
        return {&self.Check5};
    case NeedleAvg:
        return {&self.Check19};
    case NeedleWidth:
        return {nullptr, &self.Slider2[4]};
    case NeedleHeight:
        return {nullptr, &self.Slider2[5]};
    case BarsVisibleInside:
        return {&self.Check6};
    case BarsVisibleFill:
        return {&self.Check20};
    case BarsVisibleOutside:
        return {&self.Check10};
    case BarsVisiblePeakDrop:
        return {&self.Check4};
    case BarsColorPeak:
        return {nullptr, nullptr, 7};
    case BarsColorPeakTop:
        return {nullptr, nullptr, 6};
    case BarsColorPeakMiddle:
        return {nullptr, nullptr, 5};
    case BarsColorPeakBottom:
        return {nullptr, nullptr, 4};
    case BarsColorCenterFill:
        return {nullptr, nullptr, 9};
    case BarsWidth:
        return {nullptr, &self.Slider2[8]};
    case WaveVisible:
        return {&self.Check7};
    case WaveColor:
        return {nullptr, nullptr, 2};
    case WaveWidth:
        return {nullptr, &self.Slider2[7]};
    case ClockVisible:
        return {&self.Check2};
    case ClockColor:
        return {nullptr, nullptr, 3};
    }
    return {};
}

ControlRef controlFor(Form2& self, StartupOption option) {
    switch (option) {
    case StartupOption::OnTop:
        return {&self.Check14};
    case StartupOption::PlayPause:
        return {&self.Check9};
    case StartupOption::AnimateSilence:
        return {&self.Check3};
    case StartupOption::ScreenSaver:
        return {&self.Check16};
    case StartupOption::ScreenSaverSlider:
        return {nullptr, &self.Slider2[3]};
    case StartupOption::ScreenSaverwPeak:
        return {&self.Check17};
    case StartupOption::ScreenSaverwPeakColor:
        return {nullptr, nullptr, 8};
    case StartupOption::OpacityCycle:
        return {&self.Check11};
    case StartupOption::OpacityCyclewPeak:
        return {&self.Check1};
    case StartupOption::OpacityCycleSlider1:
        return {nullptr, &self.Slider2[1]};
    case StartupOption::OpacityCycleSlider2:
        return {nullptr, &self.Slider2[2]};
    case StartupOption::Opacity:
        return {nullptr, &self.Slider1};
    }
    return {};
}

long readControl(const Form2& self, const ControlRef& ref) {
    if (ref.check != nullptr) {
        return ref.check->get_active() ? 1 : 0;
    }
    if (ref.slider != nullptr) {
        return ref.slider->value();
    }
    return self.Picture1[ref.swatch].color();
}

} // namespace

long Form2::skinSetting(SkinSetting setting) const {
    return readControl(*this, controlFor(const_cast<Form2&>(*this), setting));
}

long Form2::startupOption(StartupOption option) const {
    return readControl(*this, controlFor(const_cast<Form2&>(*this), option));
}

void Form2::applySkinSetting(SkinSetting setting, long value) {
    const ControlRef ref = controlFor(*this, setting);
    if (ref.check != nullptr) {
        ref.check->set_active(value != 0);
    } else if (ref.slider != nullptr) {
        ref.slider->setValue(static_cast<int>(value));
    } else {
        Picture1[ref.swatch].setColor(value);
        Picture1_Update(ref.swatch);
    }
}

void Form2::applyStartupOption(StartupOption option, long value) {
    const ControlRef ref = controlFor(*this, option);
    if (ref.check != nullptr) {
        ref.check->set_active(value != 0);
    } else if (ref.slider != nullptr) {
        ref.slider->setValue(static_cast<int>(value));
    } else {
        Picture1[ref.swatch].setColor(value);
    }
}

// ---- Change handling ----

void Form2::Picture1_Update(int index) {
    guarded("Color", [this, index] { updateSwatch(index); });
}

bool Form2::updateSwatch(int index) {
    static constexpr const char* kInputs[] = {
        nullptr,      "flashcolor", "peakwavecolor", "datecolor", "barscolor3",
        "barscolor2", "barscolor1", "peakdropcolor", nullptr,     "showbarsfillcolor"};
    if (index < 0 || index >= static_cast<int>(Picture1.size())) {
        return false;
    }
    const long color = Picture1[index].color();
    PageAccess& page = meter_.page();
    if (index == 0) {
        const std::string hex = hexColor(color);
        if (!page.setValue("maskcolor", hex)) {
            return false;
        }
        meter_.setPageBackground(hex);
        if (!page.setValue("maskcolorrgb", colorText(nudgedMaskColor(color)))) {
            return false;
        }
        windowColorKey_ = color;
        meter_.applyOpacity(windowColorKey_, Slider1.value());
        return true;
    }
    if (kInputs[index] == nullptr) {
        return true;
    }
    return page.setValue(kInputs[index], colorText(color));
}

void Form2::Check15_Click() {
    if (Check15.get_active() && !updateSwatch(0)) {
        return;
    }
    meter_.page().setValue("showmask", flag(Check15));
}

void Form2::Check13_Click() {
    // Visibility is the dialog's own state, so it follows the box even while the page is away.
    Check18.set_visible(Check13.get_active());
    if (!meter_.page().setValue("showinterlacedsmooth", flag(Check13))) {
        return;
    }
    Check18_Click();
}

bool Form2::Check18_Click() {
    PageAccess& page = meter_.page();
    return page.setValue("maskcolorrgb", colorText(nudgedMaskColor(Picture1[0].color()))) &&
           page.setValue("showinterlaced", flag(Check18));
}

void Form2::Check12_Click() {
    setVisible({&Check8, &Picture1[1], &Label5, &Slider2[0]}, Check12.get_active());
    meter_.page().setValue("showguage", flag(Check12));
}

void Form2::Check5_Click() {
    setVisible({&Check19, &Label6[0], &Label6[1], &Slider2[4], &Slider2[5]}, Check5.get_active());
    meter_.page().setValue("showneedle", flag(Check5));
}

void Form2::Check4_Click() {
    Picture1[7].set_visible(Check4.get_active());
    meter_.page().setValue("showpeakdrop", flag(Check4));
}

void Form2::Check2_Click() {
    meter_.page().poke("showdate", flag(Check2));
}

void Form2::Check3_Click() {
    meter_.page().poke("showscreensaver", flag(Check3));
}

void Form2::Check11_Click() {
    const bool cycling = Check11.get_active();
    setVisible({&Slider2[1], &Slider2[2], &Label1, &Check1}, cycling);
    if (!cycling) {
        Slider1.setValue(255);
    }
}

void Form2::Slider1_Change() {
    meter_.applyOpacity(windowColorKey_, Slider1.value());
}

void Form2::Slider2_Change(int index) {
    PageAccess& page = meter_.page();
    switch (index) {
    case 0:
        page.setValue("vibratepixels", std::to_string(Slider2[0].value()));
        break;
    case 1:
    case 2:
        if (Slider2[2].value() < Slider2[1].value()) {
            Slider2[2].setValue(Slider2[1].value());
        }
        break;
    case 4:
    case 5:
        if (page.setValue("showneedlewidth", std::to_string(Slider2[4].value()))) {
            page.setValue("showneedleheight", std::to_string(Slider2[5].value()));
        }
        break;
    case 6:
        meter_.setWidthKeepingBottom(static_cast<float>(Slider2[6].value()));
        break;
    case 7:
        page.setValue("peakwavewidth", std::to_string(Slider2[7].value()));
        break;
    case 8:
        page.setValue("barswidth", std::to_string(Slider2[8].value()));
        break;
    default:
        break;
    }
}

void Form2::Picture1_Click(int index) {
    editedColorBoxIndex_ = index;
    ColorSwatch& box = Picture1[index];
    // The boxes hold RGB colors only; the picker may also hand over color references.
    const auto show = [this, index, &box](OleColor color) {
        box.setColor(translateColor(color));
        Picture1_Update(index);
    };
    ColorDialog picker;
    picker.setColor(static_cast<OleColor>(box.color()));
    picker.preview = show;
    if (showColorDialog(picker)) {
        box.setColor(translateColor(picker.color()));
    }
    updateSwatch(index);
}

void Form2::Command1_Click() {
    if (currentSkinFolder_.empty() || Combo2.get_active_row_number() < 0) {
        return;
    }
    const std::string selected = Combo2.get_active_text();
    const std::string answer = inputBox(kNewSkinPrompt, kNewSkinTitle, selected + " ");
    const std::optional<std::string> name = newSkinName(answer, selected);
    if (!name) {
        return;
    }
    const fs::path folder =
        newSkinFolder(currentSkinFolder_, Combo2.get_active_row_number() == 0, *name);
    copySkinFiles(currentSkinFolder_, folder);
    saveskinoptions(true, folder / "skin.ini");
    saveskinoptions(true, folder / "user.ini");

    const std::string top = folder.parent_path().filename().string();
    loadskins();
    // The new skin's own top-level skin, even when the settings file names another one.
    if (Combo1.get_active_text() != top) {
        const std::vector<std::string> tops = skinFolderNames(meter_.skinsFolder());
        for (std::size_t i = 0; i < tops.size(); ++i) {
            if (tops[i] == top) {
                Combo1.set_active(static_cast<int>(i));
            }
        }
    }
    const std::vector<std::string> subs =
        skinFolderNames(meter_.skinsFolder() / std::string(Combo1.get_active_text()));
    for (std::size_t i = 0; i < subs.size(); ++i) {
        if (subs[i] == *name) {
            Combo2.set_active(static_cast<int>(i) + 1);
        }
    }
}

void Form2::Command2_Click() {
    const fs::path folder = currentSkinFolder_.empty() ? meter_.skinsFolder() : currentSkinFolder_;
    gchar* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
    if (uri == nullptr) {
        std::fprintf(stderr, "sorvane: warning: cannot open %s\n", folder.c_str());
        return;
    }
    const std::string text = uri;
    g_free(uri);
    openFolder(text);
}

void Form2::Command3_Click() {
    hide();
    meter_.ontopchange();
    saveoptions();
}

void Form2::Command4_Click() {
    if (!askYesNo(kClickThruText, kClickThruTitle)) {
        return;
    }
    meter_.ClickThru(true);
    Command3_Click();
}

void Form2::Command5_Click() {
    loadskinoptions(false);
    meter_.resizeHandling();
    meter_.forcevudraw();
}

void Form2::Command7_Click() {
    Check7.set_active(true);
    for (Gtk::CheckButton* layer :
         {&Check12, &Check5, &Check6, &Check10, &Check4, &Check2, &Check20, &Check15}) {
        layer->set_active(false);
    }
}

void Form2::Command8_Click() {
    for (Gtk::CheckButton* layer :
         {&Check7, &Check12, &Check5, &Check6, &Check10, &Check4, &Check2, &Check20, &Check15}) {
        layer->set_active(true);
    }
}

void Form2::Command10_Click() {
    hide();
    meter_.setSoundSource(sourceAtOpen_);
    loadskinoptions(true);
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

float Form2::Width() const {
    return kWidthTwips;
}

float Form2::Height() const {
    return kHeightTwips;
}

void Form2::positionWindow() {
    move(static_cast<int>(std::lround(left_ / meter_.twipsPerPixelX())),
         static_cast<int>(std::lround(top_ / meter_.twipsPerPixelY())));
}

bool Form2::on_configure_event(GdkEventConfigure* event) {
    const bool handled = Gtk::Window::on_configure_event(event);
    // Follow the user moving the dialog; our own moves arrive here too and change nothing.
    int x = 0;
    int y = 0;
    get_position(x, y);
    const float tppx = meter_.twipsPerPixelX();
    const float tppy = meter_.twipsPerPixelY();
    if (x != static_cast<int>(std::lround(left_ / tppx))) {
        left_ = static_cast<float>(x) * tppx;
    }
    if (y != static_cast<int>(std::lround(top_ / tppy))) {
        top_ = static_cast<float>(y) * tppy;
    }
    return handled;
}

bool Form2::on_key_press_event(GdkEventKey* event) {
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
    return true;
}

} // namespace sorvane
