#include "page/needle_blit.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sorvane {

namespace {

// Two 8-bit lanes (bits 0-7 and 16-23) times f / 255, rounded, at once.
inline std::uint32_t scaleLanes(std::uint32_t lanes, std::uint32_t f) {
    std::uint32_t t = lanes * f + 0x00800080u;
    t = (t + ((t >> 8) & 0x00ff00ffu)) >> 8;
    return t & 0x00ff00ffu;
}

// Premultiplied source, weighted by weight / 255, over a premultiplied destination.
inline std::uint32_t over(std::uint32_t source, std::uint32_t weight, std::uint32_t dest) {
    std::uint32_t rb = source & 0x00ff00ffu;
    std::uint32_t ag = (source >> 8) & 0x00ff00ffu;
    if (weight != 255) {
        rb = scaleLanes(rb, weight);
        ag = scaleLanes(ag, weight);
    }
    const std::uint32_t inverse = 255 - (ag >> 16);
    const std::uint32_t destRb = scaleLanes(dest & 0x00ff00ffu, inverse);
    const std::uint32_t destAg = scaleLanes((dest >> 8) & 0x00ff00ffu, inverse);
    return (rb + destRb) | ((ag + destAg) << 8);
}

// Each 16-bit lane times f / 255, rounded as scaleLanes does; lanes and f are at most 255, so
// no sum leaves its lane.
inline __m128i scaleWords(__m128i words, __m128i f) {
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(words, f), _mm_set1_epi16(0x80));
    t = _mm_add_epi16(t, _mm_srli_epi16(t, 8));
    return _mm_srli_epi16(t, 8);
}

// over() for two pixels widened to 16-bit lanes.
inline __m128i overWords(__m128i source, __m128i weight, bool weighted, __m128i dest) {
    if (weighted) {
        source = scaleWords(source, weight);
    }
    __m128i alpha = _mm_shufflelo_epi16(source, _MM_SHUFFLE(3, 3, 3, 3));
    alpha = _mm_shufflehi_epi16(alpha, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    return _mm_add_epi16(source, scaleWords(dest, inverse));
}

// The image sampled between its pixels at 16.16 fixed-point image coordinates (pixel centres
// at half-integers), the edge pixels repeating beyond the image, each premultiplied channel
// weighted from its four neighbours with 8-bit fractions.
inline std::uint32_t bilinear(const std::uint8_t* data, int stride, int width, int height,
                              std::int64_t fu, std::int64_t fv) {
    const std::int64_t x = fu - 0x8000;
    const std::int64_t y = fv - 0x8000;
    const auto floorX = static_cast<int>(std::clamp<std::int64_t>(x >> 16, -1, width));
    const auto floorY = static_cast<int>(std::clamp<std::int64_t>(y >> 16, -1, height));
    const auto fx = static_cast<std::uint32_t>((x >> 8) & 0xff);
    const auto fy = static_cast<std::uint32_t>((y >> 8) & 0xff);
    const int x0 = std::clamp(floorX, 0, width - 1);
    const int x1 = std::clamp(floorX + 1, 0, width - 1);
    const auto* row0 = reinterpret_cast<const std::uint32_t*>(
        data + static_cast<std::ptrdiff_t>(std::clamp(floorY, 0, height - 1)) * stride);
    const auto* row1 = reinterpret_cast<const std::uint32_t*>(
        data + static_cast<std::ptrdiff_t>(std::clamp(floorY + 1, 0, height - 1)) * stride);
    const std::uint32_t a = row0[x0];
    const std::uint32_t b = row0[x1];
    const std::uint32_t c = row1[x0];
    const std::uint32_t d = row1[x1];
    if ((a | b | c | d) == 0) {
        return 0;
    }
    // The weights sum to 65536, so a channel's sum never leaves 32 bits, and since every
    // channel takes the same weights none rounds above its alpha.
    const std::uint32_t wa = (256 - fx) * (256 - fy);
    const std::uint32_t wb = fx * (256 - fy);
    const std::uint32_t wc = (256 - fx) * fy;
    const std::uint32_t wd = fx * fy;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t sum = ((a >> shift) & 0xff) * wa + ((b >> shift) & 0xff) * wb +
                                  ((c >> shift) & 0xff) * wc + ((d >> shift) & 0xff) * wd;
        out |= ((sum + 0x8000) >> 16) << shift;
    }
    return out;
}

// A row or column index from a coordinate that can lie far beyond the target (page inputs set
// needle sizes and places freely): limited before it becomes an int, since converting a double
// outside int's range is undefined. NaN gives lo.
inline int pixelIndex(double value, int lo, int hi) {
    if (!(value >= lo)) {
        return lo;
    }
    return value >= hi ? hi : static_cast<int>(value);
}

inline double unit(double value) {
    return value <= 0 ? 0 : (value >= 1 ? 1 : value);
}

