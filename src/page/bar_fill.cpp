#include "page/bar_fill.h"

#include <cmath>

namespace sorvane {

void BarFill::prepare(const PatternPtr& strip, double x, double width, const GaugeCanvas& canvas) {
    if (strip == strip_ && x == x_ && width == width_ && canvas.width() == canvasWidth_ &&
        canvas.height() == rows_) {
        return;
    }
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
    cairo_translate(cr, -span.first, 0);
    cairo_rectangle(cr, x, 0, width, rows_);
    cairo_set_source(cr, strip.get());
    cairo_fill(cr);
    cairo_destroy(cr);
    block_ = PatternPtr(cairo_pattern_create_for_surface(block.get()), cairo_pattern_destroy);
    cairo_pattern_set_filter(block_.get(), CAIRO_FILTER_NEAREST);
    cairo_matrix_t place;
    cairo_matrix_init_translate(&place, -span.first, 0);
    cairo_pattern_set_matrix(block_.get(), &place);
}

void BarFill::fill(GaugeCanvas& canvas, double top, double bottom) const {
    if (strip_ == nullptr || !std::isfinite(top) || !std::isfinite(bottom)) {
        return;
    }
    if (block_ == nullptr || top >= bottom) {
        // Nothing fills whole rows: cairo has the whole of it.
        canvas.fillRect(x_, top, width_, bottom - top, strip_.get());
        return;
    }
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
    canvas.fillRect(span.first, firstRow, span.count, endRow - firstRow, block_.get());
    if (bottom > endRow && endRow < rows_) {
        canvas.fillRect(x_, endRow, width_, bottom - endRow, strip_.get());
    }
}

} // namespace sorvane
