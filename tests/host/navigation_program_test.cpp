// Links given to the meter: a link pasted or dropped onto the real meter is a navigation request;
// a forum attachment whose name points out of the skins folder is turned down with one warning
// line and fetches nothing. This test process plays the other
// program: it owns the clipboard and is the drag source, so it keeps answering the X server
// while the pointer and keys go to the meter.

#include "link_giver_fixture.h"

#include "host/page_view.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <future>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace sorvane::testing {
namespace {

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

// The drag source's answer: the link as a URI list.
void offerLink(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer uri) {
    gchar* uris[] = {static_cast<gchar*>(uri), nullptr};
    gtk_selection_data_set_uris(data, uris);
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
        run("xdotool mousemove 5 5");
        startMeter();
    }

    bool waitAnswering(const std::function<bool()>& done, double seconds) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            pump(0.05);
        }
        return true;
    }

    // The program's refusals of links, one per line.
    std::vector<std::string> refusals() const {
        std::vector<std::string> lines;
        std::istringstream text(log());
        for (std::string line; std::getline(text, line);) {
            if (line.rfind(kRefusal, 0) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }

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
    const std::string link = kForumAttachment + std::string("../pasted.zip");
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), link.c_str(), -1);
    pump(0.2);
    runAnswering("timeout 10 xdotool windowactivate --sync " + meter_ +
                 " key --clearmodifiers ctrl+v");
    EXPECT_TRUE(waitAnswering([&] { return !refusals().empty(); }, 5)) << log();
    pump(1);
    EXPECT_EQ(refusals(), std::vector<std::string>{refusal("../pasted.zip")}) << log();
    EXPECT_EQ(opened().find("sorvane.org"), std::string::npos) << opened();
    EXPECT_EQ(close(), 0) << log();
}

TEST_F(NavigationProgramTest, ADroppedLinkIsRefusedWithOneWarningAndNotOpened) {
    const std::string link = kForumAttachment + std::string("../dropped.zip");
    // A small window offering the link to drag, away from the meter.
    GtkWidget* source = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(source), "Link source");
    gtk_window_set_default_size(GTK_WINDOW(source), 160, 100);
    gtk_window_move(GTK_WINDOW(source), 1300, 150);
    GtkWidget* handle = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(source), handle);
    GtkTargetEntry uriList{const_cast<gchar*>("text/uri-list"), 0, 0};
    gtk_drag_source_set(handle, GDK_BUTTON1_MASK, &uriList, 1,
                        GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_LINK));
    g_signal_connect(handle, "drag-data-get", G_CALLBACK(offerLink),
                     const_cast<char*>(link.c_str()));
    gtk_widget_show_all(source);
    ASSERT_TRUE(waitAnswering([&] { return !window("Link source").empty(); }, 10));
    pump(0.5);
    const Geometry from = geometryOf(window("Link source"));

    const int x0 = from.x + from.width / 2;
    const int y0 = from.y + from.height / 2;
    const int x1 = geometry_.x + geometry_.width / 4;
    const int y1 = geometry_.y + geometry_.height / 2;
    runAnswering("xdotool " + pointerTo(x0, y0) + " mousedown 1");
    pump(0.2);
    for (int step = 1; step <= 12; ++step) {
        runAnswering("xdotool " +
                     pointerTo(x0 + (x1 - x0) * step / 12, y0 + (y1 - y0) * step / 12));
        pump(0.1);
    }
    pump(0.3);
    runAnswering("xdotool mouseup 1");
    const bool refused = waitAnswering([&] { return !refusals().empty(); }, 5);
    pump(1);
    gtk_widget_destroy(source);
    pump(0.2);
    EXPECT_TRUE(refused) << log();
    EXPECT_EQ(refusals(), std::vector<std::string>{refusal("../dropped.zip")}) << log();
    EXPECT_EQ(opened().find("sorvane.org"), std::string::npos) << opened();
    EXPECT_EQ(close(), 0) << log();
}

} // namespace
} // namespace sorvane::testing
