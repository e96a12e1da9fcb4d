/*
 * Presents a window with a fresh X server time, or plainly when it is unrealized or not on X11.
 */
#include "platform/window_raise.h"

#include <gdk/gdkx.h>

namespace sorvane {

void raiseWindow(GtkWindow* window) {
    GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
    if (gdkWindow == nullptr || !GDK_IS_X11_WINDOW(gdkWindow)) {
        gtk_window_present(window);
        return;
    }
    gtk_window_present_with_time(window, gdk_x11_get_server_time(gdkWindow));
}

} // namespace sorvane
