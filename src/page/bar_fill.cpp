/*
 * Splits a bar into whole pixel rows, copied from a picture made in advance, and partly covered
 * edge rows, which cairo fills. prepare() renders that picture for one strip, pair of sides and
 * canvas size; fill() then blends its rows straight into the canvas's pixels through blendRow().
 * The meter calls prepare() before each fill(), which is cheap while nothing has changed. Whenever
 * there is no picture, fill() hands the whole rectangle to cairo.
 */
#include "page/bar_fill.h"

#include "page/needle_blit.h"

#include <immintrin.h>

#include <cmath>

namespace sorvane {

namespace {

// One destination word per channel times (255 - the source's alpha) / 255, rounded as
// blendOver rounds, plus the source word: sixteen channels, four pixels.
__attribute__((target("avx2"))) inline __m256i overWords(__m256i from, __m256i to) {
    // Each pixel's alpha word into all four of its words, within each 128-bit lane.
    const __m256i alphas = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15,
                                            6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    const __m256i inverse =
        _mm256_sub_epi16(_mm256_set1_epi16(255), _mm256_shuffle_epi8(from, alphas));
    // The words cannot overflow: 255 * 255 + 128 is 65153, and adding its high byte gives 65407.
    // For 200 under an inverse of 127, 25528 + 99 shifted down by 8 gives 100, the rounded 99.6.
    __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(to, inverse), _mm256_set1_epi16(0x80));
    t = _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
    return _mm256_add_epi16(from, t);
}

// blendOver at full weight, eight pixels at a time where the processor can.
__attribute__((target("avx2"))) void blendOverWide(const std::uint32_t* source, std::uint32_t* dest,
                                                   int count) {
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i from = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        // Eight fully transparent pixels would leave the destination exactly as it is, so they are
        // skipped before it is even loaded.
        if (_mm256_testz_si256(from, from)) {
            continue;
        }
        auto* at = reinterpret_cast<__m256i*>(dest + i);
        const __m256i to = _mm256_loadu_si256(at);
        // Unpacking and packing both work within 128-bit lanes, so the pixels return to their own
        // order without a permute. The packing also saturates sums above 255.
        const __m256i low =
            overWords(_mm256_unpacklo_epi8(from, zero), _mm256_unpacklo_epi8(to, zero));
        const __m256i high =
            overWords(_mm256_unpackhi_epi8(from, zero), _mm256_unpackhi_epi8(to, zero));
        _mm256_storeu_si256(at, _mm256_packus_epi16(low, high));
    }
    // The last 0 to 7 pixels: of 19, sixteen go above and three here.
    blendOver(source + i, 255, dest + i, count - i);
}

void blendRow(const std::uint32_t* source, std::uint32_t* dest, int count) {
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) {
        blendOverWide(source, dest, count);
    } else {
        blendOver(source, 255, dest, count);
    }
}

} // namespace

void BarFill::prepare(const PatternPtr& strip, double x, double width, const GaugeCanvas& canvas) {
    if (strip == strip_ && x == x_ && width == width_ && canvas.width() == canvasWidth_ &&
        canvas.height() == rows_) {
        return;
    }
    // The key is stored before anything can fail, so a failed attempt is not repeated every frame;
    // the null block sends fill() to cairo instead.
    strip_ = strip;
    x_ = x;
    width_ = width;
    canvasWidth_ = canvas.width();
    rows_ = canvas.height();
    block_ = nullptr;
    const PixelSpan span = pixelSpan(x, width, canvasWidth_);
    if (strip == nullptr || span.count == 0 || rows_ <= 0 || !std::isfinite(x) ||
        !std::isfinite(width)) {
        return;
    }
    SurfacePtr block =
        adoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, span.count, rows_));
    if (cairo_surface_status(block.get()) != CAIRO_STATUS_SUCCESS) {
        return;
    }
    // The fill over every row, onto nothing: the strip's pixels times the coverage cairo
    // gives the sides, rounded as the fill onto the picture rounds them.
    cairo_t* cr = cairo_create(block.get());
    // Canvas column span.first becomes the block's column 0.
    cairo_translate(cr, -span.first, 0);
    cairo_rectangle(cr, x, 0, width, rows_);
    cairo_set_source(cr, strip.get());
    cairo_fill(cr);
    cairo_destroy(cr);
    // The pattern holds its own reference to the surface, which therefore outlives the local
    // pointer.
    block_ = PatternPtr(cairo_pattern_create_for_surface(block.get()), cairo_pattern_destroy);
    cairo_pattern_set_filter(block_.get(), CAIRO_FILTER_NEAREST);
    cairo_matrix_t place;
    cairo_matrix_init_translate(&place, -span.first, 0);
    cairo_pattern_set_matrix(block_.get(), &place);
}

// The canvas must still have the size prepare() saw, because the loop's bounds come from the
// stored values.
void BarFill::fill(GaugeCanvas& canvas, double top, double bottom) const {
    if (strip_ == nullptr || !std::isfinite(top) || !std::isfinite(bottom)) {
        return;
    }
    if (block_ == nullptr || top >= bottom) {
        // Nothing fills whole rows: cairo has the whole of it.
        canvas.fillRect(x_, top, width_, bottom - top, strip_.get());
        return;
    }
    // From 10.3 to 100.5, rows 11 to 99 are blended and cairo fills 10.3 to 11 and 100 to 100.5.
    const double firstRow = std::ceil(std::max(top, 0.0));
    const double endRow = std::min(std::floor(bottom), static_cast<double>(rows_));
    if (endRow <= firstRow) {
        canvas.fillRect(x_, top, width_, bottom - top, strip_.get());
        return;
    }
    if (top < firstRow) {
        canvas.fillRect(x_, top, width_, firstRow - top, strip_.get());
    }
    const PixelSpan span = pixelSpan(x_, width_, canvasWidth_);
    cairo_surface_t* target = canvas.beginPixels();
    if (target != nullptr) {
        cairo_surface_t* block = nullptr;
        cairo_pattern_get_surface(block_.get(), &block);
        // Cairo requires a flush before a surface's pixels are read directly.
        cairo_surface_flush(block);
        const int blockStride = cairo_image_surface_get_stride(block);
        const int targetStride = cairo_image_surface_get_stride(target);
        const unsigned char* from = cairo_image_surface_get_data(block);
        unsigned char* to = cairo_image_surface_get_data(target);
        for (int row = static_cast<int>(firstRow); row < static_cast<int>(endRow); ++row) {
            blendRow(reinterpret_cast<const std::uint32_t*>(from + row * blockStride),
                     reinterpret_cast<std::uint32_t*>(to + row * targetStride) + span.first,
                     span.count);
        }
        canvas.endPixels();
    }
    if (bottom > endRow && endRow < rows_) {
        canvas.fillRect(x_, endRow, width_, bottom - endRow, strip_.get());
    }
}

} // namespace sorvane
