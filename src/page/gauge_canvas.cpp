#include "page/gauge_canvas.h"

#include "page/face_blend.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace sorvane {

namespace {

bool finite(std::initializer_list<double> values) {
    for (const double value : values) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    return true;
}

// Color channels run from 0 to 255 and are divided down to cairo's 0 to 1, while alpha already has
// cairo's range and passes through unchanged.
void addStop(cairo_pattern_t* pattern, double offset, const PageColor& color) {
    cairo_pattern_add_color_stop_rgba(pattern, offset, color.red / 255, color.green / 255,
                                      color.blue / 255, color.alpha);
}

} // namespace

PatternPtr linearPattern(double x0, double y0, double x1, double y1,
                         std::initializer_list<std::pair<double, PageColor>> stops) {
    // The shared pointer owns the pattern's single reference and gives it back through
    // cairo_pattern_destroy, so callers pass get() around without freeing anything.
    PatternPtr pattern(cairo_pattern_create_linear(x0, y0, x1, y1), cairo_pattern_destroy);
    for (const auto& [offset, color] : stops) {
        addStop(pattern.get(), offset, color);
    }
    return pattern;
}

namespace {

// The gradient evaluated once into a strip of pixels that repeats across the rest.
PatternPtr repeatedStrip(cairo_pattern_t* gradient, int width, int height) {
    SurfacePtr strip = adoptSurface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1), std::max(height, 1)));
    cairo_t* cr = cairo_create(strip.get());
    // SOURCE stores the gradient's own color and alpha in the strip instead of blending them with
    // what is there.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source(cr, gradient);
    cairo_paint(cr);
    cairo_destroy(cr);
    // The pattern takes its own reference to the strip, so the strip's pixels outlive the local
    // pointer.
    PatternPtr pattern(cairo_pattern_create_for_surface(strip.get()), cairo_pattern_destroy);
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_NEAREST);
    return pattern;
}

} // namespace

PatternPtr rowPattern(cairo_pattern_t* across, int width) {
    return repeatedStrip(across, width, 1);
}

PatternPtr columnPattern(cairo_pattern_t* down, int height) {
    return repeatedStrip(down, 1, height);
}

PixelSpan pixelSpan(double from, double length, int limit) {
    if (!std::isfinite(from) || !std::isfinite(length) || limit <= 0) {
        return {};
    }
    // A negative length fills back from `from`, as a canvas rectangle does.
    const double low = std::clamp(std::floor(std::min(from, from + length)), 0.0, 1.0 * limit);
    const double high = std::clamp(std::ceil(std::max(from, from + length)), 0.0, 1.0 * limit);
    if (high <= low) {
        return {};
    }
    return {static_cast<int>(low), static_cast<int>(high - low)};
}

GaugeCanvas::GaugeCanvas() {
    resize(0, 0);
}

GaugeCanvas::~GaugeCanvas() {
    if (cr_ != nullptr) {
        cairo_destroy(cr_);
    }
}

void GaugeCanvas::resize(double width, double height) {
    // A canvas keeps the integer part; what does not convert is 0.
    const auto integer = [](double value) {
        // Infinity and NaN become 0. The cap of 1e9 applies before the limits below, so a larger
        // request is also reported with the capped number.
        return std::isfinite(value) && value > 0 ? std::min(std::floor(value), 1e9) : 0.0;
    };
    double w = integer(width);
    double h = integer(height);
    // The product is taken in doubles, where two sides of up to 1e9 cannot overflow.
    if (w > kMaxCanvasSide || h > kMaxCanvasSide || w * h > static_cast<double>(kMaxCanvasPixels)) {
        const double asked = w;
        const double askedHeight = h;
        w = std::min(w, static_cast<double>(kMaxCanvasSide));
        // The height gets what the pixel budget leaves after the width is cut: 5000x5000 becomes
        // 4096 wide and 4194304 / 4096 = 1024 high, while 3000x2000 keeps its width and is cut to
        // 1398 rows.
        h = std::min(h, std::floor(static_cast<double>(kMaxCanvasPixels) / std::max(w, 1.0)));
        h = std::min(h, static_cast<double>(kMaxCanvasSide));
        // Both gauges get the same size one after the other: one line tells of the pair.
        static std::pair<double, double> told{-1, -1};
        // The remembered size is shared by all canvases, so a warning repeats only when the
        // requested size differs from the last one warned about.
        if (told != std::pair{asked, askedHeight}) {
            told = {asked, askedHeight};
            std::fprintf(stderr,
                         "sorvane: warning: a gauge of %.0fx%.0f pixels is too large; it is "
                         "drawn on a canvas cut to %.0fx%.0f pixels\n",
                         asked, askedHeight, w, h);
        }
    }
    width_ = static_cast<int>(w);
    height_ = static_cast<int>(h);
    // The old context holds a reference to the old surface and must go with it. Setting it to null
    // also keeps usable() false if the new surface fails below.
    if (cr_ != nullptr) {
        cairo_destroy(cr_);
        cr_ = nullptr;
    }
    // A zero-sized canvas still gets a surface, so readers never meet a null one.
    surface_ = adoptSurface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width_, 1), std::max(height_, 1)));
    // Cairo reports a failed allocation through the status of a non-null surface. The size drops
    // to 0 and cr_ stays null, so later drawing calls do nothing.
    if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) {
        width_ = 0;
        height_ = 0;
        return;
    }
    cr_ = cairo_create(surface_.get());
    lineWidth_ = 1;
    globalAlpha = 1;
    pathOpen_ = false;
    // A new image surface starts with all pixels zero, so the picture counts as clear without any
    // wiping.
    clear_ = true;
}

