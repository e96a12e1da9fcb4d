#pragma once

#include <gtk/gtk.h>

namespace sorvane {

// Brings a shown window to the front and gives it the focus, as the answer to the user's
// starting it again. The request carries the X server's time of now, later than any input the
// window manager has seen, so a manager that keeps new windows from stealing the focus still
// grants it.
void raiseWindow(GtkWindow* window);

} // namespace sorvane
