// What a refused PNG file is told to have wrong, from the damage done to a real one.

#include "imageinfo/png_damage.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace sorvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Encodes a blank 16 x 8 picture in memory, so the damage below is done to a file from a real
// encoder.
Bytes realPng() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 8);
    Bytes bytes;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            auto* out = static_cast<Bytes*>(closure);
            // Cairo hands over the file in pieces, so each one is appended.
            out->insert(out->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    cairo_surface_destroy(surface);
    return bytes;
}

TEST(PngDamage, NamesTheFirstFaultOfTheFile) {
    const Bytes png = realPng();
    // The offset of the chunk's type letters. Its data starts at idat + 4, so idat + 6 damages the
    // data and a cut at idat + 8 leaves four bytes of it.
    const std::size_t idat = static_cast<std::size_t>(
        std::search(png.begin(), png.end(), std::begin("IDAT"), std::end("IDAT") - 1) -
        png.begin());
    ASSERT_LT(idat, png.size());
    const auto changed = [&png](std::size_t at) {
        Bytes damaged = png;
        // Flips one bit, which in an ASCII letter changes the case: offset 12, after the 8 byte
        // signature and the 4 byte length, turns IHDR into iHDR. That breaks the checksum too, but
        // the wrong type is what gets reported. Offset 20 lies in the header's data, and the last
        // 12 bytes of the file are the whole IEND chunk.
        damaged[at] ^= 0x20;
        return damaged;
    };
    const struct {
        const char* name;
        Bytes bytes;
        std::string says;
    } cases[] = {
        {"not a PNG", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}, "it does not start as"},
        {"signature only", Bytes(png.begin(), png.begin() + 8), "it holds no chunks"},
        {"cut in a chunk header", Bytes(png.begin(), png.begin() + 14), "inside a chunk's header"},
        {"cut in the data", Bytes(png.begin(), png.begin() + idat + 8), "inside its IDAT chunk"},
        {"header checksum", changed(20), "the checksum of its IHDR chunk is wrong"},
        {"chunk type renamed", changed(12), "its first chunk is iHDR, not the IHDR header"},
        {"data checksum", changed(idat + 6), "the checksum of its IDAT chunk is wrong"},
        {"no end", Bytes(png.begin(), png.end() - 12), "it ends without its IEND chunk"},
        {"whole", png, "its chunks are whole, but its picture data"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(describePngDamage(c.bytes).find(c.says), std::string::npos)
            << c.name << ": " << describePngDamage(c.bytes);
    }
}

} // namespace
} // namespace sorvane
