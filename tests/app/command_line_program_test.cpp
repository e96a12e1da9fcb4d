// The command line as desktop programs answer it, and a start without an X display.

#include "host/program_fixture.h"

#include <regex>
#include <string>

namespace sorvane::testing {
namespace {

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

class CommandLineTest : public ProgramTest {
protected:
    // Runs the program's copy; a run that wrongly starts the meter is ended after a while.
    ProgramRun runWith(const std::string& environment, const std::string& arguments) {
        const fs::path out = root_ / "out";
        const fs::path err = root_ / "err";
        const std::string status =
            run(environment + " timeout 20 " + (folder_ / "sorvane").string() + " " + arguments +
                " >" + out.string() + " 2>" + err.string() + "; echo $?");
        return {std::atoi(status.c_str()), readFile(out), readFile(err)};
    }
};

TEST_F(CommandLineTest, OptionsAndMissingDisplay) {
    struct Case {
        const char* environment;
        std::string arguments;
        int status;
        const char* out; // regular expressions, matched against the whole output
        const char* err;
    };
    const Case cases[] = {
        // Help and version need no display.
        {"env -u DISPLAY", "--help", 0,
         "Usage:\n  sorvane \\[OPTION.*\\]\n\nA stereo VU meter[^]*--version[^]*", ""},
        {"env -u DISPLAY", "-h", 0, "Usage:[^]*", ""},
        {"env -u DISPLAY", "--help", 0, "[^]*--name=NAME[^]*autostart[^]*", ""},
        {"env -u DISPLAY", "--version", 0, "sorvane [0-9]+\\.[0-9]+\n", ""},
        {"", "--volume=3", 2, "",
         "sorvane: Unknown option --volume=3\nTry 'sorvane --help' for more information.\n"},
        {"", "song.mp3", 2, "",
         "sorvane: unexpected argument 'song.mp3'\nTry 'sorvane --help' for more "
         "information.\n"},
        {"env -u DISPLAY", "", 1, "",
         "sorvane: no X display \\(DISPLAY is not set\\); the meter needs an X11 session, or "
         "XWayland under Wayland\n"},
        {"DISPLAY=:4711", "", 1, "", "sorvane: cannot open the X display ':4711'\n"},
        // The sources need the sound server, not a display.
        {"env -u DISPLAY", "--list-sources", 0,
         "default\tDefault output\n(.*\n)*output:vu_test\tvu_test\n(.*\n)*", ""},
        {"env -u DISPLAY PULSE_SERVER=unix:/nonexistent", "--list-sources", 1, "",
         "sorvane: cannot reach the sound server\n"},
        // A meter's name becomes part of a file name and a bus name.
        {"", "--name=a/b", 2, "",
         "sorvane: cannot name a meter 'a/b': it holds a path separator \\(a name has at most "
         "64 bytes, no '/', '\\\\' or control characters\\)\n"},
        {"", "'--name=tab\there'", 2, "",
         "sorvane: cannot name a meter 'tab\there': it holds a control character [^]*"},
        {"", "--name=" + std::string(65, 'x'), 2, "",
         "sorvane: cannot name a meter 'x+': it is longer than 64 bytes [^]*"},
        {"", "--name=", 2, "", "sorvane: cannot name a meter '': it is empty [^]*"},
        {"", "--source=speaker:vu_test", 2, "",
         "sorvane: unknown source 'speaker:vu_test' \\(default, output:NAME, input:NAME or "
         "app:NAME\\)\nTry 'sorvane --list-sources' for what there is.\n"},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.environment) + " sorvane " + c.arguments;
        const ProgramRun r = runWith(c.environment, c.arguments);
        EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
        EXPECT_TRUE(std::regex_match(r.out, std::regex(c.out))) << what << "\n" << r.out;
        EXPECT_TRUE(std::regex_match(r.err, std::regex(c.err))) << what << "\n" << r.err;
        // None of these runs writes anything beside the program.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1)
            << what;
    }
}

} // namespace
} // namespace sorvane::testing
