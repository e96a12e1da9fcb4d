/*
 * Covers the steps from a typed answer to a new skin on disk: trimming and vetting the name,
 * placing the folder under the top-level skin and copying the files. The folder list and the
 * splitting of backslash paths are tested beside them. The name and path cases compare plain
 * values, while copying and listing each build their own temporary folder, so no test needs
 * another to run first.
 */
#include "skins/new_skin.h"
#include "skins/skin_folders.h"

#include "test_files.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

namespace fs = std::filesystem;
using testing::readText;
using testing::TempFolder;
using testing::writeText;

TEST(NewSkin, NameFromTheAnswer) {
    struct Case {
        const char* answer;
        const char* selected;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"", "Red", std::nullopt},     // cancelled
        {"Red ", "Red", std::nullopt}, // the pre-filled text unchanged
        {"  Red", "Red", std::nullopt},
        {"Default ", "Default", std::nullopt},
        {"Red copy", "Red", "Red copy"},
        {" Mine ", "Default", "Mine"},
        {"red", "Red", "red"}, // names differ by case
        {"   ", "Red", std::nullopt},
        {"..", "Red", std::nullopt}, // never outside the skin's folder
        {"a/b", "Red", std::nullopt},
        {"a\\b", "Red", std::nullopt},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(newSkinName(c.answer, c.selected), c.name) << '"' << c.answer << '"';
        ::testing::internal::GetCapturedStderr();
    }
}

TEST(NewSkin, FolderIsAlwaysASubSkinOfTheTopLevelSkin) {
    const fs::path top = "/p/skins/Brivex";
    EXPECT_EQ(newSkinFolder(top, true, "Mine"), top / "Mine");
    // With false the first argument is itself a sub-skin, so its parent is used:
    // /p/skins/Brivex/Red gives /p/skins/Brivex/Mine, not a third level.
    EXPECT_EQ(newSkinFolder(top / "Red", false, "Mine"), top / "Mine");
}

TEST(NewSkin, CopiesTheFilesButNotTheSubSkins) {
    TempFolder folder;
    const fs::path from = folder.path() / "Brivex";
    writeText(from / "Gauge.png", "gauge");
    writeText(from / "user.ini", "[Mask]\nImage=1\n");
    writeText(from / "Red" / "Gauge.png", "red");
    // The target lies inside the source, so a copy that walked into folders could meet its own
    // output.
    const fs::path to = from / "Mine";
    EXPECT_TRUE(copySkinFiles(from, to));
    EXPECT_EQ(readText(to / "Gauge.png"), "gauge");
    EXPECT_EQ(readText(to / "user.ini"), "[Mask]\nImage=1\n");
    EXPECT_FALSE(fs::exists(to / "Red"));
    EXPECT_FALSE(fs::exists(to / "Mine"));
}

TEST(SkinFolders, ListsFoldersOnlyInNameOrder) {
    TempFolder folder;
    // Created out of order, since a directory is not read back in any promised order.
    for (const char* name : {"beta", "Alpha", "gamma", "Beta"}) {
        fs::create_directory(folder.path() / name);
    }
    writeText(folder.path() / "Brivex_Installed.zip", "");
    EXPECT_EQ(skinFolderNames(folder.path()),
              (std::vector<std::string>{"Alpha", "Beta", "beta", "gamma"}));
    EXPECT_TRUE(skinFolderNames(folder.path() / "missing").empty());
}

TEST(SkinFolders, PathSegmentsAndFolders) {
    struct Case {
        const char* path;
        const char* top;
        const char* sub;
        const char* folder;
    };
    // A closing backslash changes nothing. An empty part must not be appended either: "/s/Brivex"
    // joined with "" becomes "/s/Brivex/", which compares unequal as a path.
    const Case cases[] = {
        {"Brivex\\Red\\", "Brivex", "Red", "/s/Brivex/Red"},
        {"Brivex\\Red", "Brivex", "Red", "/s/Brivex/Red"},
        {"Brivex\\", "Brivex", "", "/s/Brivex"},
        {"Brivex", "Brivex", "", "/s/Brivex"},
        {"", "", "", "/s"},
    };
    for (const Case& c : cases) {
        const SkinPathSegments segments = skinPathSegments(c.path);
        EXPECT_EQ(segments.top, c.top) << c.path;
        EXPECT_EQ(segments.sub, c.sub) << c.path;
        EXPECT_EQ(skinFolderOf("/s", c.path), fs::path(c.folder)) << c.path;
    }
}

} // namespace
} // namespace sorvane
