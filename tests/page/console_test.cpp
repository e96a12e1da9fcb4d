// The page console as its users run it: a process reading commands on standard input.

#include "page_fixture.h"

#include "page/page_console.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace sorvane::testing {
namespace {

const std::filesystem::path kConsole = std::filesystem::path(SORVANE_BUILD_DIR) / "sorvane-page";
const std::filesystem::path kProgramFolder =
    std::filesystem::path(SORVANE_SOURCE_DIR) / "resources";

// A file that cannot be opened gives an empty string, just like an empty file. Binary mode keeps
// the bytes as they are.
std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A newline ends a line and starts no new one, so "a\nb\n" gives two entries and empty text none.
// Blank lines in between count, and a carriage return stays on its line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

// Inside single quotes the shell treats nothing as special but the quote itself. That one closes
// the quoting, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string quoted(const std::filesystem::path& path) {
    std::string text = "'";
    for (const char c : path.string()) {
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return text + "'";
}

struct ConsoleRun {
    int status = -1;
    std::string out;
    std::string errors;
};

class ConsoleTest : public ::testing::Test {
protected:
    // Runs the console in the work folder with the script on its standard input.
    ConsoleRun run(const std::string& script, const std::string& arguments) {
        const auto input = work_.path() / "script.txt";
        // The stream is a temporary, closed at the end of this statement, so the script is
        // complete on disk before the shell opens it.
        std::ofstream(input, std::ios::binary) << script;
        std::ofstream(work_.path() / "lsan.supp") << kLeakSuppressions;
        // The folder is changed first, so relative names in a script, such as frame.png, land in
        // the work folder. The variables before the program's name apply to the console alone:
        // they fix its time zone and locale and point the leak checker to the file just written.
        const std::string command =
            "cd " + quoted(work_.path()) +
            " && LSAN_OPTIONS=suppressions=lsan.supp:print_suppressions=0 TZ=UTC LC_ALL=C.UTF-8 " +
            quoted(kConsole) + " " + arguments + " < script.txt > out.txt 2> errors.txt";
        // std::system waits for the shell and returns a wait status, not an exit code, hence the
        // macros. A run that did not exit normally becomes -1, which no real exit code can be.
        const int raw = std::system(command.c_str());
        ConsoleRun result;
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = readText(work_.path() / "out.txt");
        result.errors = readText(work_.path() / "errors.txt");
        return result;
    }

    std::string folderArgument() const { return "--folder " + quoted(kProgramFolder); }

    TempFolder work_{"sorvane-console"};
};

TEST_F(ConsoleTest, AnswersReadsAndGoesOnPastABadLineToFailAtTheEnd) {
    ASSERT_TRUE(std::filesystem::exists(kConsole)) << kConsole;
    // Four lines fail on purpose with good ones after them, so the later answers prove that
    // reading went on. The clock is set first, so that the replay below draws the same moment.
    const std::string script = "clock 2025-03-14T09:26:53\n"
                               "get VUScale\n"
                               "# a comment, then a blank line\n"
                               "\n"
                               "poke VU loud\n"
                               "poke VU 50\n"
                               "get autogain\n"
                               "bogus command here\n"
                               "get nosuchinput\n"
                               "poke VU2 30 \r\n"
                               "get VU2\n"
                               "state\n"
                               "frame frame.png\n"
                               "frame no/such/folder/frame.png\n";
    const ConsoleRun result = run(script, folderArgument());
    EXPECT_EQ(result.status, 1);
    const auto out = lines(result.out);
    ASSERT_EQ(out.size(), 4U) << result.out;
    EXPECT_EQ(out[0], "0.5");
    EXPECT_EQ(out[1], "50");
    // A value is kept as it stands, up to the line's end.
    EXPECT_EQ(out[2], "30 ");
    EXPECT_EQ(out[3].rfind("{\"fpsMeterMaxValue\":50,\"requestedfpsMeterMaxValue\":0,"
                           "\"left\":{\"fpsMeterTargetValue\":50,",
                           0),
              0U)
        << out[3];
    EXPECT_NE(out[3].find("\"right\":{\"fpsMeterTargetValue\":30,"), std::string::npos) << out[3];
    // VUScale is 0.5, so the gauge measures 928 / 2 = 464 by 479 / 2 = 239.5. The frame has whole
    // pixels only and is 239 high.
    EXPECT_NE(out[3].find("\"width\":464,\"height\":239.5}}"), std::string::npos) << out[3];
    // One error line per failed line, naming it.
    const auto errors = lines(result.errors);
    ASSERT_EQ(errors.size(), 4U) << result.errors;
    const char* failed[] = {"poke VU loud", "bogus command here", "get nosuchinput",
                            "frame no/such/folder/frame.png"};
    for (std::size_t i = 0; i < errors.size(); ++i) {
        EXPECT_EQ(errors[i].rfind("sorvane-page: ", 0), 0U) << errors[i];
        EXPECT_NE(errors[i].find(failed[i]), std::string::npos) << errors[i];
    }
    EXPECT_NE(errors[2].find("nosuchinput"), std::string::npos);

    // The frame holds both canvases side by side, as the page itself composes them.
    SurfacePtr frame =
        adoptSurface(cairo_image_surface_create_from_png((work_.path() / "frame.png").c_str()));
    // For a file it cannot read, cairo returns an error surface and not null, so the status has to
    // be asked.
    ASSERT_EQ(cairo_surface_status(frame.get()), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(frame.get()), 928);
    EXPECT_EQ(cairo_image_surface_get_height(frame.get()), 239);
    // The child got its locale on the command line; this process has to set its own before the
    // page is built, or drawn text could differ.
    useReferenceLocale();
    std::ostringstream ignored;
    PageConsole same(kProgramFolder, ignored, ignored);
    // The script is replayed in this process, wrong lines included, without the frame lines, which
    // would write files.
    for (const auto& line : lines(script)) {
        if (line.rfind("frame", 0) != 0) {
            same.run(line);
        }
    }
    const SurfacePtr composed = composeCanvases(same.page());
    ASSERT_TRUE(composed);
    // What the file gives back, read with cairo, as the composition read the same way.
    const auto png = work_.path() / "again.png";
    // PNG stores colors not multiplied by alpha, so a translucent pixel may shift by rounding on
    // its way through a file. Sending the expected picture through one too gives both the same
    // loss, and the difference can be held to exactly 0.
    ASSERT_EQ(cairo_surface_write_to_png(composed.get(), png.c_str()), CAIRO_STATUS_SUCCESS);
    SurfacePtr again = adoptSurface(cairo_image_surface_create_from_png(png.c_str()));
    EXPECT_EQ(worstChannelDifference(frame.get(), again.get()), 0);
    // The middles of the two halves, x = 464 / 2 and 464 + 232, must be opaque, or two equally
    // empty pictures would pass the comparison.
    EXPECT_EQ(surfacePixel(frame.get(), 232, 120, 928, 239)[3], 255);
    EXPECT_EQ(surfacePixel(frame.get(), 696, 120, 928, 239)[3], 255);
}

TEST_F(ConsoleTest, AClearRunSucceedsAndAWrongArgumentIsAUsageError) {
    const ConsoleRun clear =
        run("poke VU 10\nadvance 1000\nwheel -1 10 10\nmove 5 5\nout\n", folderArgument());
    EXPECT_EQ(clear.status, 0) << clear.errors;
    EXPECT_EQ(clear.errors, "");
    const ConsoleRun empty = run("", folderArgument());
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "");
    // Exit code 2 keeps a wrong argument apart from the 1 that failed commands give.
    const ConsoleRun usage = run("", "--bogus");
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.errors.find("usage"), std::string::npos) << usage.errors;
    // Asked for, the usage is the answer, not an error.
    const ConsoleRun help = run("", "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage"), std::string::npos) << help.out;
    EXPECT_EQ(help.errors, "");
}

