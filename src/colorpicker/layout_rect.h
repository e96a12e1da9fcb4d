#pragma once

namespace sorvane {

// A control's box: in pixels where the toolkit places it, in twips where the dialog's layout
// is worked out.
template <typename Unit> struct LayoutRect {
    Unit x{};
    Unit y{};
    Unit width{};
    Unit height{};
    Unit right() const { return x + width; }
    Unit bottom() const { return y + height; }
};

using PixelRect = LayoutRect<int>;
// Twips: 15 to a pixel at 96 dpi.
using TwipRect = LayoutRect<double>;

} // namespace sorvane
