/*
 * Runs the skin installer over real zip files on disk and judges it by what it leaves behind: the
 * folder tree, the bytes of the files and the lines on stderr. Each test lays out archives in a
 * fresh temporary folder, runs the installer and mostly compares whole listings, so that an extra
 * file fails a test as surely as a missing one. Damaged archives are made by writing a good one
 * and patching or cutting its bytes. The bytes of an archive are read before the run that installs
 * it, because that run renames it.
 */
#include "skins/skin_installer.h"

#include "support/zip_maker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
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

// A file that cannot be opened reads as an empty string, so comparing with non-empty text also
// proves that the file is there.
std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary that closes at the end of the statement, so the bytes are on file
// before the next line runs. An existing file is replaced, and the parent folder must already
// exist.
void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Offset of an entry's stored data and its stored size, from its local header.
std::pair<std::size_t, std::size_t> entryData(const std::string& zip, const std::string& name) {
    // Zip numbers are little-endian: the bytes 0x88 0x13 give 0x1388, which is 5000. The casts to
    // unsigned char keep a byte above 0x7F from being sign-extended and setting the upper bits.
    auto u16 = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(zip[at])) |
               static_cast<std::size_t>(static_cast<unsigned char>(zip[at + 1])) << 8;
    };
    // Walks from one local header signature to the next. Compressed data can hold the same four
    // bytes by chance, so a hit counts only if the wanted name follows it.
    for (std::size_t at = zip.find("PK\x03\x04"); at != std::string::npos;
         at = zip.find("PK\x03\x04", at + 4)) {
        // The fixed part of a local header is 30 bytes and the name comes right after it. The
        // comparison covers the header's full name length, so an entry whose name merely begins
        // with the wanted one does not match.
        std::size_t nameLength = u16(at + 26);
        if (zip.compare(at + 30, nameLength, name) == 0) {
            // The compressed size, put together from its low and high 16 bits. It has to be in the
            // local header itself; an archive that gives it only after the data would read as zero
            // here.
            std::size_t size = u16(at + 18) | u16(at + 20) << 16;
            // An extra field may stand between the name and the data, so its length is added too.
            // For "Gauge.png" with no extra field the data starts at + 39.
            return {at + 30 + nameLength + u16(at + 28), size};
        }
    }
    // This marks the test as failed but does not stop it, so the caller goes on with the zeros
    // below.
    ADD_FAILURE() << "no entry " << name;
    return {0, 0};
}

// Every path below root, "/" after folders and "@" after links, which are not followed.
std::set<std::string> tree(const fs::path& root) {
    // A set, because the order in which a folder lists its files is not specified.
    std::set<std::string> paths;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        // Works on the text of the two paths and does not resolve links, so a link is listed under
        // its own name and not its target's.
        std::string path = it->path().lexically_relative(root).string();
        // Links have to be tested first: is_directory follows them, and a link to a folder would
        // be listed as a real folder.
        if (it->is_symlink()) {
            path += "@";
        } else if (it->is_directory()) {
            path += "/";
        }
        paths.insert(path);
    }
    return paths;
}

// Stands for the number of messages, as the installer ends each with a newline. Tests use it to
// catch a message too many as well as one that is absent.
std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class SkinInstallerTest : public ::testing::Test {
protected:
    // mkdtemp writes the unique name over the X's in place, so it needs a string it may change,
    // and dir_ is taken from that string only afterwards. A failed assertion here keeps the test
    // body from running.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "skin_installer_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        skins_ = dir_ / "skins";
        fs::create_directory(skins_);
    }
    // remove_all deletes links themselves and leaves what they point to.
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the installer and returns what it wrote to stderr.
    std::string install(const SkinArchiveLimits& limits = {}) {
        ::testing::internal::CaptureStderr();
        // Only this call may run between the start and end of the capture, or other output would
        // count as the installer's.
        installSkins(skins_, limits);
        return ::testing::internal::GetCapturedStderr();
    }

    // The parent of skins_. Tests build archives here that the installer must not find, and look
    // here for files that got out of the skins folder.
    fs::path dir_;
    fs::path skins_;
};

