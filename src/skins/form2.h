#pragma once

#include "colorpicker/color_dialog.h"
#include "skins/color_swatch.h"
#include "skins/meter_window.h"
#include "skins/skin_settings.h"
#include "skins/slider.h"
#include "skins/source_chooser.h"
#include "skins/startup_options.h"

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/fixed.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>

namespace sorvane {

// The options dialog. It owns the controls, which hold the current options for the rest of the
// program, and wires their changes to the page and the meter window; the skin files, the
// settings file and the color formats are handled by the plain modules it calls.
//
// Setting a control's value from code runs its change handling exactly as a user change does;
// setting a check box to the state it already has runs nothing.
class Form2 : public Gtk::Window, private SkinControls, private StartupControls {
public:
    // Builds the hidden dialog. Nothing reaches the page or the meter window before load().
    explicit Form2(MeterWindow& meter);
    ~Form2() override;

    // The dialog's load: the initial window color key, then the skin lists with the saved skin
    // made current.
    void load();
    // The [Startup] options of the settings file, once the page has loaded.
    void applyStartupOptions();

    // Fills the top-level skin list and selects the saved skin (or the first one).
    void loadskins();
    // Makes the skin at skinPath (below the skins folder, backslash-separated) current.
    void setskin(const std::string& skinPath);
    // Pokes the current skin's needle and gauge image sizes into the page.
    void setPNGdimensions();
    // Applies the current skin's user.ini (user) or skin.ini to the controls.
    void loadskinoptions(bool user);
    // Writes the skin controls to file, or to the current skin's user.ini / skin.ini.
    void saveskinoptions(bool user, const std::filesystem::path& file = {});
    // Stores the global options, the dialog's position and the skin in the settings file, then
    // the skin controls in the current skin's user.ini.
    void saveoptions();
    // Pokes swatch index's color into the page (and, for the mask color, the window).
    void Picture1_Update(int index);

    // The color the meter window makes transparent: the mask color once a skin is loaded.
    long windowColorKey() const { return windowColorKey_; }
    const std::filesystem::path& currentSkinFolder() const { return currentSkinFolder_; }
    int editedColorBoxIndex() const { return editedColorBoxIndex_; }
    // Cleared by a skin download, so the next listing restores the saved sub-skin again.
    bool savedSubSkinPending() const { return savedSubSkinPending_; }
    void setSavedSubSkinPending(bool pending) { savedSubSkinPending_ = pending; }

    // Outer position and size in twips.
    float Left() const { return left_; }
    float Top() const { return top_; }
    void setLeft(float twips);
    void setTop(float twips);
    float Width() const;
    float Height() const;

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
    long skinSetting(SkinSetting setting) const override;
    void applySkinSetting(SkinSetting setting, long value) override;
    long startupOption(StartupOption option) const override;
    void applyStartupOption(StartupOption option, long value) override;

    void buildControls();
    void place(Gtk::Widget& widget, int x, int y, int width, int height);
    void connectHandlers();

    // Change handlers; each returns false where a page write failed and the rest was skipped.
    bool updateSwatch(int index);
    void Check2_Click();
    void Check3_Click();
    void Check4_Click();
    void Check5_Click();
    void Check11_Click();
    void Check12_Click();
    void Check13_Click();
    bool Check18_Click();
    void Check15_Click();
    void Slider1_Change();
    void Slider2_Change(int index);
    void Picture1_Click(int index);
    void Combo1_Click();
    void Combo2_Click();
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
    Gtk::Fixed frame_;
    Gtk::DrawingArea separator_;
    double scaleX_ = 1;
    double scaleY_ = 1;
    float left_ = 0;
    float top_ = 0;
    long windowColorKey_ = 0x0040B100;
    std::filesystem::path currentSkinFolder_;
    int editedColorBoxIndex_ = 0;
    bool savedSubSkinPending_ = false;
    bool listing_ = false;
    SourceChooser sources_;
    // The source when the dialog opened, for Cancel to go back to and OK to compare with.
    SoundSource sourceAtOpen_;
};

} // namespace sorvane
