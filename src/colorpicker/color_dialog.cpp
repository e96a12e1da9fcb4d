/*
 * Gathers options, captions and a start color, then runs a new frmWheelColorDialog with them and
 * takes over its result. The setters only store values, so they must come before Show to count for
 * it. colorAssigned_ records that setColor was used, which decides both whether a start color is
 * passed on and what counts as a change.
 */
#include "colorpicker/color_dialog.h"

#include "colorpicker/picker_error.h"
#include "colorpicker/picker_settings.h"
#include "colorpicker/wheel_color_dialog.h"
#include "platform/screen_metrics.h"

namespace sorvane {

namespace {

constexpr const char* kSource = "ColorDialog";

} // namespace

ColorDialog::ColorDialog() : settingsFile(PickerSettings::defaultFile()) {}

void ColorDialog::setColor(OleColor color) {
    if (!isOleColor(color)) {
        refuseProperty(kSource);
    }
    color_ = color;
    colorAssigned_ = true;
}

void ColorDialog::SetCaption(int id, const std::string& text) {
    if (id < 0 || id >= kCaptionCount) {
        refuseProperty(kSource);
    }
    captions_[static_cast<std::size_t>(id)] = text;
}

void ColorDialog::SetComplete(bool dialogSizeBig, int selectionParametersAvailable,
                              bool drawFixedControlVisible, bool colorSystemControlVisible) {
    DialogSizeBig = dialogSizeBig;
    SelectionParametersAvailable = selectionParametersAvailable;
    DrawFixedControlVisible = drawFixedControlVisible;
    ColorSystemControlVisible = colorSystemControlVisible;
}

void ColorDialog::SetCompact(bool recentColorsVisible, bool colorParametersVisible,
                             int selectionParametersAvailable) {
    RecentColorsVisible = recentColorsVisible;
    ColorParametersVisible = colorParametersVisible;
    // SetComplete writes this field too, so the later of the two calls decides it.
    SelectionParametersAvailable = selectionParametersAvailable;
}

bool ColorDialog::Show() {
    // Both flags describe the latest run only, so an earlier result must not remain.
    canceled_ = false;
    changed_ = false;
    frmWheelColorDialog dialog(twipsPerPixelX());
    dialog.setOptions(*this);
    dialog.setSettingsFile(settingsFile);
    dialog.preview = preview;
    // Without an assigned color, color_ is not the caller's choice and is not passed on.
    if (colorAssigned_) {
        dialog.setCurrentColor(color_);
    }
    if (!DialogTitle.empty()) {
        dialog.setDialogTitle(" " + DialogTitle);
    }
    dialog.SetCaptions(captions_);
    dialog.runModal(whileShown);

    canceled_ = !dialog.OKPressed();
    // False is returned both here and for OK with the same color; canceled_ tells the two apart.
    if (canceled_) {
        return false;
    }
    // With no color assigned, OK counts as a change even when the selected color equals color_.
    changed_ = !colorAssigned_ || dialog.SelectedColor() != color_;
    if (changed_) {
        color_ = dialog.SelectedColor();
    }
    return changed_;
}

} // namespace sorvane
