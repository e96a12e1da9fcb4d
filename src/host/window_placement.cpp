/*
 * Works out window, view and gauge geometry as plain arithmetic, with no state and no calls to the
 * window system. Lengths are twips unless a name or comment says pixels, and tppx and tppy (twips
 * per pixel) convert between them. At start a stored geometry, possibly one made by besideMeter,
 * becomes a rectangle in placeMeterWindow; the other functions fit that rectangle to the gauges
 * and the frame.
 */
#include "host/window_placement.h"

#include <cmath>
#include <optional>

namespace sorvane {

// With 15 twips per pixel and a 20 pixel caption: 15 * 20 + 150 = 450.
int captionMarginTwips(float tppy, int captionHeightPx) {
    return static_cast<int>(std::nearbyint(tppy * static_cast<float>(captionHeightPx) + tppy * 10));
}

TwipRect withFrame(const TwipRect& client, const FrameTwips& frame) {
    return {client.left - frame.left, client.top - frame.top,
            client.width + frame.left + frame.right, client.height + frame.top + frame.bottom};
}

TwipRect withoutFrame(const TwipRect& outer, const FrameTwips& frame) {
    return {outer.left + frame.left, outer.top + frame.top, outer.width - frame.left - frame.right,
            outer.height - frame.top - frame.bottom};
}

ViewMargins viewMargins(float tppx, float tppy) {
    // Laid out at 96 dpi, where a pixel is 15 twips: the same pixels at every resolution, as
    // the gauges are sized in pixels. Taken as twips they would make the gauges wider than the
    // window on a denser screen.
    constexpr float kTwipsAt96Dpi = 15;
    return {-15 / kTwipsAt96Dpi * tppx, -30 / kTwipsAt96Dpi * tppy, 605 / kTwipsAt96Dpi * tppx,
            30 / kTwipsAt96Dpi * tppy};
}

// A 9000 twip view at 15 twips per pixel gives 9000 / 2 / 15 - 20 = 280 side by side, or 600 - 40
// = 560 stacked.
float gaugeWidthPixels(float viewWidthTwips, bool sideBySide, float tppx) {
    return sideBySide ? viewWidthTwips / 2 / tppx - 20 : viewWidthTwips / tppx - 40;
}

namespace {

// A stored size the window could not sensibly have (a hand-edited or damaged file) counts as
// absent, so the meter never starts invisible or impossibly large.
std::optional<float> usableSize(std::optional<float> px, float screenPx) {
    // A NaN fails these comparisons too and so counts as absent.
    if (px && *px >= 1 && *px <= 16 * screenPx) {
        return px;
    }
    return std::nullopt;
}

} // namespace

TwipRect placeMeterWindow(const StoredGeometry& stored, const ScreenTwips& screen) {
    const auto widthPx = usableSize(stored.widthPx, screen.width / screen.tppx);
    const auto heightPx = usableSize(stored.heightPx, screen.height / screen.tppy);
    TwipRect r;
    r.width = widthPx ? *widthPx * screen.tppx : kDefaultWidthTwips;
    r.height = heightPx ? *heightPx * screen.tppy : kDefaultHeightTwips;
    // Sizes are settled first because the default position is computed from them. The default top
    // usually overshoots the bottom edge, and the clamp below then sets it.
    r.left = stored.leftPx ? *stored.leftPx * screen.tppx : (screen.width - r.width) / 2;
    r.top = stored.topPx ? *stored.topPx * screen.tppy
                         : screen.height - r.height / 2 - 2.0f * screen.captionMargin;
    if (r.top < 0) {
        r.top = 0;
    }
    // Up to half the window may hang off the left edge, but none of it off the right.
    if (r.left < -(r.width / 2)) {
        r.left = -(r.width / 2);
    }
    if (r.left + r.width > screen.width) {
        r.left = screen.width - r.width;
    }
    if (r.top + r.height > screen.height) {
        r.top = screen.height - r.height - static_cast<float>(screen.captionMargin);
    }
    // Needed again: a window higher than the screen less the caption margin was just pushed above
    // the top edge.
    if (r.top < 0) {
        r.top = 0;
    }
    return r;
}

TwipRect sizedToFace(const TwipRect& bounds, float gw, float gh, float screenHeight) {
    TwipRect r = bounds;
    // For a 400 x 200 face, an 800 x 300 window gets height 800 / 2 / 400 * 200 = 200; a 400 x 600
    // one, stacked, gets 400.
    r.height = r.width > r.height ? (r.width / 2) / gw * gh : r.width / gw * gh * 2;
    if (r.height > screenHeight && screenHeight > 0) {
        // The width is scaled first, while r.height still holds the height that was too large.
        r.width *= screenHeight / r.height;
        r.height = screenHeight;
    }
    return r;
}

std::optional<StoredGeometry> besideMeter(const StoredGeometry& other, float screenWidthPx) {
    if (!other.leftPx || !other.topPx) {
        return std::nullopt;
    }
    const float width = other.widthPx.value_or(kDefaultWidthTwips / 15);
    StoredGeometry beside = other;
    // With width 700 on a 1920 screen, a left of 100 gives 800, since 1500 fits; a left of 800
    // would need 2200, so it gives 100. The result can be negative, as nothing is clamped here.
    beside.leftPx = *other.leftPx + width + width > screenWidthPx ? *other.leftPx - width
                                                                  : *other.leftPx + width;
    return beside;
}

bool outerSizeKept(int requestedWidth, int requestedHeight, int seenWidth, int seenHeight,
                   int frameWidth, int frameHeight) {
    // Without this, an unchanged size would match an empty frame, 0 against 0.
    if (frameWidth == 0 && frameHeight == 0) {
        return false;
    }
    const int grownWidth = seenWidth - requestedWidth;
    const int grownHeight = seenHeight - requestedHeight;
    // For a request of 800 x 600 and a frame of 10 x 40, both 790 x 560 and 810 x 640 match; 790 x
    // 640 does not, as the signs differ.
    return (grownWidth == frameWidth && grownHeight == frameHeight) ||
           (grownWidth == -frameWidth && grownHeight == -frameHeight);
}

} // namespace sorvane
