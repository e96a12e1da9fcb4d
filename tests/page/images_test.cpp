// Skin images from strangers, canvases held to a size, and the needle's rotated drawing.

#include "page_fixture.h"

#include "page/bar_fill.h"
#include "page/gauge_canvas.h"
#include "page/needle_blit.h"
#include "page/needle_sprites.h"
#include "page/skin_image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace sorvane::testing {
namespace {

int lineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string bigEndian(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

// A PNG signature and a well-formed header chunk declaring width x height, nothing more.
std::string pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    std::string chunk =
        "IHDR" + bigEndian(width) + bigEndian(height) + std::string("\x08\x06\0\0\0", 5);
    std::uint32_t crc = 0xffffffffU;
    for (const char c : chunk) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xedb88320U & (0U - (crc & 1U)));
        }
    }
    return std::string("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + chunk + bigEndian(~crc);
}

TEST(SkinImageTest, AGoodImageIsPremultiplied) {
    TempFolder folder("sorvane-image");
    const auto file = folder.path() / "good.png";
    writePng(file, 3, 1, [](cairo_t* cr) {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        fillRect(cr, {255, 0, 0, 255}, 0, 0, 1, 1);
        fillRect(cr, {0, 255, 0, 128}, 1, 0, 1, 1);
    });
    ::testing::internal::CaptureStderr();
    const SurfacePtr image = loadSkinImage(file);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(image);
    EXPECT_EQ(cairo_image_surface_get_width(image.get()), 3);
    const auto words = premultipliedPixels(image.get());
    EXPECT_EQ(words[0], 0xffff0000U);
    EXPECT_EQ(words[1], 0x80008000U);
    EXPECT_EQ(words[2], 0U);
}

TEST(SkinImageTest, AnUnusableFileIsLeftOutWithOneWarning) {
    TempFolder folder("sorvane-image");
    // A real image to cut short.
    const auto whole = folder.path() / "whole.png";
    writePng(whole, 64, 64, [](cairo_t* cr) {
        for (int i = 0; i < 64; ++i) {
            fillRect(cr, {i * 4, 255 - i * 4, (i * 37) % 256, 255}, i, 0, 1, 64);
            fillRect(cr, {(i * 91) % 256, i, 0, 200}, 0, i, 64, 1);
        }
    });
    const std::string png = readBytes(whole);
    // The same picture with the checksum of its data chunk changed.
    std::string badChecksum = png;
    const std::size_t data = png.find("IDAT");
    const std::size_t dataLength = static_cast<unsigned char>(png[data - 2]) * 256U +
                                   static_cast<unsigned char>(png[data - 1]);
    badChecksum[data + 4 + dataLength] ^= 0x55;
    // The same picture in the formats the toolkit writes, named as a PNG.
    const auto saved = [&](const char* format) {
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(whole.c_str(), nullptr);
        const auto file = folder.path() / (std::string("saved.") + format);
        EXPECT_TRUE(gdk_pixbuf_save(pixbuf, file.c_str(), format, nullptr, nullptr));
        g_object_unref(pixbuf);
        return readBytes(file);
    };
    const std::string gif("GIF89a\x01\0\x01\0\x80\0\0\xff\xff\xff\0\0\0,\0\0\0\0\x01\0\x01"
                          "\0\0\x02\x02\x44\x01\0;",
                          35);
    const struct {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"truncated.png", png.substr(0, png.size() / 2), "it ends inside its IDAT chunk"},
        {"header-only.png", png.substr(0, 33), "it ends without its IEND chunk"},
        {"checksum.png", badChecksum, "the checksum of its IDAT chunk is wrong"},
        {"photo.png", saved("jpeg"), "it is a JPEG picture, not a PNG"},
        {"bitmap.png", saved("bmp"), "it is a BMP picture, not a PNG"},
        {"animation.png", gif, "it is a GIF picture, not a PNG"},
        {"empty.png", "", "it is not an image"},
        {"text.png", "this is not an image\n", "it is not an image"},
        {"huge.png", pngHeaderOnly(60000, 60000), "it is 60000 x 60000 pixels, more than"},
        {"wide.png", pngHeaderOnly(kMaxSkinImageSide + 1, 1), "it is 4097 x 1 pixels, more than"},
        {"large.png", pngHeaderOnly(2049, 2048), "it is 2049 x 2048 pixels, more than"},
        {"zero.png", pngHeaderOnly(0, 10), "its size is 0 x 10 pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder.path() / c.name;
        writeBytes(file, c.bytes);
        ::testing::internal::CaptureStderr();
        const SurfacePtr image = loadSkinImage(file);
        const std::string warnings = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(image);
        EXPECT_EQ(lineCount(warnings), 1) << warnings;
        EXPECT_NE(warnings.find(file.string() + " left out: " + c.says), std::string::npos)
            << warnings;
    }
    // A missing file is simply no image, and no news.
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(loadSkinImage(folder.path() / "missing.png"));
    EXPECT_FALSE(loadSkinImage(folder.path()));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // And the whole one still loads.
    EXPECT_TRUE(loadSkinImage(whole));
}

