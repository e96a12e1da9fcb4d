#pragma once

#include <optional>

namespace sorvane {

// A window rectangle in twips, single precision as the window code keeps it.
struct TwipRect {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
};

struct ScreenTwips {
    float tppx = 15;
    float tppy = 15;
    float width = 1920 * 15.0f;
    float height = 1080 * 15.0f;
    int captionMargin = 0;
};

// The stored geometry in pixels; absent values take their defaults.
struct StoredGeometry {
    std::optional<float> widthPx;
    std::optional<float> heightPx;
    std::optional<float> leftPx;
    std::optional<float> topPx;
};

// The meter's size when none is stored: 928 / 1.34 by 479 / 1.34 pixels at 96 dpi. Held as a
// length on the screen rather than a count of pixels, so that a denser screen shows the meter
// as large as a 96-dpi one does, in more pixels.
constexpr float kDefaultWidthTwips = 928 / 1.34f * 15;
constexpr float kDefaultHeightTwips = 479 / 1.34f * 15;

// Where the meter window goes at start: stored values or defaults (centred horizontally,
// near the bottom), then clamped so the window stays reachable.
TwipRect placeMeterWindow(const StoredGeometry& stored, const ScreenTwips& screen);

// The window's rectangle once its height follows a gauge face of gw x gh pixels: the gauges
// side by side while the window is wider than high, stacked otherwise. A height beyond the
// screen's is brought down to it, and the width with it, so the gauges keep their proportions
// and no size the screen cannot hold is shown or stored.
TwipRect sizedToFace(const TwipRect& bounds, float gw, float gh, float screenHeight);

// Where a meter that has no place of its own yet goes beside another meter's stored place: to
// its right, or to its left where the screen (screenWidthPx wide) ends first; the same size.
// Nothing when the other meter has no place stored either.
std::optional<StoredGeometry> besideMeter(const StoredGeometry& other, float screenWidthPx);

// The frame around the client area, in twips on each side.
struct FrameTwips {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

// The window's outer rectangle around a client area, and the client area inside one: showing
// and hiding the frame go through these, so the client area (the gauges) never moves.
TwipRect withFrame(const TwipRect& client, const FrameTwips& frame);
TwipRect withoutFrame(const TwipRect& outer, const FrameTwips& frame);

// Whether the window manager, adding or taking away its frame, kept the window's outer size at
// the client size that was asked for (some managers frame a window inside the rectangle it had,
// and unframe it into the whole rectangle): the client area then differs from the request by
// exactly the frame, on both axes. Sizes and the frame's widths (left + right, top + bottom) in
// pixels; an empty frame never counts.
bool outerSizeKept(int requestedWidth, int requestedHeight, int seenWidth, int seenHeight,
                   int frameWidth, int frameHeight);

// Where the page's view lies in the window, in twips: its top-left corner relative to the
// client area's, and how much wider and (with the frame shown) higher than the client area it
// is, so that the part of it beyond the gauges lies outside the window.
struct ViewMargins {
    float left = 0;
    float top = 0;
    float extraWidth = 0;
    float extraHeightFramed = 0;
};
ViewMargins viewMargins(float tppx, float tppy);

// Each gauge's width in pixels in a view this wide, as the page is scaled to it: side by side
// half the view less 20 pixels, stacked the whole view less 40.
float gaugeWidthPixels(float viewWidthTwips, bool sideBySide, float tppx);

// Caption margin in twips: caption height plus ten pixels, rounded half to even.
int captionMarginTwips(float tppy, int captionHeightPx);

} // namespace sorvane
