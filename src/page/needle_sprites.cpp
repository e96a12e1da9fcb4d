#include "page/needle_sprites.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

namespace {

// The image scaled to the needle's size, rounded to whole pixels, with cairo's good filter
// (which averages every pixel a smaller copy covers); null where no copy is needed or none
// can be made, and the image is then turned from as it is.
SurfacePtr scaledCopy(cairo_surface_t* image, double width, double height) {
    const int imageWidth = cairo_image_surface_get_width(image);
    const int imageHeight = cairo_image_surface_get_height(image);
    const double copyWidth = std::max(1.0, std::round(width));
    const double copyHeight = std::max(1.0, std::round(height));
    // A copy larger than the image gains nothing over turning the image bilinear itself, and
    // an absurd needle size must not become an absurd allocation.
    if (!(copyWidth < imageWidth || copyHeight < imageHeight) ||
        !(copyWidth * copyHeight <= static_cast<double>(imageWidth) * imageHeight)) {
        return nullptr;
    }
    SurfacePtr copy = adoptSurface(cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(copyWidth), static_cast<int>(copyHeight)));
    if (cairo_surface_status(copy.get()) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    cairo_t* cr = cairo_create(copy.get());
    cairo_scale(cr, copyWidth / imageWidth, copyHeight / imageHeight);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(copy.get());
    return copy;
}

} // namespace

void NeedleSprites::drawNeedle(cairo_surface_t* target, const RotatedImage& place) const {
    if (image_) {
        RotatedImage needle = place;
        needle.smooth = place_.smooth;
        blitRotated(target, image_.get(), opaque_, needle);
    }
}

void NeedleSprites::prepare(const SurfacePtr& image, const ImageBox& opaque,
                            const RotatedImage& place) {
    const bool same = image == source_ && place.left == place_.left && place.top == place_.top &&
                      place.width == place_.width && place.height == place_.height &&
                      place.pivotX == place_.pivotX && place.pivotY == place_.pivotY &&
                      place.smooth == place_.smooth;
    if (same) {
        dropStale();
        return;
    }
    sprites_.clear();
    bytes_ = 0;
    source_ = image;
    image_ = image;
    opaque_ = opaque;
    place_ = place;
    if (place.smooth && image) {
        if (SurfacePtr scaled = scaledCopy(image.get(), place.width, place.height)) {
            image_ = std::move(scaled);
            opaque_ = opaqueBox(image_.get());
        }
    }
    // A ghost one step off lies step * reach pixels from its place at the far end of the
    // rectangle; half a step of that is the most the rounding to a step moves it.
    // A trail moved by a third of a pixel already shows in the moire its overlapping ghosts
    // make, changing one pixel in twelve by more than a trace of color.
    const double reach = std::hypot(std::max(std::fabs(place.left - place.pivotX),
                                             std::fabs(place.left + place.width - place.pivotX)),
                                    std::max(std::fabs(place.top - place.pivotY),
                                             std::fabs(place.top + place.height - place.pivotY)));
    const double wanted =
        std::isfinite(reach) ? std::ceil(kGhostSpacing * reach / (2 * kMostMiss)) : 1;
    stepsPerGhost_ = static_cast<int>(std::clamp(wanted, 1.0, 16.0));
    step_ = kGhostSpacing / stepsPerGhost_;
}

long NeedleSprites::stepOf(double angle) const {
    // Angles beyond a few turns are never asked for (the needle swings within one); limited
    // before the conversion, which is undefined outside long's range.
    const double steps = std::clamp(angle / step_, -1e6, 1e6);
    if (std::isnan(steps)) {
        return 0;
    }
    return std::lround(steps);
}

