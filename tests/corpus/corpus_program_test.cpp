// Damaged and hostile files met by the real program at start: its settings file, a skin's
// settings files and images, and skin archives dropped into the skins folder. Whatever the
// file holds, the meter comes up and keeps running, says so in a few warning lines at most,
// writes nowhere but its own folders, and leaves the user's files as they were.

#include "host/link_giver_fixture.h"
#include "download/forum_link_fixture.h"
#include "host/program_fixture.h"
#include "platform/pixel_measure.h"
#include "support/zip_maker.h"

#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace sorvane::testing {
namespace {

// Every path below root with its bytes ("/" after folders, "@" and the target after links),
// leaving out the given top-level names.
std::map<std::string, std::string> snapshot(const fs::path& root,
                                            const std::vector<std::string>& skipped) {
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path relative = it->path().lexically_relative(root);
        if (std::find(skipped.begin(), skipped.end(), relative.begin()->string()) !=
            skipped.end()) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_symlink()) {
            files[relative.string() + "@"] = fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            files[relative.string() + "/"] = "";
        } else {
            files[relative.string()] = readFile(it->path());
        }
    }
    return files;
}

// The program's own warnings and the toolkit's, which a bad file can set off as well.
std::vector<std::string> warningLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const bool toolkit = line.find("-WARNING **") != std::string::npos ||
                             line.find("-CRITICAL **") != std::string::npos;
        // The test desktop runs no compositor; that is no file's fault.
        if ((line.starts_with("sorvane: warning:") &&
             line.find("no compositing manager") == std::string::npos) ||
            toolkit) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void putBigEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
    }
}

// The same PNG with its header claiming another size, checksum and all, so a decoder believes
// it up to the first row of pixels.
std::string withDeclaredSize(std::string png, std::uint32_t width, std::uint32_t height) {
    constexpr std::size_t kIhdrType = 12; // after the signature and the chunk's length
    constexpr std::size_t kIhdrData = 16;
    constexpr std::size_t kIhdrDataSize = 13;
    putBigEndian(png, kIhdrData, width);
    putBigEndian(png, kIhdrData + 4, height);
    putBigEndian(png, kIhdrData + kIhdrDataSize,
                 crc32(std::string_view(png).substr(kIhdrType, 4 + kIhdrDataSize)));
    return png;
}

std::string binaryJunk(std::size_t size) {
    std::mt19937 random(20190611);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random());
    }
    return bytes;
}

// One kind of damage, written into the settings of whichever file a row puts it in. The
// section and key are ones the program reads there, so the damage is really read.
struct IniDamage {
    const char* name;
    std::string (*text)(const std::string& section, const std::string& key, const char* goodValue);
    int warnings; // values the program should call out, one line each
};

const IniDamage kIniDamage[] = {
    {"BinaryJunk",
     [](const std::string&, const std::string&, const char*) { return binaryJunk(64 * 1024); }, 1},
    // Eight megabytes without a line break, as the value of a key the program reads.
    {"HugeLine",
     [](const std::string& section, const std::string& key, const char*) {
         return "[" + section + "]\n" + key + "=" + std::string(8 << 20, '7');
     },
     1},
    {"DuplicateSectionsAndKeys",
     [](const std::string& section, const std::string& key, const char* good) {
         const std::string block = "[" + section + "]\n" + key + "=" + good + "\n";
         return block + key + "=" + good + "\n" + block + "[" + section + "]\n" + key + "=x\n";
     },
     0},
    {"NoFinalNewline",
     [](const std::string& section, const std::string& key, const char* good) {
         return "[" + section + "]\r\n" + key + "=" + good;
     },
     0},
    {"NegativeSize",
     [](const std::string& section, const std::string& key, const char*) {
         return "[" + section + "]\n" + key + "=-500\n";
     },
     1},
    {"HugeNumber",
     [](const std::string& section, const std::string& key, const char*) {
         return "[" + section + "]\n" + key + "=99999999999999999999999999\n";
     },
     1},
    {"NotANumber",
     [](const std::string& section, const std::string& key, const char*) {
         return "[" + section + "]\n" + key + "=1e3x\n";
     },
     1},
    {"ColourOutOfRange",
     [](const std::string& section, const std::string&, const char*) {
         const std::string key = section == "Startup" ? "ScreenSaverwPeakColor" : "Color";
         return "[" + section + "]\n" + key + "=16777216\n";
     },
     1},
    {"Utf8Text",
     [](const std::string& section, const std::string& key, const char* good) {
         return "\xEF\xBB\xBF; Zählerstand für die Nadel ✓\n[Grüße]\nWert=ÄÖÜ\n[" + section +
                "]\n" + key + "=" + good + "\nName=Brîvéx ✓\n";
     },
     0},
    {"Latin1Text",
     [](const std::string& section, const std::string& key, const char* good) {
         return "; Z\xE4hlerstand f\xFCr die Nadel\n[Gr\xFC\xDF"
                "e]\nWert=\xC4\xD6\xDC\n[" +
                section + "]\n" + key + "=" + good + "\nName=Br\xEEv\xE9x\n";
     },
     0},
};

