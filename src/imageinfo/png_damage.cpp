/*
 * Walks the chunks of a PNG file from the front and puts the first fault it meets into words. The
 * walk starts behind the 8-byte signature and steps from one chunk to the next by the length each
 * declares. Lengths are checked against the bytes left before any data is read, and a checksum is
 * compared only once the whole chunk is known to be there.
 */
#include "imageinfo/png_damage.h"

#include <array>
#include <cstring>

namespace sorvane {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// The lookup table is built on the first call and shared by all later ones. An empty span gives 0.
std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1U) != 0 ? 0xedb88320U ^ (c >> 1) : c >> 1;
            }
            entries[n] = c;
        }
        return entries;
    }();
    std::uint32_t crc = 0xffffffffU;
    for (const std::uint8_t byte : bytes) {
        crc = table[(crc ^ byte) & 0xffU] ^ (crc >> 8);
    }
    return ~crc;
}

std::uint32_t bigEndian(std::span<const std::uint8_t> bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// A chunk type as text; bytes that are not letters show as '?', so a warning line stays one
// line of plain text whatever the file holds.
std::string chunkName(std::span<const std::uint8_t> type) {
    std::string name;
    for (const std::uint8_t c : type) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        name += letter ? static_cast<char>(c) : '?';
    }
    return name;
}

} // namespace

std::string describePngDamage(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, 8) != 0) {
        return "it does not start as a PNG file does";
    }
    std::size_t at = sizeof kSignature;
    bool first = true;
    while (at < bytes.size()) {
        // Length, type and checksum take 4 bytes each, so even a chunk without data needs 12.
        if (bytes.size() - at < 12) {
            return "it ends inside a chunk's header";
        }
        const std::uint32_t length = bigEndian(bytes.subspan(at, 4));
        const auto type = bytes.subspan(at + 4, 4);
        const std::string name = chunkName(type);
        if (first && name != "IHDR") {
            return "its first chunk is " + name + ", not the IHDR header";
        }
        first = false;
        // Subtracting from what is left, instead of adding to the length, keeps a huge length from
        // wrapping. With 40 bytes left, a length of 28 passes and 29 does not.
        if (length > bytes.size() - at - 12) {
            return "it ends inside its " + name + " chunk";
        }
        // The checksum covers the type and the data, but not the length field.
        const auto checked = bytes.subspan(at + 4, 4 + std::size_t{length});
        if (crc32(checked) != bigEndian(bytes.subspan(at + 8 + length, 4))) {
            return "the checksum of its " + name + " chunk is wrong";
        }
        if (name == "IEND") {
            return "its chunks are whole, but its picture data does not decompress";
        }
        at += 12 + std::size_t{length};
    }
    return first ? "it holds no chunks" : "it ends without its IEND chunk";
}

} // namespace sorvane
