#pragma once

// The real meter given links by this test process, which plays the other program: it owns the
// clipboard and is the drag source, so it keeps answering the X server while the pointer and
// keys go to the meter.

#include "program_fixture.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace sorvane::testing {

// The drag source's answer: the link as a URI list.
inline void offerLink(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint,
                      gpointer uri) {
    gchar* uris[] = {static_cast<gchar*>(uri), nullptr};
    gtk_selection_data_set_uris(data, uris);
}

class LinkGiverTest : public ProgramTest {
protected:
    static void SetUpTestSuite() { displayed_ = gtk_init_check(nullptr, nullptr); }

    static bool displayed() { return std::getenv("SORVANE_ENV") != nullptr && displayed_; }

    // Starts the meter and waits for its gauges.
    void startMeter() {
        start();
        ASSERT_TRUE(waitForMeter()) << log();
        ASSERT_TRUE(waitForPageLoaded()) << log();
        meter_ = window("Sorvane - Brivex");
        geometry_ = geometryOf(meter_);
        ASSERT_GT(geometry_.width, 300);
    }

    // Lets this process answer the X server for a while.
    static void pump(double seconds) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        do {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < until);
    }

    // Runs a command while this process keeps answering the X server.
    static void runAnswering(const std::string& command) {
        auto done = std::async(std::launch::async, [command] { return run(command); });
        while (done.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
        }
        done.get();
    }

    // Waits up to seconds for done while this process keeps answering the X server.
    static bool waitAnswering(const std::function<bool()>& done, double seconds) {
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

    // Puts text on the clipboard and presses Ctrl+V over the meter; the meter reads the text
    // from this process afterwards, so the caller goes on answering.
    void pasteIntoMeter(const std::string& text) {
        gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(),
                               static_cast<gint>(text.size()));
        pump(0.2);
        pressPaste();
    }

    // Ctrl+V over the meter, for whatever this process put on the clipboard.
    void pressPaste() {
        runAnswering("timeout 10 xdotool windowactivate --sync " + meter_ +
                     " key --clearmodifiers ctrl+v");
    }

    // Drags a link from a small window of this process onto the left gauge and drops it there;
    // returns once the meter has taken the drop (or after 30 s).
    void dropOntoMeter(const std::string& uri) {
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
                         const_cast<char*>(uri.c_str()));
        bool ended = false;
        g_signal_connect(handle, "drag-end",
                         G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer flag) {
                             *static_cast<bool*>(flag) = true;
                         }),
                         &ended);
        gtk_widget_show_all(source);
        if (waitAnswering([&] { return !window("Link source").empty(); }, 10)) {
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
            waitAnswering([&] { return ended; }, 30);
            pump(0.5);
        }
        gtk_widget_destroy(source);
        pump(0.2);
    }

    static inline bool displayed_ = false;
    std::string meter_;
    Geometry geometry_;
};

} // namespace sorvane::testing
