#pragma once

#include "colorpicker/ole_color.h"
#include "colorpicker/picker_options.h"

#include <filesystem>
#include <functional>
#include <string>

namespace sorvane {

class frmWheelColorDialog;

// The color picker as callers use it: set the opening color and the options, call Show, read
// the chosen color. Each Show opens a fresh dialog window; the options, the captions and the
// results stay with this object.
class ColorDialog : public PickerOptions {
public:
    ColorDialog();

    // The opening color, and after a confirmed Show the chosen one. Refuses what is no color
    // with PickerError 380 and keeps the color it had.
    OleColor color() const { return color_; }
    void setColor(OleColor color);

    // When not empty the dialog's caption is this, after one space.
    std::string DialogTitle;
    bool Canceled() const { return canceled_; }
    bool Changed() const { return changed_; }

    // Opens the dialog modal and returns when it has closed: true when OK chose a color other
    // than the opening one (or any color when none was given).
    bool Show();

    // Caption id 0 to 22; refuses other ids with PickerError 380.
    void SetCaption(int id, const std::string& text);
    void SetComplete(bool dialogSizeBig, int selectionParametersAvailable,
                     bool drawFixedControlVisible, bool colorSystemControlVisible);
    void SetCompact(bool recentColorsVisible, bool colorParametersVisible,
                    int selectionParametersAvailable);

    // Live preview: each color the open dialog shows, and the opening color again when it
    // closes without OK.
    std::function<void(OleColor)> preview;
    // Where the remembered settings are kept.
    std::filesystem::path settingsFile;
    // Runs once the dialog is up; tests drive it from here.
    std::function<void(frmWheelColorDialog&)> whileShown;

private:
    OleColor color_ = 0;
    bool colorAssigned_ = false;
    bool canceled_ = false;
    bool changed_ = false;
    CaptionTable captions_;
};

} // namespace sorvane
