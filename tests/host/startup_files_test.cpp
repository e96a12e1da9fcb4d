#include "host/startup_files.h"

#include "support/gone_process.h"
#include "support/temp_folder.h"
#include "support/zip_maker.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace sorvane {
namespace {

namespace fs = std::filesystem;

std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class StartupFilesTest : public ::testing::Test {
protected:
    // The font a start registers goes to the user's fonts; the tests keep theirs to themselves.
    void SetUp() override {
        ::setenv("XDG_DATA_HOME", (folder_.path() / "data").c_str(), 1);
    }

    testing::TempFolder folder_{"startup-files"};
    const fs::path skins_ = folder_.path() / "skins";
};

// The page waits for its default skin only; the skin list waits for all of them.
TEST_F(StartupFilesTest, AFirstStartHasTheDefaultSkinWholeWhenToldAndEverySkinAtTheEnd) {
    StartupFiles files(skins_);
    files.waitForSkin("Brivex");
    EXPECT_TRUE(fs::exists(skins_ / "Brivex" / "Gauge.png"));
    EXPECT_TRUE(fs::exists(skins_ / "Brivex" / "Needle.png"));
    EXPECT_TRUE(fs::exists(skins_ / "digital-7 (mono).ttf"));
    files.waitForAll();
    EXPECT_EQ(
        entries(skins_),
        (std::set<std::string>{"digital-7 (mono).ttf", "Brivex", "Brivex_Installed.zip", "Ember",
                               "Ember_Installed.zip", "Studio", "Studio_Installed.zip"}));
    EXPECT_TRUE(fs::exists(skins_ / "Studio" / "Gauge.png"));
}

const std::set<std::string> kFirstStartFiles = {
    "digital-7 (mono).ttf", "Brivex", "Brivex_Installed.zip", "Ember",
    "Ember_Installed.zip",  "Studio", "Studio_Installed.zip"};

std::string content(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every file of the skin folder as the program's source has it, the user's settings aside.
void expectBuiltInSkinWhole(const fs::path& skins, const std::string& skin) {
    const fs::path source = fs::path(SORVANE_SOURCE_DIR) / "resources" / "skins" / skin;
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        const fs::path relative = fs::relative(entry.path(), source);
        if (entry.is_regular_file() && relative.filename() != "user.ini") {
            EXPECT_TRUE(content(skins / skin / relative) == content(entry.path()))
                << skin << "/" << relative.string();
        }
    }
}

std::map<std::string, fs::file_time_type> stamps(const fs::path& folder) {
    std::map<std::string, fs::file_time_type> times;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        times[fs::relative(entry.path(), folder).string()] = entry.last_write_time();
    }
    return times;
}

void startOnce(const fs::path& skins, StartupWrites writes = StartupWrites::Everything) {
    StartupFiles files(skins, writes);
    files.waitForAll();
}

// A skins folder made by hand before the first start, and one a first start killed at once
// left with nothing but the font's temporary, both end as a first start does; archives the
// user left there are unpacked beside, a broken one too (the installer warns of it).
TEST_F(StartupFilesTest, AStartThatFindsNoBuiltInSkinsWritesThemAndSweepsAStrayTemporary) {
    const std::string stray = ".sorvane-" + std::to_string(testing::goneProcess()) + "-0.part";
    for (const bool killed : {false, true}) {
        fs::remove_all(skins_);
        fs::create_directory(skins_);
        std::set<std::string> expected = kFirstStartFiles;
        if (killed) {
            std::ofstream(skins_ / stray) << "the first bytes of a font";
        } else {
            testing::makeZip(skins_ / "Mine.zip", {{"Gauge.png", "not really a picture"}});
            std::ofstream(skins_ / "Broken.zip", std::ios::binary) << "PK\x03\x04 cut short";
            expected.insert({"Broken_Installed.zip", "Mine", "Mine_Installed.zip"});
        }
        ::testing::internal::CaptureStderr();
        {
            StartupFiles files(skins_);
            files.waitForSkin("Brivex");
            EXPECT_TRUE(fs::exists(skins_ / "Brivex" / "Gauge.png")) << killed;
            files.waitForAll();
        }
        const std::string warnings = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(entries(skins_), expected) << killed;
        expectBuiltInSkinWhole(skins_, "Studio");
        if (!killed) {
            EXPECT_NE(warnings.find("Broken.zip"), std::string::npos) << warnings;
            EXPECT_TRUE(fs::exists(skins_ / "Mine" / "Gauge.png"));
        }
    }
}

// An upgrade from a version that carried the default skin alone, an unpacking cut short (by a
// full disk) and a skin the user deleted: the next start brings the missing skin, completes
// the one cut short without touching its user's settings, leaves the deleted one deleted, the
// whole one as it was and the font to the first start.
TEST_F(StartupFilesTest, ALaterStartCompletesTheBuiltInSkinsAndLeavesTheUsersChoicesAlone) {
    startOnce(skins_);
    fs::remove_all(skins_ / "Ember");
    fs::remove(skins_ / "Ember_Installed.zip");
    for (const char* file : {"GaugeRight.png", "GaugeHitRight.png", "skin.ini"}) {
        fs::remove(skins_ / "Studio" / file);
    }
    fs::resize_file(skins_ / "Studio" / "GaugeHit.png", 1000);
    std::ofstream(skins_ / "Studio" / "user.ini") << "[Gauge]\nShow=0\n";
    // The font was registered by the first start; its file is not written again.
    fs::remove(skins_ / "digital-7 (mono).ttf");
    std::set<std::string> expected = kFirstStartFiles;
    expected.erase("digital-7 (mono).ttf");
    const auto brivex = stamps(skins_ / "Brivex");
    {
        StartupFiles files(skins_);
        files.waitForSkin("Brivex");
        EXPECT_EQ(stamps(skins_ / "Brivex"), brivex);
        files.waitForAll();
    }
    EXPECT_EQ(entries(skins_), expected);
    expectBuiltInSkinWhole(skins_, "Ember");
    expectBuiltInSkinWhole(skins_, "Studio");
    EXPECT_EQ(content(skins_ / "Studio" / "user.ini"), "[Gauge]\nShow=0\n");
    EXPECT_EQ(stamps(skins_ / "Brivex"), brivex);

    // Deleted by the user, its installed archive kept: not brought back.
    fs::remove_all(skins_ / "Studio");
    const auto kept = stamps(skins_);
    startOnce(skins_);
    EXPECT_EQ(stamps(skins_), kept);
}

// A folder that goes with the run gets the default skin alone: nothing else would be kept.
TEST_F(StartupFilesTest, AFolderForThisRunOnlyGetsTheDefaultSkinAlone) {
    startOnce(skins_, StartupWrites::DefaultSkinOnly);
    EXPECT_EQ(entries(skins_), (std::set<std::string>{"Brivex", "Brivex_Installed.zip"}));
    expectBuiltInSkinWhole(skins_, "Brivex");
}

} // namespace
} // namespace sorvane