using SkinCacheTest = PageTest;

// The start chooses the skin the page has just loaded: nothing may be decoded twice, yet a
// skin file replaced since must show its new picture.
TEST_F(SkinCacheTest, TheShownSkinIsNotDecodedAgainUnlessItsFilesChanged) {
    const SurfacePtr face = page().images.gauge;
    const SurfacePtr needle = page().images.needle;
    ASSERT_TRUE(face && needle);
    ASSERT_TRUE(page().poke("changeskin", "skins\\Brivex\\"));
    EXPECT_EQ(page().images.gauge, face);
    EXPECT_EQ(page().images.needle, needle);

    const auto gaugeFile = folder() / "skins" / "Brivex" / "Gauge.png";
    writePng(gaugeFile, 40, 20, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_paint(cr);
    });
    std::filesystem::last_write_time(gaugeFile, std::filesystem::last_write_time(gaugeFile) +
                                                    std::chrono::seconds(5));
    ASSERT_TRUE(page().poke("changeskin", "skins\\Brivex\\"));
    ASSERT_TRUE(page().images.gauge);
    EXPECT_NE(page().images.gauge, face);
    EXPECT_EQ(cairo_image_surface_get_width(page().images.gauge.get()), 40);
    EXPECT_EQ(page().images.needle, needle);
    // Another skin lets the old images go.
    ASSERT_TRUE(page().poke("changeskin", "skins\\Missing\\"));
    EXPECT_FALSE(page().images.gauge);
}

