// Which folder the program keeps its files in, for each way it can be laid out.

#include "platform/program_folder.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sorvane {
namespace {

namespace fs = std::filesystem;

TEST(ProgramFolder, FollowsTheLayoutAndTheDataHome) {
    testing::TempFolder temp("program-folder");
    const fs::path root = temp.path();
    for (const char* folder :
         {"build", "usr/bin", "usr/share/sorvane", "opt/meter/bin", "opt/meter/share/sorvane",
          "portable/bin", "other/bin", "other/share/applications"}) {
        fs::create_directories(root / folder);
    }
    const fs::path home = "/home/ann";
    const std::optional<std::string> unset;
    struct Case {
        const char* name;
        fs::path executable;
        std::optional<std::string> dataHome;
        fs::path home;
        fs::path expected;
    };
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
        EXPECT_EQ(xdgHome(c.kind, c.value, home), c.expected)
            << static_cast<int>(c.kind) << " " << c.value.value_or("(unset)");
    }
}

} // namespace
} // namespace sorvane
