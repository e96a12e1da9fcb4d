// Skins from the forum reaching the real meter: a forum link pasted over it downloads, shows
// its progress beside the meter while the meter goes on drawing, and installs the skin; a
// failing one says so once; other links change nothing; "DL" opens the forum's skin list.

#include "forum_link_fixture.h"
#include "platform/ini_file.h"

namespace sorvane::testing {
namespace {

constexpr const char* kProgress = "Sorvane - Download";
constexpr const char* kMessage = "Sorvane";

class DownloadProgramTest : public ForumLinkTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (!displayed()) {
            GTEST_SKIP() << "needs the X server of tests/env/run";
        }
        // Web addresses go to the recording handler too.
        std::ofstream(root_ / "data" / "applications" / "mimeapps.list")
            << "[Default Applications]\ntext/html=recorder.desktop\n"
            << "x-scheme-handler/http=recorder.desktop\nx-scheme-handler/https=recorder.desktop\n";
        placeMeter(300, 300);
        // The silent meter's own animation: the needles move as long as the meter draws.
        writeini("Startup", "AnimateSilence", "1", folder_ / "vu.ini");
        run("xdotool mousemove 5 5");
    }

    // The upper part of the left gauge, where the needle swings.
    std::vector<unsigned char> gauge() const {
        return screenPixels(geometry_.x + geometry_.width / 8, geometry_.y + 10,
                            geometry_.width / 3, geometry_.height / 3);
    }

    fs::path skins() const { return folder_ / "skins"; }

    // The HTTP library is in the program's memory: loaded for the first download, not before.
    bool httpLibraryLoaded() const {
        return readFile("/proc/" + std::to_string(pid_) + "/maps").find("libsoup") !=
               std::string::npos;
    }