TEST_F(SkinInstallerTest, ExtractsRootFilesAndSubSkins) {
    std::string face;
    // About 300 KB that changes from row to row: i = 1 gives 919 and i = 2 gives 838. The loop
    // ends after some 22000 rows, so the product stays well within an int.
    for (int i = 0; face.size() < 300000; ++i) {
        face += "pixel row " + std::to_string(i * 7919 % 1000) + "\n";
    }
    // Mixes the ways an archive can name things: a folder with its own entry, an empty folder,
    // files whose folder has no entry, backslashes as separators, and "." parts that must vanish
    // from the path.
    makeZip(skins_ / "Brivex.zip", {
                                       {"Gauge.png", face},
                                       {"skin.ini", "[Mask]\r\nImage=1\r\n", Kind::File, false},
                                       {"Red/", "", Kind::Folder},
                                       {"Red/Gauge.png", "red face"},
                                       {"Classic\\Needle.png", "classic needle", Kind::File, false},
                                       {"Spark/", "", Kind::Folder},
                                       {"./Shades/./user.ini", "[Gauge]\nVisible=1\n"},
                                   });
    const std::string archive = readBytes(skins_ / "Brivex.zip");

    EXPECT_EQ(install(), "");
    const std::set<std::string> expected = {
        "Brivex/",
        "Brivex/Gauge.png",
        "Brivex/skin.ini",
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
    EXPECT_EQ(readBytes(skins_ / "Brivex_Installed.zip"), archive);

    // The second run finds just Brivex_Installed.zip, which it must not take for a new archive.
    // Unpacking it again would overwrite the edit or add a second folder.
    writeBytes(skins_ / "Brivex" / "Red" / "Gauge.png", "edited");
    EXPECT_EQ(install(), "");
    EXPECT_EQ(tree(skins_), expected);
    EXPECT_EQ(readBytes(skins_ / "Brivex" / "Red" / "Gauge.png"), "edited");
}

// Every file below root with its bytes, folders with none.
std::map<std::string, std::string> contents(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const std::string& path : tree(root)) {
        // Folders and links get an empty string. A link is not read, so its target's bytes never
        // enter the comparison.
        files[path] = path.ends_with('/') || path.ends_with('@') ? "" : readBytes(root / path);
    }
    return files;
}

TEST_F(SkinInstallerTest, AnArchiveNamedLikeASkinThatIsThereInstallsBesideIt) {
    fs::create_directories(skins_ / "Brivex" / "Red");
    writeBytes(skins_ / "Brivex" / "Gauge.png", "the installed face");
    writeBytes(skins_ / "Brivex" / "skin.ini", "[Wave]\nWidth=20\n");
    writeBytes(skins_ / "Brivex" / "user.ini", "[Wave]\nWidth=33\n[Clock]\nVisible=1\n");
    writeBytes(skins_ / "Brivex" / "Red" / "user.ini", "[Gauge]\nVisible=0\n");
    writeBytes(skins_ / "Brivex_Installed.zip", "the built-in archive");
    // A skin deleted by its user whose archive stays, and a plain file: both names are taken.
    writeBytes(skins_ / "Copper_Installed.zip", "an older copper");
    writeBytes(skins_ / "Steel", "not a folder");
    // Taken before the new archives are added, so it holds only what the installer has to leave
    // alone.
    const auto before = contents(skins_);
    const std::vector<Entry> skin = {{"Gauge.png", "new face"}, {"user.ini", "[Wave]\n"}};
    makeZip(skins_ / "Brivex.zip", skin);
    makeZip(skins_ / "Copper.zip", skin);
    makeZip(skins_ / "Steel.zip", skin);
    // Only the final ".zip" goes; the rest of the name is the skin's.
    makeZip(skins_ / "Bri.zipvex.zip", skin);

    EXPECT_EQ(install(), "");
    std::map<std::string, std::string> after = contents(skins_);
    for (const auto& [path, bytes] : before) {
        // Indexing adds an empty entry for a path that is gone, so a lost file shows up as a
        // difference in bytes. That is why this map is not const.
        EXPECT_EQ(after[path], bytes) << path;
    }
    for (const char* name : {"Brivex (2)", "Copper (2)", "Steel (2)", "Bri.zipvex"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readBytes(skins_ / name / "Gauge.png"), "new face");
        EXPECT_TRUE(fs::exists(skins_ / (std::string(name) + "_Installed.zip")));
    }
    // Each of the four archives adds four paths: the skin folder, its two files and the renamed
    // archive. With the 9 paths from before that makes 25. The count also notices a lost folder,
    // which the loop above cannot tell from one with no bytes.
    EXPECT_EQ(tree(skins_).size(), before.size() + 4 * 4);

    // Each further copy takes the next free name.
    makeZip(skins_ / "Brivex.zip", skin);
    // This call returns a record for each archive installed. "Brivex" and "Brivex (2)" are both
    // taken by now, so the third copy gets (3), and its renamed archive carries the same number.
    // The size is asserted first because the lines below index into the result.
    const std::vector<InstalledArchive> installed = installSkinArchives(skins_);
    ASSERT_EQ(installed.size(), 1u);
    EXPECT_EQ(installed[0].archive, "Brivex.zip");
    EXPECT_EQ(installed[0].skin, "Brivex (3)");
    EXPECT_EQ(installed[0].installed, "Brivex (3)_Installed.zip");
    EXPECT_EQ(readBytes(skins_ / "Brivex (3)" / "Gauge.png"), "new face");
    after = contents(skins_);
    for (const auto& [path, bytes] : before) {
        EXPECT_EQ(after[path], bytes) << path;
    }
}

