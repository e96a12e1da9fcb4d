// The built-in art is committed output of tools/art/generate. The program trusts
// it blindly (sizes poked into the page, settings loaded into the options
// dialog, the font named by the page), so these tests pin what it relies on.
#include "page/meter_page.h"
#include "page/page_clock.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

static const std::filesystem::path kResources = std::filesystem::path(SORVANE_SOURCE_DIR) / "resources";

static std::vector<unsigned char> readBytes(const std::filesystem::path& path,
                                            size_t limit = SIZE_MAX) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes;
    for (std::istreambuf_iterator<char> it(in), end; it != end && bytes.size() < limit; ++it) {
        bytes.push_back(static_cast<unsigned char>(*it));
    }
    return bytes;
}

static uint32_t be32(const std::vector<unsigned char>& b, size_t at) {
    return (uint32_t(b.at(at)) << 24) | (uint32_t(b.at(at + 1)) << 16) |
           (uint32_t(b.at(at + 2)) << 8) | uint32_t(b.at(at + 3));
}

static uint16_t be16(const std::vector<unsigned char>& b, size_t at) {
    return uint16_t((b.at(at) << 8) | b.at(at + 1));
}

// Every built-in skin folder below resources/skins, in the order of the settings table's
// columns, with the sizes of its images and how far from the needle's pivot the labelled
// ticks of its scale end (the scale's radius plus their length, tools/art).
struct SkinFolder {
    std::string path;
    uint32_t faceWidth, faceHeight, needleWidth, needleHeight, maskWidth, maskHeight;
    double markEnd;
};

static const std::vector<SkinFolder> kSkinFolders = {
    {"Brivex/", 990, 540, 50, 500, 928, 479, 472 + 27},
    {"Brivex/Classic/", 928, 479, 100, 500, 928, 479, 398 + 27},
    {"Brivex/Red/", 990, 540, 50, 500, 928, 479, 472 + 27},
    {"Brivex/Shades/", 990, 540, 50, 500, 928, 479, 432 + 27},
    {"Brivex/Spark/", 928, 479, 50, 500, 928, 479, 398 + 27},
    // Drawn at the size a gauge reaches at double size on a 144 dpi screen, masks as well.
    {"Studio/", 1040, 620, 40, 600, 1040, 620, 560 + 28},
    {"Ember/", 1040, 560, 40, 522, 1040, 560, 608 + 26},
};

struct ImageCase {
    std::string path; // relative to resources/
    uint32_t width;
    uint32_t height;
};

static std::vector<ImageCase> builtInImages() {
    std::vector<ImageCase> cases;
    for (const auto& f : kSkinFolders) {
        const std::string folder = "skins/" + f.path;
        for (const char* face :
             {"Gauge.png", "GaugeRight.png", "GaugeHit.png", "GaugeHitRight.png"}) {
            cases.push_back({folder + face, f.faceWidth, f.faceHeight});
        }
        cases.push_back({folder + "Needle.png", f.needleWidth, f.needleHeight});
        cases.push_back({folder + "mask.png", f.maskWidth, f.maskHeight});
        cases.push_back({folder + "maskRight.png", f.maskWidth, f.maskHeight});
    }
    cases.push_back({"images/playpause.png", 50, 25});
    cases.push_back({"images/prev.png", 25, 25});
    cases.push_back({"images/next.png", 25, 25});
    return cases;
}

TEST(BuiltInArt, EveryImageIsAn8BitRgbaPngOfItsSize) {
    const std::array<unsigned char, 8> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const auto& image : builtInImages()) {
        SCOPED_TRACE(image.path);
        const auto bytes = readBytes(kResources / image.path, 33);
        ASSERT_GE(bytes.size(), 33u);
        EXPECT_TRUE(std::equal(signature.begin(), signature.end(), bytes.begin()));
        EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
        EXPECT_EQ(be32(bytes, 16), image.width);
        EXPECT_EQ(be32(bytes, 20), image.height);
        EXPECT_EQ(bytes[24], 8) << "bit depth";
        EXPECT_EQ(bytes[25], 6) << "color type RGBA";
    }
}

