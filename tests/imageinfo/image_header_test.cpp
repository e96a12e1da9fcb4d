/*
 * Builds small PNG, GIF, BMP and JPEG headers byte by byte and checks the width, height, depth and
 * type read from them. The builders feed one table of cases, each with its expected result, where
 * an all-zero ImageInfo means that no image was recognized. One test passes the table to the
 * buffer reader; another writes each case to a temporary file and expects the same answers from
 * the file reader. A last test gives the file reader paths that are not regular files.
 */
#include "imageinfo/image_header.h"

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace sorvane {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// ImageInfo and not in the unnamed one below. The cast makes Depth print as a number even if its
// type is a byte.
void PrintTo(const ImageInfo& info, std::ostream* os) {
    *os << "{" << info.PNGWidth << " x " << info.PNGHeight << ", depth " << int(info.Depth)
        << ", type " << info.ImageType << "}";
}

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Overwrites four bytes that must already exist; the vector is not grown.
void putBE32(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 24);
    b[at + 1] = static_cast<std::uint8_t>(v >> 16);
    b[at + 2] = static_cast<std::uint8_t>(v >> 8);
    b[at + 3] = static_cast<std::uint8_t>(v);
}

// Low byte first: 640 is 0x280 and becomes 80 02 00 00.
void putLE32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) {
        b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
}

Bytes png(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth,
          std::uint8_t colorType) {
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // 33 bytes are the 8 of the signature and a whole IHDR chunk: 4 for the length, 4 for the
    // name, 13 of data and 4 for the checksum, which stays zero.
    b.resize(33);
    putBE32(b, 16, width);
    putBE32(b, 20, height);
    b[24] = bitDepth;
    b[25] = colorType;
    return b;
}

Bytes gif(std::uint16_t width, std::uint16_t height, std::uint8_t flags) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    // Six signature bytes and the seven of the logical screen descriptor. The low three bits of
    // flags hold the depth less one: 0xF7 gives 8 and 0x80 gives 1.
    b.resize(13);
    b[6] = static_cast<std::uint8_t>(width);
    b[7] = static_cast<std::uint8_t>(width >> 8);
    b[8] = static_cast<std::uint8_t>(height);
    b[9] = static_cast<std::uint8_t>(height >> 8);
    b[10] = flags;
    return b;
}

Bytes bmp(std::int32_t width, std::int32_t height, std::uint8_t bitsPerPixel) {
    // A file header of 14 bytes and an info header of 40, whose size goes in at offset 14.
    Bytes b(54);
    b[0] = 'B';
    b[1] = 'M';
    putLE32(b, 14, 40);
    putLE32(b, 18, static_cast<std::uint32_t>(width));
    // The cast keeps the two's complement bits of a negative height: -480 ends in 0xFE20, which is
    // the 65056 that the top-down case expects.
    putLE32(b, 22, static_cast<std::uint32_t>(height));
    b[26] = 1;
    b[28] = bitsPerPixel;
    return b;
}

// A marker segment: 0xFF, marker, a big-endian length that counts itself, zero payload.
void segment(Bytes& b, std::uint8_t marker, std::uint16_t length) {
    b.push_back(0xFF);
    b.push_back(marker);
    b.push_back(static_cast<std::uint8_t>(length >> 8));
    b.push_back(static_cast<std::uint8_t>(length));
    // The length includes its own two bytes, already pushed, so 16 adds 14 more and the whole
    // segment takes 18. It must be at least 2, or the resize would cut into the marker.
    b.resize(b.size() + length - 2);
}

void frame(Bytes& b, std::uint8_t marker, std::uint16_t width, std::uint16_t height,
           std::uint8_t components) {
    // Taken before the segment is appended, so it is the offset of the segment's 0xFF.
    std::size_t at = b.size();
    // The 8 covers the length itself, precision, height, width and component count, and each
    // component adds three: 17 for three components. Height comes before width in a JPEG frame.
    segment(b, marker, 8 + 3 * components);
    b[at + 4] = 8;
    b[at + 5] = static_cast<std::uint8_t>(height >> 8);
    b[at + 6] = static_cast<std::uint8_t>(height);
    b[at + 7] = static_cast<std::uint8_t>(width >> 8);
    b[at + 8] = static_cast<std::uint8_t>(width);
    b[at + 9] = components;
}

Bytes jpeg(std::uint8_t sof, std::uint16_t width, std::uint16_t height, std::uint8_t components,
           Bytes before = {0xFF, 0xD8}) {
    // The caller's prefix has to bring the start marker itself, which lets a case put junk ahead
    // of it or fill bytes behind it.
    Bytes b = std::move(before);
    segment(b, 0xE0, 16); // APP0
    segment(b, 0xDB, 67); // quantisation table
    segment(b, 0xC4, 31); // Huffman table: 0xC4 is not a frame although it sits among them
    frame(b, sof, width, height, components);
    return b;
}

// SOI, then one APP segment long enough that the frame marker lands at offset frameAt.
Bytes jpegWithFrameAt(std::size_t frameAt) {
    Bytes b = {0xFF, 0xD8};
    // Two bytes of start marker, two of segment marker and the length add up to frameAt, so 65524
    // needs a length of 65520.
    segment(b, 0xE1, static_cast<std::uint16_t>(frameAt - 4));
    frame(b, 0xC0, 640, 480, 3);
    return b;
}

// The bytes of a literal, embedded zeros included.
template <std::size_t N> Bytes text(const char (&s)[N]) {
    // N counts the terminating null of the literal, which is left out.
    return Bytes(s, s + N - 1);
}

