#include "imageinfo/image_header.h"

#include <array>
#include <cerrno>
#include <memory>
#include <span>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane {

namespace {

// Last offsets at which the JPEG walk still looks for a marker; together with the few bytes a
// marker reads after itself they keep every read inside kImageHeaderBytes.
constexpr std::size_t kJpegStartLimit = 65523;
constexpr std::size_t kJpegScanLimit = 65524;

// The PNG, GIF and BMP fields all lie in this many leading bytes.
constexpr std::size_t kFixedHeaderBytes = 32;

class Bytes {
public:
    explicit Bytes(std::span<const std::uint8_t> bytes)
        : bytes_(bytes.size() > kImageHeaderBytes ? bytes.first(kImageHeaderBytes) : bytes) {}

    std::int32_t operator[](std::size_t k) const { return k < bytes_.size() ? bytes_[k] : 0; }

    // Whether byte k exists, i.e. the header reaching up to it is whole.
    bool has(std::size_t k) const { return k < bytes_.size(); }

    // Two bytes, the high one first.
    std::int32_t word(std::size_t high, std::size_t low) const {
        return (*this)[high] * 256 + (*this)[low];
    }

private:
    std::span<const std::uint8_t> bytes_;
};

bool isStartOfFrame(std::int32_t marker) {
    return (marker >= 0xC0 && marker <= 0xC3) || (marker >= 0xC5 && marker <= 0xC7) ||
           (marker >= 0xC9 && marker <= 0xCB) || (marker >= 0xCD && marker <= 0xCF);
}

// Depth is a byte; a product beyond 255 from a malformed header keeps its low bits.
std::uint8_t depthByte(std::int32_t bits) {
    return static_cast<std::uint8_t>(bits & 0xFF);
}

ImageInfo readJpeg(const Bytes& b) {
    ImageInfo info;
    // Past the end of the data every byte reads as 0, so no marker can be found there; leaving
    // at once gives the same result as walking on to the limits.
    std::size_t i = 0;
    while (!(b[i] == 0xFF && b[i + 1] == 0xD8 && b[i + 2] == 0xFF)) {
        if (++i >= kJpegStartLimit || !b.has(i)) {
            return info;
        }
    }
    i += 2;
    for (;;) {
        if (!b.has(i)) {
            return info;
        }
        if (b[i] != 0xFF || b[i + 1] == 0xFF) {
            if (i >= kJpegScanLimit) {
                return info;
            }
            ++i;
            continue;
        }
        if (isStartOfFrame(b[i + 1])) {
            if (!b.has(i + 9)) {
                return info;
            }
            info.ImageType = kImageJpeg;
            info.PNGHeight = b.word(i + 5, i + 6);
            info.PNGWidth = b.word(i + 7, i + 8);
            info.Depth = depthByte(b[i + 9] * 8);
            return info;
        }
        std::size_t length = static_cast<std::size_t>(b.word(i + 2, i + 3));
        if (i + length >= kJpegScanLimit) {
            return info;
        }
        // Onto the segment's last byte; the marker test above walks on to the next 0xFF.
        i += 1 + length;
    }
}

} // namespace

ImageInfo imageInfoFromBytes(std::span<const std::uint8_t> bytes) {
    const Bytes b(bytes);
    ImageInfo info;
    // A header cut short by the end of the data is not recognised: its missing bytes would
    // read as 0 and report a zero size or depth as if they were real.
    if (b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b.has(25)) {
        const std::int32_t bitDepth = b[24];
        std::int32_t depth = -1;
        switch (b[25]) {
        case 0: // grey
            depth = bitDepth;
            break;
        case 2: // RGB
            depth = 3 * bitDepth;
            break;
        case 3: // palette: always reported as 8 bits, whatever the index width
            depth = 8;
            break;
        case 4: // grey + alpha
            depth = 2 * bitDepth;
            break;
        case 6: // RGBA
            depth = 4 * bitDepth;
            break;
        default:
            break;
        }
        if (depth >= 0) {
            info.ImageType = kImagePng;
            info.Depth = depthByte(depth);
            info.PNGWidth = b.word(18, 19);
            info.PNGHeight = b.word(22, 23);
        }
    }
    if (b[0] == 'G' && b[1] == 'I' && b[2] == 'F' && b.has(10)) {
        info.ImageType = kImageGif;
        info.PNGWidth = b.word(7, 6);
        info.PNGHeight = b.word(9, 8);
        info.Depth = depthByte((b[10] & 7) + 1);
    }
    if (b[0] == 'B' && b[1] == 'M' && b.has(28)) {
        info.ImageType = kImageBmp;
        info.PNGWidth = b.word(19, 18);
        info.PNGHeight = b.word(23, 22);
        info.Depth = depthByte(b[28]);
    }
    if (info.ImageType != kImageUnknown) {
        return info;
    }
    return readJpeg(b);
}

ImageInfo ReadImageInfo(const std::filesystem::path& file) {
    // Non-blocking so that a FIFO named like an image cannot hang the caller.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return {};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    // One buffer of the longest header, never resized: growing a vector from 32 bytes made
    // GCC 12 see a write past the first allocation (-Wstringop-overflow) that cannot happen.
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kImageHeaderBytes);
    std::size_t have = 0;
    const auto bytes = [&] { return std::span<const std::uint8_t>(buffer.get(), have); };
    auto readUpTo = [&](std::size_t total) {
        while (have < total) {
            const ssize_t n =
                ::pread(fd, buffer.get() + have, total - have, static_cast<off_t>(have));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break; // end of file, or an error: what was read stands, the rest reads as 0
            }
            have += static_cast<std::size_t>(n);
        }
        return have == total;
    };
    ImageInfo info;
    // Most skin images are PNGs whose fields sit in the first bytes; only a JPEG needs more.
    if (readUpTo(kFixedHeaderBytes)) {
        info = imageInfoFromBytes(bytes());
        if (info.ImageType == kImageUnknown) {
            readUpTo(kImageHeaderBytes);
            info = imageInfoFromBytes(bytes());
        }
    } else {
        info = imageInfoFromBytes(bytes());
    }
    ::close(fd);
    return info;
}

} // namespace sorvane
