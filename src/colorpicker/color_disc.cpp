/*
 * Renders a round color field into two Cairo pictures of equal size and tells callers which color
 * or table value lies under a pixel. buildGeometry marks the covered pixels and collects the rim,
 * buildTables gives each covered pixel an angle-based and a distance-based value and paints the
 * reference picture, and recolor turns those stored values into the shown colors and blends the
 * rim last. That order is needed: recolor builds missing or outdated tables itself, but does
 * nothing until there is geometry.
 */
#include "colorpicker/color_disc.h"

#include "colorpicker/wheel_parameters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorvane {

namespace {

// Image surfaces hold 0x00RRGGBB in each 32-bit word, which lies in memory as blue, green, red
// and one unused byte: the byte order the disc's pictures have always had. Colors are
// 0x00BBGGRR, so the channels swap on the way in and out.
std::uint32_t toPixel(OleColor rgb) {
    // Pure red, 0x000000FF as a color, becomes the word 0x00FF0000.
    return static_cast<std::uint32_t>(redOf(rgb) << 16 | greenOf(rgb) << 8 | blueOf(rgb));
}

OleColor fromPixel(std::uint32_t pixel) {
    return rgbColor(static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(pixel >> 8 & 0xFF),
                    static_cast<int>(pixel & 0xFF));
}

int limitByte(double value) {
    // Rounding comes before the clamp and sends halves to the even number: 126.5 gives 126, 127.5
    // gives 128, and 255.4 stays at 255.
    return static_cast<int>(std::clamp(roundHalfEven(value), 0L, 255L));
}

// The disc's pixel for an axial and radial value with the selection parameter at value.
OleColor discColor(int selection, int system, double selected, double axial, double radial) {
    // The axial value takes the first free argument and the radial value the second, so with
    // lightness selected the angle runs through hue and the distance through saturation. This must
    // agree with axialParameterOf and radialParameterOf, whose maxima scale the two values in
    // buildTables.
    switch (selection) {
    case kHue:
        return colorFromHls(system, selected, axial, radial);
    case kLightness:
        return colorFromHls(system, axial, selected, radial);
    case kSaturation:
        return colorFromHls(system, axial, radial, selected);
    case kRed:
        return rgbColor(limitByte(selected), limitByte(axial), limitByte(radial));
    case kGreen:
        return rgbColor(limitByte(axial), limitByte(selected), limitByte(radial));
    default:
        return rgbColor(limitByte(axial), limitByte(radial), limitByte(selected));
    }
}

// The selection parameter's value in the reference picture.
double fixedValue(int selection, int system) {
    const ColorSystemScale& scale = colorSystemScale(system);
    switch (selection) {
    case kHue:
        return scale.fixedHue;
    case kLightness:
        return scale.fixedLightness;
    case kSaturation:
        return scale.fixedSaturation;
    default:
        // For red, green and blue the reference picture leaves the selected channel at 0, the same
        // value recolor uses for them when drawFixed is set.
        return 0;
    }
}

} // namespace

ColorDisc::ColorDisc() = default;

std::uint32_t* ColorDisc::row(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int y) const {
    // The stride counts bytes, so it is applied to the byte pointer before the cast to 32-bit
    // words.
    return reinterpret_cast<std::uint32_t*>(surface->get_data() + y * surface->get_stride());
}