using IniEntries = std::vector<std::pair<std::string, std::string>>; // "Section.Key", value

static IniEntries readIni(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    IniEntries entries;
    std::string section, line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const auto eq = line.find('=');
        if (eq != std::string::npos) {
            entries.emplace_back(section + "." + line.substr(0, eq), line.substr(eq + 1));
        }
    }
    return entries;
}

TEST(BuiltInArt, SkinSettingsFilesHoldTheShippedValuesInTheirKeyOrder) {
    const std::string kMarks = "-20 0.07079, -10 0.22387, -7 0.31623, -5 0.39811, -3 0.50119, "
                               "-2 0.56234, -1 0.63096, 0 0.70795, 1 0.79433, 2 0.89125, 3 1.00000";
    // One row per key in file order, one column per skin folder of kSkinFolders.
    const std::vector<std::pair<std::string, std::array<std::string, 7>>> expected = {
        {"Mask.Image", {"1", "0", "1", "1", "0", "1", "1"}},
        {"Mask.Color",
         {"16711680", "2688511", "16711680", "16711680", "10357169", "16711935", "16711935"}},
        {"Mask.Overlay", {"0", "0", "0", "0", "0", "0", "0"}},
        {"Mask.Interlace", {"1", "0", "1", "1", "1", "0", "0"}},
        {"Gauge.Visible", {"1", "1", "1", "1", "1", "1", "1"}},
        {"Gauge.Vibrate", {"21", "32", "21", "42", "0", "0", "0"}},
        {"Gauge.Flash", {"1", "1", "1", "1", "1", "0", "0"}},
        {"Gauge.FlashColor",
         {"16744448", "200703", "255", "984063", "16772092", "13167871", "4239615"}},
        {"Gauge.Smooth", {"0", "0", "0", "0", "0", "1", "1"}},
        {"Needle.Visible", {"1", "1", "1", "1", "1", "1", "1"}},
        {"Needle.Avg", {"0", "1", "0", "0", "0", "1", "1"}},
        {"Needle.Width", {"137", "103", "137", "97", "97", "100", "100"}},
        {"Needle.Height", {"120", "100", "120", "112", "100", "125", "140"}},
        {"Bars.VisibleInside", {"1", "0", "1", "1", "1", "0", "0"}},
        {"Bars.VisibleOutside", {"1", "0", "1", "1", "1", "0", "0"}},
        {"Bars.VisiblePeakDrop", {"1", "1", "1", "1", "1", "1", "1"}},
        {"Bars.ColorPeak",
         {"16758359", "198655", "255", "16758359", "16777215", "1976530", "7918335"}},
        {"Bars.ColorPeakTop", {"255", "210431", "255", "852991", "16516607", "1646280", "1334015"}},
        {"Bars.ColorPeakMiddle",
         {"33023", "227839", "33023", "16716547", "16744697", "3291196", "2662655"}},
        {"Bars.ColorPeakBottom",
         {"65280", "244223", "65280", "0", "16715779", "1711134", "676000"}},
        {"Bars.VisibleFill", {"1", "0", "0", "1", "1", "0", "0"}},
        {"Bars.ColorCenterFill",
         {"16712583", "16579839", "255", "16712583", "255", "1975336", "6605055"}},
        {"Bars.Width", {"29", "23", "29", "29", "29", "30", "30"}},
        {"Wave.Visible", {"1", "1", "1", "1", "1", "0", "0"}},
        {"Wave.Color",
         {"16101021", "10281983", "16762857", "16101021", "16768760", "1975336", "665690"}},
        {"Wave.Width", {"20", "23", "22", "20", "19", "20", "20"}},
        {"Clock.Visible", {"1", "0", "1", "1", "0", "0", "0"}},
        {"Clock.Color",
         {"16774120", "16777215", "16774120", "16777215", "16766193", "1711134", "532550"}},
        // Every face prints the same VU scale, each mark where the needle stands for it.
        {"Scale.Marks", {kMarks, kMarks, kMarks, kMarks, kMarks, kMarks, kMarks}},
        // The line of digits below each face's lettering, or above the arc where the cover
        // carries a plate; dark on the light faces.
        {"Readout.X", {"0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5"}},
        {"Readout.Y", {"0.9", "0.78", "0.9", "0.9", "0.83", "0.2", "0.5"}},
        {"Readout.Color",
         {"16774120", "1711134", "13160703", "16777215", "16766193", "1711134", "532550"}},
    };
    ASSERT_EQ(kSkinFolders.size(), expected.front().second.size());
    for (size_t s = 0; s < kSkinFolders.size(); ++s) {
        IniEntries want;
        for (const auto& [key, values] : expected) {
            want.emplace_back(key, values[s]);
        }
        for (const char* file : {"skin.ini", "user.ini"}) {
            SCOPED_TRACE("skins/" + kSkinFolders[s].path + file);
            EXPECT_EQ(readIni(kResources / "skins" / (kSkinFolders[s].path + file)), want);
        }
    }
}