TEST(PageConsoleTest, WithoutAViewportTheWheelsHalvesAreThoseOfBothGaugesSideBySide) {
    std::ostringstream out;
    std::ostringstream errors;
    // No viewport command is sent, so the halves meet at 928 / 2 = 464: x = 10 lies left of it and
    // x = 900 right.
    PageConsole console(kProgramFolder, out, errors);
    // The left half turns the volume, the right half the gain.
    for (const char* line : {"set volumelevel 99", "wheel -100 10 20", "get volumelevel",
                             "wheel -100 900 20", "get volumelevel", "state"}) {
        EXPECT_TRUE(console.run(line)) << line;
    }
    EXPECT_EQ(errors.str(), "");
    const auto answers = lines(out.str());
    ASSERT_EQ(answers.size(), 3U) << out.str();
    EXPECT_EQ(answers[0], "100");
    EXPECT_EQ(answers[1], "100");
    // An untouched page reports 0 here, so its absence shows that the second notch reached the
    // gain.
    EXPECT_EQ(answers[2].find("\"requestedfpsMeterMaxValue\":0,"), std::string::npos) << answers[2];
}

TEST(PageConsoleTest, CommandsThatAreNotUnderstoodNameTheirLine) {
    // One console takes these in order, so each line runs on the state the earlier ones left.
    // Surplus words are refused just like missing ones, and commands in capitals are not
    // recognized.
    const struct {
        const char* line;
        bool ok;
    } cases[] = {
        {"poke VU 5", true},
        {"set showdate 0", true},
        {"click playpause", true},
        {"click FPSCanvas", true},
        {"wheel -1 10 10", true},
        {"wheel 1 10 10 ctrl", true},
        {"move 3 4", true},
        {"down 3 4", true},
        {"up 3 4", true},
        {"dblclick 3 4", true},
        {"out", true},
        {"advance 16", true},
        {"viewport 900 600", true},
        {"clock 2025-03-14T09:26:53", true},
        {"   # comment", true},
        {"", true},
        {"poke", false},
        {"poke nosuch 1", false},
        {"set VUScale abc", false},
        {"click nosuch", false},
        {"get", false},
        {"get VU VU2", false},
        {"wheel -1 10", false},
        {"wheel -1 10 10 shift", false},
        {"move 3", false},
        {"move a b", false},
        {"out now", false},
        {"advance -5", false},
        {"advance", false},
        {"advance 1e12", false},
        {"advance 1e30", false},
        {"clock yesterday", false},
        {"viewport 900", false},
        {"viewport -900 600", false},
        {"viewport 900 -1", false},
        {"frame", false},
        {"state now", false},
        {"POKE VU 5", false},
    };
    TempFolder folder("sorvane-console");
    std::ostringstream out;
    std::ostringstream errors;
    PageConsole console(folder.path(), out, errors);
    int failures = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The error stream only grows, so what this line added is whatever follows the text noted
        // here.
        const std::string before = errors.str();
        EXPECT_EQ(console.run(c.line), c.ok);
        const std::string added = errors.str().substr(before.size());
        if (c.ok) {
            EXPECT_EQ(added, "");
        } else {
            ++failures;
            EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
            EXPECT_NE(added.find(c.line), std::string::npos) << added;
        }
    }
    // Lines that succeed, comments and blank ones among them, must not have raised the console's
    // own count.
    EXPECT_EQ(console.failures(), failures);
}

} // namespace
} // namespace sorvane::testing
