// The page against frames an earlier page engine drew from the same scripted sequences:
// every sequence runs through the page console, and each frame that has a reference image is
// compared with it within what two engines' anti-aliasing, scaling and text rendering allow.

#include "page_fixture.h"

#include "page/page_console.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace sorvane::testing {
namespace {

const std::filesystem::path kSequences =
    std::filesystem::path(SORVANE_SOURCE_DIR) / "tests" / "page" / "sequences";
const std::filesystem::path kReferences =
    std::filesystem::path(SORVANE_SOURCE_DIR) / "tests" / "page" / "reference";
const std::filesystem::path kProgramFolder =
    std::filesystem::path(SORVANE_SOURCE_DIR) / "resources";

// Per gauge: the mean absolute difference per channel in 0-255, the share of pixels with a
// channel more than 8 apart (what a person could see, when many) and more than 40 apart
// (glyph and needle edges). Each is a little above the worst frame this page draws: a wave
// whose kept stroke lies half a pixel from its trace, a trail whose ghosts lie a fifth of a
// pixel from theirs.
constexpr double kMeanTolerance = 1.95;
constexpr double kBeyondTolerance = 0.06;
constexpr double kFarTolerance = 0.014;
// Interlaced frames erase rows at fractional heights, whose soft edges the engines round
// differently over the whole picture: half the pixels of such a frame differ a little.
constexpr double kInterlacedMeanTolerance = 6;

std::vector<std::string> sequenceNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kSequences)) {
        if (entry.path().extension() == ".txt") {
            names.push_back(entry.path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct Rgba8 {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes; // unpremultiplied RGBA, row by row
};

// A reference image as its file holds it.
Rgba8 readReference(const std::filesystem::path& file) {
    Rgba8 image;
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(file.c_str(), &error);
    if (pixbuf == nullptr) {
        ADD_FAILURE() << file << ": " << (error != nullptr ? error->message : "?");
        g_clear_error(&error);
        return image;
    }
    image.width = gdk_pixbuf_get_width(pixbuf);
    image.height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guint8* data = gdk_pixbuf_read_pixels(pixbuf);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const guint8* p = data + y * stride + x * channels;
            image.bytes.insert(image.bytes.end(),
                               {p[0], p[1], p[2], channels == 4 ? p[3] : guint8{255}});
        }
    }
    g_object_unref(pixbuf);
    return image;
}

// A frame as its PNG file would hold it: unpremultiplied the way cairo writes PNG files.
Rgba8 unpremultiplied(cairo_surface_t* surface) {
    Rgba8 image;
    image.width = cairo_image_surface_get_width(surface);
    image.height = cairo_image_surface_get_height(surface);
    for (const std::uint32_t word : premultipliedPixels(surface)) {
        const std::uint32_t a = word >> 24;
        const auto channel = [a](std::uint32_t c) {
            return static_cast<std::uint8_t>(a == 0 ? 0 : (c * 255 + a / 2) / a);
        };
        image.bytes.insert(image.bytes.end(),
                           {channel((word >> 16) & 0xff), channel((word >> 8) & 0xff),
                            channel(word & 0xff), static_cast<std::uint8_t>(a)});
    }
    return image;
}

struct Figures {
    double mean = 0;
    int max = 0;
    double far = 0;    // share of pixels with a channel more than 40 apart
    double beyond = 0; // share of pixels with a channel more than 8 apart
};

// The columns from left up to right of both images; each gauge is judged on its own, so a
// gauge that differs is not hidden by the other one matching.
Figures compare(const Rgba8& a, const Rgba8& b, int left, int right) {
    Figures figures;
    double sum = 0;
    std::size_t far = 0;
    std::size_t beyond = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = left; x < right; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * a.width + x) * 4;
            int worst = 0;
            for (std::size_t k = 0; k < 4; ++k) {
                const int difference =
                    std::abs(static_cast<int>(a.bytes[i + k]) - static_cast<int>(b.bytes[i + k]));
                sum += difference;
                worst = std::max(worst, difference);
            }
            figures.max = std::max(figures.max, worst);
            far += worst > 40;
            beyond += worst > 8;
        }
    }
    const double pixels = static_cast<double>(a.height) * (right - left);
    figures.mean = sum / (4 * pixels);
    figures.far = static_cast<double>(far) / pixels;
    figures.beyond = static_cast<double>(beyond) / pixels;
    return figures;
}

class ParityTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ParityTest, FramesMatchTheEarlierEngine) {
    useReferenceLocale();
    const std::string sequence = GetParam();
    std::ifstream script(kSequences / (sequence + ".txt"));
    ASSERT_TRUE(script) << sequence;
    std::ostringstream out;
    std::ostringstream errors;
    PageConsole console(kProgramFolder, out, errors);
    int frameNumber = 0;
    int compared = 0;
    for (std::string line; std::getline(script, line);) {
        if (line.rfind("frame ", 0) == 0) {
            // The frames are taken here rather than written to files.
            ++frameNumber;
            char name[256];
            std::snprintf(name, sizeof name, "%s-%02d", sequence.c_str(), frameNumber);
            const auto reference = kReferences / (std::string(name) + ".png");
            if (!std::filesystem::exists(reference)) {
                continue;
            }
            SCOPED_TRACE(name);
            const SurfacePtr frame = composeCanvases(console.page());
            ASSERT_TRUE(frame);
            const Rgba8 drawn = unpremultiplied(frame.get());
            const Rgba8 expected = readReference(reference);
            ASSERT_EQ(drawn.width, expected.width);
            ASSERT_EQ(drawn.height, expected.height);
            const MeterPage& page = console.page();
            const bool interlaced =
                page.input(In::showinterlacedsmooth) == "1" && page.on(In::showinterlaced);
            // The canvases sit side by side, top-aligned.
            const int split = page.gauge(0)->canvas().width();
            for (const auto& [gauge, left, right] :
                 {std::tuple{"left", 0, split}, std::tuple{"right", split, drawn.width}}) {
                const Figures figures = compare(drawn, expected, left, right);
                char summary[160];
                std::snprintf(summary, sizeof summary,
                              "mean %.2f, max %d, over 8: %.2f%%, over 40: %.2f%%%s", figures.mean,
                              figures.max, 100 * figures.beyond, 100 * figures.far,
                              interlaced ? " (interlaced)" : "");
                RecordProperty(std::string(name) + "-" + gauge, summary);
                std::printf("parity %s %s: %s\n", name, gauge, summary);
                EXPECT_LE(figures.mean, interlaced ? kInterlacedMeanTolerance : kMeanTolerance)
                    << gauge;
                EXPECT_LE(figures.far, kFarTolerance) << gauge;
                if (!interlaced) {
                    EXPECT_LE(figures.beyond, kBeyondTolerance) << gauge;
                }
            }
            ++compared;
            continue;
        }
        EXPECT_TRUE(console.run(line)) << line;
    }
    EXPECT_EQ(console.failures(), 0);
    EXPECT_EQ(errors.str(), "");
    EXPECT_GT(frameNumber, 0);
    if (compared == 0) {
        std::printf("parity %s: no reference frames; %d frames played\n", sequence.c_str(),
                    frameNumber);
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, ParityTest, ::testing::ValuesIn(sequenceNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Every reference frame belongs to a sequence that makes it.
TEST(ParityReferences, EachReferenceHasItsSequenceAndFrame) {
    int references = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kReferences)) {
        if (entry.path().extension() != ".png") {
            continue;
        }
        ++references;
        const std::string stem = entry.path().stem().string();
        const std::size_t dash = stem.rfind('-');
        ASSERT_NE(dash, std::string::npos) << stem;
        std::ifstream script(kSequences / (stem.substr(0, dash) + ".txt"));
        ASSERT_TRUE(script) << stem;
        int frames = 0;
        for (std::string line; std::getline(script, line);) {
            frames += line.rfind("frame ", 0) == 0;
        }
        EXPECT_LE(std::stoi(stem.substr(dash + 1)), frames) << stem;
    }
    EXPECT_GT(references, 0);
}

} // namespace
} // namespace sorvane::testing