enum class Target {
    Settings,
    ReadOnlySettings,
    SettingsOfAnotherUser,
    SkinIni,
    UserIni,
    Image,
    Archive,
    PastedLink,
    DroppedLink
};

struct Row {
    std::string name;
    Target target;
    // Writes the damaged input into the program folder before the start.
    std::function<void(const fs::path& folder)> plant;
    int warnings = 1;
    // What else the row asks of the run, given the folder and the program's log.
    std::function<void(const fs::path& folder, const std::string& log)> check = nullptr;
    // What a link row gives the running meter.
    std::string link = {};
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

const fs::path kSkin = fs::path("skins") / "Brivex";

std::vector<Row> iniRows() {
    struct File {
        Target target;
        const char* name;
        fs::path path;
        const char* section;
        const char* key; // a size the program reads from this file
        const char* goodValue;
    };
    const File files[] = {
        {Target::Settings, "VuIni", "vu.ini", "Startup", "ScreenSaverSlider", "50"},
        {Target::SkinIni, "SkinIni", kSkin / "skin.ini", "Wave", "Width", "20"},
        {Target::UserIni, "UserIni", kSkin / "user.ini", "Wave", "Width", "20"},
    };
    std::vector<Row> rows;
    for (const File& file : files) {
        for (const IniDamage& damage : kIniDamage) {
            rows.push_back({std::string(file.name) + "_" + damage.name, file.target,
                            [file, &damage](const fs::path& folder) {
                                // skin.ini is read only to make a missing user.ini.
                                if (file.target == Target::SkinIni) {
                                    fs::remove(folder / kSkin / "user.ini");
                                }
                                std::ofstream(folder / file.path, std::ios::binary)
                                    << damage.text(file.section, file.key, file.goodValue);
                            },
                            damage.warnings});
        }
    }
    return rows;
}

const char* const kSkinImages[] = {"Gauge.png",         "GaugeRight.png", "GaugeHit.png",
                                   "GaugeHitRight.png", "Needle.png",     "mask.png",
                                   "maskRight.png"};

// A legal PNG whose rows are all alike: a few kilobytes of file for millions of pixels, with
// colors across it that a screenshot tells from the window's background.
void writeLargePng(const fs::path& file, int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_pattern_t* across = cairo_pattern_create_linear(0, 0, width, 0);
    cairo_pattern_add_color_stop_rgb(across, 0, 0.9, 0.7, 0.2);
    cairo_pattern_add_color_stop_rgb(across, 1, 0.1, 0.2, 0.6);
    cairo_set_source(cr, across);
    cairo_paint(cr);
    cairo_pattern_destroy(across);
    cairo_destroy(cr);
    EXPECT_EQ(cairo_surface_write_to_png(surface, file.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

std::vector<Row> imageRows() {
    const auto gauge = [](std::function<std::string(const std::string&)> damage) {
        return [damage](const fs::path& folder) {
            const fs::path file = folder / kSkin / "Gauge.png";
            const std::string good = readFile(file);
            std::ofstream(file, std::ios::binary | std::ios::trunc) << damage(good);
        };
    };
    return {
        {"Image_Truncated", Target::Image,
         gauge([](const std::string& png) { return png.substr(0, png.size() / 2); })},
        {"Image_Missing", Target::Image,
         [](const fs::path& folder) { fs::remove(folder / kSkin / "Gauge.png"); }},
        {"Image_ZeroBytes", Target::Image, gauge([](const std::string&) { return ""; })},
        {"Image_Text", Target::Image,
         gauge([](const std::string&) { return "this is a gauge, honestly\n"; })},
        {"Image_HugeDeclaredSize", Target::Image,
         gauge([](const std::string& png) { return withDeclaredSize(png, 100000, 100000); })},
        // Sizes whose low 16 bits look small.
        {"Image_HugeDeclaredSizeBeyond16Bits", Target::Image, gauge([](const std::string& png) {
             return withDeclaredSize(png, 65536 + 928, 65536 + 479);
         })},
        // A legal face no gauge can take once asked for a window millions of pixels high, and
        // the settings file kept that height.
        {"Image_TallGauge", Target::Image,
         [](const fs::path& folder) { writeLargePng(folder / kSkin / "Gauge.png", 1, 4096); }, 1,
         [](const fs::path& folder, const std::string& log) {
             EXPECT_NE(log.find("Gauge.png left out: it is 1 x 4096 pixels; a gauge face's"),
                       std::string::npos);
             const auto height =
                 parsePixelMeasure(ReadINI("Position", "Height", folder / "vu.ini"));
             ASSERT_TRUE(height);
             EXPECT_LT(*height, 500);
         }},
        // Seven legal images of a few kilobytes each once took hundreds of megabytes: the
        // skin gets what four built-in skins take, and each image beyond is named.
        {"Image_SevenLargeImages", Target::Image,
         [](const fs::path& folder) {
             for (const char* name : kSkinImages) {
                 writeLargePng(folder / kSkin / name, 2048, 2048);
             }
         },
         4,
         [](const fs::path&, const std::string& log) {
             for (const char* name :
                  {"GaugeHitRight.png", "Needle.png", "mask.png", "maskRight.png"}) {
                 EXPECT_NE(log.find(std::string(name) + " left out: with the images before it"),
                           std::string::npos)
                     << name;
             }
         }},
    };
}

std::vector<Row> archiveRows() {
    // Archives land on the installed skin's own name: whatever they hold must not spoil it.
    const auto archive = [](std::vector<ZipEntry> entries) {
        return [entries](const fs::path& folder) {
            makeZip(folder / "skins" / "Brivex.zip", entries);
        };
    };
    std::vector<ZipEntry> many;
    std::vector<ZipEntry> manyEscaping;
    // Stored, not deflated: a compressor per entry makes 20,000 of them slow to build under
    // AddressSanitizer, and the bound on entries is what these rows are about.
    for (int i = 0; i < 20000; ++i) {
        many.push_back({"many/" + std::to_string(i), "x", ZipKind::File, false});
        manyEscaping.push_back({"../../../escape" + std::to_string(i), "x", ZipKind::File, false});
    }
    return {
        // From the skin folder, two levels up is the program folder and three its parent.
        {"Archive_ZipSlip", Target::Archive,
         archive({{"../../evil.txt", "x"}, {"../../../outside/victim.txt", "x"}}), 2},
        {"Archive_AbsolutePath", Target::Archive,
         [](const fs::path& folder) {
             makeZip(folder / "skins" / "Brivex.zip",
                     {{(folder.parent_path() / "outside" / "victim.txt").string(), "x"}});
         }},
        {"Archive_SymbolicLinks", Target::Archive,
         archive({{"Gauge.png", "/etc/passwd", ZipKind::Link},
                  {"out", "../../../outside", ZipKind::Link}}),
         2},
        // A few hundred kilobytes that unpack to more than the installer allows.
        {"Archive_Bomb", Target::Archive,
         [](const fs::path& folder) {
             std::vector<ZipEntry> entries;
             entries.push_back({"Gauge.png", std::string(300u << 20, '\0')});
             makeZip(folder / "skins" / "Brivex.zip", entries);
         }},
        {"Archive_Truncated", Target::Archive,
         [](const fs::path& folder) {
             const fs::path zip = folder / "skins" / "Brivex.zip";
             makeZip(zip, {{"Gauge.png", binaryJunk(20000)}, {"skin.ini", "[Wave]\nWidth=5\n"}});
             fs::resize_file(zip, fs::file_size(zip) / 2);
         }},
        {"Archive_Encrypted", Target::Archive,
         archive({{"Gauge.png", "secret face", ZipKind::File, true, "password"}})},
        // libzip will not write two entries of one name; a name is made equal afterwards.
        {"Archive_DuplicateNames", Target::Archive,
         [](const fs::path& folder) {
             const fs::path zip = folder / "skins" / "Brivex.zip";
             makeZip(zip, {{"notes.txt", "first"}, {"notes.txX", "second"}});
             std::string bytes = readFile(zip);
             std::replace(bytes.begin(), bytes.end(), 'X', 't');
             std::ofstream(zip, std::ios::binary | std::ios::trunc) << bytes;
         },
         0},
        // A skin named by a system that wrote Latin-1, and an entry named so too.
        {"Archive_Latin1Names", Target::Archive,
         [](const fs::path& folder) {
             const fs::path skin = fs::path(SORVANE_SOURCE_DIR) / "resources" / kSkin;
             makeZip(folder / "skins" / "Gr\xFCn.zip",
                     {{"Gauge.png", readFile(skin / "Gauge.png")},
                      {"Needle.png", readFile(skin / "Needle.png")},
                      {"Sch\xF6n/Gauge.png", readFile(skin / "Gauge.png")},
                      {"user.ini", "[Wave]\nWidth=20\n"}});
         },
         0},
        {"Archive_TwentyThousandEntries", Target::Archive, archive(many)},
        // Ten entries by name, then one line each for the entries beyond the installer's bound
        // and for the count of the rest.
        {"Archive_TwentyThousandEscapingEntries", Target::Archive, archive(manyEscaping), 12},
    };
}

constexpr uid_t kOtherUser = 4321;
constexpr gid_t kOtherGroup = 4322;

// Settings files the user keeps from the meter's writes, or that belong to someone else.
std::vector<Row> settingsOwnershipRows() {
    return {
        {"VuIni_ReadOnly", Target::ReadOnlySettings,
         [](const fs::path& folder) {
             fs::permissions(folder / "vu.ini", fs::perms::owner_read | fs::perms::group_read |
                                                    fs::perms::others_read);
         }},
        // Needs root to plant; the meter run by root must hand the file back.
        {"VuIni_OfAnotherUser", Target::SettingsOfAnotherUser,
         [](const fs::path& folder) {
             if (::chown((folder / "vu.ini").c_str(), kOtherUser, kOtherGroup) != 0) {
                 ADD_FAILURE() << "chown: " << std::strerror(errno);
             }
         },
         0},
    };
}

// A link of megabytes, pasted or dropped onto the running meter: a forum attachment whose file
// name never ends.
std::vector<Row> linkRows() {
    const std::string link =
        "https://forum.sorvane.org/forums/viewthread.php?action=attachment&aid=1&fname=" +
        std::string(4 << 20, 'A') + ".zip";
    const auto nothing = [](const fs::path&) {};
    return {
        {"Link_LongPasted", Target::PastedLink, nothing, 1, nullptr, link},
        {"Link_LongDropped", Target::DroppedLink, nothing, 1, nullptr, link},
    };
}

// How deep folders go below a folder, counting it.
std::size_t folderDepth(const fs::path& folder) {
    std::size_t deepest = 0;
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it) {
        deepest = std::max(deepest, static_cast<std::size_t>(it.depth()) + 1);
    }
    return deepest;
}

// Archives shaped as people make them, or named like a skin that is there.
std::vector<Row> archiveShapeRows() {
    const fs::path classic = fs::path(SORVANE_SOURCE_DIR) / "resources" / kSkin / "Classic";
    const auto skinIn = [classic](const std::string& folder) {
        std::vector<ZipEntry> entries;
        for (const char* file : {"Gauge.png", "GaugeRight.png", "Needle.png", "skin.ini"}) {
            entries.push_back({folder + file, readFile(classic / file)});
        }
        entries.push_back({folder + "user.ini", "[Wave]\nWidth=5\n"});
        return entries;
    };
    std::vector<ZipEntry> deep;
    std::string path;
    for (int i = 0; i < 3000; ++i) {
        path += "d/";
    }
    for (int i = 0; i < 30; ++i) {
        deep.push_back({"n" + std::to_string(i) + "/" + path + "f.txt", "x", ZipKind::File, false});
    }
    return {
        // What compressing the folder Copper makes: the skin is the folder's content.
        {"Archive_OneFolderAtTheTop", Target::Archive,
         [skinIn](const fs::path& folder) {
             makeZip(folder / "skins" / "Copper.zip", skinIn("Copper/"));
         },
         0,
         [](const fs::path& folder, const std::string&) {
             EXPECT_TRUE(fs::exists(folder / "skins" / "Copper" / "Gauge.png"));
             EXPECT_FALSE(fs::exists(folder / "skins" / "Copper" / "Copper"));
         }},
        // A whole skin of the installed skin's name: it goes beside it.
        {"Archive_NamedLikeTheInstalledSkin", Target::Archive,
         [skinIn](const fs::path& folder) { makeZip(folder / "skins" / "Brivex.zip", skinIn("")); },
         0,
         [](const fs::path& folder, const std::string&) {
             EXPECT_EQ(readFile(folder / "skins" / "Brivex (2)" / "user.ini"), "[Wave]\nWidth=5\n");
             EXPECT_TRUE(fs::exists(folder / "skins" / "Brivex (2)_Installed.zip"));
         }},
        // Each entry below 3,000 folders: the folders would take the disk's inodes.
        {"Archive_DeepFolders", Target::Archive,
         [deep](const fs::path& folder) { makeZip(folder / "skins" / "Deep.zip", deep); }, 11,
         [](const fs::path& folder, const std::string&) { EXPECT_LE(folderDepth(folder / "skins"), 3u); }},
    };
}

std::vector<Row> allRows() {
    std::vector<Row> rows = iniRows();
    for (auto more : {settingsOwnershipRows(), imageRows(), archiveRows(), archiveShapeRows(),
                      linkRows()}) {
        rows.insert(rows.end(), more.begin(), more.end());
    }
    return rows;
}

class CorpusProgramTest : public LinkGiverTest, public ::testing::WithParamInterface<Row> {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // The state of a user who ran the meter before: its skin installed, its place saved.
        fs::create_directories(folder_ / "skins");
        fs::copy(fs::path(SORVANE_SOURCE_DIR) / "resources" / "skins", folder_ / "skins",
                 fs::copy_options::recursive);
        placeMeter(200, 200);
        fs::create_directories(root_ / "outside");
        std::ofstream(root_ / "outside" / "victim.txt") << "the user's own file";
    }

    void TearDown() override {
        ProgramTest::TearDown();
        // A parameter's test name holds a slash, which made a folder of its own.
        std::error_code ignored;
        fs::remove(root_.parent_path(), ignored);
    }

    // Starts the program and waits until the meter shows its page; a damaged settings file
    // can lose the saved place, which brings up the first-start tip, dismissed as a user would.
    bool startMeterPast() {
        start();
        return waitFor([] {
                   if (const std::string tip = window("Sorvane"); !tip.empty()) {
                       run("xdotool windowactivate --sync " + tip +
                           " key --clearmodifiers Return 2>/dev/null");
                   }
                   return !window("Sorvane - Brivex").empty();
               }) &&
               waitForPageLoaded();
    }
};

TEST_P(CorpusProgramTest, TheMeterComesUpAndKeepsEverythingElseAsItWas) {
    const Row& row = GetParam();
    if (row.target == Target::SettingsOfAnotherUser && ::geteuid() != 0) {
        GTEST_SKIP() << "a file of another user is planted by root";
    }
    const bool linked = row.target == Target::PastedLink || row.target == Target::DroppedLink;
    if (linked && !displayed()) {
        GTEST_SKIP() << "giving the meter a link needs the X server of tests/env/run";
    }
    row.plant(folder_);
    // What the program owns: its folder, the cache it may write help into, the log and the
    // record of opened pages.
    const std::vector<std::string> own = {"program", "cache", "program.log", "opened"};
    const auto outsideBefore = snapshot(root_, own);
    const auto skinBefore = snapshot(folder_ / kSkin, {});
    const auto settingsBefore = readFile(folder_ / "vu.ini");
    const fs::perms settingsMode = fs::status(folder_ / "vu.ini").permissions();

    ASSERT_TRUE(startMeterPast()) << log();
    if (linked) {
        meter_ = window("Sorvane - Brivex");
        geometry_ = geometryOf(meter_);
        if (row.target == Target::PastedLink) {
            pasteIntoMeter(row.link);
        } else {
            dropOntoMeter(row.link);
        }
        EXPECT_TRUE(waitAnswering([&] { return !warningLines(log()).empty(); }, 30))
            << "the link was not refused";
    }
    // Past the first tick of every timer of the page and of the meter.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_EQ(::kill(pid_, 0), 0) << "still running\n" << log();
    EXPECT_FALSE(window("Sorvane - Brivex").empty()) << log();
    EXPECT_EQ(close(), 0) << "answers the window manager's close\n" << log();

    const std::vector<std::string> warnings = warningLines(log());
    EXPECT_LE(static_cast<int>(warnings.size()), row.warnings) << log().substr(0, 4000);
    // A warning quotes what it is about only as far as a person reads it.
    for (const std::string& line : warnings) {
        EXPECT_LE(line.size(), 1024u) << line.substr(0, 400);
    }

    EXPECT_EQ(snapshot(root_, own), outsideBefore) << "wrote outside its own folders";
    std::set<std::string> top;
    for (const auto& entry : fs::directory_iterator(folder_)) {
        top.insert(entry.path().filename().string());
    }
    EXPECT_EQ(top, (std::set<std::string>{"sorvane", "skins", "vu.ini", "playpause.png", "prev.png",
                                          "next.png"}));

    // The installed skin keeps its files: no archive above replaces them, and the settings
    // files are only read at start (a missing user.ini is made from skin.ini).
    const auto skinAfter = snapshot(folder_ / kSkin, {});
    for (const auto& [path, bytes] : skinBefore) {
        EXPECT_TRUE(skinAfter.count(path) && skinAfter.at(path) == bytes) << path << " changed";
    }
    // The settings file is saved with the meter's place; what it held besides stays.
    if (row.target == Target::Settings) {
        const std::string after = readFile(folder_ / "vu.ini");
        for (const char* key : {"Left", "Top", "Width", "Height"}) {
            EXPECT_FALSE(ReadINI("Position", key, folder_ / "vu.ini").empty()) << key;
        }
        EXPECT_NE(after.find(settingsBefore), std::string::npos) << "lost part of vu.ini";
    }
    if (row.target == Target::ReadOnlySettings) {
        EXPECT_EQ(readFile(folder_ / "vu.ini"), settingsBefore) << "wrote the read-only vu.ini";
        EXPECT_EQ(fs::status(folder_ / "vu.ini").permissions(), settingsMode);
    }
    if (row.target == Target::SettingsOfAnotherUser) {
        struct stat info {};
        ASSERT_EQ(::stat((folder_ / "vu.ini").c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, kOtherUser);
        EXPECT_EQ(info.st_gid, kOtherGroup);
        EXPECT_FALSE(ReadINI("Position", "Width", folder_ / "vu.ini").empty()) << "not saved";
    }
    if (row.check) {
        row.check(folder_, log());
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, CorpusProgramTest, ::testing::ValuesIn(allRows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

// Hostile archives from the skin forum, through the real download of the real meter.
struct DownloadRow {
    std::string name;
    const char* answer; // what the test forum serves (forum_server.py)
    const char* fileName;
    const char* skin; // the skin path it installs as; empty for one refused
    int warnings;
};

void PrintTo(const DownloadRow& row, std::ostream* out) {
    *out << row.name;
}

class CorpusDownloadProgramTest : public ForumLinkTest,
                                  public ::testing::WithParamInterface<DownloadRow> {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (!displayed()) {
            GTEST_SKIP() << "needs the X server of tests/env/run";
        }
        fs::create_directories(folder_ / "skins");
        fs::copy(fs::path(SORVANE_SOURCE_DIR) / "resources" / "skins", folder_ / "skins",
                 fs::copy_options::recursive);
        placeMeter(200, 200);
    }

    void TearDown() override {
        ProgramTest::TearDown();
        std::error_code ignored;
        fs::remove(root_.parent_path(), ignored);
    }
};

TEST_P(CorpusDownloadProgramTest, TheSkinsThereStayAndARefusedArchiveLeavesNothing) {
    const DownloadRow& row = GetParam();
    ForumServer forum(classicSkin(), root_ / "release", root_ / "port");
    ASSERT_NO_FATAL_FAILURE(startMeterOn(forum));
    const auto skinsBefore = snapshot(folder_ / "skins", {});
    const auto before = warnings();

    paste(forum.attachment(row.answer, row.fileName));
    const std::string skin = row.skin;
    ASSERT_TRUE(waitFor(
        [&] {
            return skin.empty() ? !window("Sorvane").empty()
                                : ReadINI("Startup", "Skin", folder_ / "vu.ini") == skin;
        },
        60))
        << log();
    pump(0.5);
    EXPECT_EQ(::kill(pid_, 0), 0) << "still running\n" << log();
    EXPECT_LE(warnings().size(), before.size() + static_cast<std::size_t>(row.warnings))
        << log().substr(0, 4000);

    // Every skin that was there keeps its files; a refused archive leaves nothing.
    const auto skinsAfter = snapshot(folder_ / "skins", {});
    for (const auto& [path, bytes] : skinsBefore) {
        EXPECT_TRUE(skinsAfter.count(path) && skinsAfter.at(path) == bytes) << path << " changed";
    }
    if (skin.empty()) {
        EXPECT_EQ(skinsAfter.size(), skinsBefore.size());
    } else {
        const fs::path folder = folder_ / "skins" / skin.substr(0, skin.size() - 1);
        EXPECT_TRUE(fs::exists(folder / "Gauge.png")) << folder;
    }
    EXPECT_EQ(close(), 0) << log();
}

const DownloadRow kDownloadRows[] = {
    {"Download_OneFolderAtTheTop", "wrapped", "Copper.zip", "Copper\\", 0},
    {"Download_NamedLikeTheInstalledSkin", "skin", "Brivex.zip", "Brivex (2)\\", 0},
    // Ten skipped entries named, the rest counted, and the refusal.
    {"Download_DeepFolders", "nested", "Deep.zip", "", 12},
    {"Download_TwentyThousandNestedFolders", "deep", "Deep.zip", "", 2},
};

INSTANTIATE_TEST_SUITE_P(Rows, CorpusDownloadProgramTest, ::testing::ValuesIn(kDownloadRows),
                         [](const ::testing::TestParamInfo<DownloadRow>& info) {
                             return info.param.name;
                         });

} // namespace
} // namespace sorvane::testing
