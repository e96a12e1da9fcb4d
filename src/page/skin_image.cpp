#include "page/skin_image.h"

#include "imageinfo/image_header.h"
#include "imageinfo/png_damage.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <string>

namespace sorvane {

namespace {

void warn(const std::filesystem::path& file, const std::string& why) {
    std::fprintf(stderr, "sorvane: warning: skin image %s left out: %s\n", file.c_str(),
                 why.c_str());
}

std::string sizeText(long long width, long long height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// Why the page takes no image of this size; empty when it does.
std::string sizeRefusal(long long width, long long height) {
    if (width <= 0 || height <= 0) {
        return "its size is " + sizeText(width, height);
    }
    if (width > kMaxSkinImageSide || height > kMaxSkinImageSide ||
        width * height > kMaxSkinImagePixels) {
        return "it is " + sizeText(width, height) + ", more than a skin image may be (" +
               std::to_string(kMaxSkinImageSide) + " a side, " +
               std::to_string(kMaxSkinImagePixels) + " pixels)";
    }
    return {};
}

const char* otherKind(std::int32_t kind) {
    switch (kind) {
    case kImageGif:
        return "it is a GIF picture, not a PNG";
    case kImageJpeg:
        return "it is a JPEG picture, not a PNG";
    case kImageBmp:
        return "it is a BMP picture, not a PNG";
    default:
        return "it is not an image";
    }
}

// What the headers say of a file before anything is decoded.
struct HeaderCheck {
    bool present = false;
    // Empty when the picture may be decoded.
    std::string refusal;
    ImageSize size;
};

HeaderCheck checkHeaders(const std::filesystem::path& file) {
    HeaderCheck check;
    std::error_code error;
    check.present = std::filesystem::is_regular_file(file, error);
    if (!check.present) {
        return check;
    }
    const ImageInfo info = ReadImageInfo(file);
    if (info.ImageType != kImagePng) {
        check.refusal = otherKind(info.ImageType);
        return check;
    }
    // The header reader keeps 16 bits of a size, so a zero can also mean 65536.
    check.refusal = sizeRefusal(info.PNGWidth, info.PNGHeight);
    if (!check.refusal.empty()) {
        return check;
    }
    check.size = {info.PNGWidth, info.PNGHeight};
    // The decoder allocates and clears the whole picture its own header declares before
    // reading a pixel; sizes whose low 16 bits pass the check above would cost gigabytes.
    int declaredWidth = 0;
    int declaredHeight = 0;
    if (gdk_pixbuf_get_file_info(file.c_str(), &declaredWidth, &declaredHeight) != nullptr) {
        check.refusal = sizeRefusal(declaredWidth, declaredHeight);
        check.size = {declaredWidth, declaredHeight};
    }
    return check;
}

// The decoder gives one status for every fault of a file, so the file itself is looked at
// to say which it is; skin images are small, and this runs only for a refused one. A file far
// larger than any skin image's data is not read into memory for the sake of a message.
std::string whyItDoesNotDecode(const std::filesystem::path& file) {
    constexpr std::uintmax_t kLargestRead = 64 << 20;
    std::error_code error;
    if (std::filesystem::file_size(file, error) > kLargestRead || error) {
        return "its picture data does not decode";
    }
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    return describePngDamage(bytes);
}

// Decodes a file whose headers passed the checks.
SurfacePtr decode(const std::filesystem::path& file) {
    // cairo's own reader decodes straight into a premultiplied surface, rounded as ours is;
    // a picture handed over by the toolkit's loader would be cleared, filled, then
    // converted, which on the first start cost about as much again as the decoding.
    SurfacePtr surface = adoptSurface(cairo_image_surface_create_from_png(file.c_str()));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        warn(file, whyItDoesNotDecode(file));
        return nullptr;
    }
    const int width = cairo_image_surface_get_width(surface.get());
    const int height = cairo_image_surface_get_height(surface.get());
    if (!sizeRefusal(width, height).empty() ||
        cairo_image_surface_get_format(surface.get()) == CAIRO_FORMAT_INVALID) {
        warn(file, "its decoded size or depth is not usable");
        return nullptr;
    }
    if (cairo_image_surface_get_format(surface.get()) != CAIRO_FORMAT_ARGB32) {
        // A picture without alpha comes as opaque RGB; the page reads alpha from every image.
        SurfacePtr withAlpha =
            adoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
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

} // namespace

SurfacePtr adoptSurface(cairo_surface_t* surface) {
    return SurfacePtr(surface, cairo_surface_destroy);
}

const char* faceSizeRefusal(ImageSize size) {
    if (size.width > static_cast<long long>(size.height) * kMaxFaceAspect ||
        size.height > static_cast<long long>(size.width) * kMaxFaceAspect) {
        return "a gauge face's sides may differ at most eightfold";
    }
    return nullptr;
}

std::optional<ImageSize> skinImageSize(const std::filesystem::path& file) {
    const HeaderCheck check = checkHeaders(file);
    if (!check.present || !check.refusal.empty()) {
        return std::nullopt;
    }
    return check.size;
}

SurfacePtr loadSkinImage(const std::filesystem::path& file) {
    const HeaderCheck check = checkHeaders(file);
    if (!check.present) {
        return nullptr;
    }
    if (!check.refusal.empty()) {
        warn(file, check.refusal);
        return nullptr;
    }
    return decode(file);
}

} // namespace sorvane

namespace sorvane {

std::vector<SurfacePtr> SkinImageCache::load(const std::vector<SkinImageFile>& files) {
    std::vector<Entry> round(files.size());
    std::vector<std::future<SurfacePtr>> decodes(files.size());
    long long left = kMaxSkinPixels;
    for (std::size_t i = 0; i < files.size(); ++i) {
        Entry& entry = round[i];
        entry.file = files[i].file;
        std::error_code error;
        entry.size = std::filesystem::file_size(entry.file, error);
        if (!error) {
            entry.time = std::filesystem::last_write_time(entry.file, error);
        }
        // Missing or unreadable: the decoder says which, if anything, and nothing is kept.
        const auto earlier =
            error ? kept_.end() : std::find_if(kept_.begin(), kept_.end(), [&](const Entry& e) {
                return e.file == entry.file && e.size == entry.size && e.time == entry.time &&
                       !e.released;
            });
        // A file left out before stays out without a second warning, as one kept stays in.
        std::string refusal;
        ImageSize size;
        if (earlier != kept_.end()) {
            entry.image = earlier->image;
            if (entry.image) {
                size = {cairo_image_surface_get_width(entry.image.get()),
                        cairo_image_surface_get_height(entry.image.get())};
            }
        } else {
            const HeaderCheck check = checkHeaders(entry.file);
            if (!check.present) {
                continue;
            }
            refusal = check.refusal;
            size = check.size;
            if (refusal.empty() && files[i].face) {
                const char* face = faceSizeRefusal(size);
                refusal = face != nullptr
                              ? "it is " + sizeText(size.width, size.height) + "; " + face
                              : "";
            }
        }
        if (refusal.empty() && size.pixels() > left) {
            refusal = "with the images before it the skin's images would take more than " +
                      std::to_string(kMaxSkinPixels) + " pixels";
        }
        if (!refusal.empty()) {
            warn(entry.file, refusal);
            entry.image = nullptr;
            continue;
        }
        left -= size.pixels();
        if (earlier == kept_.end()) {
            decodes[i] = std::async(std::launch::async, decode, entry.file);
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

void SkinImageCache::release(const cairo_surface_t* image) {
    for (Entry& entry : kept_) {
        if (image != nullptr && entry.image.get() == image) {
            entry.image.reset();
            entry.released = true;
        }
    }
}

} // namespace sorvane