static std::string iniValue(const IniEntries& entries, const std::string& key) {
    for (const auto& [name, value] : entries) {
        if (name == key) {
            return value;
        }
    }
    return "";
}

// The premultiplied pixels of a canvas; the window of a face is opaque, so they read as drawn.
struct Picture {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    uint32_t at(double x, double y) const {
        const int ix = static_cast<int>(std::floor(x));
        const int iy = static_cast<int>(std::floor(y));
        return ix < 0 || iy < 0 || ix >= width || iy >= height ? 0
                                                               : pixels[size_t(iy) * width + ix];
    }
};

static Picture pictureOf(const sorvane::GaugeCanvas& canvas) {
    cairo_surface_t* surface = canvas.surface();
    cairo_surface_flush(surface);
    Picture picture;
    picture.width = cairo_image_surface_get_width(surface);
    picture.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < picture.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        picture.pixels.insert(picture.pixels.end(), row, row + picture.width);
    }
    return picture;
}

static double luminance(uint32_t p) {
    return 0.3 * ((p >> 16) & 0xff) + 0.59 * ((p >> 8) & 0xff) + 0.11 * (p & 0xff);
}

// The faces are drawn for the needle as the page turns it (tools/art/geometry.py). Drawn by
// the page itself at scale 1 with each skin's shipped needle settings, at the ends of the
// scale and at 0 VU the needle's tip stands on the labelled tick of its level and ends at
// the tick's end, neither short of it nor far past it.
TEST(BuiltInArt, EachNeedleStandsOnTheMarkOfItsLevel) {
    for (const SkinFolder& skin : kSkinFolders) {
        SCOPED_TRACE(skin.path);
        sorvane::PageClock clock;
        sorvane::MeterPage page(kResources, clock);
        page.load();
        ASSERT_TRUE(page.isLoaded());
        // What the options dialog does on a skin choice: the image sizes, the skin, its settings.
        page.poke("VUPNGnw", std::to_string(skin.needleWidth));
        page.poke("VUPNGnwheight", std::to_string(skin.needleHeight));
        page.poke("VUPNGgw", std::to_string(skin.faceWidth));
        page.poke("VUPNGgh", std::to_string(skin.faceHeight));
        std::string path = "skins\\" + skin.path;
        std::replace(path.begin(), path.end(), '/', '\\');
        page.poke("changeskin", path);
        const IniEntries ini = readIni(kResources / "skins" / (skin.path + "skin.ini"));
        const std::string heightPercent = iniValue(ini, "Needle.Height");
        page.setValue("showneedlewidth", iniValue(ini, "Needle.Width"));
        page.setValue("showneedleheight", heightPercent);
        // The needle alone, without trails, over a face that keeps still.
        for (const char* id : {"showbarsinner", "showbarsouter", "showbarsfill", "showpeakwave",
                               "showdate", "showflash", "showmask", "vibratepixels"}) {
            page.setValue(id, "0");
        }
        page.setValue("showneedleaverage", "1");
        page.poke("VUScale", "1");
        const sorvane::GaugeCanvas& canvas = page.gauge(0)->canvas();
        ASSERT_EQ(canvas.width(), int(skin.faceWidth));
        const double px = skin.faceWidth / 2.0;
        const double py = skin.needleHeight * std::stod(heightPercent) / 100;

        for (const double db : {-20.0, 0.0, 3.0}) {
            SCOPED_TRACE(std::to_string(db) + " VU");
            // Full scale first sets the page's ceiling; the needle then settles on the level.
            const std::string level = std::to_string(100 * std::pow(10.0, (db - 3) / 20));
            page.poke("VU", "100");
            for (int frame = 0; frame < 60; ++frame) {
                page.poke("VU", level);
            }
            // The needle on its own: its tip is its most distant pixel that is mostly needle,
            // not shadow or glow.
            page.setValue("showguage", "0");
            page.poke("VU", level);
            const Picture needle = pictureOf(canvas);
            page.setValue("showguage", "1");
            page.setValue("showneedle", "0");
            page.poke("VU", level);
            const Picture face = pictureOf(canvas);
            page.setValue("showneedle", "1");
            double tipRadius = 0;
            double tipAngle = NAN;
            for (int y = 0; y < needle.height; ++y) {
                for (int x = 0; x < needle.width; ++x) {
                    if ((needle.at(x, y) >> 24) < 160) {
                        continue;
                    }
                    const double dx = x + 0.5 - px;
                    const double dy = py - (y + 0.5);
                    if (std::hypot(dx, dy) > tipRadius) {
                        tipRadius = std::hypot(dx, dy);
                        tipAngle = std::atan2(dx, dy);
                    }
                }
            }
            ASSERT_GT(tipRadius, 0) << "no needle drawn";

            // Where the face's print crosses a circle about the pivot near an angle: the middle
            // of the run of ink closest to it, within 0.02 rad; NaN if there is none. Runs
            // apart from it (a paper fibre, a neighbouring tick) do not count.
            const auto markAt = [&](double radius, double near) {
                std::vector<double> samples;
                for (int i = -40; i <= 40; ++i) {
                    const double a = near + 0.0005 * i;
                    samples.push_back(
                        luminance(face.at(px + radius * std::sin(a), py - radius * std::cos(a))));
                }
                std::vector<double> sorted = samples;
                std::nth_element(sorted.begin(), sorted.begin() + 40, sorted.end());
                const double paper = sorted[40];
                double best = NAN;
                for (int i = 0; i < 81;) {
                    if (std::fabs(samples[i] - paper) <= 40) {
                        ++i;
                        continue;
                    }
                    const int first = i;
                    while (i < 81 && std::fabs(samples[i] - paper) > 40) {
                        ++i;
                    }
                    const double middle = near + 0.0005 * ((first + i - 1) / 2.0 - 40);
                    if (std::isnan(best) || std::fabs(middle - near) < std::fabs(best - near)) {
                        best = middle;
                    }
                }
                return best;
            };
            // A little inside the mark's end: clear of the red band the ticks rise from and of
            // the numbers beyond them.
            const double markAngle = markAt(skin.markEnd - 4, tipAngle);
            EXPECT_NEAR(tipAngle, markAngle, 0.005)
                << "tip at " << tipAngle << " rad, the mark at " << markAngle;
            EXPECT_GE(tipRadius, skin.markEnd - 3) << "the needle stops short of the mark's end";
            EXPECT_LE(tipRadius, skin.markEnd + 18) << "the needle runs on past the mark";
        }
    }
}

