/*
 * Shows a download's progress and failures in GTK and hands the outcome to the skin lists.
 * download_ gets this object as its host and reports back through the overridden private methods.
 * The window appears when showProgress() finds it hidden, and hideProgress() hides it without
 * destroying it, so one instance can serve one download after another. The pulse_ timer is started
 * only while the total size is unknown.
 */
#include "skins/skin_download_window.h"

#include <glibmm/main.h>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace sorvane {

namespace {

constexpr const char* kTitle = "Sorvane - Download";
constexpr const char* kFailureTitle = "Sorvane";
constexpr int kWidth = 320;
constexpr int kGap = 8;
constexpr unsigned kPulseMs = 100;

std::string sizeText(std::uint64_t bytes) {
    gchar* text = g_format_size(bytes);
    std::string out = text;
    g_free(text);
    return out;
}

// Turns "connection timed out" into "Connection timed out."; front() on an empty phrase would be
// undefined, hence the check.
std::string sentence(const std::string& phrase) {
    if (phrase.empty()) {
        return phrase;
    }
    return static_cast<char>(g_ascii_toupper(phrase.front())) + phrase.substr(1) + ".";
}

} // namespace

// download_ is declared last, so the widgets exist before it receives this object and outlive it
// on destruction.
SkinDownloadWindow::SkinDownloadWindow(Gtk::Window& meterWindow, MeterWindow& meter,
                                       SkinChoice& skins)
    : meterWindow_(meterWindow), meter_(meter), skins_(skins), download_(*this) {
    set_title(kTitle);
    set_type_hint(Gdk::WINDOW_TYPE_HINT_UTILITY);
    set_skip_taskbar_hint(true);
    set_skip_pager_hint(true);
    set_resizable(false);
    // The meter keeps the keyboard: a paste over it still works while this shows.
    set_accept_focus(false);
    set_focus_on_map(false);
    set_keep_above(true);
    // get_window() has no window to return before realization, so the hints wait for the signal.
    signal_realize().connect([this] {
        // Moved or closed (which stops the download), nothing more.
        get_window()->set_functions(Gdk::FUNC_MOVE | Gdk::FUNC_CLOSE);
    });
    set_border_width(12);
    set_default_size(kWidth, -1);
    label_.set_xalign(0);
    label_.set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
    bar_.set_show_text(true);
    box_.pack_start(label_, Gtk::PACK_SHRINK);
    box_.pack_start(bar_, Gtk::PACK_SHRINK);
    add(box_);
    box_.show_all();
}

SkinDownloadWindow::~SkinDownloadWindow() {
    // A sigc::connection does not disconnect itself when destroyed, and the timer's lambda holds
    // this.
    pulse_.disconnect();
}

bool SkinDownloadWindow::on_delete_event(GdkEventAny*) {
    download_.cancel();
    // True ends GTK's own handling of the close, which leaves hiding to hideProgress().
    return true;
}

void SkinDownloadWindow::loadskins(bool newSkin) {
    // Runs from the main loop's callbacks, where nothing may escape.
    try {
        if (newSkin) {
            skins_.setSavedSubSkinPending(false);
        }
        skins_.loadskins();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sorvane: warning: the skin lists were not refreshed: %s\n",
                     error.what());
    }
}

void SkinDownloadWindow::showProgress(const std::string& fileName, std::uint64_t received,
                                      std::optional<std::uint64_t> total) {
    label_.set_text("Downloading " + fileName);
    // An announced size of 0 counts as unknown, which also keeps the division below defined. With
    // 500 of 2000 bytes the bar stands at 0.25; more bytes than announced stay at 1.0.
    if (total && *total > 0) {
        pulse_.disconnect();
        bar_.set_fraction(std::min(1.0, static_cast<double>(received) / *total));
        bar_.set_text(sizeText(received) + " of " + sizeText(*total));
    } else {
        // The server did not say how much is coming: the bar only shows that it is.
        bar_.set_text(received > 0 ? sizeText(received) : "Connecting");
        // Progress is reported repeatedly; without this check each report would add a timer that
        // pulse_ no longer tracks.
        if (!pulse_.connected()) {
            pulse_ = Glib::signal_timeout().connect(
                [this] {
                    bar_.pulse();
                    return true;
                },
                kPulseMs);
        }
    }
    // Placed only when it appears, so later reports do not undo a move by the user.
    if (!get_visible()) {
        placeNearMeter();
        show();
    }
}

void SkinDownloadWindow::hideProgress() {
    pulse_.disconnect();
    hide();
    bar_.set_fraction(0);
}

void SkinDownloadWindow::placeNearMeter() {
    int x = 0;
    int y = 0;
    meterWindow_.get_position(x, y);
    const int meterWidth = meterWindow_.get_width();
    const int meterHeight = meterWindow_.get_height();
    int width = 0;
    int height = 0;
    get_preferred_width(width, width);
    get_preferred_height(height, height);
    width = std::max(width, kWidth);
    const Glib::RefPtr<Gdk::Screen> screen = meterWindow_.get_screen();
    const int screenWidth = screen->get_width();
    const int screenHeight = screen->get_height();
    // Below the meter where there is room, else above it.
    int top = y + meterHeight + kGap;
    // With the meter at y 800, 240 high, and this window 60 high on a 1080 screen, 1048 + 60 does
    // not fit, so top becomes 732.
    if (top + height > screenHeight) {
        top = y - height - kGap;
    }
    const int left = x + (meterWidth - width) / 2;
    // The inner max keeps the upper bound from falling below 0, where std::clamp would be
    // undefined.
    move(std::clamp(left, 0, std::max(0, screenWidth - width)),
         std::clamp(top, 0, std::max(0, screenHeight - height)));
}

void SkinDownloadWindow::reportFailure(const std::string& fileName, const std::string& problem) {
    // One message at a time: a newer failure replaces an older one still showing.
    failure_ = std::make_unique<Gtk::MessageDialog>("The skin " + fileName + " was not installed.",
                                                    false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK);
    failure_->set_title(kFailureTitle);
    failure_->set_secondary_text(sentence(problem));
    failure_->set_keep_above(true);
    // Hidden, not deleted: the dialog is still emitting this signal.
    failure_->signal_response().connect([this](int) { failure_->hide(); });
    failure_->show();
}

} // namespace sorvane