// A face too tall or too wide for any gauge is left out like a missing one; the other images
// stay, and so does the size the gauges had.
TEST_F(SkinCacheTest, AFaceNoGaugeCanTakeIsLeftOutAndTheRestOfTheSkinStays) {
    const auto skin = folder() / "skins" / "Odd";
    for (const auto& [width, height] : {std::pair{1, 4096}, {4096, 1}, {90, 721}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        writeSkin(skin, kLeftFace, kRightFace);
        writePng(skin / "Gauge.png", width, height, [](cairo_t* cr) { cairo_paint(cr); });
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(page().poke("changeskin", "skins\\Odd\\"));
        const std::string warnings = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(page().images.gauge);
        EXPECT_TRUE(page().images.gaugeRight && page().images.needle && page().images.mask);
        EXPECT_EQ(lineCount(warnings), 1) << warnings;
        EXPECT_NE(warnings.find("Odd/Gauge.png left out: it is " + std::to_string(width) + " x " +
                                std::to_string(height) + " pixels; a gauge face's sides"),
                  std::string::npos)
            << warnings;
        // Worn again, it is not warned of twice.
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(page().poke("changeskin", "skins\\Odd\\"));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        ASSERT_TRUE(page().poke("changeskin", "skins\\Brivex\\"));
    }
    // Eight to one still lays out a gauge.
    writePng(skin / "Gauge.png", 90, 720, [](cairo_t* cr) { cairo_paint(cr); });
    ASSERT_TRUE(page().poke("changeskin", "skins\\Odd\\"));
    EXPECT_TRUE(page().images.gauge);
}

// Seven legal images of 2048 x 2048 once took 117 MB together; a skin gets what four built-in
// skins take, in the order the page draws its images, and each image beyond is named.
TEST_F(SkinCacheTest, ImagesBeyondWhatASkinMayTakeTogetherAreLeftOutByName) {
    const auto skin = folder() / "skins" / "Large";
    std::filesystem::create_directories(skin);
    const char* const names[] = {"Gauge.png",         "GaugeRight.png", "GaugeHit.png",
                                 "GaugeHitRight.png", "Needle.png",     "mask.png",
                                 "maskRight.png"};
    writePng(skin / names[0], 2048, 2048, [](cairo_t* cr) { cairo_paint(cr); });
    for (const char* name : names) {
        if (name != names[0]) {
            std::filesystem::copy_file(skin / names[0], skin / name);
        }
    }
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(page().poke("changeskin", "skins\\Large\\"));
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(page().images.gauge && page().images.gaugeRight && page().images.gaugeHit);
    EXPECT_FALSE(page().images.gaugeHitRight || page().images.needle || page().images.mask ||
                 page().images.maskRight);
    EXPECT_EQ(lineCount(warnings), 4) << warnings;
    for (const char* name : {"GaugeHitRight.png", "Needle.png", "mask.png", "maskRight.png"}) {
        EXPECT_NE(warnings.find(std::string("Large/") + name +
                                " left out: with the images before it the skin's images would "
                                "take more than 12582912 pixels"),
                  std::string::npos)
            << name << "\n"
            << warnings;
    }
}

using HugeGaugeTest = PageTest;

TEST_F(HugeGaugeTest, AHugeGaugeIsDrawnOnABoundedCanvasWithOneWarning) {
    const struct {
        const char* width;
        const char* height;
        const char* scale;
    } cases[] = {{"100000", "479", "1"}, {"60000", "60000", "1"}, {"928", "479", "1e6"}};
    // A needle as large as the gauge would cover the whole canvas two hundred times a frame.
    page().setValue("showneedle", "0");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.width) + "x" + c.height + " at " + c.scale);
        ASSERT_TRUE(page().poke("VUScale", "0.5"));
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(page().poke("VUPNGgw", c.width));
        ASSERT_TRUE(page().poke("VUPNGgh", c.height));
        ASSERT_TRUE(page().poke("VUScale", c.scale));
        ASSERT_TRUE(page().poke("VU", "50"));
        ASSERT_TRUE(page().poke("VU2", "50"));
        const std::string warnings = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(lineCount(warnings), 1) << warnings;
        EXPECT_NE(warnings.find("too large"), std::string::npos) << warnings;
        for (int gauge = 0; gauge < 2; ++gauge) {
            const GaugeCanvas& drawn = canvas(gauge);
            EXPECT_GT(drawn.width(), 0);
            EXPECT_GT(drawn.height(), 0);
            EXPECT_LE(drawn.width(), kMaxCanvasSide);
            EXPECT_LE(drawn.height(), kMaxCanvasSide);
            EXPECT_LE(static_cast<long long>(drawn.width()) * drawn.height(), kMaxCanvasPixels);
            EXPECT_EQ(cairo_image_surface_get_width(drawn.surface()), drawn.width());
            EXPECT_EQ(cairo_image_surface_get_height(drawn.surface()), drawn.height());
        }
        // The gauges still draw: the face is on the canvas.
        EXPECT_EQ(pixel(canvas(0), 1, 1)[3], 255);
        EXPECT_DOUBLE_EQ(page().canvasRect(1).width, canvas(1).width());
        ASSERT_TRUE(page().poke("VUPNGgw", "928"));
        ASSERT_TRUE(page().poke("VUPNGgh", "479"));
    }
}

