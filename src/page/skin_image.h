#pragma once

#include <cairo.h>

#include <filesystem>
#include <cstdint>
#include <memory>
#include <vector>

namespace sorvane {

// A cairo surface shared by whoever draws from it.
using SurfacePtr = std::shared_ptr<cairo_surface_t>;
SurfacePtr adoptSurface(cairo_surface_t* surface);

// Largest skin image the page decodes. Skins come from strangers: the header is checked
// before anything is decoded, so a file that declares a huge picture costs nothing.
inline constexpr int kMaxSkinImageSide = 8192;
inline constexpr long long kMaxSkinImagePixels = 16LL * 1024 * 1024;

// A skin image decoded into a premultiplied ARGB32 surface, or null. A missing file is simply
// no image; a file that is not an image, is truncated or is too large gets one warning line.
SurfacePtr loadSkinImage(const std::filesystem::path& file);

// The images of the current skin, kept by file: choosing the skin that is already shown (as
// the start does, right after the page's own load) decodes nothing again. A file changed
// since (its size or time) is decoded afresh.
class SkinImageCache {
public:
    // The images of these files, in their order; what the call does not ask for is let go.
    // The files still to decode are decoded side by side, one thread each: a skin is a few
    // large images, and decoding them one after another is most of the time to the first
    // frame.
    std::vector<SurfacePtr> load(const std::vector<std::filesystem::path>& files);

private:
    struct Entry {
        std::filesystem::path file;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type time;
        SurfacePtr image;
    };
    std::vector<Entry> kept_;
};

} // namespace sorvane
