#include "host/input_shape.h"

#include <gdk/gdk.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

namespace sorvane {

void followViewInputShape(Gtk::Window& window, Gtk::Widget& view, int viewX, int viewY) {
    GdkWindow* gdkWindow = window.get_window() ? window.get_window()->gobj() : nullptr;
    const int width = view.get_allocated_width();
    const int height = view.get_allocated_height();
    if (gdkWindow == nullptr || width <= 0 || height <= 0) {
        return;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(view.gobj(), cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_region_t* opaque = gdk_cairo_region_create_from_surface(surface);
    cairo_surface_destroy(surface);
    // A view that shows nothing at all has not drawn yet (or is between pictures); taking
    // that as the shape would let every click fall through the meter.
    if (!cairo_region_is_empty(opaque)) {
        cairo_region_translate(opaque, viewX, viewY);
        gdk_window_input_shape_combine_region(gdkWindow, opaque, 0, 0);
    }
    cairo_region_destroy(opaque);
}

void passAllInput(Gtk::Window& window) {
    if (!window.get_window()) {
        return;
    }
    cairo_region_t* empty = cairo_region_create();
    gdk_window_input_shape_combine_region(window.get_window()->gobj(), empty, 0, 0);
    cairo_region_destroy(empty);
}

} // namespace sorvane
