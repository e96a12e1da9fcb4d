// Start-up and shutdown of the real program: what it writes into its folder, and when.

#include "program_fixture.h"

#include "platform/ini_file.h"
#include "platform/resource_writer.h"

#include <map>
#include <set>
#include <sstream>

namespace sorvane::testing {
namespace {

using StartupTest = ProgramTest;

std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::map<std::string, fs::file_time_type> stamps(const fs::path& folder) {
    std::map<std::string, fs::file_time_type> times;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        times[fs::relative(entry.path(), folder).string()] = entry.last_write_time();
    }
    return times;
}

TEST_F(StartupTest, FirstStartInstallsEverythingAndLaterStartsOnlyThePage) {
    start();
    // No [Position] Left yet: the tip comes first, titled with the program's title.
    ASSERT_TRUE(answerFirstStartTip()) << log();
    ASSERT_TRUE(waitForMeter()) << log();
    ASSERT_TRUE(waitForPageLoaded()) << log();

    EXPECT_EQ(entries(folder_), (std::set<std::string>{"sorvane", "skins", "playpause.png",
                                                       "prev.png", "next.png", "vu.ini"}));
    EXPECT_EQ(
        entries(folder_ / "skins"),
        (std::set<std::string>{"digital-7 (mono).ttf", "Brivex", "Brivex_Installed.zip", "Ember",
                               "Ember_Installed.zip", "Studio", "Studio_Installed.zip"}));
    for (const char* skin : {"Brivex", "Brivex/Classic", "Brivex/Red", "Brivex/Shades",
                             "Brivex/Spark", "Ember", "Studio"}) {
        for (const char* file :
             {"Gauge.png", "GaugeRight.png", "GaugeHit.png", "GaugeHitRight.png", "Needle.png",
              "mask.png", "maskRight.png", "skin.ini", "user.ini"}) {
            // Unpacked byte for byte from the archive of the skin's own folder.
            const fs::path installed = folder_ / "skins" / skin / file;
            EXPECT_TRUE(fs::is_regular_file(installed)) << skin << "/" << file;
            EXPECT_TRUE(readFile(installed) == readFile(fs::path(SORVANE_SOURCE_DIR) / "resources" /
                                                        "skins" / skin / file))
                << skin << "/" << file;
        }
    }
    // The top-level skins of their own hold no sub-skins.
    EXPECT_EQ(entries(folder_ / "skins" / "Studio").size(), 9u);
    EXPECT_EQ(entries(folder_ / "skins" / "Ember").size(), 9u);
    EXPECT_TRUE(readFile(folder_ / "skins" / "digital-7 (mono).ttf") == loadResource("FONT"));
    EXPECT_TRUE(readFile(folder_ / "playpause.png") == loadResource("PLAYPAUSE.PNG"));
    // Placed at once: the settings file holds the clamped placement before anything else.
    const fs::path ini = folder_ / "vu.ini";
    for (const char* key : {"Top", "Left", "Width", "Height"}) {
        EXPECT_FALSE(ReadINI("Position", key, ini).empty()) << key;
    }
    // Nothing plays, so the help page was opened, from a file shipped with the program.
    ASSERT_TRUE(waitFor([this] { return !opened().empty(); }, 10));
    EXPECT_NE(opened().find("help.html"), std::string::npos) << opened();

    // Closing writes the frameless geometry.
    writeini("Position", "Left", "1", ini);
    writeini("Position", "Width", "1", ini);
    EXPECT_EQ(close(), 0) << log();
    EXPECT_NE(ReadINI("Position", "Left", ini), "1");
    EXPECT_NE(ReadINI("Position", "Width", ini), "1");

    // Second start: a deleted image comes back, an edited one is kept, nothing else is written.
    fs::remove(folder_ / "prev.png");
    { std::ofstream(folder_ / "next.png", std::ios::app) << "edited"; }
    const std::string editedNext = readFile(folder_ / "next.png");
    fs::remove(root_ / "opened");
    auto before = stamps(folder_ / "skins");
    start();
    ASSERT_TRUE(waitForMeter()) << log();
    ASSERT_TRUE(waitForPageLoaded()) << log();
    EXPECT_TRUE(window("Sorvane").empty()) << "no tip once the position is known";
    EXPECT_TRUE(readFile(folder_ / "prev.png") == loadResource("PREV.PNG"));
    EXPECT_TRUE(readFile(folder_ / "next.png") == editedNext);
    EXPECT_EQ(stamps(folder_ / "skins"), before);
    EXPECT_EQ(close(), 0) << log();
    EXPECT_FALSE(fs::exists(root_ / "opened")) << "the help opens only at the first start";
}

// The tip is all there is of the program until it is answered, so minimized it keeps its
// entry in the panel, which lists a window that is neither transient for another window nor
// asks to be left out.
TEST_F(StartupTest, TheFirstStartTipMinimizedKeepsItsPanelEntry) {
    start();
    const std::string tip = waitForTip();
    ASSERT_FALSE(tip.empty()) << log();
    run("xdotool windowminimize --sync " + tip);
    EXPECT_EQ(run("xprop -id " + tip + " WM_TRANSIENT_FOR").find("window id"), std::string::npos);
    EXPECT_EQ(run("xprop -id " + tip + " _NET_WM_STATE").find("SKIP_TASKBAR"), std::string::npos);
    // Back from the panel and answered, it lets the meter come.
    run("wmctrl -i -a " + tip);
    ASSERT_TRUE(waitFor([] { return !window("Sorvane").empty(); }, 10)) << log();
    ASSERT_TRUE(answerFirstStartTip()) << log();
    EXPECT_EQ(close(), 0) << log();
}

TEST_F(StartupTest, UnwritableResourcesAndABrokenPageImageLeaveTheProgramRunning) {
    // A folder where an image should go: it cannot be written, and the page finds no image
    // there.
    fs::create_directories(folder_ / "playpause.png" / "blocked");
    // An image the page cannot decode.
    std::ofstream(folder_ / "next.png") << "not a picture";
    writeini("Position", "Left", "100", folder_ / "vu.ini");
    start();
    ASSERT_TRUE(waitForMeter()) << log();
    ASSERT_TRUE(waitForPageLoaded()) << log();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(::kill(pid_, 0) == 0) << "still running";
    EXPECT_NE(log().find("sorvane: warning: skin image " + (folder_ / "next.png").string()),
              std::string::npos)
        << log();
    EXPECT_EQ(close(), 0) << log();
}

TEST_F(StartupTest, ADamagedSettingsFileNeitherEndsTheProgramNorHidesTheWindow) {
    {
        std::ofstream ini(folder_ / "vu.ini", std::ios::binary);
        ini << "\x01\xff\xfe junk \x7f\n[Position]\nWidth=-500\nHeight=1e30\nLeft=abc\n"
            << "Top=99999999\nScaleDouble=\x02\n"
            << std::string(10000, 'x') << "\n"
            << "[Startup]\nOpacity=-7\nOnTop=yes\nSkin=..\\..\\etc\\";
    }
    start();
    ASSERT_TRUE(waitForMeter()) << log();
    ASSERT_TRUE(waitForPageLoaded()) << log();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::string info = run("xwininfo -id " + window("Sorvane - Brivex"));
    auto field = [&info](const std::string& name) {
        const auto at = info.find(name);
        return at == std::string::npos ? -100000 : std::atoi(info.c_str() + at + name.size());
    };
    const int x = field("Absolute upper-left X:");
    const int y = field("Absolute upper-left Y:");
    const int width = field("Width:");
    const int height = field("Height:");
    EXPECT_GT(width, 100);
    EXPECT_GT(height, 50);
    EXPECT_GE(x, -width / 2);
    EXPECT_LE(x + width, 1920);
    EXPECT_GE(y, 0);
    EXPECT_LE(y + height, 1080);
    EXPECT_EQ(close(), 0) << log();
    // Lines the program does not understand are still there.
    EXPECT_NE(readFile(folder_ / "vu.ini").find(std::string(10000, 'x')), std::string::npos);
}

// A read-only data home: the meter wears the default skin from the program's own copy as a
// writable one would show it, without the first start's tip, says once that nothing is kept,
// and leaves nothing behind.
TEST_F(StartupTest, AFolderThatCannotBeWrittenShowsTheDefaultSkinWithoutTheTipAndSaysSoOnce) {
    // The same meter from a writable folder, placed where the other will come.
    const fs::path readOnly = folder_;
    folder_ = root_ / "writable";
    fs::create_directories(folder_);
    fs::copy_file(readOnly / "sorvane", folder_ / "sorvane");
    start();
    ASSERT_TRUE(answerFirstStartTip()) << log();
    ASSERT_TRUE(waitForPageLoaded()) << log();
    const std::string shown = window("Sorvane - Brivex");
    const Geometry size = geometryOf(shown);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::vector<unsigned char> expected = windowPixels(shown, 0, 0, size.width, size.height);
    // The first start's help page, opened while nothing plays.
    EXPECT_TRUE(waitFor([this] { return !opened().empty(); }, 10));
    EXPECT_EQ(close(), 0) << log();
    fs::remove(root_ / "opened");

    folder_ = readOnly;
    fs::permissions(folder_, fs::perms(0555));
    // Root writes anywhere through its capabilities; without them the folder's mode binds it.
    if (::geteuid() == 0) {
        launcher_ = {"setpriv", "--bounding-set=-dac_override,-dac_read_search,-fowner"};
    }
    fs::remove(root_ / "program.log");
    start();
    ASSERT_TRUE(waitForMeter()) << "a tip stood before the meter\n" << log();
    // The run's own folder, named after its process, in the session's runtime folder.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const fs::path parent = runtime != nullptr ? fs::path(runtime) : fs::temp_directory_path();
    const std::string stem = "sorvane-run-" + std::to_string(pid_) + "-";
    const auto standIns = [&] {
        std::set<std::string> names;
        for (const std::string& name : entries(parent)) {
            if (name.starts_with(stem)) {
                names.insert(name);
            }
        }
        return names;
    };
    ASSERT_EQ(standIns().size(), 1u);
    EXPECT_TRUE(fs::exists(parent / *standIns().begin() / "skins" / "Brivex" / "Gauge.png"));
    ASSERT_TRUE(waitForPageLoaded()) << log();
    const std::string meter = window("Sorvane - Brivex");
    EXPECT_TRUE(window("Sorvane").empty()) << "no tip";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_EQ(geometryOf(meter).width, size.width);
    const std::vector<unsigned char> pixels = windowPixels(meter, 0, 0, size.width, size.height);
    // The clock's text may have moved on; the gauges are the same.
    EXPECT_LT(differingPixels(pixels, expected) * 50, size.width * size.height)
        << changedBox(pixels, expected, size.width);
    EXPECT_EQ(close(), 0) << log();

    std::istringstream lines(log());
    int aboutTheFolder = 0;
    for (std::string line; std::getline(lines, line);) {
        aboutTheFolder += line.find(folder_.string()) != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(aboutTheFolder, 1) << log();
    EXPECT_NE(log().find("not kept"), std::string::npos) << log();
    EXPECT_EQ(entries(folder_), (std::set<std::string>{"sorvane"}));
    EXPECT_TRUE(standIns().empty()) << "the run's own folder went with it";
    EXPECT_FALSE(fs::exists(root_ / "opened")) << "no help page either";
    fs::permissions(folder_, fs::perms(0755));
}

} // namespace
} // namespace sorvane::testing