    bool leftovers() const {
        for (const auto& entry : fs::directory_iterator(skins())) {
            if (entry.path().filename().string().rfind(".sorvane-download", 0) == 0) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(DownloadProgramTest, APastedForumSkinArrivesWhileTheMeterGoesOnDrawing) {
    ForumServer forum(classicSkin(), root_ / "release", root_ / "port");
    ASSERT_NO_FATAL_FAILURE(startMeterOn(forum));
    EXPECT_FALSE(httpLibraryLoaded()) << "a run without a download loaded the HTTP library";

    // Half the archive arrives, then the forum holds the rest back.
    paste(forum.attachment("held", "Neon.zip"));
    ASSERT_TRUE(waitFor([] { return !window(kProgress).empty(); }, 10)) << log();
    EXPECT_TRUE(httpLibraryLoaded());
    const Geometry progress = geometryOf(window(kProgress));
    EXPECT_GT(progress.y, geometry_.y + geometry_.height - 1)
        << "the progress shows below the meter";
    EXPECT_LT(std::abs(progress.x + progress.width / 2 - (geometry_.x + geometry_.width / 2)), 20);

    // The meter goes on drawing meanwhile: its needles keep moving.
    int moved = 0;
    auto previous = gauge();
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto now = gauge();
        moved += differingPixels(previous, now) > 50 ? 1 : 0;
        previous = now;
    }
    EXPECT_GE(moved, 5) << "the meter stood still while the skin downloaded";
    EXPECT_FALSE(fs::exists(skins() / "Neon.zip"));
    EXPECT_FALSE(fs::exists(skins() / "Neon"));

    std::ofstream(root_ / "release") << "go";
    EXPECT_TRUE(
        waitFor([&] { return ReadINI("Startup", "Skin", folder_ / "vu.ini") == "Neon\\"; }, 20))
        << log();
    EXPECT_TRUE(waitFor([] { return window(kProgress).empty(); }, 10));
    EXPECT_TRUE(fs::exists(skins() / "Neon" / "Gauge.png"));
    EXPECT_TRUE(fs::exists(skins() / "Neon_Installed.zip"));
    EXPECT_FALSE(fs::exists(skins() / "Neon.zip"));
    EXPECT_FALSE(leftovers());
    // Made current: choosing it gave it its user settings.
    EXPECT_TRUE(waitFor([&] { return fs::exists(skins() / "Neon" / "user.ini"); }, 5));
    EXPECT_TRUE(window(kMessage).empty());
    EXPECT_EQ(warnings(), std::vector<std::string>{}) << log();

    // Any other link only refreshes the lists, which select the saved skin again (and so
    // give it back the user settings taken away here): nothing is fetched or said.
    writeini("Startup", "Skin", "Brivex\\", folder_ / "vu.ini");
    fs::remove(skins() / "Brivex" / "user.ini");
    paste("https://example.org/a-page");
    EXPECT_TRUE(waitFor([&] { return fs::exists(skins() / "Brivex" / "user.ini"); }, 5));
    EXPECT_TRUE(window(kProgress).empty());
    EXPECT_TRUE(window(kMessage).empty());
    EXPECT_EQ(warnings(), std::vector<std::string>{}) << log();
    EXPECT_EQ(opened(), "");
    EXPECT_EQ(close(), 0) << log();
}

TEST_F(DownloadProgramTest, AFailedDownloadIsToldOnceAndTheMeterGoesOn) {
    ForumServer forum(classicSkin(), root_ / "release", root_ / "port");
    ASSERT_NO_FATAL_FAILURE(startMeterOn(forum));
    const auto before = warnings();

    paste(forum.attachment("missing", "Neon.zip"));
    ASSERT_TRUE(waitFor([] { return !window(kMessage).empty(); }, 10)) << log();
    EXPECT_EQ(warnings().size(), before.size() + 1) << log();
    EXPECT_NE(log().find("sorvane: warning: the skin Neon.zip was not downloaded: the server "
                         "answered 404 Not Found"),
              std::string::npos)
        << log();
    // The message goes with its button.
    const Geometry box = geometryOf(window(kMessage));
    run("xdotool " + pointerTo(box.x + box.width - 40, box.y + box.height - 25) + " click 1");
    EXPECT_TRUE(waitFor([] { return window(kMessage).empty(); }, 5)) << log();
    EXPECT_FALSE(fs::exists(skins() / "Neon.zip"));
    EXPECT_FALSE(leftovers());
    EXPECT_EQ(ReadINI("Startup", "Skin", folder_ / "vu.ini"), "");

    // A name that points out of the skins folder is not even fetched.
    paste(forum.attachment("skin", "../../Neon.zip"));
    EXPECT_TRUE(waitFor([] { return !window(kMessage).empty(); }, 10)) << log();
    EXPECT_EQ(warnings().size(), before.size() + 2) << log();
    EXPECT_FALSE(fs::exists(folder_ / "Neon.zip"));
    EXPECT_FALSE(fs::exists(root_ / "Neon.zip"));
    EXPECT_TRUE(window(kProgress).empty());
    EXPECT_EQ(close(), 0) << log();
}

TEST_F(DownloadProgramTest, ClosingTheProgressStopsTheDownloadAndLeavesNothing) {
    ForumServer forum(classicSkin(), root_ / "release", root_ / "port");
    ASSERT_NO_FATAL_FAILURE(startMeterOn(forum));
    paste(forum.attachment("held", "Neon.zip"));
    ASSERT_TRUE(waitFor([] { return !window(kProgress).empty(); }, 10)) << log();
    EXPECT_TRUE(waitFor([&] { return leftovers(); }, 10));
    run(std::string("wmctrl -c '") + kProgress + "'");
    EXPECT_TRUE(waitFor([] { return window(kProgress).empty(); }, 5)) << log();
    EXPECT_TRUE(waitFor([&] { return !leftovers(); }, 5));
    std::ofstream(root_ / "release") << "go";
    pump(1);
    EXPECT_FALSE(fs::exists(skins() / "Neon.zip"));
    EXPECT_FALSE(fs::exists(skins() / "Neon"));
    EXPECT_TRUE(window(kMessage).empty());
    EXPECT_EQ(close(), 0) << log();
}

TEST_F(DownloadProgramTest, DLOpensTheForumsSkinListInTheDesktopsBrowser) {
    startMeter();
    run("xdotool " +
        pointerTo(geometry_.x + geometry_.width / 4, geometry_.y + geometry_.height / 2) +
        " click 3");
    const std::string dialog = otherWindow("Sorvane - Brivex", meter_);
    ASSERT_FALSE(dialog.empty()) << log();
    const Geometry d = geometryOf(dialog);
    // "DL" lies at (368, 68), 25 x 17 pixels, in the dialog at 96 dpi.
    run("xdotool " + pointerTo(d.x + 368 + 12, d.y + 68 + 8) + " click 1");
    EXPECT_TRUE(waitFor([&] { return !opened().empty(); }, 10)) << log();
    EXPECT_EQ(opened(), "https://forum.sorvane.org/forums/forumdisplay.php?fid=23\n");
    EXPECT_EQ(close(), 0) << log();
}

} // namespace
} // namespace sorvane::testing
