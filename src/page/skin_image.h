#pragma once

#include <cairo.h>

#include <filesystem>
#include <memory>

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

} // namespace sorvane
