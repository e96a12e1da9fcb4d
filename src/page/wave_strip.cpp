#include "page/wave_strip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sorvane {

namespace {

// How far from a point its stroke can reach: a mitred join with the canvas's limit of 10
// reaches at most five line widths, a butt end half of one.
double joinReach(double lineWidth) {
    return 5 * lineWidth + 2;
}

} // namespace

int WaveStrip::scrollsFromLast(const WaveTrace& trace) const {
    if (!valid_ || trace.width != last_.width || trace.height != last_.height ||
        trace.isRight != last_.isRight || trace.lineWidth != last_.lineWidth ||
        trace.spacing != last_.spacing || trace.start != last_.start || trace.heights.size() < 3 ||
        last_.heights.size() < 2) {
        return -1;
    }
    // Point j of the trace (after the one it begins with) is j spacings from its start; it
    // is point j - 1 of the last frame moved one spacing out when their heights agree. The
    // newest points may differ (the history's oldest entries leave by reading the newest
    // twice), so the first point from which on all agree says how far the change reaches.
    const std::size_t common = std::min(trace.heights.size() - 1, last_.heights.size());
    std::size_t from = 1;
    for (std::size_t j = 1; j < common; ++j) {
        if (!(trace.heights[j + 1] == last_.heights[j])) {
            from = j + 1;
        }
    }
    return from < common && from <= kMostChangedPoints ? static_cast<int>(from) : -1;
}

void WaveStrip::stroke(const WaveTrace& trace, double shift, int bandFrom, int bandTo,
                       double reach) {
    cairo_t* cr = cairo_create(coverage_.get());
    cairo_rectangle(cr, bandFrom, 0, bandTo - bandFrom, trace.height);
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    const auto x = [&](double distance) {
        return (trace.isRight ? distance : trace.width - distance) + shift;
    };
    // A point that is not a finite number is left out, as the canvas leaves out such a
    // call; a line after it then starts a new part of the trace, as a canvas's does.
    const auto lineTo = [cr](double px, double py) {
        if (std::isfinite(px) && std::isfinite(py)) {
            cairo_line_to(cr, px, py);
        }
    };
    double distance = trace.start;
    for (std::size_t i = 0; i < trace.heights.size(); ++i) {
        // The first two heights both stand at the start: where the trace begins, and its
        // own first point.
        if (i >= 2) {
            distance += trace.spacing;
        }
        lineTo(x(distance), trace.heights[i]);
        if (distance > reach) {
            break;
        }
    }
    cairo_set_line_width(cr, trace.lineWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 10);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_stroke(cr);
    cairo_destroy(cr);
}

cairo_surface_t* WaveStrip::update(const WaveTrace& trace) {
    if (trace.width <= 0 || trace.height <= 0 || trace.heights.empty()) {
        valid_ = false;
        return nullptr;
    }
    if (!coverage_ || cairo_image_surface_get_width(coverage_.get()) != trace.width ||
        cairo_image_surface_get_height(coverage_.get()) != trace.height) {
        coverage_ =
            adoptSurface(cairo_image_surface_create(CAIRO_FORMAT_A8, trace.width, trace.height));
        valid_ = false;
        if (cairo_surface_status(coverage_.get()) != CAIRO_STATUS_SUCCESS) {
            coverage_.reset();
            return nullptr;
        }
    }
    const double reach = joinReach(trace.lineWidth);
    const int changed = scrollsFromLast(trace);
    // The band the changed points' segments and joins, and the old trace's end among them,
    // can touch.
    const double band = trace.start + std::max(changed, 0) * trace.spacing + reach;
    const bool scroll = changed >= 0 && band < trace.width;
    strokedWhole_ = !scroll;
    if (!scroll) {
        lag_ = 0;
        stroke(trace, 0, 0, trace.width, trace.width + trace.lineWidth * 10);
    } else {
        // Moved by whole pixels; what the rounding leaves over is carried to the next frame
        // and the new band drawn as far off, so old and new coverage meet exactly.
        const double wanted = lag_ + trace.spacing;
        const int moved = static_cast<int>(std::lround(wanted));
        lag_ = wanted - moved;
        cairo_surface_flush(coverage_.get());
        auto* data = cairo_image_surface_get_data(coverage_.get());
        const int stride = cairo_image_surface_get_stride(coverage_.get());
        const int kept = std::max(0, trace.width - moved);
        for (int y = 0; y < trace.height; ++y) {
            auto* row = data + static_cast<std::ptrdiff_t>(y) * stride;
            if (trace.isRight) {
                std::memmove(row + (trace.width - kept), row, static_cast<std::size_t>(kept));
            } else {
                std::memmove(row, row + (trace.width - kept), static_cast<std::size_t>(kept));
            }
        }
        cairo_surface_mark_dirty(coverage_.get());
        const int bandPixels = static_cast<int>(std::ceil(band));
        const double shift = trace.isRight ? -lag_ : lag_;
        if (trace.isRight) {
            stroke(trace, shift, 0, bandPixels, band + reach);
        } else {
            stroke(trace, shift, trace.width - bandPixels, trace.width, band + reach);
        }
    }
    last_ = trace;
    valid_ = true;
    return coverage_.get();
}

} // namespace sorvane
