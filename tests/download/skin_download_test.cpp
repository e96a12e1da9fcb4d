// Skin downloads against a real forum on this machine, run on this process's main loop
// without a window: the skin that arrives is installed and made current, and every hostile
// answer leaves the disk and the settings as they were.

#include "skins/skin_download.h"

#include "forum_server.h"
#include "platform/ini_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace sorvane::testing {
namespace {

namespace fs = std::filesystem;

// Records what the download asks of the program, in order.
class RecordingHost : public SkinDownloadHost {
public:
    explicit RecordingHost(fs::path folder) : folder_(std::move(folder)) {}

    fs::path settingsFile() const override { return folder_ / "vu.ini"; }
    fs::path skinsFolder() const override { return folder_ / "skins"; }
    // Both kinds of call land in one list, so a test comparing the whole list also proves that no
    // second call was made.
    void loadskins(bool newSkin) override { calls.push_back(newSkin ? "new skin" : "refresh"); }
    void showProgress(const std::string& fileName, std::uint64_t received,
                      std::optional<std::uint64_t> total) override {
        showing = true;
        progress.push_back({fileName, received, total});
    }
    // Only the flag is cleared; the recorded steps stay, so a test can still look at the last one
    // after the download has ended.
    void hideProgress() override { showing = false; }
    void reportFailure(const std::string& fileName, const std::string& problem) override {
        failures.push_back(fileName + ": " + problem);
    }

    struct Step {
        std::string fileName;
        std::uint64_t received;
        // Empty when the size of the whole archive is not known.
        std::optional<std::uint64_t> total;
    };
    std::vector<std::string> calls;
    std::vector<std::string> failures;
    std::vector<Step> progress;
    bool showing = false;

private:
    fs::path folder_;
};

// Every file below a folder with its size: what a download may have changed.
std::map<std::string, std::uintmax_t> tree(const fs::path& folder) {
    std::map<std::string, std::uintmax_t> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Folders are entered with size 0, so a stray empty folder shows up as a difference too.
        // Paths are relative to the given folder, and two snapshots compare names and sizes, not
        // contents.
        files[fs::relative(entry.path(), folder).string()] =
            entry.is_regular_file() ? entry.file_size() : 0;
    }
    return files;
}

class SkinDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        program_ = root_.path() / "program";
        fs::create_directories(program_ / "skins" / "Brivex");
        // A saved skin with a sub-skin gives the failure tests a value that must survive
        // unchanged.
        writeini("Startup", "Skin", "Brivex\\Red\\", program_ / "vu.ini");
        // The host text contains the server's port, so the server must be up before its address
        // goes into the settings.
        ASSERT_TRUE(server_.running());
        writeini("Download", "Forum", server_.host(), program_ / "vu.ini");
    }

    // Runs the main loop until the download has ended one way or the other.
    bool runUntilEnded(SkinDownload& download, double seconds = 30) {
        const auto limit =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The download advances only while this loop turns the main context. The iteration does
        // not block, so the time limit is still checked when no event arrives, and the short sleep
        // keeps the wait from using a whole processor. A false result means the download is still
        // running.
        while (download.running()) {
            if (std::chrono::steady_clock::now() > limit) {
                return false;
            }
            g_main_context_iteration(nullptr, FALSE);
            g_usleep(1000);
        }
        return true;
    }

    static fs::path classicSkin() {
        return fs::path(SORVANE_SOURCE_DIR) / "resources" / "skins" / "Brivex" / "Classic";
    }

    // The order of these members matters: the server and the host take their paths from root_, so
    // it must be built first. In reverse order, the server process is stopped before root_ is
    // destroyed.
    TempFolder root_{"sorvane-download"};
    ForumServer server_{classicSkin(), root_.path() / "release", root_.path() / "port"};
    fs::path program_;
    RecordingHost host_{root_.path() / "program"};
};