// The x where lo <= k + b x + e y <= hi, for one row y at a time: both ends move linearly
// with y, so a row costs two multiply-adds instead of two divisions.
class Band {
public:
    Band(double k, double b, double e, double lo, double hi) {
        across_ = std::fabs(b) >= 1e-12;
        if (!across_) {
            k_ = k;
            e_ = e;
            lo_ = lo;
            hi_ = hi;
            return;
        }
        from_ = (lo - k) / b;
        to_ = (hi - k) / b;
        slope_ = -e / b;
        if (from_ > to_) {
            std::swap(from_, to_);
        }
    }
    void narrow(double y, double& from, double& to) const {
        if (!across_) {
            const double value = k_ + e_ * y;
            if (value < lo_ || value > hi_) {
                to = from - 1;
            }
            return;
        }
        from = std::max(from, from_ + slope_ * y);
        to = std::min(to, to_ + slope_ * y);
    }

private:
    bool across_ = true;
    double from_ = 0;
    double to_ = 0;
    double slope_ = 0;
    double k_ = 0;
    double e_ = 0;
    double lo_ = 0;
    double hi_ = 0;
};

} // namespace

ImageBox opaqueBox(cairo_surface_t* image) {
    cairo_surface_flush(image);
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const auto* data = cairo_image_surface_get_data(image);
    ImageBox box{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            if (row[x] != 0) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x + 1);
                box.y1 = std::max(box.y1, y + 1);
            }
        }
    }
    if (box.x0 >= box.x1) {
        return {0, 0, 0, 0};
    }
    return box;
}

void blendOver(const std::uint32_t* source, std::uint32_t weight, std::uint32_t* dest, int count) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i factor = _mm_set1_epi16(static_cast<short>(weight));
    const bool weighted = weight != 255;
    int i = 0;
    // Four at a time; a transparent source leaves its pixel as it was either way, so only a
    // group with nothing in it is skipped.
    for (; i + 4 <= count; i += 4) {
        const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(from, zero)) == 0xffff) {
            continue;
        }
        auto* at = reinterpret_cast<__m128i*>(dest + i);
        const __m128i to = _mm_loadu_si128(at);
        const __m128i low =
            overWords(_mm_unpacklo_epi8(from, zero), factor, weighted, _mm_unpacklo_epi8(to, zero));
        const __m128i high =
            overWords(_mm_unpackhi_epi8(from, zero), factor, weighted, _mm_unpackhi_epi8(to, zero));
        _mm_storeu_si128(at, _mm_packus_epi16(low, high));
    }
    for (; i < count; ++i) {
        if (source[i] != 0) {
            dest[i] = over(source[i], weight, dest[i]);
        }
    }
}

