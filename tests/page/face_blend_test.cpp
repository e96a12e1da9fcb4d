// The face and its lit copy composited in one pass against cairo painting them one by one.

#include "page/gauge_canvas.h"
#include "page/skin_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace sorvane::testing {
namespace {

std::uint32_t* pixels(cairo_surface_t* surface, int y) {
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                            y * cairo_image_surface_get_stride(surface));
}

// Valid premultiplied pixels (no channel above its alpha): every other row opaque, as most
// of a face is; in the others runs of four opaque pixels between runs of twelve of which a
// quarter are transparent, a quarter opaque, the rest partly transparent.
SurfacePtr randomImage(int width, int height, std::uint32_t seed) {
    SurfacePtr image = adoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    cairo_surface_flush(image.get());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t kind = y % 2 == 0 || x % 16 < 4 ? 1 : next() % 4;
            const std::uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : next() % 256;
            std::uint32_t pixel = alpha << 24;
            for (const int shift : {0, 8, 16}) {
                pixel |= (next() % (alpha + 1)) << shift;
            }
            pixels(image.get(), y)[x] = pixel;
        }
    }
    cairo_surface_mark_dirty(image.get());
    return image;
}

SurfacePtr copyOf(cairo_surface_t* picture) {
    SurfacePtr copy = adoptSurface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(picture),
                                   cairo_image_surface_get_height(picture)));
    cairo_t* cr = cairo_create(copy.get());
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return copy;
}

int differingPixels(cairo_surface_t* a, cairo_surface_t* b) {
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    int count = 0;
    for (int y = 0; y < cairo_image_surface_get_height(a); ++y) {
        for (int x = 0; x < cairo_image_surface_get_width(a); ++x) {
            count += pixels(a, y)[x] != pixels(b, y)[x] ? 1 : 0;
        }
    }
    return count;
}

enum class Before { Fresh, ClearedAfterDrawing, DrawnOn };

// Over every size (widths off the four-pixel groups leave a tail), the weights the page uses
// (glows in hundredths) and the edges of the range, and each state the canvas can be in: the
// one pass leaves the very pixels cairo's paint of the face and then of the lit face at the
// glow leave, and leaves the canvas drawn on, so a later clear still clears it.
TEST(FaceBlendTest, OnePassPaintsWhatCairosTwoPaintsDo) {
    std::vector<double> alphas{0, 1.0 / 255, 0.37, 0.999, 1};
    for (int hundredths = 1; hundredths < 100; ++hundredths) {
        alphas.push_back(hundredths / 100.0);
    }
    // Pictures wider than the canvas are blended row by row.
    const struct {
        int width;
        int height;
        int wider;
    } sizes[] = {{1, 1, 0}, {3, 2, 0}, {4, 3, 0}, {7, 3, 0}, {37, 5, 0}, {64, 2, 0}, {13, 4, 3}};
    for (const auto& size : sizes) {
        const int pictureWidth = size.width + size.wider;
        const SurfacePtr face = randomImage(pictureWidth, size.height, 7 + size.width);
        const SurfacePtr lit = randomImage(pictureWidth, size.height, 911 + size.height);
        for (const Before before : {Before::Fresh, Before::ClearedAfterDrawing, Before::DrawnOn}) {
            for (const double alpha : alphas) {
                SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) +
                             ", state " + std::to_string(static_cast<int>(before)) + ", alpha " +
                             std::to_string(alpha));
                GaugeCanvas canvas;
                canvas.resize(size.width, size.height);
                if (before != Before::Fresh) {
                    canvas.fillRect(0, 0, size.width, size.height, PageColor{40, 90, 200, 0.6});
                    canvas.fillRect(0, 0, 2, 1, PageColor{255, 10, 0, 1});
                }
                if (before == Before::ClearedAfterDrawing) {
                    canvas.clear();
                }
                const SurfacePtr wanted = copyOf(canvas.surface());
                cairo_t* cr = cairo_create(wanted.get());
                cairo_set_source_surface(cr, face.get(), 0, 0);
                cairo_paint(cr);
                cairo_set_source_surface(cr, lit.get(), 0, 0);
                cairo_paint_with_alpha(cr, alpha);
                cairo_destroy(cr);

                canvas.paintCopies(face.get(), lit.get(), alpha);
                EXPECT_EQ(differingPixels(canvas.surface(), wanted.get()), 0);

                canvas.clear();
                const SurfacePtr blank = adoptSurface(
                    cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height));
                EXPECT_EQ(differingPixels(canvas.surface(), blank.get()), 0);
            }
        }
    }
}

} // namespace
} // namespace sorvane::testing
