// Which folder the program keeps its files in, for each way it can be laid out.

#include "platform/program_folder.h"
#include "support/gone_process.h"
#include "support/temp_folder.h"
#include "support/without_file_override.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

namespace sorvane {
namespace {

namespace fs = std::filesystem;

// The folders are made on disk because the answer depends on what stands beside the executable's
// folder: bin with a sibling share/sorvane counts as installed. The executables themselves are
// never created, and neither are /data and the home folders, which are just parts of the expected
// paths.
TEST(ProgramFolder, FollowsTheLayoutAndTheDataHome) {
    testing::TempFolder temp("program-folder");
    const fs::path root = temp.path();
    for (const char* folder :
         {"build", "usr/bin", "usr/share/sorvane", "opt/meter/bin", "opt/meter/share/sorvane",
          "portable/bin", "other/bin", "other/share/applications"}) {
        fs::create_directories(root / folder);
    }
    const fs::path home = "/home/ann";
    // Kept apart from "": a variable that is not set and one that is set but empty are separate
    // cases with the same result.
    const std::optional<std::string> unset;
    struct Case {
        const char* name;
        fs::path executable;
        std::optional<std::string> dataHome;
        fs::path home;
        fs::path expected;
    };
    // For usr/bin/sorvane the sibling usr/share/sorvane exists, so /data gives /data/sorvane. The
    // folder other/share holds just applications, so other/bin/sorvane stays portable and /data is
    // ignored.
    const Case cases[] = {
        {"build folder", root / "build/sorvane", "/data", home, root / "build"},
        {"bin without share/sorvane is portable", root / "portable/bin/sorvane", "/data", home,
         root / "portable/bin"},
        {"share without sorvane is portable", root / "other/bin/sorvane", "/data", home,
         root / "other/bin"},
        {"installed under /usr", root / "usr/bin/sorvane", "/data", home, "/data/sorvane"},
        {"installed under another prefix", root / "opt/meter/bin/sorvane", "/data", home,
         "/data/sorvane"},
        {"installed, data home unset", root / "usr/bin/sorvane", unset, home,
         "/home/ann/.local/share/sorvane"},
        {"installed, data home empty", root / "usr/bin/sorvane", "", home,
         "/home/ann/.local/share/sorvane"},
        {"installed, data home relative", root / "usr/bin/sorvane", "data", home,
         "/home/ann/.local/share/sorvane"},
        {"installed, run by root", root / "usr/bin/sorvane", unset, "/root",
         "/root/.local/share/sorvane"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(programFolder(c.executable, c.dataHome, c.home), c.expected) << c.name;
    }
}

// Names of the direct entries, without descending. A set makes the comparison independent of the
// order in which the system lists them. A missing folder throws, which fails the test.
std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Opening by path follows links, so the checks below hold whether the run folder has a copy of a
// file or a link to it.
std::string content(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(RunFolder, AWritableProgramFolderIsMadeAndKept) {
    testing::TempFolder temp("run-folder");
    fs::create_directory(temp.path() / "tmp");
    // Neither data nor sorvane exists yet, so both levels have to be made.
    const fs::path folder = temp.path() / "data" / "sorvane";
    const RunFolder run = prepareRunFolder(folder, temp.path() / "tmp");
    EXPECT_EQ(run.path, folder);
    EXPECT_TRUE(run.kept);
    EXPECT_TRUE(fs::is_directory(folder));
    endRun(run);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(entries(temp.path() / "tmp").empty());
}

// A read-only data home, with what an earlier start left there and without: the run reads the
// settings, images and skins it finds through a private folder of its own, says once that
// nothing is kept, and leaves no trace when it ends; what an abandoned run left goes first.
TEST(RunFolder, AFolderThatCannotBeWrittenGetsAPrivateStandInThatGoesWithTheRun) {
    testing::TempFolder temp("run-folder");
    const fs::path tmp = temp.path() / "tmp";
    fs::create_directory(tmp);
    const fs::path earlier = temp.path() / "earlier" / "sorvane";
    fs::create_directories(earlier / "skins" / "Mine");
    std::ofstream(earlier / "vu.ini") << "[Position]\nLeft=12\n";
    std::ofstream(earlier / "prev.png") << "the user's own picture";
    std::ofstream(earlier / "skins" / "Mine_Installed.zip") << "PK";
    fs::create_directories(temp.path() / "empty");
    // What runs ended by a signal left: one whose process is gone, one whose process runs.
    const std::string abandoned = "sorvane-run-" + std::to_string(testing::goneProcess()) + "-a";
    // The nested folders make sure that an abandoned run is removed with all it holds, not just
    // when it is empty.
    fs::create_directories(tmp / abandoned / "skins" / "Brivex");
    // Process 1 runs as long as the system does, so this folder belongs to a living process and
    // must survive both cases.
    const std::set<std::string> running = {"sorvane-run-1-a"};
    fs::create_directory(tmp / *running.begin());
    struct Case {
        const char* name;
        fs::path folder;
        std::set<std::string> files;
        std::set<std::string> skins;
    };
    const Case cases[] = {
        {"with an earlier start's files", earlier, {"vu.ini", "prev.png", "skins"}, {"Mine"}},
        {"never made", temp.path() / "empty" / "sorvane", {"skins"}, {}},
    };
    for (const Case& c : cases) {
        // Mode 0555 on the parent prevents creating the folder, and on the folder itself it
        // prevents writing into it. Reading and entering stay possible, so the earlier files can
        // still be found.
        fs::permissions(c.folder.parent_path(), fs::perms(0555));
        if (fs::exists(c.folder)) {
            fs::permissions(c.folder, fs::perms(0555));
        }
        ::testing::internal::CaptureStderr();
        // The lambda ends the life of bound as soon as prepareRunFolder returns, while run can
        // stay const and live on to endRun.
        const RunFolder run = [&] {
            const testing::WithoutFileOverride bound;
            return prepareRunFolder(c.folder, tmp);
        }();
        const std::string warnings = ::testing::internal::GetCapturedStderr();
        // The parent is opened again so that the temporary folder can be deleted later. The folder
        // of the first case stays at 0555 until the end of the test.
        fs::permissions(c.folder.parent_path(), fs::perms(0755));
        EXPECT_FALSE(run.kept) << c.name;
        EXPECT_EQ(run.path.parent_path(), tmp) << c.name;
        EXPECT_EQ(run.standIn, run.path) << c.name;
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
        EXPECT_NE(warnings.find("not kept"), std::string::npos) << warnings;
        EXPECT_EQ(entries(run.path), c.files) << c.name;
        EXPECT_EQ(entries(run.path / "skins"), c.skins) << c.name;
        if (!c.skins.empty()) {
            EXPECT_EQ(content(run.path / "vu.ini"), "[Position]\nLeft=12\n");
            EXPECT_EQ(content(run.path / "prev.png"), "the user's own picture");
            EXPECT_EQ(fs::read_symlink(run.path / "skins" / "Mine"), earlier / "skins" / "Mine");
        }
        EXPECT_TRUE(run.path.filename().string().starts_with("sorvane-run-" +
                                                             std::to_string(::getpid()) + "-"))
            << run.path;
        endRun(run);
        // Both the abandoned folder and this run's own must be gone by now, leaving the one of the
        // living process.
        EXPECT_EQ(entries(tmp), running) << c.name;
    }
    // Compared after both runs have ended: a cleanup that followed the skin link, or a run that
    // wrote into the read-only home, would change these lists.
    EXPECT_EQ(entries(earlier), (std::set<std::string>{"vu.ini", "prev.png", "skins"}));
    EXPECT_EQ(entries(earlier / "skins"), (std::set<std::string>{"Mine", "Mine_Installed.zip"}));
    // Without write permission on this folder an ordinary user could not delete its entries, and
    // the temporary folder would stay behind.
    fs::permissions(earlier, fs::perms(0755));
}

// Each kind has its own default below home, and a value counts only when it starts with a slash.
// "~/.config" is relative too: the tilde means home to a shell, but in a path it is an ordinary
// character.
TEST(XdgHome, TakesOnlyAnAbsoluteValueAndElseTheDefaultBelowHome) {
    const fs::path home = "/home/ann";
    const std::optional<std::string> unset;
    struct Case {
        XdgHome kind;
        std::optional<std::string> value;
        fs::path expected;
    };
    const Case cases[] = {
        {XdgHome::Data, "/data", "/data"},
        {XdgHome::Data, unset, "/home/ann/.local/share"},
        {XdgHome::Data, "", "/home/ann/.local/share"},
        {XdgHome::Data, "data", "/home/ann/.local/share"},
        {XdgHome::Data, "./data", "/home/ann/.local/share"},
        {XdgHome::Config, "/etc/ann", "/etc/ann"},
        {XdgHome::Config, "~/.config", "/home/ann/.config"},
        {XdgHome::Cache, "/var/cache/ann", "/var/cache/ann"},
        {XdgHome::Cache, "../cache", "/home/ann/.cache"},
        {XdgHome::Cache, unset, "/home/ann/.cache"},
    };
    for (const Case& c : cases) {
        // The kind is printed as its number, and an unset value as "(unset)", which keeps it apart
        // from an empty one in a failure message.
        EXPECT_EQ(xdgHome(c.kind, c.value, home), c.expected)
            << static_cast<int>(c.kind) << " " << c.value.value_or("(unset)");
    }
}

} // namespace
} // namespace sorvane