TEST_F(SkinDownloadTest, AnAttachmentIsSavedInstalledAndMadeTheStartupSkin) {
    for (const char* id : {"skin", "unsized"}) {
        SCOPED_TRACE(id);
        // The second round needs the name free again, because a skin whose name is taken is
        // installed under a numbered one.
        fs::remove_all(program_ / "skins" / "Neon");
        fs::remove(program_ / "skins" / "Neon_Installed.zip");
        // A fresh recorder drops the calls, failures and progress of the round before. It is put
        // in place before the download that reports to it is made.
        host_ = RecordingHost(program_);
        SkinDownload download(host_);
        download.navigationRequested(server_.attachment(id, "Neon.zip"));
        // The request returns with the download still under way; the rest happens in the main
        // loop.
        EXPECT_TRUE(download.running());
        ASSERT_TRUE(runUntilEnded(download));

        EXPECT_EQ(host_.failures, std::vector<std::string>{});
        EXPECT_EQ(host_.calls, std::vector<std::string>{"new skin"});
        EXPECT_FALSE(host_.showing);
        EXPECT_EQ(ReadINI("Startup", "Skin", program_ / "vu.ini"), "Neon\\");
        EXPECT_TRUE(fs::exists(program_ / "skins" / "Neon" / "Gauge.png"));
        EXPECT_TRUE(fs::exists(program_ / "skins" / "Neon" / "skin.ini"));
        EXPECT_TRUE(fs::exists(program_ / "skins" / "Neon_Installed.zip"));
        EXPECT_FALSE(fs::exists(program_ / "skins" / "Neon.zip"));
        // Nothing else came or stayed: no unfinished file.
        for (const auto& [file, size] : tree(program_ / "skins")) {
            EXPECT_TRUE(file == "Brivex" || file.rfind("Neon", 0) == 0) << file;
        }
        ASSERT_FALSE(host_.progress.empty());
        const auto& last = host_.progress.back();
        EXPECT_EQ(last.fileName, "Neon.zip");
        // The kept archive has exactly as many bytes as the last progress step reported, so that
        // step covered the whole file.
        EXPECT_EQ(last.received, fs::file_size(program_ / "skins" / "Neon_Installed.zip"));
        // Of the two answers only "skin" announces its size; "unsized" must install just as well
        // without a total.
        EXPECT_EQ(last.total.has_value(), std::string(id) == "skin");
    }
}