void GaugeCanvas::clear() {
    if (clear_ || !usable()) {
        return;
    }
    clear_ = true;
    clearPending_ = true;
}

void GaugeCanvas::settleClear() const {
    if (!clearPending_) {
        return;
    }
    // The flag and the pixels can change in a const method because surface() settles the clear for
    // readers. Direct memory access needs the flush before it and the dirty mark after it, or
    // cairo could work with stale contents.
    clearPending_ = false;
    cairo_surface_flush(surface_.get());
    std::memset(cairo_image_surface_get_data(surface_.get()), 0,
                static_cast<std::size_t>(cairo_image_surface_get_stride(surface_.get())) *
                    static_cast<std::size_t>(height_));
    cairo_surface_mark_dirty(surface_.get());
}

void GaugeCanvas::setLineWidth(double width) {
    if (std::isfinite(width) && width > 0) {
        lineWidth_ = width;
    }
}

void GaugeCanvas::drawImage(cairo_surface_t* image, double x, double y, double w, double h) {
    if (!usable() || image == nullptr || !finite({x, y, w, h, globalAlpha}) || w == 0 || h == 0 ||
        globalAlpha <= 0) {
        return;
    }
    const int imageWidth = cairo_image_surface_get_width(image);
    const int imageHeight = cairo_image_surface_get_height(image);
    // Onto a cleared canvas, an opaque draw replaces the picture outright: outside the image
    // an unextended source is transparent, which is what the clear leaves. The
    // shaking face is drawn like this every frame, and needs neither clear nor blend then.
    const bool replace = clear_ && globalAlpha >= 1;
    if (!replace) {
        settleClear();
    }
    // Either the clear has just been carried out, or the SOURCE paint below overwrites every
    // pixel; in both cases nothing is left to wipe.
    clearPending_ = false;
    cairo_save(cr_);
    if (replace) {
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    }
    cairo_translate(cr_, x, y);
    cairo_scale(cr_, w / imageWidth, h / imageHeight);
    cairo_set_source_surface(cr_, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    if (globalAlpha >= 1) {
        cairo_paint(cr_);
    } else {
        cairo_paint_with_alpha(cr_, globalAlpha);
    }
    cairo_restore(cr_);
    clear_ = false;
}

void GaugeCanvas::paintCopy(cairo_surface_t* picture) {
    if (!usable()) {
        return;
    }
    // Returning here leaves a pending clear in place, so an invisible copy cannot bring the
    // previous frame back. NaN fails every comparison and needs the separate finite test.
    if (globalAlpha <= 0 || !std::isfinite(globalAlpha)) {
        return;
    }
    const bool replace = clear_ && globalAlpha >= 1;
    if (!replace) {
        settleClear();
    }
    // Onto a cleared canvas a full copy is the same as painting over it, and far cheaper.
    clearPending_ = false;
    cairo_save(cr_);
    cairo_set_operator(cr_, replace ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
    cairo_set_source_surface(cr_, picture, 0, 0);
    if (globalAlpha >= 1) {
        cairo_paint(cr_);
    } else {
        cairo_paint_with_alpha(cr_, globalAlpha);
    }
    cairo_restore(cr_);
    clear_ = false;
}

void GaugeCanvas::paintCopies(cairo_surface_t* below, cairo_surface_t* above, double aboveAlpha) {
    if (!usable()) {
        return;
    }
    const auto fits = [&](cairo_surface_t* picture) {
        return cairo_image_surface_get_format(picture) == CAIRO_FORMAT_ARGB32 &&
               cairo_image_surface_get_width(picture) >= width_ &&
               cairo_image_surface_get_height(picture) >= height_;
    };
    if (!fits(below) || !fits(above) || globalAlpha != 1) {
        paintCopy(below);
        const double alpha = globalAlpha;
        globalAlpha = aboveAlpha;
        paintCopy(above);
        globalAlpha = alpha;
        return;
    }
    // A cleared canvas is replaced outright, so the clear is never carried out.
    const bool onto = !clear_;
    if (onto) {
        settleClear();
    }
    clearPending_ = false;
    cairo_surface_flush(surface_.get());
    cairo_surface_flush(below);
    cairo_surface_flush(above);
    const std::uint32_t weight = paintWeight(aboveAlpha);
    const auto row = [](cairo_surface_t* surface, int y) {
        return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                                static_cast<std::ptrdiff_t>(y) *
                                                    cairo_image_surface_get_stride(surface));
    };
    // Rows that follow on without a gap are one run: each row's end off the blend's groups of
    // four would otherwise take the pixel-by-pixel path.
    const int packed = width_ * 4;
    const bool contiguous = cairo_image_surface_get_stride(below) == packed &&
                            cairo_image_surface_get_stride(above) == packed &&
                            cairo_image_surface_get_stride(surface_.get()) == packed;
    const int rows = contiguous ? 1 : height_;
    const int run = contiguous ? width_ * height_ : width_;
    for (int y = 0; y < rows; ++y) {
        blendFaces(row(below, y), row(above, y), weight, row(surface_.get(), y), run, onto);
    }
    cairo_surface_mark_dirty(surface_.get());
    clear_ = false;
}

// globalAlpha plays no part here: fills and strokes take their opacity from the paint alone,
// unlike drawImage and paintCopy.
void GaugeCanvas::setSource(const CanvasPaint& paint) {
    if (paint.plain) {
        const PageColor& c = paint.color;
        cairo_set_source_rgba(cr_, c.red / 255, c.green / 255, c.blue / 255, c.alpha);
    } else {
        cairo_set_source(cr_, paint.pattern);
    }
}

void GaugeCanvas::fillRect(double x, double y, double w, double h, const CanvasPaint& paint) {
    if (!usable() || !paint.usable() || !finite({x, y, w, h})) {
        return;
    }
    settleClear();
    cairo_save(cr_);
    cairo_rectangle(cr_, x, y, w, h);
    setSource(paint);
    cairo_fill(cr_);
    cairo_restore(cr_);
    clear_ = false;
}

void GaugeCanvas::beginPath() {
    if (cr_ != nullptr) {
        cairo_new_path(cr_);
    }
    pathOpen_ = false;
}

void GaugeCanvas::moveTo(double x, double y) {
    if (cr_ != nullptr && finite({x, y})) {
        cairo_move_to(cr_, x, y);
        pathOpen_ = true;
    }
}

void GaugeCanvas::lineTo(double x, double y) {
    if (cr_ == nullptr || !finite({x, y})) {
        return;
    }
    // A line with no point before it starts the path there, as on a canvas.
    if (pathOpen_) {
        cairo_line_to(cr_, x, y);
    } else {
        cairo_move_to(cr_, x, y);
        pathOpen_ = true;
    }
}

void GaugeCanvas::stroke(const CanvasPaint& paint, bool erase) {
    if (!usable() || !paint.usable()) {
        // The path is dropped even when nothing can be painted, so its segments cannot turn up in
        // the next stroke.
        beginPath();
        return;
    }
    settleClear();
    cairo_save(cr_);
    // Callers can change cairo's state through context(), so each stroke sets its own width, caps
    // and joins; the save and restore around them keep these settings from leaking out.
    cairo_set_line_width(cr_, lineWidth_);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr_, 10);
    setSource(paint);
    if (erase) {
        // DEST_OUT removes existing pixels in proportion to the paint's alpha and ignores its
        // color: an opaque paint cuts a full hole, half alpha removes half.
        cairo_set_operator(cr_, CAIRO_OPERATOR_DEST_OUT);
    }
    cairo_stroke(cr_);
    cairo_restore(cr_);
    // cairo_stroke consumes the path, so the next lineTo has to start a new one.
    pathOpen_ = false;
    // Cutting holes in a transparent picture leaves it transparent, so only an erasing stroke may
    // keep the flag.
    clear_ = clear_ && erase;
}

