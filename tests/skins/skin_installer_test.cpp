/*
 * Runs installSkins on real zip archives in a scratch folder and compares the whole directory tree
 * afterwards, so a stray or missing path fails a test just as wrong content does. makeZip builds
 * the archives; readBytes, writeBytes and entryData let a test cut or alter them before the run.
 * The fixture's install() captures stderr, and lineCount turns that text into the number of
 * problems reported. In these tests an archive unpacks into a folder named after it and is then
 * renamed to end in "_Installed.zip", even if its contents were bad; one that cannot take that
 * name is left alone.
 */
#include "skins/skin_installer.h"

#include "support/zip_maker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sorvane {
namespace {

namespace fs = std::filesystem;

using testing::makeZip;
using Entry = testing::ZipEntry;
using Kind = testing::ZipKind;

// Binary mode keeps "\r\n" and NUL bytes exactly as stored. A file that cannot be opened gives an
// empty string, so the comparison in the test fails rather than this call.
std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& file, const std::string& bytes) {
    // Replaces any earlier content. The unnamed stream is closed at the end of this statement, so
    // the bytes are in the file before the next line reads it. The parent folder must already
    // exist.
    std::ofstream(file, std::ios::binary) << bytes;
}

// Offset of an entry's stored data and its stored size, from its local header.
std::pair<std::size_t, std::size_t> entryData(const std::string& zip, const std::string& name) {
    // Zip numbers are little-endian. Going through unsigned char stops bytes from 0x80 up from
    // being sign-extended: 0x88 0x13 gives 0x1388, which is 5000.
    auto u16 = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(zip[at])) |
               static_cast<std::size_t>(static_cast<unsigned char>(zip[at + 1])) << 8;
    };
    // Looks for the signature instead of stepping from header to header. The same four bytes could
    // turn up inside packed data, so the name comparison decides which match is the entry.
    for (std::size_t at = zip.find("PK\x03\x04"); at != std::string::npos;
         at = zip.find("PK\x03\x04", at + 4)) {
        // A local header has 30 fixed bytes, then the name, then an extra field, then the data.
        // With the 9-byte name "Gauge.png" and no extra field, the data starts 39 bytes after the
        // signature.
        std::size_t nameLength = u16(at + 26);
        if (zip.compare(at + 30, nameLength, name) == 0) {
            // The four-byte stored size is joined from two halves. It is only usable if the writer
            // put the size in the local header; an archive that keeps it in a descriptor after the
            // data has 0 here.
            std::size_t size = u16(at + 18) | u16(at + 20) << 16;
            return {at + 30 + nameLength + u16(at + 28), size};
        }
    }
    // ADD_FAILURE lets the function go on to return a value; the fatal macros return nothing and
    // would not compile here.
    ADD_FAILURE() << "no entry " << name;
    return {0, 0};
}

// Every path below root, "/" after folders and "@" after links, which are not followed.
std::set<std::string> tree(const fs::path& root) {
    // A set makes the comparison independent of the order in which the file system lists a folder,
    // which is unspecified.
    std::set<std::string> paths;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        // Works on the path text alone. fs::relative would resolve links and report where they
        // lead.
        std::string path = it->path().lexically_relative(root).string();
        // Must come before the folder test: is_directory() looks through a link, so a link to a
        // folder would otherwise be marked "/".
        if (it->is_symlink()) {
            path += "@";
        } else if (it->is_directory()) {
            path += "/";
        }
        paths.insert(path);
    }
    return paths;
}

// Counts line ends, so a last line without one is not counted. The tests expect one line for each
// problem.
std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Gives each test its own dir_ with the skins folder inside it. The level above skins_ is where
// tests prepare archives out of the installer's reach, and where a file that got out of the skins
// folder would show up.
class SkinInstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's in place, so it needs a writable buffer, and
        // the string is read back only after the call.
        std::string pattern = (fs::temp_directory_path() / "skin_installer_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        skins_ = dir_ / "skins";
        fs::create_directory(skins_);
    }
    // remove_all deletes links themselves and not what they point to.
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the installer and returns what it wrote to stderr.
    std::string install(const SkinArchiveLimits& limits = {}) {
        ::testing::internal::CaptureStderr();
        // Runs between starting and ending the capture. gtest allows only one stderr capture at a
        // time, so a test must not start its own around install().
        installSkins(skins_, limits);
        return ::testing::internal::GetCapturedStderr();
    }

    fs::path dir_;
    fs::path skins_;
};

