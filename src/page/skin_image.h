#pragma once

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace sorvane {

// A cairo surface shared by whoever draws from it.
using SurfacePtr = std::shared_ptr<cairo_surface_t>;
SurfacePtr adoptSurface(cairo_surface_t* surface);

// Largest skin image the page decodes. Skins come from strangers: the header is checked
// before anything is decoded, so a file that declares a huge picture costs nothing. Every
// image is drawn into a gauge's canvas, so none is needed larger than the largest canvas.
inline constexpr int kMaxSkinImageSide = 4096;
inline constexpr long long kMaxSkinImagePixels = 4LL * 1024 * 1024;
// What the seven images of one skin may take together: four times a built-in skin's.
inline constexpr long long kMaxSkinPixels = 12LL * 1024 * 1024;
// The face the gauges take their proportions from: a gauge wider or taller than eight times
// its other side leaves a meter too low to see or too tall for any screen at every size the
// meter can take.
inline constexpr int kMaxFaceAspect = 8;

struct ImageSize {
    int width = 0;
    int height = 0;
    long long pixels() const { return static_cast<long long>(width) * height; }
    bool operator==(const ImageSize&) const = default;
};

// Why a face of this size cannot lay out the gauges, or null when it can.
const char* faceSizeRefusal(ImageSize size);

// The size a skin image is decoded at, read from its headers; nothing when the file is
// missing or the page leaves it out for its kind or size (loading it says why).
std::optional<ImageSize> skinImageSize(const std::filesystem::path& file);

// A skin image decoded into a premultiplied ARGB32 surface, or null. A missing file is simply
// no image; a file that is not a PNG, is damaged or is too large gets one warning line that
// says which.
SurfacePtr loadSkinImage(const std::filesystem::path& file);

struct SkinImageFile {
    std::filesystem::path file;
    // The face whose size lays out the gauges: held to what a gauge can take as well.
    bool face = false;
};

// The images of the current skin, kept by file: choosing the skin that is already shown (as
// the start does, right after the page's own load) decodes nothing again. A file changed
// since (its size or time) is decoded afresh.
class SkinImageCache {
public:
    // The images of these files, in their order; what the call does not ask for is let go.
    // Images beyond what a skin may take together are left out, each with a warning. The
    // files still to decode are decoded side by side, one thread each: a skin is a few large
    // images, and decoding them one after another is most of the time to the first frame.
    std::vector<SurfacePtr> load(const std::vector<SkinImageFile>& files);
    // The cache lets go of this image; the next load of its file decodes it again.
    void release(const cairo_surface_t* image);

private:
    struct Entry {
        std::filesystem::path file;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type time;
        SurfacePtr image;
        bool released = false;
    };
    std::vector<Entry> kept_;
};

} // namespace sorvane
