#pragma once

// The real meter with a skin forum on this machine, given its links as a user gives them:
// pasted over the meter.

#include "download/forum_server.h"
#include "host/link_giver_fixture.h"
#include "platform/ini_file.h"

#include <gtk/gtk.h>

#include <sys/wait.h>

#include <sstream>
#include <string>
#include <vector>

namespace sorvane::testing {

class ForumLinkTest : public LinkGiverTest {
protected:
    // The skin the test forum serves.
    static fs::path classicSkin() {
        return fs::path(SORVANE_SOURCE_DIR) / "resources" / "skins" / "Brivex" / "Classic";
    }

    // Starts the meter with the local forum as its skin forum.
    void startMeterOn(const ForumServer& forum) {
        ASSERT_TRUE(forum.running());
        writeini("Download", "Forum", forum.host(), folder_ / "vu.ini");
        startMeter();
    }

    // Pastes a link over the meter with Ctrl+V, as a user does after copying it.
    void paste(const std::string& link) {
        gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), link.c_str(), -1);
        pump(0.2);
        const std::string keys =
            "timeout 10 xdotool windowactivate --sync " + meter_ + " key --clearmodifiers ctrl+v";
        const char* argv[] = {"sh", "-c", keys.c_str(), nullptr};
        GPid child = 0;
        ASSERT_TRUE(g_spawn_async(nullptr, const_cast<char**>(argv), nullptr,
                                  GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                                  nullptr, nullptr, &child, nullptr));
        while (::waitpid(child, nullptr, WNOHANG) != child) {
            pump(0.005);
        }
        pump(0.5);
    }

    // The program's warning lines.
    std::vector<std::string> warnings() const {
        std::vector<std::string> lines;
        std::istringstream text(log());
        for (std::string line; std::getline(text, line);) {
            if (line.rfind("sorvane: warning: ", 0) == 0 &&
                line.find("no compositing manager") == std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }
};

} // namespace sorvane::testing
