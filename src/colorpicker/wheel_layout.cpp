/*
 * Turns a requested size into one the wheel control can take, then places its parts in it.
 * fixWheelSize settles width and height first; layoutWheel expects that result and does not check
 * it. Both get the strip beside the disc from stripWidth, and twips become pixels through
 * twipsPerPixel.
 */
#include "colorpicker/wheel_layout.h"

#include "colorpicker/color_conversions.h"
#include "platform/screen_metrics.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

namespace {

// Twips of the layout, 15 to a pixel at 96 dpi.
constexpr double kTallControl = 2400; // from this height on, the wider strip
constexpr double kStripWide = 580;    // strip beyond the slider picture, tall control
constexpr double kStripNarrow = 380;  // and otherwise
constexpr double kMinHeightWithControls = 3700;
constexpr double kMinHeightOverStrip = 300;
constexpr double kWidthTolerance = 19.5; // 1.3 pixels at 96 dpi
constexpr double kShadesGapWide = 150;
constexpr double kShadesGapNarrow = 30;
constexpr double kShadesWidthWide = 280;
constexpr double kShadesWidthNarrow = 200;
constexpr double kSliderGap = 25;
constexpr double kListWidth = 900;
constexpr double kListHeight = 315;
constexpr double kListGap = 45;
constexpr double kCheckLeft = 90;
constexpr double kSystemListWidth = 900;

// The result is fractional: with a 9 pixel slider at 15 twips to a pixel it is 34.33 below a
// height of 160 and 47.67 from there on.
double stripWidth(int height, const WheelLayoutInput& in) {
    const double tpp = in.twipsPerPixel;
    return in.sliderWidth + (height >= kTallControl / tpp ? kStripWide : kStripNarrow) / tpp;
}

} // namespace

void fixWheelSize(int& width, int& height, const WheelLayoutInput& in) {
    const double tpp = in.twipsPerPixel;
    // Each change of size starts the rules over, as a resize does, until the size holds.
    for (int round = 0; round < 8; ++round) {
        const double d = stripWidth(height, in);
        // -1 marks a side that no rule has changed in this round.
        double newWidth = -1;
        double newHeight = -1;
        if (width - d > height + 1) {
            newHeight = width - d;
        }
        double h = newHeight >= 0 ? newHeight : height;
        // Ties go to the even number, so 251 and 253 both become 252.
        if (static_cast<long>(roundHalfEven(h)) % 2 != 0) {
            newHeight = 2 * static_cast<double>(roundHalfEven(h / 2));
            h = newHeight;
        }
        // Minimum heights round up, so a size that a pixel cannot hold does not come back.
        if (in.bottomControls && h + 1 < kMinHeightWithControls / tpp) {
            // At 15 twips to a pixel 246.67 becomes 247, and the next round makes that the even
            // 248.
            newHeight = std::ceil(kMinHeightWithControls / tpp);
            h = newHeight;
        }
        if (h < d + kMinHeightOverStrip / tpp) {
            newHeight = std::ceil(d + kMinHeightOverStrip / tpp);
            h = newHeight;
        }
        if (width + 1 < d + h) {
            newWidth = d + h;
        }
        // The strip has a fraction while width is whole, so an exact match cannot be asked for;
        // the tolerance lets the loop settle.
        if (std::abs(width - (d + h)) > kWidthTolerance / tpp) {
            newWidth = static_cast<double>(roundHalfEven(d + h));
        }
        if (newWidth < 0 && newHeight < 0) {
            return;
        }
        // A change of one side carries the other along: with a strip of 47.67, 300 x 300 becomes
        // 348 x 300 and 300 x 200 becomes 300 x 252.
        if (newHeight < 0) {
            newHeight = newWidth - d;
        }
        if (newWidth < 0) {
            newWidth = d + newHeight;
        }
        width = static_cast<int>(roundHalfEven(newWidth));
        height = static_cast<int>(roundHalfEven(newHeight));
    }
}

WheelLayout layoutWheel(int width, int height, const WheelLayoutInput& in) {
    const double tpp = in.twipsPerPixel;
    const bool tall = height >= kTallControl / tpp;
    const auto inPixels = [tpp](double twips) { return pixels(twips, tpp, Halves::ToEven); };
    WheelLayout layout;
    layout.width = width;
    layout.height = height;
    layout.strip = stripWidth(height, in);
    layout.disc = {0, 0, height, height};

    const int listHeight = inPixels(kListHeight);
    layout.shades.x = layout.disc.width + inPixels(tall ? kShadesGapWide : kShadesGapNarrow);
    layout.shades.y = in.sliderPointerHeight / 2;
    layout.shades.width = inPixels(tall ? kShadesWidthWide : kShadesWidthNarrow);
    layout.shades.height =
        std::max(2, height - in.sliderPointerHeight -
                        (in.listAvailable ? listHeight + inPixels(kListGap) : 0));

    layout.slider.x = layout.shades.right() + inPixels(kSliderGap);
    layout.slider.y = 0;
    layout.slider.width = in.sliderWidth;
    // The - 1 makes the tip travel from the bar's first row to its last: a bar 200 high and a
    // pointer of 14 give 213, so sliderPointerY runs from row 7 to row 206.
    layout.slider.height = layout.shades.height + in.sliderPointerHeight - 1;

    layout.list.width = inPixels(kListWidth);
    layout.list.height = listHeight;
    // Aligned with the bar's right edge, the list reaches back under the disc's square, by 31
    // pixels in a tall control at 15 twips to a pixel.
    layout.list.x = layout.shades.right() - layout.list.width;
    layout.list.y = height - listHeight;

    layout.check = {inPixels(kCheckLeft), inPixels(kCheckLeft), 0, 0};
    layout.systemList = {layout.check.x, layout.list.y, inPixels(kSystemListWidth), listHeight};
    return layout;
}

} // namespace sorvane
