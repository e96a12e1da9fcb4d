#pragma once

// The toolkit for tests of widgets and windows that are never shown to the user.

#include <gtk/gtk.h>
#include <gtkmm/main.h>

namespace sorvane::testing {

// Starts the toolkit once per test program; false where no display can be opened, and the
// caller skips.
inline bool toolkitStarted() {
    static const bool started = [] {
        if (!gtk_init_check(nullptr, nullptr)) {
            return false;
        }
        static Gtk::Main kit(false);
        return true;
    }();
    return started;
}

} // namespace sorvane::testing
