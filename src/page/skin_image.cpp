#include "page/skin_image.h"

#include "imageinfo/image_header.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <future>

namespace sorvane {

namespace {

void warn(const std::filesystem::path& file, const char* why) {
    std::fprintf(stderr, "sorvane: warning: skin image %s left out: %s\n", file.c_str(), why);
}

bool sizeAllowed(long long width, long long height) {
    return width > 0 && height > 0 && width <= kMaxSkinImageSide && height <= kMaxSkinImageSide &&
           width * height <= kMaxSkinImagePixels;
}

} // namespace

SurfacePtr adoptSurface(cairo_surface_t* surface) {
    return SurfacePtr(surface, cairo_surface_destroy);
}

SurfacePtr loadSkinImage(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        return nullptr;
    }
    const ImageInfo info = ReadImageInfo(file);
    if (info.ImageType == kImageUnknown) {
        warn(file, "not an image");
        return nullptr;
    }
    // The header reader keeps 16 bits of a size, so a zero can also mean 65536.
    if (!sizeAllowed(info.PNGWidth, info.PNGHeight)) {
        warn(file, "its size is zero or too large");
        return nullptr;
    }
    // The decoder allocates and clears the whole picture its own header declares before
    // reading a pixel; sizes whose low 16 bits pass the check above would cost gigabytes.
    int declaredWidth = 0;
    int declaredHeight = 0;
    if (gdk_pixbuf_get_file_info(file.c_str(), &declaredWidth, &declaredHeight) != nullptr &&
        !sizeAllowed(declaredWidth, declaredHeight)) {
        warn(file, "its size is zero or too large");
        return nullptr;
    }
    // cairo's own reader decodes straight into a premultiplied surface, rounded as ours is;
    // a picture handed over by the toolkit's loader would be cleared, filled, then
    // converted, which on the first start cost about as much again as the decoding.
    SurfacePtr surface = adoptSurface(cairo_image_surface_create_from_png(file.c_str()));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        warn(file, cairo_surface_status(surface.get()) == CAIRO_STATUS_NO_MEMORY
                       ? "no memory for it"
                       : "it does not decode");
        return nullptr;
    }
    if (!sizeAllowed(cairo_image_surface_get_width(surface.get()),
                     cairo_image_surface_get_height(surface.get())) ||
        cairo_image_surface_get_format(surface.get()) == CAIRO_FORMAT_INVALID) {
        warn(file, "its decoded size or depth is not usable");
        return nullptr;
    }
    if (cairo_image_surface_get_format(surface.get()) != CAIRO_FORMAT_ARGB32) {
        // A picture without alpha comes as opaque RGB; the page reads alpha from every image.
        SurfacePtr withAlpha = adoptSurface(cairo_image_surface_create(
            CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(surface.get()),
            cairo_image_surface_get_height(surface.get())));
        if (cairo_surface_status(withAlpha.get()) != CAIRO_STATUS_SUCCESS) {
            warn(file, "no memory for it");
            return nullptr;
        }
        cairo_t* cr = cairo_create(withAlpha.get());
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, surface.get(), 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        surface = std::move(withAlpha);
    }
    return surface;
}

} // namespace sorvane

namespace sorvane {

std::vector<SurfacePtr> SkinImageCache::load(const std::vector<std::filesystem::path>& files) {
    std::vector<Entry> round(files.size());
    std::vector<std::future<SurfacePtr>> decodes(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        Entry& entry = round[i];
        entry.file = files[i];
        std::error_code error;
        entry.size = std::filesystem::file_size(entry.file, error);
        if (!error) {
            entry.time = std::filesystem::last_write_time(entry.file, error);
        }
        // Missing or unreadable: the decoder says which, if anything, and nothing is kept.
        const auto earlier =
            error ? kept_.end() : std::find_if(kept_.begin(), kept_.end(), [&](const Entry& e) {
                return e.file == entry.file && e.size == entry.size && e.time == entry.time;
            });
        if (earlier != kept_.end()) {
            entry.image = earlier->image;
        } else {
            decodes[i] = std::async(std::launch::async, loadSkinImage, entry.file);
        }
    }
    std::vector<SurfacePtr> images;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (decodes[i].valid()) {
            round[i].image = decodes[i].get();
        }
        images.push_back(round[i].image);
    }
    kept_ = std::move(round);
    return images;
}

} // namespace sorvane