void GaugeCanvas::pixelsChanged() {
    settleClear();
    clear_ = false;
}

cairo_surface_t* GaugeCanvas::beginPixels() {
    if (!usable()) {
        return nullptr;
    }
    // The caller may change just a few pixels, so the old frame has to be wiped first. The flush
    // then finishes cairo's own drawing before the memory is touched.
    settleClear();
    cairo_surface_flush(surface_.get());
    return surface_.get();
}

void GaugeCanvas::endPixels() {
    cairo_surface_mark_dirty(surface_.get());
    clear_ = false;
}

namespace {

// Replaces the copy's pixels with the image scaled into (x, y, w, h); outside it an
// unextended source is transparent, so nothing of the copy's last picture stays.
void scaleInto(cairo_surface_t* copy, cairo_surface_t* image, double x, double y, double w,
               double h, bool smooth) {
    cairo_t* cr = cairo_create(copy);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_translate(cr, x, y);
    cairo_scale(cr, w / cairo_image_surface_get_width(image),
                h / cairo_image_surface_get_height(image));
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    if (smooth) {
        // The filter that averages every pixel it covers, so a mark thinner than a gauge
        // pixel keeps its share; a bilinear one, even after halving the image, showed a
        // two-pixel stripe at half or one and a half times its weight by where it fell.
        // A filtered edge would fade into the transparency beyond the image; the face's own
        // border pixels carry on instead.
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    } else {
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    }
    cairo_paint(cr);
    cairo_destroy(cr);
}

SurfacePtr canvasSizedSurface(const GaugeCanvas& canvas) {
    SurfacePtr surface = adoptSurface(cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, std::max(canvas.width(), 1), std::max(canvas.height(), 1)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    return surface;
}

bool sameSize(cairo_surface_t* surface, const GaugeCanvas& canvas) {
    return cairo_image_surface_get_width(surface) == std::max(canvas.width(), 1) &&
           cairo_image_surface_get_height(surface) == std::max(canvas.height(), 1);
}

} // namespace

void GaugeLayerCache::prepare(const GaugeCanvas& canvas, const SurfacePtr& image, double width,
                              double height, bool smooth, bool kept, bool shakes) {
    if (!image) {
        if (!kept) {
            *this = GaugeLayerCache();
        } else if (!shakes) {
            full_.reset();
            grown_.reset();
        }
        return;
    }
    // A shaking layer keeps its full-size image, wherever else it was let go.
    full_ = shakes ? image : nullptr;
    if (scaled_ && image_ == image.get() && width_ == width && height_ == height &&
        smooth_ == smooth && sameSize(scaled_.get(), canvas)) {
        return;
    }
    image_ = image.get();
    width_ = width;
    height_ = height;
    smooth_ = smooth;
    grown_.reset();
    grownBy_ = -1;
    lastGrow_ = -1;
    const bool usable = std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0;
    scaled_ = usable ? canvasSizedSurface(canvas) : nullptr;
    if (scaled_) {
        scaleInto(scaled_.get(), image.get(), 0, 0, width, height, smooth);
    }
}

cairo_surface_t* GaugeLayerCache::copyFor(const GaugeCanvas& canvas, double grow, bool blended) {
    if (!scaled_) {
        return nullptr;
    }
    const bool again = grow == lastGrow_;
    lastGrow_ = grow;
    if (grow == 0 || !full_) {
        return scaled_.get();
    }
    if (grown_ && grownBy_ == grow) {
        return grown_.get();
    }
    const double x = -grow;
    const double w = width_ + 2 * grow;
    const double h = height_ + grow;
    // The first frame of a size draws straight from the image, which costs no more than
    // making the copy; a filtered face is always scaled into the copy, as its still face is.
    if (!std::isfinite(w) || !std::isfinite(h) || w == 0 || h == 0 ||
        (!again && !smooth_ && !blended)) {
        return nullptr;
    }
    // The grown copy's surface is reused from one size to the next: a fresh one costs its
    // allocation and clearing on every change of the shake.
    if (!grown_ || !sameSize(grown_.get(), canvas)) {
        grown_ = canvasSizedSurface(canvas);
    }
    if (!grown_) {
        return nullptr;
    }
    scaleInto(grown_.get(), full_.get(), x, x, w, h, smooth_);
    grownBy_ = grow;
    return grown_.get();
}

void GaugeLayerCache::paint(GaugeCanvas& canvas, cairo_surface_t* copy, double grow) {
    if (copy != nullptr) {
        canvas.paintCopy(copy);
    } else if (scaled_ && full_) {
        // drawImage leaves out a size that is not a finite number or is empty.
        canvas.drawImage(full_.get(), -grow, -grow, width_ + 2 * grow, height_ + grow);
    }
}

} // namespace sorvane