TEST_F(SkinInstallerTest, ExtractsRootFilesAndSubSkins) {
    std::string face;
    // The row numbers go 0, 919, 838 and so on and repeat only after 1000 rows, so neighboring
    // stretches of this large file differ from each other.
    for (int i = 0; face.size() < 300000; ++i) {
        face += "pixel row " + std::to_string(i * 7919 % 1000) + "\n";
    }
    // The entries name folders in different ways: "Red/" has its own entry, "Classic" exists only
    // as part of a path with a backslash, "Spark/" is empty and must still be created, and the "."
    // parts around "Shades" must vanish.
    makeZip(skins_ / "Brivex.zip", {
                                       {"Gauge.png", face},
                                       {"skin.ini", "[Mask]\r\nImage=1\r\n", Kind::File, false},
                                       {"Red/", "", Kind::Folder},
                                       {"Red/Gauge.png", "red face"},
                                       {"Classic\\Needle.png", "classic needle", Kind::File, false},
                                       {"Spark/", "", Kind::Folder},
                                       {"./Shades/./user.ini", "[Gauge]\nVisible=1\n"},
                                   });
    // Read before the run, because the installer renames the archive. It is later compared with
    // the "_Installed" file to show that the older one was replaced.
    const std::string archive = readBytes(skins_ / "Brivex.zip");
    fs::create_directory(skins_ / "Brivex");
    writeBytes(skins_ / "Brivex" / "Gauge.png", "old face");
    // Not in the archive, so it must survive: installing merges into an existing folder and does
    // not empty it first.
    writeBytes(skins_ / "Brivex" / "keep.txt", "mine");
    writeBytes(skins_ / "Brivex_Installed.zip", "old archive");

    EXPECT_EQ(install(), "");
    const std::set<std::string> expected = {
        "Brivex/",
        "Brivex/Gauge.png",
        "Brivex/skin.ini",
        "Brivex/keep.txt",
        "Brivex/Red/",
        "Brivex/Red/Gauge.png",
        "Brivex/Classic/",
        "Brivex/Classic/Needle.png",
        "Brivex/Spark/",
        "Brivex/Shades/",
        "Brivex/Shades/user.ini",
        "Brivex_Installed.zip",
    };
    EXPECT_EQ(tree(skins_), expected);
    EXPECT_EQ(readBytes(skins_ / "Brivex" / "Gauge.png"), face);
    EXPECT_EQ(readBytes(skins_ / "Brivex" / "skin.ini"), "[Mask]\r\nImage=1\r\n");
    EXPECT_EQ(readBytes(skins_ / "Brivex" / "Red" / "Gauge.png"), "red face");
    EXPECT_EQ(readBytes(skins_ / "Brivex" / "Classic" / "Needle.png"), "classic needle");
    EXPECT_EQ(readBytes(skins_ / "Brivex" / "keep.txt"), "mine");
    EXPECT_EQ(readBytes(skins_ / "Brivex_Installed.zip"), archive);

    // The second run finds no archive to install, since Brivex_Installed.zip does not count as
    // one. An edit made after installing therefore stays.
    writeBytes(skins_ / "Brivex" / "Red" / "Gauge.png", "edited");
    EXPECT_EQ(install(), "");
    EXPECT_EQ(tree(skins_), expected);
    EXPECT_EQ(readBytes(skins_ / "Brivex" / "Red" / "Gauge.png"), "edited");
}

