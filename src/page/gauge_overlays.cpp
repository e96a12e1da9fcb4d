/*
 * Turns overlay places into text and back, into pixel positions on a left or mirrored right gauge,
 * and a face's brightness into a halo color. No state is kept here. Parsing checks ranges, while
 * the writing and placing functions take their values as given. For a readout, GaugeReadout builds
 * a box in fractions from the anchor, measures the face inside it with meanLuminance and passes
 * the result to readoutHalo.
 */
#include "page/gauge_overlays.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace sorvane {
namespace {

// The numbers of a text apart by spaces, or nullopt for anything else in it.
std::optional<std::vector<double>> numbers(std::string_view text) {
    // Empty or blank text gives an empty list, not nullopt, so the callers' size checks are what
    // reject it.
    std::vector<double> out;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    while (at != end) {
        if (*at == ' ') {
            ++at;
            continue;
        }
        double value = 0;
        const auto [next, error] = std::from_chars(at, end, value);
        // from_chars also accepts "inf" and "nan", which the finite check turns away.
        if (error != std::errc() || !std::isfinite(value)) {
            return std::nullopt;
        }
        out.push_back(value);
        at = next;
    }
    return out;
}

bool onGauge(double fraction) {
    return fraction >= 0 && fraction <= 1;
}

std::string fractions(std::initializer_list<double> values) {
    std::string text;
    for (const double value : values) {
        char number[32];
        // Four significant digits keep 0.9225 exact, while 0.123456 becomes 0.1235.
        std::snprintf(number, sizeof number, "%.4g", value);
        text += (text.empty() ? "" : " ") + std::string(number);
    }
    return text;
}

// Undoes the sRGB curve for a channel from 0 to 255, since luminance weights apply to linear light
// only.
double linear(double channel) {
    const double c = std::clamp(channel / 255.0, 0.0, 1.0);
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminanceOf(double red, double green, double blue) {
    return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

} // namespace

std::string readoutPlaceText(const ReadoutPlace& place) {
    return fractions({place.x, place.y});
}

std::string lampPlaceText(const LampPlace& place) {
    return fractions({place.x, place.y, place.size});
}

std::optional<ReadoutPlace> parseReadoutPlace(std::string_view text) {
    const auto values = numbers(text);
    if (!values || values->size() != 2 || !onGauge((*values)[0]) || !onGauge((*values)[1])) {
        return std::nullopt;
    }
    return ReadoutPlace{(*values)[0], (*values)[1]};
}

std::optional<LampPlace> parseLampPlace(std::string_view text) {
    const auto values = numbers(text);
    if (!values || values->size() != 3 || !onGauge((*values)[0]) || !onGauge((*values)[1]) ||
        (*values)[2] < 0.005 || (*values)[2] > 0.25) {
        return std::nullopt;
    }
    return LampPlace{(*values)[0], (*values)[1], (*values)[2]};
}

OverlayBox lampSquare(const LampPlace& place, bool right, double width, double height) {
    // Both sides scale with the width, so the lamp stays square. The default lamp on a right gauge
    // of 200 by 100 has side 7 and centre x 15.5, so its left is 12 and its top 6.5.
    const double side = place.size * width;
    const double centreX = (right ? 1 - place.x : place.x) * width;
    return {centreX - side / 2, place.y * height - side / 2, side, side};
}

double readoutAnchorX(const ReadoutPlace& place, bool right, double width) {
    return (right ? 1 - place.x : place.x) * width;
}

std::optional<double> meanLuminance(cairo_surface_t* image, const OverlayBox& fractions) {
    if (image == nullptr || cairo_surface_status(image) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32) {
        return std::nullopt;
    }
    // Cairo must finish pending drawing before the pixels are read directly.
    cairo_surface_flush(image);
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    // Clamped edges cut the box to the image; one wholly outside becomes empty and ends as
    // nullopt.
    const auto pixel = [](double fraction, int size) {
        return std::clamp(static_cast<int>(std::lround(fraction * size)), 0, size);
    };
    const int x0 = pixel(fractions.left, width);
    const int x1 = pixel(fractions.left + fractions.width, width);
    const int y0 = pixel(fractions.top, height);
    const int y1 = pixel(fractions.top + fractions.height, height);
    double sum = 0;
    double weight = 0;
    for (int y = y0; y < y1; ++y) {
        // The stride counts bytes, so it is applied before the cast to 32-bit pixels.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
        for (int x = x0; x < x1; ++x) {
            // Premultiplied: a half-transparent pixel counts half, its colour undone.
            const std::uint32_t argb = row[x];
            const double alpha = (argb >> 24) / 255.0;
            if (alpha <= 0) {
                continue;
            }
            // With alpha byte 128, a stored red of 64 is restored to 127.5.
            sum += alpha * luminanceOf(((argb >> 16) & 0xFF) / alpha, ((argb >> 8) & 0xFF) / alpha,
                                       (argb & 0xFF) / alpha);
            weight += alpha;
        }
    }
    // Also avoids dividing by zero when each pixel is fully transparent.
    if (weight <= 0) {
        return std::nullopt;
    }
    return sum / weight;
}

double relativeLuminance(const PageColor& color) {
    return luminanceOf(color.red, color.green, color.blue);
}

PageColor readoutHalo(const PageColor& text, double faceLuminance) {
    const double textLuminance = relativeLuminance(text);
    // Near 0.18, black and white contrast about equally with the text.
    const bool lightText = textLuminance > 0.18;
    // The contrast ratio of the text on the face: from 1 (the same lightness) to 21.
    const double lighter = std::max(textLuminance, faceLuminance) + 0.05;
    const double darker = std::min(textLuminance, faceLuminance) + 0.05;
    const double ratio = lighter / darker;
    // At a ratio of 7 and above the text reads on its own; at 1.5 and below only its halo
    // shows it.
    const double need = std::clamp(std::log(7 / ratio) / std::log(7 / 1.5), 0.0, 1.0);
    // A ratio of 3 gives a need of about 0.55 and an alpha of about 0.6; the limits are 0.3 and
    // 0.85.
    const double alpha = 0.3 + 0.55 * need;
    return lightText ? PageColor{0, 0, 0, alpha} : PageColor{255, 255, 255, alpha};
}

} // namespace sorvane