// The TrueType tables the page depends on: the family it asks for by name, a
// fixed pitch (the clock and volume texts are laid out as columns) and a glyph
// for every character the page writes.
struct FontTables {
    std::vector<unsigned char> bytes;
    size_t name = 0, post = 0, cmap = 0;
};

static FontTables openFont() {
    FontTables font{readBytes(kResources / "font/digital-7-mono.ttf")};
    const uint16_t tables = be16(font.bytes, 4);
    for (uint16_t i = 0; i < tables; ++i) {
        const size_t record = 12 + 16 * size_t(i);
        const std::string tag(font.bytes.begin() + record, font.bytes.begin() + record + 4);
        const size_t offset = be32(font.bytes, record + 8);
        if (tag == "name") {
            font.name = offset;
        } else if (tag == "post") {
            font.post = offset;
        } else if (tag == "cmap") {
            font.cmap = offset;
        }
    }
    return font;
}

static std::vector<std::string> familyNames(const FontTables& font) {
    const auto& b = font.bytes;
    const uint16_t count = be16(b, font.name + 2);
    const size_t strings = font.name + be16(b, font.name + 4);
    std::vector<std::string> names;
    for (uint16_t i = 0; i < count; ++i) {
        const size_t record = font.name + 6 + 12 * size_t(i);
        if (be16(b, record + 6) != 1) {
            continue;
        }
        const bool utf16 = be16(b, record) != 1; // Unicode and Windows platforms
        const size_t length = be16(b, record + 8), at = strings + be16(b, record + 10);
        std::string text;
        for (size_t k = utf16 ? 1 : 0; k < length; k += utf16 ? 2 : 1) {
            text += char(b.at(at + k));
        }
        names.push_back(text);
    }
    return names;
}