// An archive must be a regular file ending in lower-case ".zip" and not in "Installed.zip", with
// or without the underscore. Everything else has to stay where it is.
TEST_F(SkinInstallerTest, ChoosesArchivesByExactNameInNameOrder) {
    const std::vector<Entry> one = {{"f.txt", "x"}};
    for (const char* name : {"Upper.ZIP", "MyInstalled.zip", "Old_Installed.zip"}) {
        makeZip(skins_ / name, one);
    }
    // Both endings are dropped, so this one unpacks into "Pack".
    makeZip(skins_ / "Pack.zip.zip", one);
    // This archive and A.zip.zip share the folder "A" and the name "A_Installed.zip". A.zip goes
    // first, so f.txt ends up as "second", only-first.txt remains from the first, and the second
    // archive takes over the installed name.
    makeZip(skins_ / "A.zip", {{"f.txt", "first"}, {"only-first.txt", "1"}});
    makeZip(skins_ / "A.zip.zip", {{"f.txt", "second"}});
    const std::string second = readBytes(skins_ / "A.zip.zip");
    fs::create_directory(skins_ / "folder.zip");
    makeZip(dir_ / "real.zip", one);
    // The target is a good archive, so it is being a link that keeps it from being installed.
    fs::create_symlink(dir_ / "real.zip", skins_ / "link.zip");

    EXPECT_EQ(install(), "");
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(tree(skins_), (std::set<std::string>{
                                "Upper.ZIP", "MyInstalled.zip", "Old_Installed.zip", "folder.zip/",
                                "link.zip@", "Pack/", "Pack/f.txt", "Pack_Installed.zip", "A/",
                                "A/f.txt", "A/only-first.txt", "A_Installed.zip"}));
    EXPECT_EQ(readBytes(skins_ / "A" / "f.txt"), "second");
    EXPECT_EQ(readBytes(skins_ / "A_Installed.zip"), second);
}

// Separates two kinds of damage: an archive that does not open creates no folder, while one that
// opens loses just its bad entries.
TEST_F(SkinInstallerTest, UnreadableArchivesAreRenamedWithNothingHalfWritten) {
    writeBytes(skins_ / "Garbage.zip", "this is not an archive");
    makeZip(dir_ / "whole.zip", {{"Gauge.png", std::string(5000, 'g')}});
    const std::string whole = readBytes(dir_ / "whole.zip");
    // A zip keeps its directory at the end, so the first half alone cannot be opened.
    writeBytes(skins_ / "Truncated.zip", whole.substr(0, whole.size() / 2));

    std::string needle;
    for (int i = 0; i < 2000; ++i) {
        needle += std::to_string(i * i) + ",";
    }
    makeZip(dir_ / "c.zip", {{"Gauge.png", std::string(4000, 'G'), Kind::File, false},
                             {"Needle.png", needle},
                             {"ok.txt", "fine"}});
    std::string corrupt = readBytes(dir_ / "c.zip");
    for (const char* name : {"Gauge.png", "Needle.png"}) {
        auto [offset, size] = entryData(corrupt, name);
        // Changes one byte in the middle of the stored data. Headers and names stay intact, so the
        // archive still opens and the damage shows only when the entry is unpacked.
        corrupt[offset + size / 2] ^= 0x55;
    }
    writeBytes(skins_ / "Corrupt.zip", corrupt);
    fs::create_directory(skins_ / "Corrupt");
    // Older files under the names of the damaged entries. They must keep their content, so a
    // failed entry may not touch the final file.
    writeBytes(skins_ / "Corrupt" / "Gauge.png", "old gauge");
    writeBytes(skins_ / "Corrupt" / "Needle.png", "old needle");

    std::string err = install();
    EXPECT_EQ(lineCount(err), 4u) << err; // two archives that do not open, two bad entries
    EXPECT_NE(err.find("Garbage.zip"), std::string::npos);
    EXPECT_NE(err.find("Truncated.zip"), std::string::npos);
    // An exact tree also rules out leftover temporary files and empty Garbage or Truncated
    // folders.
    EXPECT_EQ(tree(skins_),
              (std::set<std::string>{"Garbage_Installed.zip", "Truncated_Installed.zip",
                                     "Corrupt_Installed.zip", "Corrupt/", "Corrupt/Gauge.png",
                                     "Corrupt/Needle.png", "Corrupt/ok.txt"}));
    EXPECT_EQ(readBytes(skins_ / "Garbage_Installed.zip"), "this is not an archive");
    EXPECT_EQ(readBytes(skins_ / "Corrupt" / "Gauge.png"), "old gauge");
    EXPECT_EQ(readBytes(skins_ / "Corrupt" / "Needle.png"), "old needle");
    EXPECT_EQ(readBytes(skins_ / "Corrupt" / "ok.txt"), "fine");
}

