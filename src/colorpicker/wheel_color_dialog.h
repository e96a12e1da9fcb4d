#pragma once

#include "colorpicker/color_swatch.h"
#include "colorpicker/color_wheel.h"
#include "colorpicker/dialog_layout.h"
#include "colorpicker/picker_options.h"
#include "colorpicker/picker_settings.h"
#include "platform/window_timer.h"

#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/fixed.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

// The color picker's window: the wheel, the numeric and hex boxes, the swatch of the new and
// the current color, the recent colors, OK and Cancel. ColorDialog creates one for each time it
// shows the picker; everything the window does not keep in the settings store goes with it.
//
// While it is open every color it shows goes to preview at once; closing it without OK hands
// preview the opening color again.
class frmWheelColorDialog : public Gtk::Window {
public:
    explicit frmWheelColorDialog(double twipsPerPixel);
    ~frmWheelColorDialog() override;

    // Taken over at load; the Context picks the set of remembered settings.
    void setOptions(const PickerOptions& options);
    void setSettingsFile(const std::filesystem::path& file) { settingsFile_ = file; }
    // The opening color; refuses what is no color with PickerError 1234.
    void setCurrentColor(OleColor color);
    void SetCaptions(const CaptionTable& captions);
    void setDialogTitle(const std::string& title);

    bool OKPressed() const { return okPressed_; }
    OleColor SelectedColor() const { return selected_; }

    std::function<void(OleColor)> preview;
    // The message box of an invalid hex color, replaceable so tests can answer it.
    std::function<void(const std::string& text, const std::string& title)> showWarning;

    // Shows the dialog modal over the active window and returns when it has closed. whileShown
    // runs once the dialog is up (tests drive the dialog with it).
    void runModal(const std::function<void(frmWheelColorDialog&)>& whileShown = {});

    // The recent color boxes' colors, top to bottom; empty boxes hold nothing.
    const std::vector<std::optional<OleColor>>& recentColors() const { return recent_; }
    // A mouse button let go over recent box index (event: where the menu opens).
    void picRecent_MouseUp(int index, guint button, GdkEventButton* event = nullptr);
    void mnuForgetRecent_Click();
    void mnuClearAllRecent_Click();
    // The timers' work, run by the timers (and by tests without waiting for them).
    void tmrHexChange_Timer();
    void tmrHideTT_Timer();
    // A left button let go over the swatch at (x, y).
    void picSelection_MouseUp(double x, double y);
    const DialogLayout& layout() const { return layout_; }

    ColorWheel ColorWheel1;
    Gtk::Fixed picRecentContainer;
    Gtk::Label lblRecent;
    std::vector<std::unique_ptr<ColorSwatch>> picRecent;
    Gtk::Fixed picParametersContainer;
    Gtk::Label lblRed, lblGreen, lblBlue, lblHue, lblSat, lblLum;
    Gtk::Entry txtRed, txtGreen, txtBlue, txtHue, txtSat, txtLum;
    Gtk::DrawingArea picSelection;
    Gtk::Label lblNew, lblCurrent;
    Gtk::Label lblHex;
    Gtk::Entry txtHex;
    Gtk::Button cmdOK, cmdCancel;
    Gtk::Label lblTT;
    Gtk::Label lblParameter;
    WindowTimer tmrHexChange;
    WindowTimer tmrHideTT;
    WindowTimer tmrDoNotShowTT;
    Gtk::Menu mnuPopupRecent;
    Gtk::MenuItem mnuForgetRecent, mnuClearAllRecent;

protected:
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_delete_event(GdkEventAny* event) override;

private:
    void load();
    bool initializeInUse() const;
    void restoreView();
    void buildControls();
    void connectHandlers();
    void layOut();
    void place(Gtk::Widget& widget, const TwipRect& rect);
    void placeIn(Gtk::Fixed& container, Gtk::Widget& widget, const TwipRect& rect);
    int pixels(double twips) const;
    void placeOnScreen();

    void ColorWheel1_ParameterValueChange();
    void ColorWheel1_ColorSystemChange();
    void ColorWheel1_MouseWheelNavigation(int axis);
    void drawSwatch(const Cairo::RefPtr<Cairo::Context>& cr);
    void updateSwatch();
    void placeParameterLabel();
    void hideHint();
    void showHint();
    void loadRecentColors();
    void setRecent(int index, std::optional<OleColor> color);
    void saveRecentColors();
    void numberBoxChanged(Gtk::Entry& box, int parameter);
    void showNumber(Gtk::Entry& box, int value, int maximum);
    void txtHex_Change();
    void txtHex_Enter();
    void closeDialog(bool ok);
    void applyCaption(int id, const std::string& text);
    void assignAccessKeys();

    double tpp_;
    PickerOptions options_;
    std::filesystem::path settingsFile_;
    std::unique_ptr<PickerSettings> settings_;
    bool loaded_ = false;
    bool closing_ = false;
    Gtk::Fixed frame_;
    DialogLayout layout_;

    OleColor opening_ = 0;
    bool hasOpening_ = false;
    OleColor selected_ = 0;
    bool okPressed_ = false;
    bool boxUpdateGuard_ = false;
    // The numeric box whose change is being read, while it is.
    Gtk::Entry* changingBox_ = nullptr;
    bool radialHintUsed_ = false;
    int rightClickedRecent_ = -1;
    std::vector<std::optional<OleColor>> recent_;
    std::string invalidHexText_;
    std::string newText_ = "new";
    std::string singleSwatchText_;
    std::string hintFirstPart_;
    std::string hintSecondPart_;
};

} // namespace sorvane
