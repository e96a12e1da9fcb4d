#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace sorvane {

// Values of ImageInfo::ImageType.
enum ImageKind : std::int32_t {
    kImageUnknown = 0,
    kImageGif = 1,
    kImageJpeg = 2,
    kImagePng = 3,
    kImageBmp = 4,
};

// How much of a file the reader looks at; a JPEG frame header further in is not found.
inline constexpr std::size_t kImageHeaderBytes = 65536;

// Size, bits per pixel and kind of an image, all 0 when it is not recognised. Widths and heights
// come from two header bytes each, so they never exceed 65,535 (wider images report the low
// 16 bits).
struct ImageInfo {
    std::int32_t PNGWidth = 0;
    std::int32_t PNGHeight = 0;
    std::uint8_t Depth = 0;
    std::int32_t ImageType = kImageUnknown;

    bool operator==(const ImageInfo&) const = default;
};

// Reads the header at the start of bytes, exactly as if they were the start of a file: only the
// first kImageHeaderBytes count, the JPEG marker walk reads bytes past the end as 0, and a header
// whose fields run past the end gives all zeros.
ImageInfo imageInfoFromBytes(std::span<const std::uint8_t> bytes);

// Reads the header of a file without changing it: the first bytes, and up to
// kImageHeaderBytes only when the file may be a JPEG. A missing, unreadable or non-regular
// file gives all zeros. Never throws.
ImageInfo ReadImageInfo(const std::filesystem::path& file);

} // namespace sorvane