// Were such an archive unpacked anyway, it would keep its ".zip" name and overwrite the user's
// settings again at every start. The base with ".zip" is 249 bytes, with "_Installed.zip" 259, and
// the usual limit is 255.
TEST_F(SkinInstallerTest, AnArchiveThatCannotTakeItsInstalledNameIsNeverUnpacked) {
    // 245 bytes fit a file name; with "_Installed.zip" the name does not.
    const std::string base(245, 'L');
    fs::create_directory(skins_ / base);
    writeBytes(skins_ / base / "user.ini", "[Needle]\nVibrate=177\n");
    // Made elsewhere: the zip writer's own temporary name would be too long in the folder.
    makeZip(dir_ / "skin.zip", {{"Gauge.png", "gauge"}, {"user.ini", "[Needle]\nVibrate=32\n"}});
    fs::rename(dir_ / "skin.zip", skins_ / (base + ".zip"));
    // The second pass meets the same archive again and must report it again, with Vibrate still
    // 177 and not the archive's 32.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        const std::string err = install();
        EXPECT_EQ(lineCount(err), 1u) << err;
        EXPECT_NE(err.find("not extracted"), std::string::npos) << err;
        EXPECT_EQ(readBytes(skins_ / base / "user.ini"), "[Needle]\nVibrate=177\n");
        EXPECT_EQ(tree(skins_),
                  (std::set<std::string>{base + "/", base + "/user.ini", base + ".zip"}));
    }
}

TEST_F(SkinInstallerTest, HostileEntriesStayInsideTheSkinFolder) {
    fs::create_directory(dir_ / "outside");
    writeBytes(dir_ / "outside" / "victim.txt", "victim");
    // Links left in the skin folder, as an earlier careless tool might have made them.
    fs::create_directory(skins_ / "Evil");
    // An entry below this link would be written into "outside", so it is refused and the link
    // stays. The file link below is instead replaced by a real file, which leaves victim.txt as it
    // was.
    fs::create_directory_symlink(dir_ / "outside", skins_ / "Evil" / "planted");
    fs::create_symlink(dir_ / "outside" / "victim.txt", skins_ / "Evil" / "file.png");

    // Eight entries are refused: the six paths that leave the folder, the link, and the one below
    // "planted". "Red/../../escape3.txt" goes into Red, back to Evil and then up into skins. As
    // "link" is never created as a link, the file below it lands in an ordinary folder of that
    // name.
    makeZip(skins_ / "Evil.zip", {
                                     {"../escape1.txt", "x"},
                                     {"..\\escape2.txt", "x"},
                                     {"Red/../../escape3.txt", "x"},
                                     {(dir_ / "outside" / "abs.txt").string(), "x"},
                                     {"\\\\server\\share\\unc.txt", "x"},
                                     {"C:\\drive.txt", "x"},
                                     {"link", "../../outside", Kind::Link},
                                     {"link/through-link.txt", "x"},
                                     {"planted/through-planted.txt", "x"},
                                     {"file.png", "new"},
                                     {"ok/fine.txt", "fine"},
                                 });
    // Names that leave only dots would extract into the skins folder or its parent.
    makeZip(skins_ / "..zip", {{"escape4.txt", "x"}});
    // Without ".zip" this name is "..", and the one above is ".".
    makeZip(skins_ / "...zip", {{"escape5.txt", "x"}});
    // libzip hands a NUL inside a stored name on as a space; the rest must still be checked.
    makeZip(dir_ / "n.zip", {{"aX/../../nul.txt", "x"}});
    std::string nul = readBytes(dir_ / "n.zip");
    // Swaps bytes one for one, so every offset in the archive still holds, and an entry's checksum
    // covers its data but not its name.
    std::replace(nul.begin(), nul.end(), 'X', '\0');
    writeBytes(skins_ / "Nul.zip", nul);
    // The tree is taken from dir_ this time, so the helper archive would appear in it.
    fs::remove(dir_ / "n.zip");

    std::string err = install();
    EXPECT_EQ(lineCount(err), 11u) << err; // 8 entries of Evil, 1 of Nul, 1 each for the dots
    EXPECT_EQ(tree(dir_), (std::set<std::string>{
                              "outside/",
                              "outside/victim.txt",
                              "skins/",
                              "skins/Evil_Installed.zip",
                              "skins/._Installed.zip",
                              "skins/.._Installed.zip",
                              "skins/Nul_Installed.zip",
                              "skins/Evil/",
                              "skins/Evil/planted@",
                              "skins/Evil/file.png",
                              "skins/Evil/link/",
                              "skins/Evil/link/through-link.txt",
                              "skins/Evil/ok/",
                              "skins/Evil/ok/fine.txt",
                          }));
    EXPECT_EQ(readBytes(dir_ / "outside" / "victim.txt"), "victim");
    EXPECT_EQ(readBytes(skins_ / "Evil" / "file.png"), "new");
}