void blitRotated(cairo_surface_t* target, cairo_surface_t* image, const ImageBox& opaque,
                 const RotatedImage& place) {
    const double values[] = {place.left,   place.top,    place.width, place.height,
                             place.pivotX, place.pivotY, place.angle, place.alpha};
    for (const double value : values) {
        if (!std::isfinite(value)) {
            return;
        }
    }
    const int alpha = static_cast<int>(std::lround(unit(place.alpha) * 255));
    if (alpha == 0 || place.width <= 0 || place.height <= 0 || opaque.x0 >= opaque.x1 ||
        opaque.y0 >= opaque.y1) {
        return;
    }
    const int targetWidth = cairo_image_surface_get_width(target);
    const int targetHeight = cairo_image_surface_get_height(target);
    const int imageWidth = cairo_image_surface_get_width(image);
    const int imageHeight = cairo_image_surface_get_height(image);
    if (targetWidth <= 0 || targetHeight <= 0 || imageWidth <= 0 || imageHeight <= 0) {
        return;
    }
    auto* targetData = cairo_image_surface_get_data(target);
    const int targetStride = cairo_image_surface_get_stride(target);
    const auto* imageData = cairo_image_surface_get_data(image);
    const int imageStride = cairo_image_surface_get_stride(image);

    const double c = std::cos(place.angle);
    const double s = std::sin(place.angle);
    const double w = place.width;
    const double h = place.height;
    const double scaleX = imageWidth / w;
    const double scaleY = imageHeight / h;
    // Only the part of the rectangle whose samples are not transparent is walked; its edge
    // pixels still get the coverage of the whole rectangle's edge, so nothing changes but
    // the work. Beyond the image's first and last rows and columns the edge samples repeat.
    // A smooth sample reaches half a pixel past its own into a clear neighbour.
    const double reach = place.smooth ? 1 : 0;
    const double uLo = opaque.x0 - reach <= 0 ? -0.5 : (opaque.x0 - reach) / scaleX;
    const double uHi = opaque.x1 + reach >= imageWidth ? w + 0.5 : (opaque.x1 + reach) / scaleX;
    const double vLo = opaque.y0 - reach <= 0 ? -0.5 : (opaque.y0 - reach) / scaleY;
    const double vHi = opaque.y1 + reach >= imageHeight ? h + 0.5 : (opaque.y1 + reach) / scaleY;

    double minY = INFINITY;
    double maxY = -INFINITY;
    for (const double u : {uLo, uHi}) {
        for (const double v : {vLo, vHi}) {
            const double dx = place.left + u - place.pivotX;
            const double dy = place.top + v - place.pivotY;
            const double y = place.pivotY + dx * s + dy * c;
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    const int firstRow = pixelIndex(std::floor(minY) - 1, 0, targetHeight);
    const int lastRow = pixelIndex(std::ceil(maxY), -1, targetHeight - 1);
    const double fixedOne = 65536.0;
    const auto sample = [&](int ix, int iy) {
        return reinterpret_cast<const std::uint32_t*>(imageData + static_cast<std::ptrdiff_t>(iy) *
                                                                      imageStride)[ix];
    };

    // Rectangle coordinates of pixel (x, y)'s centre: u across, v down, linear in x and y.
    const double uK =
        place.pivotX - place.left - c * place.pivotX - s * place.pivotY + 0.5 * (c + s);
    const double vK =
        place.pivotY - place.top + s * place.pivotX - c * place.pivotY + 0.5 * (c - s);
    const Band uSpan(uK, c, s, uLo, uHi);
    const Band vSpan(vK, -s, c, vLo, vHi);
    const Band uInside(uK, c, s, 0.5, w - 0.5);
    const Band vInside(vK, -s, c, 0.5, h - 0.5);

    for (int row = firstRow; row <= lastRow; ++row) {
        const double u0 = uK + s * row;
        const double v0 = vK + c * row;
        double from = 0;
        double to = targetWidth - 1;
        uSpan.narrow(row, from, to);
        vSpan.narrow(row, from, to);
        const int first = pixelIndex(std::ceil(from), 0, targetWidth);
        const int last = pixelIndex(std::floor(to), -1, targetWidth - 1);
        if (first > last) {
            continue;
        }
        // Inside, half a pixel away from every edge, the needle covers whole pixels.
        double inFrom = from;
        double inTo = to;
        uInside.narrow(row, inFrom, inTo);
        vInside.narrow(row, inFrom, inTo);
        const int innerFirst = pixelIndex(std::ceil(inFrom), first, last + 1);
        const int innerLast = pixelIndex(std::floor(inTo), first - 1, last);

        auto* out = reinterpret_cast<std::uint32_t*>(targetData + static_cast<std::ptrdiff_t>(row) *
                                                                      targetStride);
        const auto edgePixel = [&](int x) {
            const double u = u0 + c * x;
            const double v = v0 - s * x;
            const double coverage =
                unit(u + 0.5) * unit(w - u + 0.5) * unit(v + 0.5) * unit(h - v + 0.5);
            if (coverage <= 0) {
                return;
            }
            std::uint32_t source = 0;
            if (place.smooth) {
                source = bilinear(imageData, imageStride, imageWidth, imageHeight,
                                  static_cast<std::int64_t>(u * scaleX * fixedOne),
                                  static_cast<std::int64_t>(v * scaleY * fixedOne));
            } else {
                const int ix =
                    std::clamp(static_cast<int>(std::floor(u * scaleX)), 0, imageWidth - 1);
                const int iy =
                    std::clamp(static_cast<int>(std::floor(v * scaleY)), 0, imageHeight - 1);
                source = sample(ix, iy);
            }
            // Rounded half up, as lround would for these non-negative values, without its call.
            const auto weight = static_cast<std::uint32_t>(coverage * alpha + 0.5);
            if (source != 0 && weight != 0) {
                out[x] = over(source, weight, out[x]);
            }
        };
        if (innerFirst > innerLast) {
            for (int x = first; x <= last; ++x) {
                edgePixel(x);
            }
            continue;
        }
        for (int x = first; x < innerFirst; ++x) {
            edgePixel(x);
        }
        // Whole pixels: image coordinates in 16.16 fixed point, stepped along the row; the
        // samples are gathered a batch at a time and blended together.
        auto fu = static_cast<std::int64_t>((u0 + c * innerFirst) * scaleX * fixedOne);
        auto fv = static_cast<std::int64_t>((v0 - s * innerFirst) * scaleY * fixedOne);
        const auto du = static_cast<std::int64_t>(c * scaleX * fixedOne);
        const auto dv = static_cast<std::int64_t>(-s * scaleY * fixedOne);
        const auto weight = static_cast<std::uint32_t>(alpha);
        constexpr int kBatch = 64;
        std::uint32_t samples[kBatch];
        for (int x = innerFirst; x <= innerLast; x += kBatch) {
            const int count = std::min(kBatch, innerLast + 1 - x);
            if (place.smooth) {
                for (int k = 0; k < count; ++k, fu += du, fv += dv) {
                    samples[k] = bilinear(imageData, imageStride, imageWidth, imageHeight, fu, fv);
                }
            } else {
                for (int k = 0; k < count; ++k, fu += du, fv += dv) {
                    const int ix = std::min(static_cast<int>(fu >> 16), imageWidth - 1);
                    const int iy = std::min(static_cast<int>(fv >> 16), imageHeight - 1);
                    samples[k] = sample(std::max(ix, 0), std::max(iy, 0));
                }
            }
            blendOver(samples, weight, out + x, count);
        }
        for (int x = innerLast + 1; x <= last; ++x) {
            edgePixel(x);
        }
    }
}

} // namespace sorvane