TEST(GaugeCanvasTest, SizesKeepTheIntegerPartWithinTheBounds) {
    const struct {
        double width;
        double height;
        int expectedWidth;
        int expectedHeight;
        bool warned;
    } cases[] = {
        {133.9, 66.2, 133, 66, false},   {NAN, 10, 0, 10, false},
        {-5, 10, 0, 10, false},          {INFINITY, 10, 0, 10, false},
        {4096, 1024, 4096, 1024, false}, {5000, 10, 4096, 10, true},
        {3000, 3000, 3000, 1398, true},  {1e300, 1e300, 4096, 1024, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        GaugeCanvas canvas;
        ::testing::internal::CaptureStderr();
        canvas.resize(c.width, c.height);
        const std::string warnings = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(canvas.width(), c.expectedWidth);
        EXPECT_EQ(canvas.height(), c.expectedHeight);
        EXPECT_EQ(lineCount(warnings), c.warned ? 1 : 0) << warnings;
        // Every canvas has a surface to read, even an empty one.
        ASSERT_NE(canvas.surface(), nullptr);
        EXPECT_EQ(cairo_surface_status(canvas.surface()), CAIRO_STATUS_SUCCESS);
    }
}

// ---- the needle -----------------------------------------------------------------------

// A needle image with a different color in every row and a clear column down its middle;
// margin clear pixels around it.
SurfacePtr needleImage(int width, int height, int margin = 0) {
    SurfacePtr image = adoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    cairo_t* cr = cairo_create(image.get());
    for (int y = margin; y < height - margin; ++y) {
        fillRect(cr, {255, (y * 5) % 256, 255 - (y * 3) % 256, 255}, margin, y, width - 2 * margin,
                 1);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(cr, width / 2, 0, 1, height);
    cairo_fill(cr);
    cairo_destroy(cr);
    return image;
}

// The page's way of drawing one needle: the target's pixels taken, changed, handed back.
void blit(cairo_surface_t* target, cairo_surface_t* image, const ImageBox& box,
          const RotatedImage& place) {
    cairo_surface_flush(target);
    blitRotated(target, image, box, place);
    cairo_surface_mark_dirty(target);
}

void blit(cairo_surface_t* target, cairo_surface_t* image, const RotatedImage& place) {
    blit(target, image, opaqueBox(image), place);
}

// The same placement drawn by cairo: the rectangle turned about the pivot, its edges
// anti-aliased, the image inside sampled nearest.
void cairoRotated(cairo_surface_t* target, cairo_surface_t* image, const RotatedImage& place) {
    cairo_t* cr = cairo_create(target);
    cairo_translate(cr, place.pivotX, place.pivotY);
    cairo_rotate(cr, place.angle);
    cairo_translate(cr, -place.pivotX, -place.pivotY);
    cairo_rectangle(cr, place.left, place.top, place.width, place.height);
    cairo_clip(cr);
    cairo_translate(cr, place.left, place.top);
    cairo_scale(cr, place.width / cairo_image_surface_get_width(image),
                place.height / cairo_image_surface_get_height(image));
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr),
                             place.smooth ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    // The edge's soft pixels take their color from the nearest image pixel.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint_with_alpha(cr, place.alpha);
    cairo_destroy(cr);
}

struct BlitComparison {
    double meanDifference = 0; // per channel, over the pixels either drawing touched
    int worst = 0;             // the largest difference of any channel
    int partial = 0;           // pixels of the blit neither clear nor at full strength
    int touched = 0;
};

BlitComparison compareBlit(cairo_surface_t* image, const RotatedImage& place, int size,
                           std::uint32_t background) {
    const auto canvas = [&] {
        SurfacePtr surface =
            adoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
        auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface.get()));
        const int stride = cairo_image_surface_get_stride(surface.get()) / 4;
        for (int y = 0; y < size; ++y) {
            std::fill(data + y * stride, data + y * stride + size, background);
        }
        cairo_surface_mark_dirty(surface.get());
        return surface;
    };
    SurfacePtr blitted = canvas();
    SurfacePtr drawn = canvas();
    blit(blitted.get(), image, place);
    cairoRotated(drawn.get(), image, place);
    const auto a = premultipliedPixels(blitted.get());
    const auto b = premultipliedPixels(drawn.get());
    BlitComparison result;
    double sum = 0;
    const std::uint32_t full = static_cast<std::uint32_t>(std::lround(place.alpha * 255));
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == background && b[i] == background) {
            continue;
        }
        ++result.touched;
        int worst = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const int difference = std::abs(static_cast<int>((a[i] >> shift) & 0xff) -
                                            static_cast<int>((b[i] >> shift) & 0xff));
            sum += difference;
            worst = std::max(worst, difference);
        }
        result.worst = std::max(result.worst, worst);
        const std::uint32_t alpha = a[i] >> 24;
        result.partial += background == 0 && alpha > 0 && alpha + 2 < full;
    }
    result.meanDifference = result.touched > 0 ? sum / (4.0 * result.touched) : 0;
    return result;
}