// Each archive has its own allowance: Small.zip sorts last and still installs in full after three
// others were stopped. Being stopped gives one line, and the archive is still renamed.
TEST_F(SkinInstallerTest, LimitsStopOneArchiveAtTheBound) {
    const SkinArchiveLimits limits{.maxTotalBytes = 1 << 20, .maxEntries = 50};
    std::vector<Entry> many;
    // Pads to three digits, so 7 gives "f007.txt". The number must stay below 1000, or the
    // subtraction would wrap around.
    auto numbered = [](int i) {
        const std::string digits = std::to_string(i);
        // Appended, not joined to temporaries: GCC 12 takes that for an overlapping copy.
        std::string name = "f";
        return name.append(3 - digits.size(), '0').append(digits).append(".txt");
    };
    for (int i = 0; i < 200; ++i) {
        many.push_back({numbered(i), "x"});
    }
    makeZip(skins_ / "Many.zip", many);
    // Eight times the byte limit. In Big.zip, a.txt is kept, huge.bin leaves no partial file, and
    // z.txt is not unpacked although it would fit, because the limit ends the whole archive.
    const std::string zeros(8 << 20, '\0');
    makeZip(skins_ / "Big.zip", {{"a.txt", "small"}, {"huge.bin", zeros}, {"z.txt", "after"}});
    // The headers claim 1000 bytes; only what is actually unpacked may count.
    makeZip(dir_ / "l.zip", {{"huge.bin", zeros}});
    std::string liar = readBytes(dir_ / "l.zip");
    auto setSize = [&](std::size_t at) {
        // 1000 is 0x03E8, stored as E8 03 00 00.
        const char small[4] = {static_cast<char>(1000 & 0xFF), static_cast<char>(1000 >> 8), 0, 0};
        liar.replace(at, 4, small, 4);
    };
    // The unpacked size is kept twice, at byte 22 of the local header and byte 24 of the directory
    // record. Both are changed so that they agree.
    setSize(liar.find("PK\x03\x04") + 22);
    setSize(liar.find("PK\x01\x02") + 24);
    writeBytes(skins_ / "Liar.zip", liar);
    makeZip(skins_ / "Small.zip", {{"s.txt", std::string(1000, 's')}});

    std::string err = install(limits);
    EXPECT_EQ(lineCount(err), 3u) << err;
    std::set<std::string> expected = {"Big/",
                                      "Big/a.txt",
                                      "Big_Installed.zip",
                                      "Liar_Installed.zip",
                                      "Many_Installed.zip",
                                      "Small/",
                                      "Small/s.txt",
                                      "Small_Installed.zip",
                                      "Many/"};
    // The first 50 of the 200 entries, f000.txt to f049.txt, are kept.
    for (int i = 0; i < 50; ++i) {
        expected.insert("Many/" + numbered(i));
    }
    EXPECT_EQ(tree(skins_), expected);
}

} // namespace
} // namespace sorvane
