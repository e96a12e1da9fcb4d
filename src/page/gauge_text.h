#pragma once

#include "page/page_color.h"
#include "page/skin_image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

// pad(width, text, fill): fill characters in front until the text is width characters long.
std::string pad(std::size_t width, std::string text, std::string_view fill);

// The date as the left gauge shows it, from the locale's long date with the weekday: the
// first two ", " lose their space, the first two double spaces become single, and the part
// before the first comma (the weekday) is dropped.
std::string gaugeDateText(std::string_view localeText);

// The locale's long date with weekday ("Friday, December 12, 2025") and its time with
// seconds ("6:04:05 PM", or 24-hour where the locale has no AM and PM), local time.
std::string localeLongDate(std::int64_t epochMs);
std::string localeTime(std::int64_t epochMs);

// One gauge text as the page draws it: four faint grey shadows three pixels around it (or,
// given a halo color, a soft outline in it), then the text in its color, centred on x with
// its baseline on y. The drawing is kept as a small
// surface and redrawn only when the text, the color or the size changes: the clock changes
// once a second, frames come sixty times as often.
class GaugeText {
public:
    // Paints the text onto cr (its current transformation) at full strength.
    void draw(cairo_t* cr, const std::string& text, double fontPixels, const PageColor& color,
              double x, double y, const std::optional<PageColor>& halo = std::nullopt);
    // Where the last drawing covered, in cr's coordinates; empty before one.
    double left() const { return drawnLeft_; }
    double top() const { return drawnTop_; }
    int width() const;
    int height() const;

private:
    void render(const std::string& text, double fontPixels, const PageColor& color, double x,
                const std::optional<PageColor>& halo);

    SurfacePtr sprite_;
    std::string text_;
    double fontPixels_ = -1;
    PageColor color_;
    double fraction_ = -1;
    std::optional<PageColor> halo_;
    double drawnLeft_ = 0;
    double drawnTop_ = 0;
    // Where the anchor (x, baseline) lies in the sprite.
    double anchorX_ = 0;
    double anchorY_ = 0;
};

} // namespace sorvane
