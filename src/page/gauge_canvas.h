#pragma once

#include "page/page_color.h"
#include "page/skin_image.h"

#include <cairo.h>

#include <memory>

namespace sorvane {

using PatternPtr = std::shared_ptr<cairo_pattern_t>;
// A linear gradient from (x0, y0) to (x1, y1) with up to three stops; null stops are not
// allowed (the caller leaves the layer out instead).
PatternPtr linearPattern(double x0, double y0, double x1, double y1,
                         std::initializer_list<std::pair<double, PageColor>> stops);

// A pattern that varies only across, as one row of it repeated down; one that varies only
// down, as one column of it repeated across. A gradient is evaluated at every pixel it
// covers; the strip's pixels hold the same values and composite several times faster.
PatternPtr rowPattern(cairo_pattern_t* across, int width);
PatternPtr columnPattern(cairo_pattern_t* down, int height);

// The pixels a fill from `from` over `length` touches along one side of a canvas `limit`
// pixels long, partly covered edge pixels included: first and count, none when outside.
struct PixelSpan {
    int first = 0;
    int count = 0;
    bool operator==(const PixelSpan&) const = default;
};
PixelSpan pixelSpan(double from, double length, int limit);

// What a fill or stroke paints with: a pattern (null: nothing), or a plain color, which
// cairo takes without a pattern object of the caller's, so a frame allocates none for it.
struct CanvasPaint {
    CanvasPaint(cairo_pattern_t* pattern) : pattern(pattern) {}
    CanvasPaint(const PageColor& color) : color(color), plain(true) {}
    cairo_pattern_t* pattern = nullptr;
    PageColor color;
    bool plain = false;
    bool usable() const { return plain || pattern != nullptr; }
};

// Largest gauge canvas: sizes come from skins and pokes, so they are outside input.
inline constexpr int kMaxCanvasSide = 4096;
inline constexpr long long kMaxCanvasPixels = 4LL * 1024 * 1024;

// One gauge's drawing surface with the few rules of a 2D canvas the renderer relies on: the
// size keeps the integer part of what it is given, drawing calls with a coordinate that is
// not a finite number do nothing, an invalid line width keeps the previous one.
class GaugeCanvas {
public:
    GaugeCanvas();
    ~GaugeCanvas();
    GaugeCanvas(const GaugeCanvas&) = delete;
    GaugeCanvas& operator=(const GaugeCanvas&) = delete;

    // Resizing clears the picture and resets the drawing state, as a canvas does.
    void resize(double width, double height);
    int width() const { return width_; }
    int height() const { return height_; }
    // The picture as drawn so far, for readers: a clear still pending is carried out first,
    // so a frame with nothing to draw shows nothing rather than the frame before.
    cairo_surface_t* surface() const {
        settleClear();
        return surface_.get();
    }

    void clear();
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width);
    double globalAlpha = 1;

    // The image scaled into (x, y, w, h), unsmoothed, at globalAlpha.
    void drawImage(cairo_surface_t* image, double x, double y, double w, double h);
    // A canvas-sized picture painted at (0, 0) at globalAlpha.
    void paintCopy(cairo_surface_t* picture);
    // Two canvas-sized pictures, above at aboveAlpha over below, painted at (0, 0) in one
    // pass: the same pixels as paintCopy(below) and then paintCopy(above) at aboveAlpha, with
    // globalAlpha 1.
    void paintCopies(cairo_surface_t* below, cairo_surface_t* above, double aboveAlpha);
    void fillRect(double x, double y, double w, double h, const CanvasPaint& paint);
    // Strokes the current path (built with moveTo and lineTo) with the line width, butt caps
    // and mitred joins; erase makes it cut holes instead of painting.
    void beginPath();
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void stroke(const CanvasPaint& paint, bool erase = false);
    cairo_t* context() { return cr_; }
    // Raw pixels were changed outside cairo.
    void pixelsChanged();
    // Direct access to the pixels between the two calls; null when there is no picture.
    cairo_surface_t* beginPixels();
    void endPixels();

private:
    bool usable() const { return cr_ != nullptr && width_ > 0 && height_ > 0; }
    void setSource(const CanvasPaint& paint);
    // A clear is carried out only when something draws over part of the picture: a copy of
    // a whole canvas-sized picture replaces it anyway.
    void settleClear() const;

    SurfacePtr surface_;
    cairo_t* cr_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    double lineWidth_ = 1;
    bool pathOpen_ = false;
    // The picture is fully transparent, or is to be cleared before the next drawing.
    bool clear_ = true;
    mutable bool clearPending_ = false;
};

// A skin image scaled once into a copy of its gauge's size and painted 1:1 from then on, so
// the full-size image can be let go. A shaking face, a little larger each frame, is scaled
// from the full-size image still: picked from a copy smaller than that image, marks one
// pixel wide land a pixel over and fine textures shimmer, enough to see beside the face
// drawn from the image (copies of the gauge's size and of twice it were tried: a mean
// difference of 2.9 and 2.3 per channel on the red skin's shaking frames). While the needle
// rises the shake holds its size, so from the second frame of one size on the grown face is
// painted from a copy of it as well.
class GaugeLayerCache {
public:
    // Makes the copy of the image at width x height on the canvas's size, unless it already
    // holds that. With smooth the image is scaled with a filter that averages what it drops,
    // so fine marks of a large face survive the reduction. A null image with kept set (the
    // page let the full-size image go after the copy was made) keeps the copy; otherwise a
    // null image leaves nothing to draw. A layer that shakes keeps its full-size image.
    void prepare(const GaugeCanvas& canvas, const SurfacePtr& image, double width, double height,
                 bool smooth, bool kept, bool shakes);
    // The layer at globalAlpha, grown by grow pixels to the left, the right and the top.
    void draw(GaugeCanvas& canvas, double grow) { paint(canvas, copyFor(canvas, grow), grow); }
    // The canvas-sized picture of the layer grown by grow, made if this frame needs it; null
    // when the frame draws the layer from the full-size image instead, or there is nothing
    // to draw. Called once a frame, before paint(), as draw() does. A layer blended with
    // another takes its copy even on the first frame of a size: scaling into the copy and one
    // blend of two copies cost less than drawing each layer scaled.
    cairo_surface_t* copyFor(const GaugeCanvas& canvas, double grow, bool blended = false);
    // Whether the layer has a picture to draw.
    bool drawable() const { return scaled_ != nullptr; }
    // What copyFor(canvas, grow) gave, or the layer scaled from the full-size image where it gave
    // nothing.
    void paint(GaugeCanvas& canvas, cairo_surface_t* copy, double grow);
    // Whether the copy needs its full-size image back: made with the other filter, or
    // about to shake without the image it shakes from.
    bool needsImage(bool smooth, bool shakes) const {
        return scaled_ != nullptr && (smooth_ != smooth || (shakes && full_ == nullptr));
    }

private:
    SurfacePtr scaled_;
    SurfacePtr full_;
    cairo_surface_t* image_ = nullptr;
    double width_ = -1;
    double height_ = -1;
    bool smooth_ = false;
    // The grown face of the size drawn last, and the size of the frame before.
    SurfacePtr grown_;
    double grownBy_ = -1;
    double lastGrow_ = -1;
};

} // namespace sorvane
