#pragma once

#include <cairo.h>

#include <cstdint>

namespace sorvane {

// Where and how one needle image is drawn: the image fills the rectangle (left, top, width,
// height), which is turned by angle (radians, clockwise on screen) about the pivot.
struct RotatedImage {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    double pivotX = 0;
    double pivotY = 0;
    double angle = 0;
    double alpha = 1;
    // Sampled between the image's pixels (bilinear) instead of from the nearest one.
    bool smooth = false;
};

// The part of an image that is not fully transparent, in image pixels (end exclusive); empty
// (x0 == x1) for an image with nothing in it.
struct ImageBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
};
ImageBox opaqueBox(cairo_surface_t* image);

// Premultiplied source pixels, each weighted by weight / 255 (at most 255), over count
// premultiplied destination pixels, rounded to the nearest as cairo's own compositing rounds.
void blendOver(const std::uint32_t* source, std::uint32_t weight, std::uint32_t* dest, int count);

// Draws a premultiplied ARGB32 image onto a premultiplied ARGB32 target, rotated as placed,
// sampled nearest (the page draws unsmoothed) or, for a smooth placement, bilinear, with
// anti-aliased edges. The needle and its
// trail of ghosts are the page's most frequent drawing, up to a few hundred per frame; cairo
// draws a rotated image row by row through its general path, this walks only the spans the
// needle covers, and of the image only the part that has something in it. The caller
// flushes the target before and marks it dirty after a series of calls.
void blitRotated(cairo_surface_t* target, cairo_surface_t* image, const ImageBox& opaque,
                 const RotatedImage& place);

} // namespace sorvane