TEST(GaugeCanvasTest, APixelSpanHoldsEveryPixelAFillTouches) {
    const struct {
        double from;
        double length;
        PixelSpan expected;
    } cases[] = {
        {0, 10, {0, 10}},    {79.85, 10.3, {79, 12}}, {2.5, 0.2, {2, 1}},        {5, 0, {}},
        {20, -4.5, {15, 5}}, {-3.2, 5, {0, 2}},       {95.5, 10, {95, 5}},       {100, 3, {}},
        {NAN, 3, {}},        {1, INFINITY, {}},       {-1e300, 2e300, {0, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " + " + std::to_string(c.length));
        const PixelSpan span = pixelSpan(c.from, c.length, 100);
        EXPECT_EQ(span.first, c.expected.first);
        EXPECT_EQ(span.count, c.expected.count);
    }
}

// A fill with its whole rows made once paints what cairo's fill with the strip paints, over a
// picture, wherever the sides and the top fall within their pixels and as the top moves.
TEST(BarFillTest, PaintsWhatThePlainFillPaints) {
    constexpr int kSide = 60;
    const PatternPtr down = linearPattern(
        0, 0, 0, kSide, {{0, {255, 0, 0, 1}}, {0.5, {255, 128, 0, 0.8}}, {1, {0, 255, 0, 1}}});
    const PatternPtr across =
        linearPattern(3.3, 0, 41.7, 0, {{0, {0, 0, 0, 0.5}}, {1, {135, 3, 255, 0.1}}});
    const PatternPtr strips[] = {columnPattern(down.get(), kSide), rowPattern(across.get(), kSide)};
    const struct {
        double x;
        double width;
    } sides[] = {{0, 10}, {49.85, 10.15}, {3.7, 10.6}, {12.5, -7.25}, {-2.5, 6}, {55.5, 10}};
    const struct {
        double top;
        double bottom;
    } spans[] = {{7.4, 60},    {0, 60},      {23, 60}, {59.6, 60}, {-4, 60},
                 {12.2, 44.7}, {30.3, 30.8}, {70, 60}, {40, 12.5}};
    const SurfacePtr background =
        adoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide));
    cairo_t* paint = cairo_create(background.get());
    cairo_set_source_rgba(paint, 0.2, 0.4, 0.9, 0.6);
    cairo_paint(paint);
    cairo_destroy(paint);
    GaugeCanvas plain;
    GaugeCanvas made;
    plain.resize(kSide, kSide);
    made.resize(kSide, kSide);
    for (const PatternPtr& strip : strips) {
        // One fill through every case, as a gauge keeps its own while the bars' width changes.
        BarFill fill;
        for (const auto& side : sides) {
            for (const auto& span : spans) {
                SCOPED_TRACE(std::to_string(side.x) + " + " + std::to_string(side.width) +
                             ", rows " + std::to_string(span.top) + " to " +
                             std::to_string(span.bottom));
                plain.paintCopy(background.get());
                plain.fillRect(side.x, span.top, side.width, span.bottom - span.top, strip.get());
                made.paintCopy(background.get());
                fill.prepare(strip, side.x, side.width, made);
                fill.fill(made, span.top, span.bottom);
                EXPECT_EQ(worstChannelDifference(made.surface(), plain.surface()), 0);
            }
        }
    }
}

TEST(NeedleBlitTest, DrawsWhatCairoDrawsOfTheTurnedImage) {
    const SurfacePtr image = needleImage(8, 100);
    const struct {
        double width;
        double height;
        double angle;
        double alpha;
        std::uint32_t background;
        bool smooth = false;
    } cases[] = {
        {8, 100, 0, 1, 0},
        {8, 100, 0.3, 1, 0},
        {8, 100, -0.7, 1, 0},
        {8 * 1.37, 120, 1.2, 1, 0},
        {8 * 0.97, 112, -1.0, 0.3, 0},
        {5.5, 90, 0.05, 0.1, 0},
        {8, 100, 0.45, 1, 0xff204060U},
        {8 * 1.37, 120, -0.2, 0.3, 0xff204060U},
        {8, 100, 0.3, 1, 0, true},
        {8 * 1.37, 120, 1.2, 1, 0, true},
        {8 * 0.97, 112, -0.2, 0.3, 0xff204060U, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("angle " + std::to_string(c.angle) + ", alpha " + std::to_string(c.alpha) +
                     ", size " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                     (c.smooth ? ", smooth" : ""));
        RotatedImage place;
        place.width = c.width;
        place.height = c.height;
        place.pivotX = 100;
        place.pivotY = 130;
        place.left = place.pivotX - c.width / 2;
        place.top = place.pivotY - c.height;
        place.angle = c.angle;
        place.alpha = c.alpha;
        place.smooth = c.smooth;
        const BlitComparison result = compareBlit(image.get(), place, 200, c.background);
        EXPECT_GT(result.touched, c.width * c.height * 0.8);
        // Inside, the same image pixels; along the edges a coverage within a few levels.
        EXPECT_LT(result.meanDifference, 2.5);
        EXPECT_LE(result.worst, 32);
        // A turned needle has soft edges along both long sides.
        if (c.background == 0 && std::fabs(c.angle) > 0.1) {
            EXPECT_GT(result.partial, c.height);
        }
    }
}

// The blend of a whole span, four pixels at a time, gives each pixel exactly what blending
// it alone with cairo's rounding gives, whatever the span's length and weight; transparent
// source pixels leave the destination untouched.
TEST(NeedleBlitTest, ASpanBlendsEachPixelAsCairoRoundsIt) {
    const auto div255 = [](std::uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; };
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (const std::uint32_t weight : {255u, 77u, 26u, 1u}) {
        for (const int count : {1, 3, 4, 7, 64}) {
            std::vector<std::uint32_t> source(count);
            std::vector<std::uint32_t> dest(count);
            std::vector<std::uint32_t> wanted(count);
            for (int i = 0; i < count; ++i) {
                // A valid premultiplied pixel: no channel above its alpha; every third one
                // transparent.
                const std::uint32_t alpha = i % 3 == 2 ? 0 : next() % 256;
                std::uint32_t pixel = alpha << 24;
                for (const int shift : {0, 8, 16}) {
                    pixel |= (alpha == 0 ? 0 : next() % (alpha + 1)) << shift;
                }
                source[i] = pixel;
                dest[i] = next() | 0xff000000u;
                const std::uint32_t a = div255(alpha * weight);
                std::uint32_t out = 0;
                for (const int shift : {0, 8, 16, 24}) {
                    const std::uint32_t s = div255(((pixel >> shift) & 0xff) * weight);
                    const std::uint32_t d = div255(((dest[i] >> shift) & 0xff) * (255 - a));
                    out |= (s + d) << shift;
                }
                wanted[i] = pixel == 0 ? dest[i] : out;
            }
            blendOver(source.data(), weight, dest.data(), count);
            for (int i = 0; i < count; ++i) {
                EXPECT_EQ(dest[i], wanted[i])
                    << "pixel " << i << " of " << count << ", weight " << weight;
            }
        }
    }
}

// Walking only the part of the image that has something in it draws the same pixels as
// walking all of it.
TEST(NeedleBlitTest, TheClearMarginOfTheImageChangesNothing) {
    const SurfacePtr image = needleImage(16, 120, 4);
    const ImageBox box = opaqueBox(image.get());
    EXPECT_EQ(box.x0, 4);
    EXPECT_EQ(box.y0, 4);
    EXPECT_EQ(box.x1, 12);
    EXPECT_EQ(box.y1, 116);
    const ImageBox whole{0, 0, 16, 120};
    for (const double angle : {0.0, 0.01, 0.3, -0.7, 1.3, -1.57, 3.0}) {
        for (const double scale : {1.0, 0.35, 1.37}) {
            SCOPED_TRACE("angle " + std::to_string(angle) + ", scale " + std::to_string(scale));
            RotatedImage place;
            place.width = 16 * scale;
            place.height = 120 * scale;
            place.pivotX = 100.25;
            place.pivotY = 130;
            place.left = place.pivotX - place.width / 2;
            place.top = place.pivotY - place.height;
            place.angle = angle;
            place.alpha = 0.7;
            SurfacePtr walked =
                adoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 200));
            SurfacePtr narrowed =
                adoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 200));
            blit(walked.get(), image.get(), whole, place);
            blit(narrowed.get(), image.get(), box, place);
            EXPECT_EQ(worstChannelDifference(walked.get(), narrowed.get()), 0);
        }
    }
}

