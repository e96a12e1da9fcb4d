#pragma once

#include "colorpicker/layout_rect.h"

#include <functional>
#include <optional>

namespace sorvane {

// What the dialog's layout depends on: its settings and where the wheel put its parts.
struct DialogLayoutInput {
    bool big = false;
    bool recentVisible = true;
    bool parametersVisible = true;
    bool hexVisible = true;
    int selectionParametersAvailable = 1;
    TwipRect wheel;        // after the wheel fixed its size
    double shadesLeft = 0; // the wheel's layout readers
    double shadesWidth = 0;
    double listLeft = 0;
    double listWidth = 0;
    double wheelCenterLeft = 0;
    double newLabelWidth = 804; // lblNew in the compact layout, as it sizes itself
    double newLabelHeight = 228;
};

struct DialogLayout {
    double clientWidth = 0;
    double clientHeight = 0;
    bool compact = false;
    bool recentVisible = true;
    bool parametersVisible = true;
    bool hexVisible = true;
    TwipRect wheel;
    TwipRect recentPanel;
    int recentBoxes = 9;
    TwipRect recentBox; // the first box; each further one boxStep lower
    double recentBoxStep = 405;
    TwipRect parameters;
    TwipRect swatch;
    TwipRect newLabel;
    TwipRect currentLabel;
    bool labelsBesideSwatch = false; // compact: "current" left of the swatch, "new" right of it
    TwipRect hexLabel;
    TwipRect hexBox;
    TwipRect ok;
    TwipRect cancel;
};

// The dialog's layout for its size and the parts it shows.
DialogLayout layoutPickerDialog(const DialogLayoutInput& input);

// Where the wheel hint goes: left of OK, along the dialog's bottom, in the small font when the
// room under the hex box (or the compact swatch) is too low for it. measure gives the text's
// height for a width, in the normal or the small font.
struct HintPlacement {
    TwipRect box;
    bool smallFont = false;
};
HintPlacement placeWheelHint(const DialogLayout& layout,
                             const std::function<double(double width, bool smallFont)>& measure);

// The panel of numeric boxes: labels and boxes of the left (red, green, blue) and the right
// (hue, saturation, lightness) column, row 0 to 2, inside the panel.
TwipRect parameterLabelBox(int column, int row);
TwipRect parameterTextBox(int column, int row);

// Where the dialog goes on the screen, in pixels: 100 right of and below the active window's
// corner, or near the pointer when no window is active; kept off the screen's bottom 100 and
// right 50 pixels when that window's corner (or the pointer) is on the screen.
struct ScreenPoint {
    int x = 0;
    int y = 0;
};
ScreenPoint placePickerDialog(std::optional<ScreenPoint> activeWindow, ScreenPoint pointer,
                              int dialogWidth, int dialogHeight, int screenWidth, int screenHeight);

} // namespace sorvane
