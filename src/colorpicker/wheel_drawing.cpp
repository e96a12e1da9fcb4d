/*
 * Draws the color wheel's shades bar, slider pointer and wheel pointer, and works out where the
 * two pointers go. drawShades asks shadeAt for the color of each row, and drawSliderPointer takes
 * its tip row from sliderPointerY. For the wheel, placePointer yields a point on the disc and
 * pointerInk an ink, which the caller hands to drawWheelPointer. Nothing is kept between calls.
 */
#include "colorpicker/wheel_drawing.h"

#include "colorpicker/color_disc.h"
#include "colorpicker/wheel_parameters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>

namespace sorvane {

namespace {

void clear(const Cairo::RefPtr<Cairo::ImageSurface>& surface, OleColor back) {
    auto cr = Cairo::Context::create(surface);
    cr->set_source_rgb(redOf(back) / 255.0, greenOf(back) / 255.0, blueOf(back) / 255.0);
    cr->paint();
}

// t is the share of the ramped parameter's maximum, 0 at the bottom of the bar. The drawFixed flag
// matters for hue and the RGB components; the lightness and saturation ramps use the pointer's
// other two values either way.
OleColor shadeAt(const ShadesInput& in, double t) {
    const ColorSystemScale& scale = colorSystemScale(in.system);
    const HlsValues& p = in.pointer;
    switch (in.selection) {
    case kHue: {
        // HSL hues are made whole so that the equality test with 160 below can hold; fractions
        // would mostly step past it.
        const double hue =
            in.system == kHsl ? static_cast<double>(roundHalfEven(t * scale.hMax)) : t * scale.hMax;
        // A gray's hue is 160: with no saturation that line shows black, marking where it is.
        if (in.system == kHsl && !in.drawFixed && roundHalfEven(p.saturation) == 0 && hue == 160) {
            return 0;
        }
        return in.drawFixed
                   ? colorFromHls(in.system, hue, scale.fixedLightness, scale.fixedSaturation)
                   : colorFromHls(in.system, hue, p.lightness, p.saturation);
    }
    case kLightness:
        return colorFromHls(in.system, p.hue, t * scale.lMax, p.saturation);
    case kSaturation:
        return colorFromHls(in.system, p.hue, p.lightness, t * scale.sMax);
    default: {
        // The ramped component runs over the other two as they are (fixed drawing) or over 0.
        int channels[3] = {in.drawFixed ? in.red : 0, in.drawFixed ? in.green : 0,
                           in.drawFixed ? in.blue : 0};
        channels[in.selection - kRed] = static_cast<int>(roundHalfEven(t * 255));
        return rgbColor(channels[0], channels[1], channels[2]);
    }
    }
}

} // namespace

void drawShades(const Cairo::RefPtr<Cairo::ImageSurface>& bar, const ShadesInput& input) {
    clear(bar, input.back);
    const int height = bar->get_height();
    // A height of 102 gives n = 100: rows 1 to 100 are painted, and rows 0 and 101 stay
    // background. Columns run from 1 to w - 1 in the same way.
    const int n = height - 2;
    const int w = bar->get_width() - 1;
    if (n <= 0 || w <= 1) {
        return;
    }
    // Cairo needs flush before its pixels are written directly and mark_dirty afterwards, or it
    // may work from stale contents.
    bar->flush();
    for (int i = 0; i < n; ++i) {
        const OleColor color = shadeAt(input, static_cast<double>(i) / n);
        const std::uint32_t pixel =
            static_cast<std::uint32_t>(redOf(color) << 16 | greenOf(color) << 8 | blueOf(color));
        auto* line =
            reinterpret_cast<std::uint32_t*>(bar->get_data() + (n - i) * bar->get_stride());
        std::fill(line + 1, line + w, pixel);
    }
    bar->mark_dirty();
}

int sliderPointerY(int height, int pointerHeight, SliderRange range) {
    // An empty or reversed range gets a span of 1, so the division below never divides by zero.
    if (range.minimum >= range.maximum) {
        range.maximum = range.minimum + 1;
    }
    // Half the pointer's height stays free at both ends. Height 114, pointer 14, range 0 to 100
    // and position 50 give 100 / 100 * 50 + 7 = row 57.
    return static_cast<int>(roundHalfEven(static_cast<double>(height - pointerHeight) /
                                              (range.maximum - range.minimum) *
                                              (range.position - range.minimum) +
                                          pointerHeight / 2.0));
}

void drawSliderPointer(const Cairo::RefPtr<Cairo::ImageSurface>& picture, int pointerHeight,
                       SliderRange range, OleColor back) {
    clear(picture, back);
    const int y0 = sliderPointerY(picture->get_height(), pointerHeight, range);
    const double right = static_cast<double>(roundHalfEven(picture->get_width() - 2.0));
    const double half = pointerHeight / 2.0;
    auto cr = Cairo::Context::create(picture);
    cr->set_antialias(Cairo::ANTIALIAS_NONE);
    cr->set_line_width(1);
    // Through pixel centres, so the outline covers the corner pixels themselves.
    cr->move_to(0.5, y0 + 0.5);
    cr->line_to(right + 0.5, static_cast<double>(roundHalfEven(y0 - half)) + 0.5);
    cr->line_to(right + 0.5, static_cast<double>(roundHalfEven(y0 + half)) + 0.5);
    cr->close_path();
    cr->set_source_rgb(110 / 255.0, 110 / 255.0, 110 / 255.0);
    cr->fill_preserve();
    cr->set_source_rgb(0, 0, 1);
    cr->stroke();
}

PointerInk pointerInk(int pixelLuma, double insideRim, double armLength) {
    if (pixelLuma > 200) {
        return PointerInk::Invert;
    }
    if (pixelLuma > 110) {
        return PointerInk::Black;
    }
    // With arms of 6 pixels, a luma of 80 gets white from 9 pixels inside the rim and inverts
    // nearer to it; below 50 it inverts anywhere.
    return pixelLuma >= 50 && insideRim >= 1.5 * armLength ? PointerInk::White : PointerInk::Invert;
}

void drawWheelPointer(const Cairo::RefPtr<Cairo::Context>& cr, int x, int y, PointerInk ink,
                      int reach, int armLength) {
    cr->save();
    cr->set_antialias(Cairo::ANTIALIAS_NONE);
    if (ink == PointerInk::Invert) {
        cr->set_operator(static_cast<Cairo::Operator>(CAIRO_OPERATOR_DIFFERENCE));
        cr->set_source_rgb(1, 1, 1);
    } else {
        const double level = ink == PointerInk::White ? 1 : 0;
        cr->set_source_rgb(level, level, level);
    }
    // The + 1 makes opposite arms mirror each other: with x = 50, reach 10 and arms of 4, columns
    // 40 to 43 and 57 to 60 are filled.
    cr->rectangle(x - reach, y, armLength, 1);
    cr->rectangle(x + reach - armLength + 1, y, armLength, 1);
    cr->rectangle(x, y - reach, 1, armLength);
    cr->rectangle(x, y + reach - armLength + 1, 1, armLength);
    cr->fill();
    cr->restore();
}

std::optional<PointerPoint> placePointer(const ColorDisc& disc, const PointerTarget& target) {
    const double cx = disc.centerX();
    const double cy = disc.centerY();
    if (target.color == 0x808080) {
        return PointerPoint{cx, cy};
    }
    // The angle runs backwards, so with y counting down a growing axial value moves
    // counterclockwise: a quarter of axialMax gives 1.5 pi, straight above the centre.
    const double angle = (1 - target.axial / target.axialMax) * 2 * std::numbers::pi;
    const double share = target.radial / target.radialMax;
    const auto at = [&](double distance) {
        return PointerPoint{std::trunc(distance * std::cos(angle) + cx),
                            std::trunc(distance * std::sin(angle) + cy)};
    };
    PointerPoint point = at(share * disc.radius());
    if (!disc.onDisc(point.x, point.y)) {
        std::optional<PointerPoint> found;
        // Truncation can leave a rim point just outside. Stepping down and right helps at the
        // upper left, the shorter distances elsewhere; the first candidate on the disc wins.
        for (const PointerPoint& next :
             {PointerPoint{point.x + 1, point.y + 1}, PointerPoint{point.x + 2, point.y + 2},
              at(share * disc.diameter() * 0.99 / 2), at(share * disc.diameter() * 0.98 / 2)}) {
            if (disc.onDisc(next.x, next.y)) {
                found = next;
                break;
            }
        }
        if (!found) {
            return std::nullopt;
        }
        point = *found;
    }
    // Snap to the nearest pixel of the reference picture that shows this color (or the closest
    // color within ten steps), so the pointer sits where a click would pick it up again.
    int best = 11;
    double bestDistance = 0;
    PointerPoint snap{0, 0};
    for (int i = -10; i <= 10; ++i) {
        for (int j = -10; j <= 10; ++j) {
            const double x = point.x + i;
            const double y = point.y + j;
            if (!disc.onDisc(x, y)) {
                continue;
            }
            const OleColor there = disc.referenceColorAt(x, y);
            const int difference = std::abs(redOf(there) - redOf(target.rgb)) +
                                   std::abs(greenOf(there) - greenOf(target.rgb)) +
                                   std::abs(blueOf(there) - blueOf(target.rgb));
            const double distance = std::sqrt(static_cast<double>(i * i + j * j));
            // Color comes before distance: a difference of 1 ten pixels away beats a 2 right here,
            // and equal differences go to the nearer pixel.
            if (difference < best || (difference == best && distance < bestDistance)) {
                best = difference;
                bestDistance = distance;
                snap = {static_cast<double>(i), static_cast<double>(j)};
            }
        }
    }
    if (best <= 10) {
        point.x += snap.x;
        point.y += snap.y;
    }
    return point;
}

} // namespace sorvane