TEST(NeedleBlitTest, PartlyOutsideOrUnusablePlacementsStayWithinTheTarget) {
    const SurfacePtr image = needleImage(8, 100);
    SurfacePtr target = adoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 50, 40));
    // Hanging over every edge: only what lies inside is drawn.
    for (const double angle : {0.0, 0.8, -2.0, 3.1}) {
        RotatedImage place{-20, -30, 60, 200, 25, 20, angle, 1};
        blit(target.get(), image.get(), place);
    }
    EXPECT_NE(premultipliedPixels(target.get())[20 * 50 + 25], 0U);
    // A needle far taller than the target, standing in it, covers its whole height.
    SurfacePtr tall = adoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 50, 40));
    blit(tall.get(), image.get(), RotatedImage{20, -1e119, 8, 3e119, 25, 20, 0, 1});
    for (const int row : {0, 20, 39}) {
        EXPECT_NE(premultipliedPixels(tall.get())[row * 50 + 22], 0U) << "row " << row;
    }
    // Nothing for a placement that is not finite, has no size or no strength.
    SurfacePtr clear = adoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 50, 40));
    const RotatedImage unusable[] = {
        {NAN, 0, 8, 100, 25, 20, 0, 1},   {0, 0, INFINITY, 100, 25, 20, 0, 1},
        {0, 0, 8, 100, 25, 20, NAN, 1},   {0, 0, 0, 100, 25, 20, 0, 1},
        {0, 0, 8, -100, 25, 20, 0, 1},    {0, 0, 8, 100, 25, 20, 0, 0},
        {0, 0, 8, 100, 25, 20, 0, 0.001}, {0, 0, 8, 100, 25, 20, 0, NAN},
    };
    for (const RotatedImage& place : unusable) {
        blit(clear.get(), image.get(), place);
    }
    // Nor for one far outside, however far.
    blit(clear.get(), image.get(), RotatedImage{1e119, 0, 8, 100, 1e119, 20, 0.5, 1});
    blit(clear.get(), image.get(), RotatedImage{0, -3e120, 8, 100, 25, -3e120, 0, 1});
    // Nor for an image with nothing in it.
    const SurfacePtr empty = adoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 100));
    EXPECT_EQ(opaqueBox(empty.get()).x1, 0);
    blit(clear.get(), empty.get(), RotatedImage{0, 0, 8, 100, 25, 20, 0.3, 1});
    for (const std::uint32_t word : premultipliedPixels(clear.get())) {
        ASSERT_EQ(word, 0U);
    }
}

