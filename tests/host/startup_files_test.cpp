#include "host/startup_files.h"

#include "support/temp_folder.h"
#include "support/zip_maker.h"

#include <filesystem>
#include <fstream>
#include <set>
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
    EXPECT_EQ(entries(skins_),
              (std::set<std::string>{"digital-7 (mono).ttf", "Brivex", "Brivex_Installed.zip",
                                     "Ember", "Ember_Installed.zip", "Studio",
                                     "Studio_Installed.zip"}));
    EXPECT_TRUE(fs::exists(skins_ / "Studio" / "Gauge.png"));
}

// A later start writes nothing of its own: it unpacks what the user left there, a broken
// archive too (the installer warns of it), and a wait for a skin with no archive ends with
// the work.
TEST_F(StartupFilesTest, ALaterStartUnpacksOnlyWhatWaitsAndEndsWaitsForSkinsThatDoNot) {
    fs::create_directory(skins_);
    testing::makeZip(skins_ / "Mine.zip", {{"Gauge.png", "not really a picture"}});
    {
        std::ofstream broken(skins_ / "Broken.zip", std::ios::binary);
        broken << "PK\x03\x04 cut short";
    }
    ::testing::internal::CaptureStderr();
    {
        StartupFiles files(skins_);
        files.waitForSkin("Brivex");
        files.waitForAll();
    }
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(warnings.find("Broken.zip"), std::string::npos) << warnings;
    EXPECT_EQ(entries(skins_), (std::set<std::string>{"Broken_Installed.zip", "Mine",
                                                      "Mine_Installed.zip"}));
    EXPECT_TRUE(fs::exists(skins_ / "Mine" / "Gauge.png"));
}

} // namespace
} // namespace sorvane