static bool hasGlyph(const FontTables& font, char32_t ch) {
    const auto& b = font.bytes;
    const uint16_t subtables = be16(b, font.cmap + 2);
    for (uint16_t i = 0; i < subtables; ++i) {
        const size_t record = font.cmap + 4 + 8 * size_t(i);
        const size_t table = font.cmap + be32(b, record + 4);
        if (be16(b, record) != 3 || be16(b, record + 2) != 1 || be16(b, table) != 4) {
            continue;
        }
        const size_t segments = be16(b, table + 6) / 2;
        const size_t ends = table + 14, starts = ends + 2 * segments + 2;
        const size_t deltas = starts + 2 * segments, rangeOffsets = deltas + 2 * segments;
        for (size_t s = 0; s < segments; ++s) {
            const uint16_t end = be16(b, ends + 2 * s), start = be16(b, starts + 2 * s);
            if (ch < start || ch > end) {
                continue;
            }
            const uint16_t delta = be16(b, deltas + 2 * s), rangeOffset = be16(b, rangeOffsets + 2 * s);
            uint16_t glyph;
            if (rangeOffset == 0) {
                glyph = uint16_t(ch + delta);
            } else {
                const size_t at = rangeOffsets + 2 * s + rangeOffset + 2 * (ch - start);
                glyph = be16(b, at);
                glyph = glyph == 0 ? 0 : uint16_t(glyph + delta);
            }
            return glyph != 0;
        }
    }
    return false;
}

TEST(BuiltInArt, GaugeFontIsTheMonospacedFamilyThePageAsksFor) {
    const FontTables font = openFont();
    ASSERT_GE(font.bytes.size(), 12u);
    EXPECT_EQ(be32(font.bytes, 0), 0x00010000u) << "TrueType outlines";
    ASSERT_NE(font.name, 0u);
    ASSERT_NE(font.post, 0u);
    ASSERT_NE(font.cmap, 0u);

    const auto families = familyNames(font);
    ASSERT_FALSE(families.empty());
    for (const auto& family : families) {
        EXPECT_EQ(family, "Digital-7 Mono");
    }
    EXPECT_NE(be32(font.bytes, font.post + 12), 0u) << "isFixedPitch";

    const std::u32string pageText =
        U"0123456789 %+-.,:"
        U"January February March April May June July August September October November "
        U"December Monday Tuesday Wednesday Thursday Friday Saturday Sunday AM PM "
        U"Volume Gain OFF "
        U"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (const char32_t ch : pageText) {
        EXPECT_TRUE(hasGlyph(font, ch)) << "no glyph for '" << char(ch) << "'";
    }
}
