#pragma once

#include "page/needle_blit.h"
#include "page/skin_image.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace sorvane {

// Copies of the needle already turned to fixed angle steps, for the trail's ghosts. A ghost
// resampled from the image costs the rotation's walk and the soft edges' coverage at every
// pixel of every ghost, up to a few hundred ghosts a frame; a turned copy is only blended,
// row span by row span. The steps are fine enough that a ghost sits at most kMostMiss pixels
// from its exact place at the needle's tip, and whole multiples of the ghosts' own spacing, so a
// trail keeps its even spacing and only moves as a whole by less than that.
class NeedleSprites {
public:
    // The ghosts' spacing along the trail, in radians.
    static constexpr double kGhostSpacing = 0.01;
    // What the copies may hold together. Once it is spent, ghosts at other steps are drawn
    // from the image, and copies no ghost used over the last kStaleDraws make way, so a
    // needle that settles elsewhere gets copies there.
    static constexpr std::size_t kByteBudget = 4u << 20;
    static constexpr std::uint64_t kStaleDraws = 8192;
    // The farthest a ghost's tip may land from its exact place, in pixels.
    static constexpr double kMostMiss = 0.2;

    // Makes ready for a needle of this image placed this way (angle and alpha aside), once a
    // frame; the copies of another image or placement are dropped. A smooth placement draws from a
    // copy of the image scaled once to the needle's size with a good filter, then turned bilinear:
    // turning alone would sample a large image far apart and break its fine lines.
    void prepare(const SurfacePtr& image, const ImageBox& opaque, const RotatedImage& place);
    // The needle itself at the placement's exact angle and alpha, from the image as prepared.
    void drawNeedle(cairo_surface_t* target, const RotatedImage& place) const;
    // Steps of the copies per ghost spacing, at least one, from the last prepare.
    int stepsPerGhost() const { return stepsPerGhost_; }
    // The step nearest to angle.
    long stepOf(double angle) const;
    // Blends the copy turned to step's angle over the target at alpha (0..1), as blitRotated
    // would draw the needle there. The caller flushes the target before and marks it dirty
    // after.
    void draw(cairo_surface_t* target, long step, double alpha);

    std::size_t bytes() const { return bytes_; }
    std::size_t count() const { return sprites_.size(); }

private:
    struct Span {
        int y = 0;
        int x = 0;
        int count = 0;
        std::size_t offset = 0;
    };
    struct Sprite {
        std::vector<Span> spans;
        std::vector<std::uint32_t> pixels;
        std::uint64_t used = 0;
        bool fromImage = false;
        std::size_t bytes() const {
            return spans.capacity() * sizeof(Span) + pixels.capacity() * sizeof(std::uint32_t);
        }
    };
    Sprite make(long step) const;
    bool full() const;
    void dropStale();
    void drawFromImage(cairo_surface_t* target, long step, double alpha) const;

    SurfacePtr source_;
    // What is drawn: the source, or its copy scaled for a smooth needle.
    SurfacePtr image_;
    ImageBox opaque_;
    RotatedImage place_;
    double step_ = kGhostSpacing;
    int stepsPerGhost_ = 1;
    std::unordered_map<long, Sprite> sprites_;
    std::size_t bytes_ = 0;
    std::uint64_t clock_ = 0;
    // The draw at which a full cache next looks for stale copies.
    std::uint64_t nextSweep_ = 0;
};

} // namespace sorvane
