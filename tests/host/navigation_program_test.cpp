// Links given to the meter: a link pasted or dropped onto the real meter is a navigation request;
// a forum attachment whose name points out of the skins folder is turned down with one warning
// line and fetches nothing. This test process plays the other
// program: it owns the clipboard and is the drag source, so it keeps answering the X server
// while the pointer and keys go to the meter.

#include "link_giver_fixture.h"

#include "host/page_view.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace sorvane::testing {
namespace {

// Checks how text given to the meter turns into a link, first by calling firstLink and
// linkToFollow directly, then end to end by pasting or dropping a forum attachment link onto a
// running meter. Each program test takes the same path: SetUp starts the meter, the link is handed
// over, waitAnswering runs until the log holds a refusal, and the refusals are compared as a whole
// list before close() is expected to return 0. Log and clipboard are the only channels between the
// two programs in the paste tests, so the exact wording of the warning matters.
TEST(FirstLink, IsTheFirstLineThatIsNeitherBlankNorAComment) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://example.org/a", "https://example.org/a"},
        {"  https://example.org/a \r\n", "https://example.org/a"},
        {"# from a file manager\r\nfile:///tmp/a.txt\r\nfile:///tmp/b.txt\r\n",
         "file:///tmp/a.txt"},
        {"\n\n  \nsecond line wins\nthird", "second line wins"},
        {"", ""},
        {" \r\n\t\n", ""},
        {"# only a comment\n", ""},
    };
    for (const auto& [text, link] : cases) {
        EXPECT_EQ(firstLink(text), link) << '"' << text << '"';
    }
}

TEST(FirstLink, ALinkLongerThanAnyForumAddressIsNotFollowedAndOnlyItsStartIsQuoted) {
    const std::string start = "https://forum.sorvane.org/forums/viewthread.php?fname=\x1b[2J";
    // Pads start with 'a' to exactly kLinkMax bytes, the longest link still followed. Adding the
    // single 'b' below gives kLinkMax + 1, the shortest one refused.
    const std::string longest = start + std::string(kLinkMax - start.size(), 'a');
    struct Case {
        std::string text;
        std::optional<std::string> followed;
    };
    // The limit applies to the chosen link and not to the whole text: a comment line far longer
    // than kLinkMax is skipped and the link after it is followed. An overlong first link is not
    // replaced by the usable one on the next line.
    const Case cases[] = {
        {longest, longest},
        {"# " + std::string(4 * kLinkMax, 'c') + "\nhttps://a.example/s.zip\n",
         "https://a.example/s.zip"},
        {longest + "\nhttps://a.example/s.zip\n", longest},
        {longest + "b", std::nullopt},
        {"\r\n" + longest + "b\r\nhttps://a.example/s.zip", std::nullopt},
        {" \n", std::nullopt},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(linkToFollow(c.text), c.followed) << c.text.substr(0, 80);
        const std::string warning = ::testing::internal::GetCapturedStderr();
        // Silence is expected both when the link is followed and when there was no link at all, as
        // for " \n". Only a link that was found and turned down earns a warning.
        if (c.followed || firstLink(c.text).empty()) {
            EXPECT_EQ(warning, "");
            continue;
        }
        EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << warning;
        EXPECT_LT(warning.size(), 250u) << warning;
        // Both refused cases report kLinkMax + 1, so neither the line ends around the link nor the
        // second line is counted.
        EXPECT_NE(warning.find(std::to_string(kLinkMax + 1) + " bytes"), std::string::npos);
        // The escape byte 0x1b comes out as '?'. Printed raw, ESC [2J would clear the terminal
        // that shows the warning.
        EXPECT_NE(warning.find("\"https://forum.sorvane.org/forums/viewthread.php?fname=?[2J"),
                  std::string::npos)
            << warning;
    }
}

constexpr const char* kRefusal = "sorvane: warning: the skin ";
constexpr const char* kForumAttachment =
    "https://forum.sorvane.org/forums/viewthread.php?action=attachment&aid=1&fname=";