NeedleSprites::Sprite NeedleSprites::make(long step) const {
    Sprite sprite;
    RotatedImage place = place_;
    place.angle = static_cast<double>(step) * step_;
    place.alpha = 1;
    const double c = std::cos(place.angle);
    const double s = std::sin(place.angle);
    double minX = INFINITY;
    double maxX = -INFINITY;
    double minY = INFINITY;
    double maxY = -INFINITY;
    for (const double x : {place.left, place.left + place.width}) {
        for (const double y : {place.top, place.top + place.height}) {
            const double dx = x - place.pivotX;
            const double dy = y - place.pivotY;
            const double turnedX = place.pivotX + dx * c - dy * s;
            const double turnedY = place.pivotY + dx * s + dy * c;
            minX = std::min(minX, turnedX);
            maxX = std::max(maxX, turnedX);
            minY = std::min(minY, turnedY);
            maxY = std::max(maxY, turnedY);
        }
    }
    // Drawn on a scratch image a whole number of pixels away, so every sample and every soft
    // edge falls on the same pixel grid as a blit onto the target.
    const double originX = std::floor(minX) - 2;
    const double originY = std::floor(minY) - 2;
    const double spanX = std::ceil(maxX) + 2 - originX;
    const double spanY = std::ceil(maxY) + 2 - originY;
    // A needle drawn across much of the gauge would make each copy cost as much as a frame
    // of the face; it is drawn from the image, as it would be without copies.
    if (!(spanX > 0 && spanY > 0 && spanX * spanY * 4 <= kByteBudget / 4)) {
        sprite.fromImage = true;
        return sprite;
    }
    SurfacePtr scratch = adoptSurface(cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(spanX), static_cast<int>(spanY)));
    if (cairo_surface_status(scratch.get()) != CAIRO_STATUS_SUCCESS) {
        return sprite;
    }
    place.left -= originX;
    place.top -= originY;
    place.pivotX -= originX;
    place.pivotY -= originY;
    cairo_surface_flush(scratch.get());
    blitRotated(scratch.get(), image_.get(), opaque_, place);
    const int width = cairo_image_surface_get_width(scratch.get());
    const int height = cairo_image_surface_get_height(scratch.get());
    const int stride = cairo_image_surface_get_stride(scratch.get());
    const auto* data = cairo_image_surface_get_data(scratch.get());
    for (int y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        const auto* end = row + width;
        const auto* first = std::find_if(row, end, [](std::uint32_t p) { return p != 0; });
        if (first == end) {
            continue;
        }
        const auto* last = end;
        while (*(last - 1) == 0) {
            --last;
        }
        sprite.spans.push_back({y + static_cast<int>(originY),
                                static_cast<int>(first - row) + static_cast<int>(originX),
                                static_cast<int>(last - first), sprite.pixels.size()});
        sprite.pixels.insert(sprite.pixels.end(), first, last);
    }
    sprite.spans.shrink_to_fit();
    sprite.pixels.shrink_to_fit();
    return sprite;
}

bool NeedleSprites::full() const {
    return !sprites_.empty() && bytes_ + bytes_ / sprites_.size() > kByteBudget;
}

void NeedleSprites::dropStale() {
    // A walk over every copy on every frame cost more than the ghosts it saved; a copy goes
    // stale over thousands of draws, so looking a few times within that is soon enough.
    if (!full() || clock_ < kStaleDraws || clock_ < nextSweep_) {
        return;
    }
    nextSweep_ = clock_ + kStaleDraws / 16;
    const std::uint64_t since = clock_ - kStaleDraws;
    for (auto i = sprites_.begin(); i != sprites_.end();) {
        if (i->second.used < since) {
            bytes_ -= i->second.bytes();
            i = sprites_.erase(i);
        } else {
            ++i;
        }
    }
}

void NeedleSprites::drawFromImage(cairo_surface_t* target, long step, double alpha) const {
    RotatedImage place = place_;
    place.angle = static_cast<double>(step) * step_;
    place.alpha = alpha;
    blitRotated(target, image_.get(), opaque_, place);
}

void NeedleSprites::draw(cairo_surface_t* target, long step, double alpha) {
    if (!image_ || !(alpha > 0)) {
        return;
    }
    auto found = sprites_.find(step);
    if (found == sprites_.end()) {
        // With the budget spent, a swing wider than the copies hold is drawn from the image
        // instead of making copies that push out the ones the next frames draw again.
        if (full()) {
            drawFromImage(target, step, alpha);
            return;
        }
        Sprite made = make(step);
        bytes_ += made.bytes();
        found = sprites_.emplace(step, std::move(made)).first;
    }
    Sprite& sprite = found->second;
    sprite.used = ++clock_;
    if (sprite.fromImage) {
        drawFromImage(target, step, alpha);
        return;
    }
    const auto weight = static_cast<std::uint32_t>(std::lround(std::min(alpha, 1.0) * 255));
    if (weight == 0) {
        return;
    }
    const int width = cairo_image_surface_get_width(target);
    const int height = cairo_image_surface_get_height(target);
    const int stride = cairo_image_surface_get_stride(target);
    auto* data = cairo_image_surface_get_data(target);
    for (const Span& span : sprite.spans) {
        if (span.y < 0 || span.y >= height) {
            continue;
        }
        const int from = std::max(span.x, 0);
        const int to = std::min(span.x + span.count, width);
        if (from >= to) {
            continue;
        }
        auto* row =
            reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(span.y) * stride);
        blendOver(sprite.pixels.data() + span.offset + (from - span.x), weight, row + from,
                  to - from);
    }
}

} // namespace sorvane
