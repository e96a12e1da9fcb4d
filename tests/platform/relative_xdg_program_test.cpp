// The real program started with relative XDG folders from a folder of the user's: the XDG rules
// say to ignore such values, so nothing lands where they point from the folder it started in.

#include "host/program_fixture.h"

#include <unistd.h>

namespace sorvane::testing {
namespace {

class RelativeXdgProgramTest : public ProgramTest {};

TEST_F(RelativeXdgProgramTest, RelativeDataAndCacheFoldersAreIgnored) {
    const fs::path home = root_ / "home";
    const fs::path startedIn = root_ / "documents";
    fs::create_directories(home);
    fs::create_directories(startedIn);
    ::setenv("HOME", home.c_str(), 1);
    // Relative to where it starts, they name the fixture's own folders, where the toolkit still
    // finds the recorder that stands in for a web browser.
    ::setenv("XDG_DATA_HOME", "../data", 1);
    ::setenv("XDG_CACHE_HOME", "../cache", 1);
    const fs::path testFolder = fs::current_path();
    fs::current_path(startedIn);
    start();
    fs::current_path(testFolder);

    // The first start copies the gauge font into the user's fonts and, with nothing playing,
    // writes the help page into the user's cache.
    ASSERT_TRUE(answerFirstStartTip()) << log();
    ASSERT_TRUE(waitForMeter()) << log();
    ASSERT_TRUE(waitForPageLoaded()) << log();
    const fs::path font = home / ".local/share/fonts/sorvane/digital-7 (mono).ttf";
    const fs::path help = home / ".cache/sorvane/help.html";
    EXPECT_TRUE(waitFor([&] { return fs::exists(font) && fs::exists(help); }, 10)) << log();
    EXPECT_EQ(close(), 0) << log();
    EXPECT_FALSE(fs::exists(root_ / "data" / "fonts"));
    EXPECT_FALSE(fs::exists(root_ / "cache"));
    EXPECT_TRUE(fs::is_empty(startedIn));
}

} // namespace
} // namespace sorvane::testing