// ---- the trail of ghosts from turned copies ----------------------------------------------

struct TrailDifference {
    double mean = 0;   // per channel, over the pixels either trail touched
    double beyond = 0; // the share of those pixels with a channel more than 8 apart
    int worst = 0;
};

// A trail of ghosts, faintest first, from angle `from` on, drawn once ghost by ghost from the
// image at the exact angles and once from the turned copies, as the gauge steps it.
TrailDifference compareTrail(NeedleSprites& sprites, const SurfacePtr& image,
                             const RotatedImage& needle, double from, int ghosts,
                             std::uint32_t background, int size) {
    const auto canvas = [&] {
        SurfacePtr surface =
            adoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
        auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface.get()));
        std::fill(data, data + size * cairo_image_surface_get_stride(surface.get()) / 4,
                  background);
        cairo_surface_mark_dirty(surface.get());
        return surface;
    };
    const ImageBox box = opaqueBox(image.get());
    SurfacePtr exact = canvas();
    SurfacePtr copied = canvas();
    sprites.prepare(image, box, needle);
    RotatedImage place = needle;
    place.angle = from;
    long step = sprites.stepOf(from);
    double alpha = 0;
    cairo_surface_flush(exact.get());
    cairo_surface_flush(copied.get());
    for (int i = 0; i < ghosts; ++i) {
        place.angle += NeedleSprites::kGhostSpacing;
        step += sprites.stepsPerGhost();
        alpha = std::min(0.3, std::max(0.1, alpha + 0.01));
        place.alpha = alpha;
        blitRotated(exact.get(), image.get(), box, place);
        sprites.draw(copied.get(), step, alpha);
    }
    cairo_surface_mark_dirty(exact.get());
    cairo_surface_mark_dirty(copied.get());
    const auto a = premultipliedPixels(exact.get());
    const auto b = premultipliedPixels(copied.get());
    TrailDifference result;
    double sum = 0;
    int touched = 0;
    int beyond = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == background && b[i] == background) {
            continue;
        }
        ++touched;
        int worst = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const int difference = std::abs(static_cast<int>((a[i] >> shift) & 0xff) -
                                            static_cast<int>((b[i] >> shift) & 0xff));
            sum += difference;
            worst = std::max(worst, difference);
        }
        beyond += worst > 8;
        result.worst = std::max(result.worst, worst);
    }
    result.mean = touched > 0 ? sum / (4.0 * touched) : 0;
    result.beyond = touched > 0 ? static_cast<double>(beyond) / touched : 0;
    return result;
}

RotatedImage standingNeedle(double width, double height, double pivotX, double pivotY) {
    return RotatedImage{pivotX - width / 2, pivotY - height, width, height, pivotX, pivotY, 0, 1};
}

// The copies are turned to steps fine enough that a ghost lands at most a fifth of a pixel
// from its exact place at the tip: with every shipped needle, at the sizes the gauges draw them,
// the trail differs from one resampled ghost by ghost only as a trail moved by that little
// does, in its soft edges and in image pixels a nearest sample takes from a neighbour
// (measured over the trail's own pixels, not the gauge's), over any background.
TEST(NeedleSpritesTest, ATrailFromTurnedCopiesMatchesOneResampledGhostByGhost) {
    const std::filesystem::path skins =
        std::filesystem::path(SORVANE_SOURCE_DIR) / "resources" / "skins";
    std::vector<std::filesystem::path> needles;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(skins)) {
        if (entry.path().filename() == "Needle.png") {
            needles.push_back(entry.path());
        }
    }
    ASSERT_GE(needles.size(), 5U);
    const struct {
        double scale; // of the image, as a gauge's size and needle settings make it
        double from;
        int ghosts;
        std::uint32_t background;
    } cases[] = {
        {0.35, -0.6, 26, 0},  {0.48, 0.3337, 40, 0xff204060U},  {0.35, -1.0, 200, 0},
        {0.7, 0.0123, 60, 0}, {0.96, -0.2071, 30, 0xff204060U}, {0.96, 0.9, 120, 0},
    };
    for (const auto& file : needles) {
        const SurfacePtr image = loadSkinImage(file);
        ASSERT_TRUE(image) << file;
        const double width = cairo_image_surface_get_width(image.get());
        const double height = cairo_image_surface_get_height(image.get());
        for (const auto& c : cases) {
            SCOPED_TRACE(file.string() + ", scale " + std::to_string(c.scale) + ", from " +
                         std::to_string(c.from));
            NeedleSprites sprites;
            const TrailDifference difference = compareTrail(
                sprites, image, standingNeedle(width * c.scale, height * c.scale, 300, 590), c.from,
                c.ghosts, c.background, 600);
            EXPECT_LT(difference.mean, 3.0);
            EXPECT_LT(difference.beyond, 0.18);
        }
    }
}