void ColorDisc::buildGeometry(int width, int height, OleColor back) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The disc leaves eight pixels of the width free. The lower limit of 0 keeps a tiny picture
    // from producing a negative diameter, which hasGeometry would read as no geometry.
    const int diameter = std::max(0, static_cast<int>(roundHalfEven(width - 8.0)));
    // The background is not compared, so a new one takes effect here only after forgetGeometry,
    // whose -1 matches no computed diameter.
    if (diameter == diameter_ && width == width_ && height == height_) {
        return;
    }
    width_ = width;
    height_ = height;
    back_ = back;
    cx_ = static_cast<int>(roundHalfEven(width / 2.0));
    cy_ = static_cast<int>(roundHalfEven(height / 2.0));
    diameter_ = diameter;
    radius_ = static_cast<int>(roundHalfEven(diameter / 2.0));

    // The circle is centred one pixel up and left of (cx, cy), where the drawing primitive
    // has always put it; the tables measure from (cx, cy).
    const double ox = width / 2.0 - 1;
    const double oy = height / 2.0 - 1;
    const double r = radius_;
    mask_.assign(static_cast<std::size_t>(width) * height, 0);
    std::vector<std::uint8_t> outline(mask_.size(), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double distance = std::hypot(x - ox, y - oy);
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            // Pixel centres within half a pixel of the circle line count, as a filled circle
            // with its one-pixel border covers them.
            mask_[i] = (x - ox) * (x - ox) + (y - oy) * (y - oy) <= r * r + r ? 1 : 0;
            // The outline is a band 2.5 pixels to either side of the circle line. With a radius of
            // 46 it runs from 43.5 to 48.5 while the mask ends near 46.5, which leaves about two
            // pixels outside the disc for the rim.
            outline[i] = std::abs(distance - r) <= 2.5 ? 1 : 0;
        }
    }

    reference_ = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, width, height);
    display_ = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, width, height);
    // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards, or
    // it may work from stale contents.
    reference_->flush();
    const std::uint32_t backPixel = toPixel(back);
    for (int y = 0; y < height; ++y) {
        std::fill_n(row(reference_, y), width, backPixel);
    }
    reference_->mark_dirty();
    // Old entries point into pictures of the former size. Clearing them and tablesComputed_ makes
    // the next recolor build the tables again.
    pixels_.clear();
    tableIndex_.assign(mask_.size(), -1);
    tablesComputed_ = false;
    findRim(outline);
}

void ColorDisc::findRim(const std::vector<std::uint8_t>& outline) {
    // The first outline pixel on the diagonal up from the bottom-left corner lies on the
    // outline's outer edge, outside the disc; the rim is everything outside the disc that
    // connects to it.
    int startX = -1;
    int startY = -1;
    for (int i = 0; i < width_ && height_ - 2 - i >= 0; ++i) {
        const int y = height_ - 2 - i;
        if (outline[static_cast<std::size_t>(y) * width_ + i] != 0) {
            startX = i;
            startY = y;
            break;
        }
    }
    if (startX < 0) {
        return; // no rim: the disc shows without a smoothed edge (or with the last one)
    }
    rim_.clear();
    const double ox = width_ / 2.0 - 1;
    const double oy = height_ / 2.0 - 1;
    // Distances here are in hundredths of a pixel, and fading starts 0.55 pixel outside the
    // radius.
    const double edge = 100.0 * radius_ + 55;
    std::vector<std::uint8_t> reached(outline.size(), 0);
    std::vector<std::pair<int, int>> pending{{startX, startY}};
    reached[static_cast<std::size_t>(startY) * width_ + startX] = 1;
    while (!pending.empty()) {
        // Taking the newest entry makes the walk depth-first and fixes the order of rim_. blendRim
        // reads and writes the same picture in that order, so another order would give other
        // colors.
        const auto [x, y] = pending.back();
        pending.pop_back();
        const double d = 100.0 * std::hypot(x - ox, y - oy);
        // Each hundredth beyond the edge costs 1.5 of coverage: one whole pixel gives a fade of
        // 150 and an alpha of 105, and from 1.7 pixels on the alpha is 0.
        const long fade = roundHalfEven(1.5 * static_cast<double>(roundHalfEven(d - edge)));
        rim_.push_back({x, y, 255 - static_cast<int>(std::clamp(fade, 0L, 255L))});
        for (int ny = y - 1; ny <= y + 1; ++ny) {
            for (int nx = x - 1; nx <= x + 1; ++nx) {
                if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_) {
                    continue;
                }
                const std::size_t i = static_cast<std::size_t>(ny) * width_ + nx;
                if (outline[i] != 0 && mask_[i] == 0 && reached[i] == 0) {
                    // Marked when queued, not when taken out, so a pixel reached from several
                    // neighbors enters the rim once.
                    reached[i] = 1;
                    pending.emplace_back(nx, ny);
                }
            }
        }
    }
}

