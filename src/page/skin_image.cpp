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
    GError* decodeError = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(file.c_str(), &decodeError);
    if (pixbuf == nullptr) {
        warn(file, decodeError != nullptr ? decodeError->message : "it does not decode");
        g_clear_error(&decodeError);
        return nullptr;
    }
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    if (!sizeAllowed(width, height) || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
        warn(file, "its decoded size or depth is not usable");
        g_object_unref(pixbuf);
        return nullptr;
    }
    SurfacePtr surface = adoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        warn(file, "no memory for it");
        g_object_unref(pixbuf);
        return nullptr;
    }
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const int sourceStride = gdk_pixbuf_get_rowstride(pixbuf);
    const guint8* source = gdk_pixbuf_read_pixels(pixbuf);
    cairo_surface_flush(surface.get());
    unsigned char* target = cairo_image_surface_get_data(surface.get());
    const int targetStride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < height; ++y) {
        const guint8* in = source + static_cast<std::ptrdiff_t>(y) * sourceStride;
        auto* out = reinterpret_cast<std::uint32_t*>(target + static_cast<std::ptrdiff_t>(y) * targetStride);
        for (int x = 0; x < width; ++x, in += channels) {
            const std::uint32_t a = alpha ? in[3] : 255;
            const auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            out[x] = (a << 24) | (premultiply(in[0]) << 16) | (premultiply(in[1]) << 8) |
                     premultiply(in[2]);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    g_object_unref(pixbuf);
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