TEST_F(SkinDownloadTest, ASkinInOneFolderOrNamedLikeOneThereInstallsUnderAFreeName) {
    const fs::path brivex = program_ / "skins" / "Brivex";
    std::ofstream(brivex / "user.ini") << "[Wave]\nWidth=33\n";
    std::ofstream(program_ / "skins" / "Brivex_Installed.zip") << "the built-in archive";
    // Taken after the two files above are written, so they belong to what must survive.
    const auto before = tree(program_ / "skins");
    struct Case {
        const char* id;
        const char* fileName;
        const char* skin;
    };
    // The order counts, because the cases share one skins folder. Brivex is there from the start,
    // so the second case gets "Brivex (2)"; that skin stays, and the third case moves on to
    // "Brivex (3)".
    const Case cases[] = {
        {"wrapped", "Copper.zip", "Copper"},
        {"skin", "Brivex.zip", "Brivex (2)"},
        {"wrapped", "Brivex.zip", "Brivex (3)"},
        {"skin", "Bri.zipvex.zip", "Bri.zipvex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skin);
        host_ = RecordingHost(program_);
        SkinDownload download(host_);
        download.navigationRequested(server_.attachment(c.id, c.fileName));
        ASSERT_TRUE(runUntilEnded(download));
        EXPECT_EQ(host_.failures, std::vector<std::string>{});
        EXPECT_EQ(host_.calls, std::vector<std::string>{"new skin"});
        EXPECT_EQ(ReadINI("Startup", "Skin", program_ / "vu.ini"), std::string(c.skin) + "\\");
        // Gauge.png must lie directly in the skin's folder for the "wrapped" archives as well.
        EXPECT_TRUE(fs::exists(program_ / "skins" / c.skin / "Gauge.png"));
        EXPECT_TRUE(fs::exists(program_ / "skins" / (std::string(c.skin) + "_Installed.zip")));
    }
    const auto after = tree(program_ / "skins");
    // Only the earlier entries are compared, since the new skins are expected to add their own.
    for (const auto& [file, size] : before) {
        EXPECT_TRUE(after.count(file) && after.at(file) == size) << file;
    }
    // Nothing came into the skin that was there.
    EXPECT_EQ(tree(brivex).size(), 1u);
}

TEST_F(SkinDownloadTest, AnyOtherLinkOnlyRefreshesTheSkinLists) {
    const auto before = tree(root_.path());
    SkinDownload download(host_);
    // The last address is on the forum's own host and even carries a ZIP name, but it is no
    // attachment address, so it is treated like the foreign ones.
    for (const std::string& url :
         {std::string("https://example.org/Neon.zip"), std::string("file:///tmp/Neon.zip"),
          "http://" + server_.host() + "/forums/forumdisplay.php?fid=23&fname=Neon.zip"}) {
        download.navigationRequested(url);
        EXPECT_FALSE(download.running()) << url;
    }
    EXPECT_EQ(host_.calls, std::vector<std::string>(3, "refresh"));
    EXPECT_TRUE(host_.progress.empty());
    EXPECT_TRUE(host_.failures.empty());
    EXPECT_EQ(tree(root_.path()), before);
}

TEST_F(SkinDownloadTest, AHostileAttachmentLeavesNothingBehindAndSaysWhy) {
    struct Case {
        std::string url;
        const char* problem;
        // Shortened only where the limit is the point: elsewhere a slow machine must not fail.
        std::chrono::seconds limit = std::chrono::seconds(60);
    };
    const std::string forum = server_.host();
    // Names stay undecoded, so in the "%2F" case the plain slash at the end is a separator. The
    // evil.example address contains the forum's host and attachment path, so it is taken for an
    // attachment and then refused with a message. The empty fragment for "cut" matches any text:
    // that case only requires that one failure is reported. A stem of 242 plus the 14 bytes of
    // "_Installed.zip" makes 256, over the limit of 255.
    const Case cases[] = {
        {server_.attachment("skin", "../Neon.zip"), "folder separator"},
        {server_.attachment("skin", "..%2F..%2FNeon.zip/"), "folder separator"},
        {server_.attachment("skin", "..\\Neon.zip"), "folder separator"},
        {server_.attachment("skin", "Neon..zip"), "\"..\""},
        {server_.attachment("skin", "Neon.exe"), "not a ZIP archive"},
        {server_.attachment("skin", "Neon_Installed.zip"), "installed archive"},
        {"http://evil.example/?" + forum +
             "/forums/viewthread.php?action=attachment&aid=skin&fname=Neon.zip",
         "not on the forum's host"},
        {server_.attachment("text", "Neon.zip"), "not a ZIP archive"},
        {server_.attachment("missing", "Neon.zip"), "404 Not Found"},
        {server_.attachment("huge", "Neon.zip"), "larger than 64 MB"},
        {server_.attachment("endless", "Neon.zip"), "larger than 64 MB"},
        {server_.attachment("stall", "Neon.zip"), "took longer than 2 seconds",
         std::chrono::seconds(2)},
        {server_.attachment("cut", "Neon.zip"), ""},
        {server_.attachment("to-http", "Neon.zip"), "redirected to an address that is not https"},
        // Its installed archive's name would not fit: it would be unpacked at every start.
        {server_.attachment("skin", std::string(242, 'N') + ".zip"), "too long"},
        {server_.attachment("empty", "Empty.zip"), "holds no skin"},
        {server_.attachment("readme", "Readme.zip"), "holds no skin"},
        {server_.attachment("deep", "Deep.zip"), "holds no skin"},
        {server_.attachment("nested", "Nested.zip"), "holds no skin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        HttpDownloadLimits limits;
        limits.timeLimit = c.limit;
        host_ = RecordingHost(program_);
        // Taken anew for each case and over the whole root, so a file written outside the skins
        // folder would be noticed as well.
        const auto before = tree(root_.path());
        SkinDownload download(host_, limits);
        download.navigationRequested(c.url);
        // The wait of 90 seconds is longer than the 60 a download gets by default, so the
        // download's own limit ends it first.
        ASSERT_TRUE(runUntilEnded(download, 90));
        // This must stop the test when it fails, because the next line reads the first entry.
        ASSERT_EQ(host_.failures.size(), 1u);
        EXPECT_NE(host_.failures[0].find(c.problem), std::string::npos) << host_.failures[0];
        // A failed download still refreshes the lists once, but never announces a new skin.
        EXPECT_EQ(host_.calls, std::vector<std::string>{"refresh"});
        EXPECT_FALSE(host_.showing);
        EXPECT_EQ(tree(root_.path()), before);
        EXPECT_EQ(ReadINI("Startup", "Skin", program_ / "vu.ini"), "Brivex\\Red\\");
    }
}

TEST_F(SkinDownloadTest, OneDownloadAtATimeAndACancelledOneLeavesNothing) {
    const auto before = tree(root_.path());
    SkinDownload download(host_);
    download.navigationRequested(server_.attachment("held", "Neon.zip"));
    // Half the archive arrives, then the server holds the rest back.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A first progress step may still report 0 bytes, so the wait goes on until some have arrived.
    // Nothing here creates the release file, so the download cannot finish in the meantime.
    while (host_.progress.empty() || host_.progress.back().received == 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), limit);
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    EXPECT_TRUE(host_.showing);
    // The second request is refused with a message of its own and leaves the first download
    // running.
    download.navigationRequested(server_.attachment("skin", "Other.zip"));
    ASSERT_EQ(host_.failures.size(), 1u);
    EXPECT_NE(host_.failures[0].find("still downloading"), std::string::npos) << host_.failures[0];
    EXPECT_TRUE(download.running());

    download.cancel();
    EXPECT_FALSE(download.running());
    EXPECT_FALSE(host_.showing);
    // Gives events that were still pending at the cancel a chance to run, so a late write or
    // report would show in the checks below.
    for (int i = 0; i < 100; ++i) {
        g_main_context_iteration(nullptr, FALSE);
    }
    EXPECT_EQ(tree(root_.path()), before);
    // The one failure is the refused second request: cancelling is not reported as a failure, and
    // neither step touches the skin lists.
    EXPECT_EQ(host_.failures.size(), 1u);
    EXPECT_TRUE(host_.calls.empty());
}

} // namespace
} // namespace sorvane::testing