void ColorDisc::buildTables(int selection, int system) {
    // Without geometry there are no surfaces to write to.
    if (!hasGeometry()) {
        return;
    }
    // Remembered so that recolor can tell when the tables no longer fit the requested choice.
    selection_ = selection;
    system_ = system;
    const int axialMax = parameterMax(axialParameterOf(selection), system);
    const int radialMax = parameterMax(radialParameterOf(selection), system);
    const double selected = fixedValue(selection, system);
    pixels_.clear();
    std::fill(tableIndex_.begin(), tableIndex_.end(), -1);
    reference_->flush();
    for (int y = 0; y < height_; ++y) {
        std::uint32_t* line = row(reference_, y);
        for (int x = 0; x < width_; ++x) {
            const std::uint32_t index = static_cast<std::uint32_t>(y * width_ + x);
            if (mask_[index] == 0) {
                continue;
            }
            const double dx = x - cx_;
            // Rows grow downward, so the difference is turned round to make angles run
            // counterclockwise from the right.
            const double dy = cy_ - y;
            // A dx of 0 would divide by zero, so it takes 90 degrees at once; the center pixel
            // gets 90 too.
            double angle = dx == 0 ? 90 : std::atan(dy / dx) * 180 / std::numbers::pi;
            if (dy < 0) {
                // atan covers only the right half, and the additions restore the quadrant. With
                // (dx, dy) of (3, -3), -45 becomes 315; (-3, -3) goes from 45 to 225; straight
                // down goes from 90 to 270.
                angle += dx < 1 ? 180 : 360;
            } else if (dx < 0) {
                angle += 180;
            }
            const double distance = std::sqrt(dx * dx + dy * dy);
            const double axial = angle / 360 * axialMax;
            // The distance is scaled so that the radius reaches radialMax: with a diameter of 92
            // and a maximum of 255, distance 23 gives 127.5 and so 127. The center gets 1 rather
            // than 0, and pixels beyond the radius, which exist because the circle is drawn off
            // the measuring center, stay at the maximum.
            const double radial = std::clamp(std::floor(distance / diameter_ * radialMax * 2), 1.0,
                                             static_cast<double>(radialMax));
            tableIndex_[index] = static_cast<int>(pixels_.size());
            // The offset counts words by stride, not by width. recolor applies it to the shown
            // picture, which works because both surfaces have the same format and width.
            const auto word = static_cast<std::uint32_t>(y * (reference_->get_stride() / 4) + x);
            pixels_.push_back({word, axial, radial});
            line[x] = toPixel(discColor(selection, system, selected, axial, radial));
        }
    }
    reference_->mark_dirty();
    reference_->flush();
    display_->flush();
    for (int y = 0; y < height_; ++y) {
        // Whole rows are copied, so the background around the disc arrives too and earlier rim
        // blending is wiped out.
        std::copy_n(row(reference_, y), width_, row(display_, y));
    }
    display_->mark_dirty();
    tablesComputed_ = true;
}

void ColorDisc::recolor(const DiscColoring& coloring) {
    if (!tablesComputed_ || coloring.selection != selection_ || coloring.system != system_) {
        buildTables(coloring.selection, coloring.system);
    }
    // Still unset when buildTables found no geometry.
    if (!tablesComputed_) {
        return;
    }
    double selected = 0;
    switch (coloring.selection) {
    case kHue:
        // Hue follows the current color even when drawFixed is set, unlike the other parameters.
        selected = coloring.current.hue;
        break;
    case kLightness:
        selected = coloring.drawFixed ? fixedValue(kLightness, coloring.system)
                                      : coloring.current.lightness;
        break;
    case kSaturation:
        selected = coloring.drawFixed ? fixedValue(kSaturation, coloring.system)
                                      : coloring.current.saturation;
        break;
    case kRed:
        selected = coloring.drawFixed ? 0 : coloring.red;
        break;
    case kGreen:
        selected = coloring.drawFixed ? 0 : coloring.green;
        break;
    default:
        selected = coloring.drawFixed ? 0 : coloring.blue;
        break;
    }
    // In HSL a saturation of 0 makes every hue gray, and the one hue that grays carry is drawn
    // black, so the disc still shows where the hue would be.
    const bool blackRay = coloring.selection == kSaturation && coloring.system == kHsl &&
                          roundHalfEven(selected) == 0;
    display_->flush();
    auto* words = reinterpret_cast<std::uint32_t*>(display_->get_data());
    for (const DiscPixel& pixel : pixels_) {
        OleColor color = 0;
        // With saturation selected the axial value is the hue, so every pixel whose hue rounds to
        // 160 stays black, such as one at 159.6.
        if (!(blackRay && roundHalfEven(pixel.axial) == 160)) {
            color = discColor(selection_, system_, selected, pixel.axial, pixel.radial);
        }
        words[pixel.word] = toPixel(color);
    }
    // The rim averages the disc's colors, so it has to come after they are written.
    blendRim(coloring.back);
    display_->mark_dirty();
}

