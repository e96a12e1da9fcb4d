// A skin image from a stranger's archive: the input is the file. Checked: the header check
// lets no picture beyond the limits reach the decoder, and what decodes is within them.
// Pictures that declare a large size within the limits are left out: decoding them is the
// decoder's ordinary work on a big skin and would take most of the run.
#include "fuzz_support.h"

#include "imageinfo/image_header.h"
#include "page/skin_image.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

constexpr long long kLargeArea = 512 * 512;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = sorvane::fuzz::scratchFolder() / "Gauge.png";
    const std::span<const std::uint8_t> bytes(data, size);
    const sorvane::ImageInfo declared = sorvane::imageInfoFromBytes(bytes);
    const long long area = static_cast<long long>(declared.PNGWidth) * declared.PNGHeight;
    if (area > kLargeArea && area <= sorvane::kMaxSkinImagePixels) {
        return 0;
    }
    sorvane::fuzz::writeFile(file, {reinterpret_cast<const char*>(data), size});
    const sorvane::SurfacePtr image = sorvane::loadSkinImage(file);
    if (image) {
        const long long width = cairo_image_surface_get_width(image.get());
        const long long height = cairo_image_surface_get_height(image.get());
        sorvane::fuzz::check(cairo_surface_status(image.get()) == CAIRO_STATUS_SUCCESS &&
                                 width > 0 && height > 0 && width <= sorvane::kMaxSkinImageSide &&
                                 height <= sorvane::kMaxSkinImageSide &&
                                 width * height <= sorvane::kMaxSkinImagePixels,
                             "a decoded image beyond the limits");
    }
    return 0;
}
