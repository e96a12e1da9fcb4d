/*
 * Works out, in twips, where each part of the picker dialog goes, without touching a widget.
 * layoutPickerDialog() turns the settings and the measured wheel into a DialogLayout, and
 * placeWheelHint() later fits the hint into that result. The order inside layoutPickerDialog()
 * matters: the width fixes the buttons' x, the visible parts fix the final height, and only then
 * can the buttons get their y. placePickerDialog() stands apart and works in screen pixels.
 */
#include "colorpicker/dialog_layout.h"

#include <algorithm>

namespace sorvane {

namespace {

// The designer layout, in twips.
constexpr double kDialogBorder = 90; // outer width less client width
constexpr double kRecentGap = 170;
constexpr double kRecentTop = 60;
constexpr double kRecentWidth = 780;
constexpr double kRecentRight = 240;
constexpr TwipRect kFirstRecentBox{168, 240, 444, 324};
constexpr double kRecentStepNormal = 405;
constexpr double kRecentStepBig = 398;
constexpr double kRecentBottomGap = 30;
constexpr TwipRect kParameters{120, 4272, 3276, 1040};
constexpr double kBigParametersGap = 420;
constexpr double kClientOverWheel = 2500;
constexpr double kCompactClientOverWheel = 1750;
constexpr TwipRect kSwatch{3888, 4320, 800, 780};
constexpr double kSwatchAboveBottom = 1932;
constexpr double kLabelHeight = 228;
constexpr double kNewLabelGap = 220;
constexpr double kCurrentLabelGap = 10;
constexpr double kBigSwatchLeft = 3900;
constexpr double kCompactSwatchHalfWidth = 850;
constexpr double kCompactSwatchTop = 450;
constexpr double kCompactSwatchWidth = 1700;
constexpr double kCompactSwatchHeight = 400;
constexpr double kCompactLabelGap = 60;
constexpr TwipRect kHexLabel{120, 5400, 588, 300};
constexpr TwipRect kHexBox{744, 5352, 768, 300};
constexpr double kBigHexGap = 40;
constexpr double kBigHexLabelDrop = 50;
constexpr TwipRect kOk{2496, 5700, 1284, 372};
constexpr double kOkFromRight = 3030;
constexpr double kOkShift = 120;
constexpr double kOkAboveBottom = 200;
constexpr double kCancelFromOk = 1400;
constexpr double kParameterLabelWidth = 588;
constexpr double kParameterBoxWidth = 450;
constexpr double kParameterBoxHeight = 300;
constexpr double kParameterRowStep = 360;
constexpr double kParameterLabelDrop = 48;
constexpr double kParameterColumnStep = 1536;
constexpr double kParameterBoxLeft = 624;
constexpr double kHintNarrowGap = 150;
constexpr double kHintWideGap = 300;
constexpr double kHintBelowBox = 30;
constexpr double kHintSpare = 120;
constexpr double kHintMarginSmall = 90;
constexpr double kHintMargin = 120;
constexpr double kHintClearance = 15;

} // namespace

// The label starts 48 twips lower than its box, which brings the two texts level. Column 1, row 1
// gives the label 1536, 408 and the box 2160, 360.
TwipRect parameterLabelBox(int column, int row) {
    return {column * kParameterColumnStep, row * kParameterRowStep + kParameterLabelDrop,
            kParameterLabelWidth, kParameterBoxHeight};
}

TwipRect parameterTextBox(int column, int row) {
    return {column * kParameterColumnStep + kParameterBoxLeft, row * kParameterRowStep,
            kParameterBoxWidth, kParameterBoxHeight};
}

DialogLayout layoutPickerDialog(const DialogLayoutInput& in) {
    DialogLayout out;
    out.wheel = in.wheel;
    out.recentVisible = in.recentVisible;
    out.parametersVisible = in.parametersVisible;
    // The hex box needs the numeric boxes: the compact layout has no room for it, whatever the
    // setting says.
    out.hexVisible = in.hexVisible && in.parametersVisible;
    out.parameters = kParameters;
    out.hexBox = kHexBox;
    out.hexLabel = kHexLabel;
    // The big wheel reaches further down, so these three are chained below it; in the normal size
    // their fixed places hold.
    if (in.big) {
        out.parameters.y = in.wheel.height + kBigParametersGap;
        out.hexBox.y = out.parameters.bottom() + kBigHexGap;
        out.hexLabel.y = out.hexBox.y + kBigHexLabelDrop;
    }
    out.clientHeight = in.wheel.height + kClientOverWheel;

    out.recentBoxes = in.big ? 12 : 9;
    out.recentBoxStep = in.big ? kRecentStepBig : kRecentStepNormal;
    out.recentBox = kFirstRecentBox;
    // Nine boxes end at 240 + 8 * 405 + 324 = 3804 and twelve big ones at 240 + 11 * 398 + 324 =
    // 4942; the panel ends 30 below that.
    const double lastBoxBottom =
        kFirstRecentBox.y + (out.recentBoxes - 1) * out.recentBoxStep + kFirstRecentBox.height;
    out.recentPanel = {in.wheel.width + kRecentGap, kRecentTop, kRecentWidth,
                       lastBoxBottom + kRecentBottomGap};

    out.swatch = kSwatch;
    double outerWidth = 0;
    if (in.recentVisible) {
        outerWidth = out.recentPanel.right() + kRecentRight;
        // With a parameter list the swatch takes the list's left edge and width; without one it
        // keeps its width of 800 and is centered on the shades.
        if (in.selectionParametersAvailable != 0) {
            out.swatch.x = in.wheel.x + in.listLeft;
            out.swatch.width = in.listWidth;
        } else {
            out.swatch.x = in.wheel.x + in.shadesLeft + in.shadesWidth / 2 - out.swatch.width / 2;
        }
    } else {
        // Without recent colors the normal swatch ends flush with the right edge of the shades.
        out.swatch.x = in.big ? kBigSwatchLeft
                              : in.wheel.x + in.shadesLeft + in.shadesWidth - out.swatch.width;
        outerWidth = in.wheel.width + kRecentRight;
    }
    out.clientWidth = outerWidth - kDialogBorder;
    out.newLabel = {out.swatch.x, 0, out.swatch.width, kLabelHeight};
    out.currentLabel = out.newLabel;

    out.ok = kOk;
    // Measured from the right edge: a wheel 4470 wide with recent colors gives a client width of
    // 5570 and OK at 2540.
    out.ok.x = out.clientWidth - kOkFromRight;
    // In the narrow dialog OK would start at 1590, close to the hex box that ends at 1512, so it
    // moves right to 1710.
    if (!in.big && !in.recentVisible && in.parametersVisible && in.hexVisible) {
        out.ok.x += kOkShift;
    }

    if (in.parametersVisible) {
        // For a wheel 3750 high the client height is 6250, which puts the swatch at 4318, "new" at
        // 4098 and "current" at 5108.
        out.swatch.y = out.clientHeight - kSwatchAboveBottom;
        out.newLabel.y = out.swatch.y - kNewLabelGap;
        out.currentLabel.y = out.swatch.bottom() + kCurrentLabelGap;
    } else {
        out.compact = true;
        out.labelsBesideSwatch = true;
        // The compact layout replaces the swatch and label places found above, but keeps the
        // client width.
        out.swatch = {in.wheel.x + in.wheelCenterLeft - kCompactSwatchHalfWidth,
                      in.wheel.height + kCompactSwatchTop, kCompactSwatchWidth,
                      kCompactSwatchHeight};
        // Centers the labels on the swatch's height: at 4200, 400 high, a label of 228 starts at
        // 4286.
        const double top = out.swatch.y + (out.swatch.height - in.newLabelHeight) / 2;
        out.currentLabel = {out.swatch.x - in.newLabelWidth - kCompactLabelGap, top,
                            in.newLabelWidth, in.newLabelHeight};
        out.newLabel = {out.swatch.right() + kCompactLabelGap, top, in.newLabelWidth,
                        in.newLabelHeight};
        out.clientHeight = in.wheel.height + kCompactClientOverWheel;
    }

    // Only here is the client height final, since the compact layout has just replaced it.
    out.ok.y = out.clientHeight - out.ok.height - kOkAboveBottom;
    out.cancel = {out.ok.x + kCancelFromOk, out.ok.y, out.ok.width, out.ok.height};
    return out;
}

HintPlacement placeWheelHint(const DialogLayout& layout,
                             const std::function<double(double width, bool smallFont)>& measure) {
    HintPlacement placement;
    // The gap is taken off OK's left edge, and the box then starts at the margin: 300 less a
    // margin of 120 leaves 180 twips free before OK.
    double width =
        layout.ok.x - (layout.hexVisible && !layout.recentVisible ? kHintNarrowGap : kHintWideGap);
    double height = measure(width, false);
    double margin = kHintMargin;
    if (layout.hexVisible || layout.compact) {
        const double above = layout.hexVisible ? layout.hexBox.bottom() : layout.swatch.bottom();
        // With the hex box ending at 5652 and a client height of 6250, 568 twips are left, so a
        // text up to 448 high keeps the normal font. A higher one is measured again at the new
        // width in the small font.
        if (layout.clientHeight - (above + kHintBelowBox) < height + kHintSpare) {
            width = layout.ok.x - kHintNarrowGap;
            placement.smallFont = true;
            height = measure(width, true);
            margin = kHintMarginSmall;
        }
    }
    placement.box = {margin, layout.clientHeight - height - margin, width, height};
    if (layout.hexVisible || layout.compact) {
        // A desktop font taller than the layout allows for: the hint moves down into its
        // margin, and past the dialog's edge if it must, rather than over the box above it.
        const double above = layout.hexVisible ? layout.hexBox.bottom() : layout.swatch.bottom();
        placement.box.y = std::max(placement.box.y, above + kHintClearance);
    }
    return placement;
}

ScreenPoint placePickerDialog(std::optional<ScreenPoint> activeWindow, ScreenPoint pointer,
                              int dialogWidth, int dialogHeight, int screenWidth,
                              int screenHeight) {
    // Near the pointer the dialog starts a little left of it and below it, but not left of pixel
    // 10.
    ScreenPoint at{std::max(pointer.x - 15, 10), pointer.y + 20};
    ScreenPoint anchor = pointer;
    if (activeWindow) {
        at = {activeWindow->x + 100, activeWindow->y + 100};
        anchor = *activeWindow;
    }
    // An anchor beyond the given screen size, as on a further monitor, leaves the place alone. On
    // 1920 by 1080, a window at 1700, 800 and a dialog of 370 by 420 give 1800, 900 first, then
    // 1500, 560.
    if (anchor.x < screenWidth && anchor.y < screenHeight) {
        if (at.y + dialogHeight > screenHeight - 100) {
            at.y = screenHeight - 100 - dialogHeight;
        }
        if (at.x + dialogWidth > screenWidth - 50) {
            at.x = screenWidth - 50 - dialogWidth;
        }
    }
    return at;
}

} // namespace sorvane