// A lone top folder is dropped from the paths only if Gauge.png lies directly in it and nothing
// stands beside it. Otherwise the skin would end up one level too deep, at
// Copper/Copper/Gauge.png. The last three cases each break one part of that rule and keep their
// folders.
TEST_F(SkinInstallerTest, AnArchiveOfOneFolderHoldingTheFaceUnpacksThatFolder) {
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        std::set<std::string> skin; // below the skin folder
    };
    const Case cases[] = {
        {"compressed folder",
         {{"Copper/", "", Kind::Folder},
          {"Copper/Gauge.png", "face"},
          {"Copper/Red/", "", Kind::Folder},
          {"Copper/Red/Gauge.png", "red"}},
         {"Gauge.png", "Red/", "Red/Gauge.png"}},
        {"no folder entries, backslashes",
         {{"Copper\\skin.ini", "[Wave]\n"}, {"Copper\\Gauge.png", "face"}},
         {"Gauge.png", "skin.ini"}},
        {"a file beside the folder",
         {{"Copper/Gauge.png", "face"}, {"readme.txt", "hi"}},
         {"Copper/", "Copper/Gauge.png", "readme.txt"}},
        {"two folders",
         {{"A/Gauge.png", "face"}, {"B/Gauge.png", "face"}},
         {"A/", "A/Gauge.png", "B/", "B/Gauge.png"}},
        {"the face only deeper down",
         {{"Pack/Red/Gauge.png", "red"}},
         {"Pack/", "Pack/Red/", "Pack/Red/Gauge.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from an empty folder. With the last case's Copper still there, the next
        // archive would be installed as "Copper (2)" and the listing below would look at the old
        // skin.
        fs::remove_all(skins_);
        fs::create_directory(skins_);
        makeZip(skins_ / "Copper.zip", c.entries);
        EXPECT_EQ(install(), "");
        EXPECT_EQ(tree(skins_ / "Copper"), c.skin);
    }
}

TEST_F(SkinInstallerTest, ChoosesArchivesByExactNameInNameOrder) {
    const std::vector<Entry> one = {{"f.txt", "x"}};
    // None of these may be touched: the ending is matched with its case, and a name ending in
    // "Installed.zip" is passed over even without the underscore.
    for (const char* name : {"Upper.ZIP", "MyInstalled.zip", "Old_Installed.zip"}) {
        makeZip(skins_ / name, one);
    }
    makeZip(skins_ / "Pack.zip.zip", one);
    // The second archive unpacks into a folder called "A.zip", a name the first archive holds
    // until it becomes A_Installed.zip. Only by going in name order is that name free in time.
    makeZip(skins_ / "A.zip", {{"f.txt", "first"}, {"only-first.txt", "1"}});
    makeZip(skins_ / "A.zip.zip", {{"f.txt", "second"}});
    const std::string second = readBytes(skins_ / "A.zip.zip");
    fs::create_directory(skins_ / "folder.zip");
    // A good archive kept outside the skins folder, so link.zip is passed over for being a link
    // and not for what it leads to.
    makeZip(dir_ / "real.zip", one);
    fs::create_symlink(dir_ / "real.zip", skins_ / "link.zip");

    EXPECT_EQ(install(), "");
    // The folder named folder.zip and the link stay as they were, with no message, while
    // Pack.zip.zip loses only its last ending and becomes the skin "Pack.zip".
    EXPECT_EQ(
        tree(skins_),
        (std::set<std::string>{"Upper.ZIP", "MyInstalled.zip", "Old_Installed.zip", "folder.zip/",
                               "link.zip@", "Pack.zip/", "Pack.zip/f.txt", "Pack.zip_Installed.zip",
                               "A/", "A/f.txt", "A/only-first.txt", "A_Installed.zip", "A.zip/",
                               "A.zip/f.txt", "A.zip_Installed.zip"}));
    EXPECT_EQ(readBytes(skins_ / "A" / "f.txt"), "first");
    EXPECT_EQ(readBytes(skins_ / "A.zip" / "f.txt"), "second");
    EXPECT_EQ(readBytes(skins_ / "A.zip_Installed.zip"), second);
}

TEST_F(SkinInstallerTest, UnreadableArchivesAreRenamedWithNothingHalfWritten) {
    writeBytes(skins_ / "Garbage.zip", "this is not an archive");
    makeZip(dir_ / "whole.zip", {{"Gauge.png", std::string(5000, 'g')}});
    const std::string whole = readBytes(dir_ / "whole.zip");
    // A zip keeps its table of contents at the end, so the first half alone cannot be opened.
    writeBytes(skins_ / "Truncated.zip", whole.substr(0, whole.size() / 2));

    std::string needle;
    // Squares written out one after another, about 14 KB of changing digits, so that the packed
    // data keeps some length to damage in the middle.
    for (int i = 0; i < 2000; ++i) {
        needle += std::to_string(i * i) + ",";
    }
    // Built outside the skins folder, so that the installer sees only the damaged copy.
    makeZip(dir_ / "c.zip", {{"Gauge.png", std::string(4000, 'G'), Kind::File, false},
                             {"Needle.png", needle},
                             {"ok.txt", "fine"}});
    std::string corrupt = readBytes(dir_ / "c.zip");
    for (const char* name : {"Gauge.png", "Needle.png"}) {
        auto [offset, size] = entryData(corrupt, name);
        // Flips bits in the middle of the entry's data. An XOR with a value other than zero always
        // changes the byte, and since no length or header changes, the archive still opens and the
        // fault appears only while unpacking.
        corrupt[offset + size / 2] ^= 0x55;
    }
    writeBytes(skins_ / "Corrupt.zip", corrupt);

    std::string err = install();
    EXPECT_EQ(lineCount(err), 4u) << err; // two archives that do not open, two bad entries
    EXPECT_NE(err.find("Garbage.zip"), std::string::npos);
    EXPECT_NE(err.find("Truncated.zip"), std::string::npos);
    // The two bad files leave no partial copy, and ok.txt, which comes after them, is still
    // unpacked. Archives that do not open are renamed too but get no skin folder.
    EXPECT_EQ(tree(skins_),
              (std::set<std::string>{"Garbage_Installed.zip", "Truncated_Installed.zip",
                                     "Corrupt_Installed.zip", "Corrupt/", "Corrupt/ok.txt"}));
    EXPECT_EQ(readBytes(skins_ / "Garbage_Installed.zip"), "this is not an archive");
    EXPECT_EQ(readBytes(skins_ / "Corrupt" / "ok.txt"), "fine");
}

TEST_F(SkinInstallerTest, AnArchiveThatCannotTakeItsInstalledNameIsNeverUnpacked) {
    // 245 bytes fit a file name; with "_Installed.zip" the name does not.
    const std::string base(245, 'L');
    // The name is already taken, so a numbered copy would be needed, and its archive name would be
    // longer still. The user's settings in this folder must survive.
    fs::create_directory(skins_ / base);
    writeBytes(skins_ / base / "user.ini", "[Needle]\nVibrate=177\n");
    // Made elsewhere: the zip writer's own temporary name would be too long in the folder.
    makeZip(dir_ / "skin.zip", {{"Gauge.png", "gauge"}, {"user.ini", "[Needle]\nVibrate=32\n"}});
    fs::rename(dir_ / "skin.zip", skins_ / (base + ".zip"));
    // The archive keeps its name, so the second start meets it again. It must report the same
    // single line and still write nothing, or each start would add another copy.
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
    // Links left in a skin folder of that name, as an earlier careless tool might have made
    // them: the archive goes beside that folder, and the links lead nowhere it writes.
    fs::create_directory(skins_ / "Evil");
    // One link leads to a folder and one to a file, matching the entries
    // planted/through-planted.txt and file.png below. Written through, they would land in outside
    // and overwrite victim.txt.
    fs::create_directory_symlink(dir_ / "outside", skins_ / "Evil" / "planted");
    fs::create_symlink(dir_ / "outside" / "victim.txt", skins_ / "Evil" / "file.png");

    // The first seven entries are refused: three that climb with "..", three absolute, share or
    // drive paths, and the link. Since the link is not made, "link/through-link.txt" gets an
    // ordinary folder named link.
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
    // Without the final ".zip" this leaves "..", and the archive above leaves ".". Both are still
    // renamed, but nothing in them is unpacked.
    makeZip(skins_ / "...zip", {{"escape5.txt", "x"}});
    // libzip hands a NUL inside a stored name on as a space; the rest must still be checked.
    makeZip(dir_ / "n.zip", {{"aX/../../nul.txt", "x"}});
    std::string nul = readBytes(dir_ / "n.zip");
    // One byte replaces another, so the lengths and offsets in the archive stay right. The name
    // now has a NUL ahead of its "..", and a check that stopped there would miss the climb.
    std::replace(nul.begin(), nul.end(), 'X', '\0');
    writeBytes(skins_ / "Nul.zip", nul);
    fs::remove(dir_ / "n.zip");

    std::string err = install();
    EXPECT_EQ(lineCount(err), 10u) << err; // 7 entries of Evil, 1 of Nul, 1 each for the dots
    // Lists the parent folder and not just skins, so a file that climbed out to either place would
    // appear here.
    EXPECT_EQ(tree(dir_), (std::set<std::string>{
                              "outside/",
                              "outside/victim.txt",
                              "skins/",
                              "skins/Evil (2)_Installed.zip",
                              "skins/._Installed.zip",
                              "skins/.._Installed.zip",
                              "skins/Nul_Installed.zip",
                              "skins/Evil/",
                              "skins/Evil/planted@",
                              "skins/Evil/file.png@",
                              "skins/Evil (2)/",
                              "skins/Evil (2)/file.png",
                              "skins/Evil (2)/link/",
                              "skins/Evil (2)/link/through-link.txt",
                              "skins/Evil (2)/planted/",
                              "skins/Evil (2)/planted/through-planted.txt",
                              "skins/Evil (2)/ok/",
                              "skins/Evil (2)/ok/fine.txt",
                          }));
    EXPECT_EQ(readBytes(dir_ / "outside" / "victim.txt"), "victim");
    EXPECT_EQ(readBytes(skins_ / "Evil (2)" / "file.png"), "new");
}

TEST_F(SkinInstallerTest, LimitsStopOneArchiveAtTheBound) {
    // Room for 1048576 bytes and 50 entries, counted for each archive on its own.
    const SkinArchiveLimits limits{.maxTotalBytes = 1 << 20, .maxEntries = 50};
    std::vector<Entry> many;
    auto numbered = [](int i) {
        const std::string digits = std::to_string(i);
        // Appended, not joined to temporaries: GCC 12 takes that for an overlapping copy.
        std::string name = "f";
        // Pads to three digits so that name order is number order: 7 gives "f007.txt". The number
        // must stay below 1000, or the padding count would wrap around. The lambda returns a copy,
        // so the local string may go.
        return name.append(3 - digits.size(), '0').append(digits).append(".txt");
    };
    for (int i = 0; i < 200; ++i) {
        many.push_back({numbered(i), "x"});
    }
    makeZip(skins_ / "Many.zip", many);
    // Eight times the byte limit once unpacked, yet a small archive, because zeros compress well.
    const std::string zeros(8 << 20, '\0');
    makeZip(skins_ / "Big.zip", {{"a.txt", "small"}, {"huge.bin", zeros}, {"z.txt", "after"}});
    // The headers claim 1000 bytes; only what is actually unpacked may count.
    makeZip(dir_ / "l.zip", {{"huge.bin", zeros}});
    std::string liar = readBytes(dir_ / "l.zip");
    auto setSize = [&](std::size_t at) {
        // 1000 is 0x03E8, stored as E8 03 00 00. The length is passed to replace explicitly
        // because the array holds zero bytes and is not a C string.
        const char small[4] = {static_cast<char>(1000 & 0xFF), static_cast<char>(1000 >> 8), 0, 0};
        liar.replace(at, 4, small, 4);
    };
    // The unpacked size is written twice in a zip, 22 bytes into the local header and 24 into the
    // central one. Both are changed so that they agree with each other.
    setSize(liar.find("PK\x03\x04") + 22);
    setSize(liar.find("PK\x01\x02") + 24);
    writeBytes(skins_ / "Liar.zip", liar);
    makeZip(skins_ / "Small.zip", {{"s.txt", std::string(1000, 's')}});

    std::string err = install(limits);
    // One line each for Many, Big and Liar. Small comes after them in name order and still
    // installs in full, which shows that an archive at its bound does not use up the next one's
    // allowance.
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
    // The first 50 files in archive order stay, f000.txt to f049.txt. In Big, too, a.txt stays,
    // while huge.bin leaves no partial file and z.txt after it is not reached.
    for (int i = 0; i < 50; ++i) {
        expected.insert("Many/" + numbered(i));
    }
    EXPECT_EQ(tree(skins_), expected);
}

TEST_F(SkinInstallerTest, FoldersCountAgainstTheLimitsAndPathsAreKeptShallow) {
    std::string deep;
    // A path of 6000 characters, 3000 folders deep.
    for (int i = 0; i < 3000; ++i) {
        deep += "d/";
    }
    // Two folders below the skin is the deepest path kept. The last three entries go deeper and
    // are refused one by one, without ending the archive.
    makeZip(skins_ / "Deep.zip", {{"Gauge.png", "face"},
                                  {"Red/Gauge.png", "red"},
                                  {"Red/extra/notes.txt", "two folders down"},
                                  {"Red/extra/more/notes.txt", "three"},
                                  {deep + "f.txt", "x"},
                                  {deep, "", Kind::Folder}});
    std::vector<Entry> nested;
    std::vector<Entry> folders;
    // Each nested entry costs three, for its file and two folders. Sixteen make 48, and the
    // seventeenth would need 51, so the bound of 50 falls in the middle of it.
    for (int i = 0; i < 40; ++i) {
        nested.push_back({"n" + std::to_string(i) + "/m/f.txt", "x"});
        folders.push_back({"f" + std::to_string(i) + "/", "", Kind::Folder});
    }
    makeZip(skins_ / "Nested.zip", nested);

    std::string err = install({.maxTotalBytes = 1 << 20, .maxEntries = 50});
    EXPECT_EQ(lineCount(err), 4u) << err; // three too deep, then the bound
    EXPECT_EQ(tree(skins_ / "Deep"), (std::set<std::string>{"Gauge.png", "Red/", "Red/Gauge.png",
                                                            "Red/extra/", "Red/extra/notes.txt"}));
    // Each entry counts once and each folder it makes once more.
    EXPECT_LE(tree(skins_ / "Nested").size(), 50u);
    // The lower bound shows that unpacking went on almost to the limit and did not stop early. The
    // range leaves open whether the last entry's folders were made.
    EXPECT_GE(tree(skins_ / "Nested").size(), 45u);
    EXPECT_NE(err.find("Nested.zip: more than 50 entries and folders"), std::string::npos);
    // A folder takes a block of the disk: sixteen fill 64 KiB.
    makeZip(skins_ / "Folders.zip", folders);
    // The entry limit is set high so that only the byte limit can act. Deep and Nested were
    // renamed by the first run and add no lines to this one.
    err = install({.maxTotalBytes = 64 * 1024, .maxEntries = 10000});
    EXPECT_EQ(lineCount(err), 1u) << err;
    // At 4096 bytes a folder, sixteen come to exactly 65536, which is still allowed; the
    // seventeenth goes over.
    EXPECT_EQ(tree(skins_ / "Folders").size(), 16u);
    EXPECT_NE(err.find("Folders.zip: unpacks to more than 65536 bytes"), std::string::npos);
}

} // namespace
} // namespace sorvane