Bytes firstBytes(Bytes b, std::size_t count) {
    b.resize(count);
    return b;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Case {
    const char* name;
    Bytes bytes;
    ImageInfo expected;
};

// Built once and shared by the buffer and the file test. For PNG the expected depth is bits times
// channels, so RGBA with 16 bits gives 64, while a palette gives 8 whatever its bits. Sizes keep
// their low 16 bits: 70000 becomes 4464. The pair of frames at 65524 and 65525 marks the last
// offset searched and the first one past it.
const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"skin needle: RGBA 8 bit", png(50, 500, 8, 6), {50, 500, 32, kImagePng}},
        {"PNG grey 16 bit", png(990, 540, 16, 0), {990, 540, 16, kImagePng}},
        {"PNG RGB", png(928, 479, 8, 2), {928, 479, 24, kImagePng}},
        {"PNG palette of 1 bit reads 8", png(1, 2, 1, 3), {1, 2, 8, kImagePng}},
        {"PNG palette of 4 bits reads 8", png(1, 2, 4, 3), {1, 2, 8, kImagePng}},
        {"PNG grey + alpha", png(3, 4, 8, 4), {3, 4, 16, kImagePng}},
        {"PNG RGBA 16 bit", png(3, 4, 16, 6), {3, 4, 64, kImagePng}},
        {"PNG wider than 65535: low 16 bits",
         png(70000, 65535, 8, 6),
         {70000 & 0xFFFF, 65535, 32, kImagePng}},
        {"PNG unknown colour type", png(50, 500, 8, 5), {}},
        {"PNG unknown colour type falls through to the JPEG walk",
         concat(png(50, 500, 8, 7), jpeg(0xC0, 16, 9, 3, {0xFF, 0xD8})),
         {16, 9, 24, kImageJpeg}},
        {"GIF 256 colours", gif(320, 200, 0xF7), {320, 200, 8, kImageGif}},
        {"GIF 2 colours", gif(65535, 1, 0x80), {65535, 1, 1, kImageGif}},
        {"BMP 24 bit", bmp(640, 480, 24), {640, 480, 24, kImageBmp}},
        {"BMP top-down: low 16 bits of the negative height",
         bmp(640, -480, 32),
         {640, 65536 - 480, 32, kImageBmp}},
        {"JPEG baseline", jpeg(0xC0, 1920, 1080, 3), {1920, 1080, 24, kImageJpeg}},
        {"JPEG progressive grey", jpeg(0xC2, 33, 44, 1), {33, 44, 8, kImageJpeg}},
        {"JPEG arithmetic CMYK", jpeg(0xC9, 5, 6, 4), {5, 6, 32, kImageJpeg}},
        {"JPEG after leading junk and fill bytes",
         jpeg(0xCF, 7, 8, 3, {'x', 'y', 0xFF, 0xD8, 0xFF, 0xFF}),
         {7, 8, 24, kImageJpeg}},
        {"JPEG frame at the last place looked", jpegWithFrameAt(65524), {640, 480, 24, kImageJpeg}},
        {"JPEG frame beyond the first 65524 bytes", jpegWithFrameAt(65525), {}},
        {"JPEG start beyond the window", concat(Bytes(65523), jpeg(0xC0, 1, 1, 3)), {}},
        {"JPEG without a frame", text("\xFF\xD8\xFF\xE0\x00\x10JFIF"), {}},
        {"JPEG frame cut short", text("\xFF\xD8\xFF\xC0\x00\x11\x08\x01"), {}},
        {"empty", {}, {}},
        {"one byte", {0x89}, {}},
        {"PNG signature only", text("\x89PNG"), {}},
        {"PNG cut before its colour type", firstBytes(png(50, 500, 8, 6), 25), {}},
        {"GIF signature only", text("GIF89a"), {}},
        {"BMP signature only", text("BM"), {}},
        {"text", text("hello, world"), {}},
    };
    return all;
}

TEST(ImageHeader, ReadsEachFormatAndItsEdgeCases) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(imageInfoFromBytes(c.bytes), c.expected);
    }
}

class ImageFileTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place, so it needs a writable string, and dir_ is set only
        // after the call.
        std::string pattern = (fs::temp_directory_path() / "image_test_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const std::string& name, const Bytes& bytes) {
        fs::path file = dir_ / name;
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the path is returned.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return file;
    }

    fs::path dir_;
};

// The file reader stops early for PNG, GIF and BMP; it must still agree with the buffer
// reader on every case, including the JPEG ones that need the whole window.
TEST_F(ImageFileTest, FileAgreesWithBufferAndStaysUnchanged) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        // The same name for each case, so the file is overwritten, and without an extension, so
        // only the content can tell the format.
        fs::path file = write("image", c.bytes);
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        EXPECT_EQ(ReadImageInfo(file), c.expected);
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_size, before.st_size);
        // The nanosecond part can reveal a write that falls within the same second.
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
}

TEST_F(ImageFileTest, MissingFolderAndFifoGiveZeros) {
    EXPECT_EQ(ReadImageInfo(dir_ / "Needle.png"), ImageInfo{});
    EXPECT_EQ(ReadImageInfo(dir_), ImageInfo{});
    fs::path fifo = dir_ / "Gauge.png";
    // Opening a FIFO to read normally blocks until a writer comes, and none does here. The image
    // name shows that the kind of file decides, not its extension.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReadImageInfo(fifo), ImageInfo{}); // returns at once instead of waiting
}

} // namespace
} // namespace sorvane