class NavigationProgramTest : public LinkGiverTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (!displayed()) {
            GTEST_SKIP() << "needs the X server of tests/env/run";
        }
        placeMeter(300, 500);
        // Parks the pointer near the screen's corner before the meter starts, so the test begins
        // with no pointer over it.
        run("xdotool mousemove 5 5");
        startMeter();
    }

    // The program's refusals of links, one per line.
    std::vector<std::string> refusals() const {
        std::vector<std::string> lines;
        std::istringstream text(log());
        for (std::string line; std::getline(text, line);) {
            // rfind with position 0 can match only at the start of the line, which makes this a
            // prefix test.
            if (line.rfind(kRefusal, 0) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // Builds the complete warning line, in which the name appears twice. Comparing it with a
    // one-element list checks the wording and the number of warnings together.
    static std::string refusal(const std::string& name) {
        return kRefusal + name + " was not downloaded: the file name \"" + name +
               "\" contains a folder separator";
    }

    std::string gauge() const {
        return std::to_string(geometry_.x + geometry_.width / 4) + " " +
               std::to_string(geometry_.y + geometry_.height / 2);
    }
};

TEST_F(NavigationProgramTest, APastedLinkIsRefusedWithOneWarningAndNotOpened) {
    pasteIntoMeter(kForumAttachment + std::string("../pasted.zip"));
    EXPECT_TRUE(waitAnswering([&] { return !refusals().empty(); }, 5)) << log();
    // Keeps running after the first refusal, so that a second warning or a late opening of the
    // link would still show in the checks below.
    pump(1);
    EXPECT_EQ(refusals(), std::vector<std::string>{refusal("../pasted.zip")}) << log();
    EXPECT_EQ(opened().find("sorvane.org"), std::string::npos) << opened();
    EXPECT_EQ(close(), 0) << log();
}

// Older programs offer their text only in the Latin-1 form.
TEST_F(NavigationProgramTest, ALinkOfferedOnlyAsLatin1TextIsPastedToo) {
    // Static, because the callback below must be a lambda without captures to convert to a C
    // function pointer, and because it runs later, when the meter asks for the text.
    static const std::string link = kForumAttachment + std::string("../latin1.zip");
    // STRING is the only target offered, so the meter cannot pick a UTF-8 form instead.
    GtkTargetEntry latin1{const_cast<gchar*>("STRING"), 0, 0};
    gtk_clipboard_set_with_data(
        gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), &latin1, 1,
        [](GtkClipboard*, GtkSelectionData* data, guint, gpointer) {
            // 8 is the size of one unit in bits. The link is plain ASCII, so its bytes are the
            // same in Latin-1.
            gtk_selection_data_set(data, GDK_TARGET_STRING, 8,
                                   reinterpret_cast<const guchar*>(link.data()),
                                   static_cast<gint>(link.size()));
        },
        nullptr, nullptr);
    // Gives the clipboard claim time to take effect before the paste key asks for the text.
    pump(0.2);
    pressPaste();
    EXPECT_TRUE(waitAnswering([&] { return !refusals().empty(); }, 5)) << log();
    pump(1);
    EXPECT_EQ(refusals(), std::vector<std::string>{refusal("../latin1.zip")}) << log();
    EXPECT_EQ(close(), 0) << log();
}

TEST_F(NavigationProgramTest, ADroppedLinkIsRefusedWithOneWarningAndNotOpened) {
    const std::string link = kForumAttachment + std::string("../dropped.zip");
    dropOntoMeter(link);
    EXPECT_TRUE(waitAnswering([&] { return !refusals().empty(); }, 5)) << log();
    pump(1);
    EXPECT_EQ(refusals(), std::vector<std::string>{refusal("../dropped.zip")}) << log();
    EXPECT_EQ(opened().find("sorvane.org"), std::string::npos) << opened();
    EXPECT_EQ(close(), 0) << log();
}

} // namespace
} // namespace sorvane::testing