void ColorDisc::blendRim(OleColor back) {
    auto* data = display_->get_data();
    const int stride = display_->get_stride();
    const auto pixelAt = [data, stride](int x, int y) -> std::uint32_t& {
        return reinterpret_cast<std::uint32_t*>(data + y * stride)[x];
    };
    const int backChannels[3] = {redOf(back), greenOf(back), blueOf(back)};
    // The first pass averages disc pixels only, carrying the new colors outward. The later two
    // count all neighbors inside the picture, the pixel itself and the background included, which
    // smooths the step. Results are written in place, so later rim pixels see those already
    // blended.
    for (int pass = 0; pass < 3; ++pass) {
        for (const RimPixel& rim : rim_) {
            long sums[3] = {0, 0, 0};
            double weights = 0;
            for (int y = rim.y - 1; y <= rim.y + 1; ++y) {
                for (int x = rim.x - 1; x <= rim.x + 1; ++x) {
                    if (x < 0 || y < 0 || x >= width_ || y >= height_ ||
                        (pass == 0 && mask_[static_cast<std::size_t>(y) * width_ + x] == 0)) {
                        continue;
                    }
                    // The middle row and column weigh less than the four corners; a full
                    // neighborhood adds up to 5 × 0.7 + 4 × 1.0 = 7.5.
                    const double weight = (x == rim.x || y == rim.y) ? 0.7 : 1.0;
                    const OleColor color = fromPixel(pixelAt(x, y));
                    const int channels[3] = {redOf(color), greenOf(color), blueOf(color)};
                    for (int c = 0; c < 3; ++c) {
                        sums[c] =
                            roundHalfEven(static_cast<double>(sums[c]) + weight * channels[c]);
                    }
                    weights += weight;
                }
            }
            // Happens in the first pass only, for a rim pixel that touches no disc pixel; it keeps
            // its color until the next pass.
            if (weights <= 0) {
                continue;
            }
            int blended[3];
            for (int c = 0; c < 3; ++c) {
                // Alpha is the share of the average: with a background of 200, an average of 100
                // and an alpha of 102, the channel becomes 120 + 40 = 160.
                const double mixed = backChannels[c] * (255.0 - rim.alpha) / 255 +
                                     (static_cast<double>(sums[c]) / weights) * rim.alpha / 255;
                blended[c] = static_cast<int>(std::min(255L, roundHalfEven(mixed)));
            }
            pixelAt(rim.x, rim.y) = toPixel(rgbColor(blended[0], blended[1], blended[2]));
        }
    }
}

bool ColorDisc::onDisc(double x, double y) const {
    // Written as a negated range test so that NaN is refused as well. With no geometry the width
    // is 0 and every position is outside.
    if (!(x >= 0 && y >= 0 && x < width_ && y < height_)) {
        return false;
    }
    return mask_[static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)] != 0;
}

OleColor ColorDisc::referenceColorAt(double x, double y) const {
    if (!reference_ || !(x >= 0 && y >= 0 && x < width_ && y < height_)) {
        // Black is also a valid color, so callers that must tell the two apart need onDisc.
        return 0;
    }
    reference_->flush();
    return fromPixel(row(reference_, static_cast<int>(y))[static_cast<int>(x)]);
}

OleColor ColorDisc::displayColorAt(int x, int y) const {
    if (!display_ || x < 0 || y < 0 || x >= width_ || y >= height_) {
        return 0;
    }
    display_->flush();
    return fromPixel(row(display_, y)[x]);
}

double ColorDisc::axialValueAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return 0;
    }
    const int entry = tableIndex_[static_cast<std::size_t>(y) * width_ + x];
    // A result of 0 is ambiguous: it means no entry, but also the ray pointing right from the
    // center.
    return entry < 0 ? 0 : pixels_[static_cast<std::size_t>(entry)].axial;
}

double ColorDisc::radialValueAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return 0;
    }
    const int entry = tableIndex_[static_cast<std::size_t>(y) * width_ + x];
    // Disc pixels hold at least 1, so 0 here means the pixel has no table entry.
    return entry < 0 ? 0 : pixels_[static_cast<std::size_t>(entry)].radial;
}

} // namespace sorvane
