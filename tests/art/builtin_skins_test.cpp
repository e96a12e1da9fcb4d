// The built-in art is committed output of tools/art/generate. The program trusts
// it blindly (sizes poked into the page, settings loaded into the options
// dialog, the font named by the page), so these tests pin what it relies on.
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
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

struct ImageCase {
    std::string path; // relative to resources/
    uint32_t width;
    uint32_t height;
};

static std::vector<ImageCase> builtInImages() {
    struct Folder {
        std::string name;
        uint32_t faceWidth, faceHeight, needleWidth;
    };
    const Folder folders[] = {{"skins/Brivex/", 990, 540, 50},
                              {"skins/Brivex/Classic/", 928, 479, 100},
                              {"skins/Brivex/Red/", 990, 540, 50},
                              {"skins/Brivex/Shades/", 990, 540, 50},
                              {"skins/Brivex/Spark/", 928, 479, 50}};
    std::vector<ImageCase> cases;
    for (const auto& f : folders) {
        for (const char* face : {"Gauge.png", "GaugeRight.png", "GaugeHit.png", "GaugeHitRight.png"}) {
            cases.push_back({f.name + face, f.faceWidth, f.faceHeight});
        }
        cases.push_back({f.name + "Needle.png", f.needleWidth, 500});
        cases.push_back({f.name + "mask.png", 928, 479});
        cases.push_back({f.name + "maskRight.png", 928, 479});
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
    // One row per key in file order, one column per skin folder.
    const std::array<std::string, 5> skins = {"", "Classic/", "Red/", "Shades/", "Spark/"};
    const std::vector<std::pair<std::string, std::array<std::string, 5>>> expected = {
        {"Mask.Image", {"1", "0", "1", "1", "0"}},
        {"Mask.Color", {"16711680", "2688511", "16711680", "16711680", "10357169"}},
        {"Mask.Overlay", {"0", "0", "0", "0", "0"}},
        {"Mask.Interlace", {"1", "0", "1", "1", "1"}},
        {"Gauge.Visible", {"1", "1", "1", "1", "1"}},
        {"Gauge.Vibrate", {"21", "32", "21", "42", "0"}},
        {"Gauge.Flash", {"1", "1", "1", "1", "1"}},
        {"Gauge.FlashColor", {"16744448", "200703", "255", "984063", "16772092"}},
        {"Needle.Visible", {"1", "1", "1", "1", "1"}},
        {"Needle.Avg", {"0", "1", "0", "0", "0"}},
        {"Needle.Width", {"137", "103", "137", "97", "97"}},
        {"Needle.Height", {"120", "100", "120", "112", "100"}},
        {"Bars.VisibleInside", {"1", "0", "1", "1", "1"}},
        {"Bars.VisibleOutside", {"1", "0", "1", "1", "1"}},
        {"Bars.VisiblePeakDrop", {"1", "1", "1", "1", "1"}},
        {"Bars.ColorPeak", {"16758359", "198655", "255", "16758359", "16777215"}},
        {"Bars.ColorPeakTop", {"255", "210431", "255", "852991", "16516607"}},
        {"Bars.ColorPeakMiddle", {"33023", "227839", "33023", "16716547", "16744697"}},
        {"Bars.ColorPeakBottom", {"65280", "244223", "65280", "0", "16715779"}},
        {"Bars.VisibleFill", {"1", "0", "0", "1", "1"}},
        {"Bars.ColorCenterFill", {"16712583", "16579839", "255", "16712583", "255"}},
        {"Bars.Width", {"29", "23", "29", "29", "29"}},
        {"Wave.Visible", {"1", "1", "1", "1", "1"}},
        {"Wave.Color", {"16101021", "10281983", "16762857", "16101021", "16768760"}},
        {"Wave.Width", {"20", "23", "22", "20", "19"}},
        {"Clock.Visible", {"1", "0", "1", "1", "0"}},
        {"Clock.Color", {"16774120", "16777215", "16774120", "16777215", "16766193"}},
    };
    for (size_t s = 0; s < skins.size(); ++s) {
        IniEntries want;
        for (const auto& [key, values] : expected) {
            want.emplace_back(key, values[s]);
        }
        for (const char* file : {"skin.ini", "user.ini"}) {
            SCOPED_TRACE("skins/Brivex/" + skins[s] + file);
            EXPECT_EQ(readIni(kResources / "skins/Brivex" / (skins[s] + file)), want);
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
