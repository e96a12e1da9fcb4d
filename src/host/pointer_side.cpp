#include "host/pointer_side.h"

#include "platform/ini_file.h"
#include "platform/screen_metrics.h"

#include <gtk/gtk.h>

#include <cmath>
#include <utility>

namespace sorvane {

PointerSide::PointerSide(MeterPlacement& placement, MeterWindow& window, MeterPage& page,
                         OptionsModel& options, VolumeMirror& volume, Dialog dialog)
    : placement_(placement), window_(window), page_(page), options_(options), volume_(volume),
      dialog_(std::move(dialog)) {}

int PointerSide::GetTaskBarSize() {
    const int bottomStrip = screenHeightPixels() - workAreaBottomPixels();
    if (bottomStrip <= 0) {
        // No panel along the bottom: the allowance keeps its previous value.
        return taskBarAllowance_;
    }
    const double t = std::nearbyint(window_.twipsPerPixelY() * bottomStrip);
    taskBarAllowance_ = static_cast<int>(std::nearbyint(t - window_.captionMargin() / 2.0 + 30));
    return taskBarAllowance_;
}

bool PointerSide::optionsVisible() const {
    const Gtk::Window* dialog = dialog_.made();
    if (dialog == nullptr || !dialog->get_visible()) {
        return false;
    }
    // Minimized by a window manager that offers it anyway: not on show, so the next
    // right-click brings it back instead of withdrawing it for good.
    const auto window = dialog->get_window();
    return !window || (window->get_state() & Gdk::WINDOW_STATE_ICONIFIED) == Gdk::WindowState(0);
}

void PointerSide::showOptions() {
    Gtk::Window& form = dialog_.open();
    const auto window = form.get_window();
    if (form.get_visible() && window &&
        (window->get_state() & Gdk::WINDOW_STATE_ICONIFIED) != Gdk::WindowState(0)) {
        // A minimized window is mapped again minimized unless the toolkit forgets the state
        // first, which it does only for a window that is not mapped.
        form.hide();
        form.deiconify();
    }
    form.present(gtk_get_current_event_time());
}

void PointerSide::hideOptions() {
    if (Gtk::Window* dialog = dialog_.made()) {
        dialog->hide();
    }
}

void PointerSide::writeScaleDouble(bool doubleSize) {
    writeini("Position", "ScaleDouble", doubleSize ? "1" : "0", window_.settingsFile());
}

bool PointerSide::sendMediaKey(MediaKey key) {
    return ::sorvane::sendMediaKey(key);
}

void PointerSide::setCursorPos(int x, int y) {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer != nullptr) {
        gdk_device_warp(pointer, gdk_display_get_default_screen(display), x, y);
    }
}

} // namespace sorvane
