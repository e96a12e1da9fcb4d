#pragma once

#include "colorpicker/color_dialog.h"
#include "colorpicker/color_swatch.h"
#include "skins/meter_window.h"
#include "skins/options_model.h"
#include "skins/skin_choice.h"
#include "skins/slider.h"
#include "skins/source_chooser.h"

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/fixed.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/window.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace sorvane {

// The options dialog: its controls show the options model and the skin choice and change them;
// what a change does to the page and the meter window is their listeners' business. The skin
// files, the settings file and the color formats are handled by the plain modules it calls.
// It is made the first time it opens.
//
// Setting a control's value from code changes the model exactly as a user change does;
// setting a check box to the state it already has changes nothing.
class Form2 : public Gtk::Window {
public:
    // Builds the hidden dialog on the options' and the skin choice's current values.
    Form2(MeterWindow& meter, OptionsModel& model, SkinChoice& skins);
    ~Form2() override;

    // Stores the global options, the dialog's position and the skin in the settings file, then
    // the skin's options in the current skin's user.ini: each file replaced once, atomically.
    void saveoptions();

    // Outer position and size in twips.
    float Left() const { return left_; }
    float Top() const { return top_; }
    void setLeft(float twips);
    void setTop(float twips);
    static float Width();
    static float Height();

    Gtk::CheckButton Check1, Check2, Check3, Check4, Check5, Check6, Check7, Check8, Check9,
        Check10, Check11, Check12, Check13, Check14, Check15, Check16, Check17, Check18, Check19,
        Check20;
    Slider Slider1;
    std::array<Slider, 9> Slider2;
    std::array<ColorSwatch, 10> Picture1;
    Gtk::ComboBoxText Combo1, Combo2;
    Gtk::Button Command1, Command2, Command3, Command4, Command5, Command6, Command7, Command8,
        Command10;
    Gtk::Label Label1, Label2, Label3, Label4, Label5, Label7;
    std::array<Gtk::Label, 2> Label6;
    // What the meter listens to.
    Gtk::Label sourceLabel;
    Gtk::ComboBoxText sourceList;
    // Whether the desktop session starts this meter; OK writes or removes its autostart entry.
    Gtk::CheckButton startWithDesktop;
    // The needles' law, and the level that reads 0 on it (the reference or the alignment).
    Gtk::Label meterLabel;
    Gtk::ComboBoxText meterList;
    Gtk::SpinButton meterZero;
    // The line of digits on each gauge; applies at once, OK keeps it.
    Gtk::CheckButton meterReadout;

    // The questions the dialog asks, replaceable so tests can answer them.
    std::function<std::string(const std::string& prompt, const std::string& title,
                              const std::string& text)>
        inputBox;
    std::function<bool(const std::string& text, const std::string& title)> askYesNo;
    std::function<bool(const std::string& uri)> openFolder;
    // Opens the color picker (ColorDialog::Show) and returns its result.
    std::function<bool(ColorDialog& picker)> showColorDialog;

protected:
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_configure_event(GdkEventConfigure* event) override;
    bool on_delete_event(GdkEventAny* event) override;

private:
    // A control that shows one option.
    struct Binding {
        Setting setting;
        Gtk::CheckButton* check;
        Slider* slider;
        ColorSwatch* swatch;
    };

    void buildControls();
    void place(Gtk::Widget& widget, int x, int y, int width, int height);
    void connectHandlers();

    const Binding* bindingFor(Setting setting) const;
    // Shows the option's value in its control, and the controls that belong to it.
    void reflect(Setting setting);
    // Opens the color picker on the option's color, previewing into the model as it moves.
    void pickColor(Setting setting);
    // Shows the skin choice in the two lists.
    void showSkins();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command7_Click();
    void Command8_Click();
    void Command10_Click();

    void setCombo1Width(int pixels);
    void positionWindow();

    MeterWindow& meter_;
    OptionsModel& model_;
    std::vector<Binding> bindings_;
    SkinChoice& skins_;
    sigc::connection modelChanged_;
    sigc::connection skinsChanged_;
    std::vector<std::string> shownTops_;
    std::vector<std::string> shownSubs_;
    Gtk::Fixed frame_;
    Gtk::DrawingArea separator_;
    double scaleX_ = 1;
    double scaleY_ = 1;
    float left_ = 0;
    float top_ = 0;
    bool listing_ = false;
    SourceChooser sources_;
    // The source when the dialog opened, for Cancel to go back to and OK to compare with.
    SoundSource sourceAtOpen_;
    MeterSettings meterAtOpen_;
    // The meter controls are being set from the meter's settings, not by the user.
    bool showingMeter_ = false;
    void showMeterSettings(const MeterSettings& settings);
    void meterControlsChanged();
};

} // namespace sorvane