// However far the needle swings, the copies stay within their budget, the least recently drawn
// making way; a copy made again after it went draws as before, and another placement drops
// every copy of the last one.
TEST(NeedleSpritesTest, CopiesStayWithinTheirBudgetAndFollowThePlacement) {
    const SurfacePtr image = needleImage(16, 120, 4);
    const RotatedImage large = standingNeedle(16 * 2.6, 120 * 2.6, 200, 330);
    NeedleSprites sprites;
    const TrailDifference first = compareTrail(sprites, image, large, -1.6, 320, 0, 400);
    EXPECT_LE(sprites.bytes(), NeedleSprites::kByteBudget);
    EXPECT_LT(sprites.count(), 320U);
    const TrailDifference again = compareTrail(sprites, image, large, -1.6, 40, 0, 400);
    EXPECT_LT(again.mean, 1.5);
    EXPECT_LT(first.mean, 1.5);
    sprites.prepare(image, opaqueBox(image.get()), standingNeedle(16, 120, 200, 330));
    EXPECT_EQ(sprites.count(), 0U);
    EXPECT_EQ(sprites.bytes(), 0U);
    // A needle across most of a large gauge is drawn from the image, holding no copies.
    const TrailDifference huge = compareTrail(
        sprites, image, standingNeedle(16 * 12, 120 * 12, 800, 1500), 0.2, 10, 0, 1600);
    EXPECT_EQ(huge.worst, 0);
    EXPECT_LT(sprites.bytes(), 4096U);
}

// A smooth needle is drawn from a copy scaled to its size with a good filter: fine lines three
// image pixels apart, drawn a third of their size, become an even tone of their average down
// the needle, where sampling the image itself picks lines or gaps row by row.
TEST(NeedleSpritesTest, ASmoothNeedleKeepsFineLinesAsAnEvenTone) {
    SurfacePtr image = adoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 30, 330));
    cairo_t* cr = cairo_create(image.get());
    for (int y = 0; y < 330; ++y) {
        fillRect(cr, y % 3 == 0 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255}, 0, y, 30, 1);
    }
    cairo_destroy(cr);
    cairo_surface_flush(image.get());
    // Grey levels down the needle's middle, standing, a hundredth of a radian turned, or
    // turned further.
    const auto column = [&](bool smooth, double angle) {
        NeedleSprites sprites;
        RotatedImage place = standingNeedle(30 / 3.3, 330 / 3.3, 50, 105);
        place.smooth = smooth;
        place.angle = angle;
        sprites.prepare(image, opaqueBox(image.get()), place);
        SurfacePtr target = adoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 110));
        cairo_surface_flush(target.get());
        sprites.drawNeedle(target.get(), place);
        cairo_surface_mark_dirty(target.get());
        const auto pixels = premultipliedPixels(target.get());
        std::vector<int> levels;
        for (int y = 15; y < 95; ++y) {
            const int x = static_cast<int>(std::lround(50 + (105 - y) * std::tan(angle)));
            levels.push_back(static_cast<int>((pixels[y * 100 + x] >> 8) & 0xff));
        }
        return levels;
    };
    const auto spread = [](const std::vector<int>& levels) {
        const auto [low, high] = std::minmax_element(levels.begin(), levels.end());
        return *high - *low;
    };
    for (const double angle : {0.0, 0.01, 0.4}) {
        SCOPED_TRACE("angle " + std::to_string(angle));
        const std::vector<int> smooth = column(true, angle);
        const double mean = std::accumulate(smooth.begin(), smooth.end(), 0.0) / smooth.size();
        EXPECT_NEAR(mean, 85, 12);
        EXPECT_LE(spread(smooth), 40);
        EXPECT_GE(spread(column(false, angle)), 200);
    }
}

} // namespace
} // namespace sorvane::testing
