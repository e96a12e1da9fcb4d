#include "host/input_shape.h"

#include <gdk/gdk.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

namespace sorvane {

ViewInputShape::ViewInputShape(Gtk::Window& window, Gtk::Widget& view)
    : window_(window), view_(view) {
    painted_ = view_.signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>&) {
            if (!rendering_) {
                viewPainted_ = true;
            }
            return false;
        },
        false);
}

ViewInputShape::~ViewInputShape() {
    painted_.disconnect();
    forget();
}

void ViewInputShape::follow(int viewX, int viewY) {
    const int width = view_.get_allocated_width();
    const int height = view_.get_allocated_height();
    if (!viewPainted_ || !window_.get_window() || width <= 0 || height <= 0) {
        return;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    rendering_ = true;
    gtk_widget_draw(view_.gobj(), cr);
    rendering_ = false;
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_region_t* opaque = gdk_cairo_region_create_from_surface(surface);
    cairo_surface_destroy(surface);
    viewPainted_ = false;
    // A view that shows nothing at all has not drawn yet (or is between pictures); taking
    // that as the shape would let every click fall through the meter.
    if (cairo_region_is_empty(opaque)) {
        viewPainted_ = true;
        cairo_region_destroy(opaque);
        return;
    }
    cairo_region_translate(opaque, viewX, viewY);
    if (followed_ != nullptr && cairo_region_equal(followed_, opaque)) {
        cairo_region_destroy(opaque);
        return;
    }
    apply(opaque);
    if (followed_ != nullptr) {
        cairo_region_destroy(followed_);
    }
    followed_ = opaque;
    fixed_ = Fixed::None;
}

void ViewInputShape::passAll() {
    if (fixed_ == Fixed::PassAll) {
        return;
    }
    cairo_region_t* empty = cairo_region_create();
    const bool applied = apply(empty);
    cairo_region_destroy(empty);
    if (!applied) {
        return;
    }
    forget();
    fixed_ = Fixed::PassAll;
}

void ViewInputShape::takeAll() {
    if (fixed_ == Fixed::TakeAll) {
        return;
    }
    if (!apply(nullptr)) {
        return;
    }
    forget();
    fixed_ = Fixed::TakeAll;
}

bool ViewInputShape::apply(cairo_region_t* shape) {
    if (!window_.get_window()) {
        return false;
    }
    gdk_window_input_shape_combine_region(window_.get_window()->gobj(), shape, 0, 0);
    return true;
}

void ViewInputShape::forget() {
    if (followed_ != nullptr) {
        cairo_region_destroy(followed_);
        followed_ = nullptr;
    }
    // The next follow() must set the view's shape again, even if the view has not painted.
    viewPainted_ = true;
    fixed_ = Fixed::None;
}

} // namespace sorvane
