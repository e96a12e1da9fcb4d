/*
 * Turns the gauges' canvases into regions in window coordinates and gives them to GDK as the
 * window's input shape. follow() tracks a changing region, while passAll() and takeAll() set a
 * fixed one. Each successful switch goes through forget(), so a shape remembered from one mode
 * never suppresses a request in another.
 */
#include "host/input_shape.h"

#include "page/meter_page.h"

#include <gdk/gdk.h>
#include <gtkmm/window.h>

#include <cmath>

namespace sorvane {

cairo_region_t* pageOpaqueRegion(const MeterPage& page, int viewX, int viewY) {
    cairo_region_t* shape = cairo_region_create();
    for (int gauge = 0; gauge < 2; ++gauge) {
        const FPSMeter* meter = page.gauge(gauge);
        if (meter == nullptr || meter->canvas().width() <= 0 || meter->canvas().height() <= 0) {
            continue;
        }
        cairo_region_t* opaque = gdk_cairo_region_create_from_surface(meter->canvas().surface());
        const PageRect box = page.canvasRect(gauge);
        // Rounds down on both sides of zero: with viewX 10 and box.x -0.5 the region starts at 9,
        // where a bare cast would give 10.
        cairo_region_translate(opaque, viewX + static_cast<int>(std::floor(box.x)),
                               viewY + static_cast<int>(std::floor(box.y)));
        cairo_region_union(shape, opaque);
        cairo_region_destroy(opaque);
    }
    return shape;
}

cairo_region_t* pageCanvasRegion(const MeterPage& page, int viewX, int viewY) {
    cairo_region_t* region = cairo_region_create();
    for (int gauge = 0; gauge < 2; ++gauge) {
        const FPSMeter* meter = page.gauge(gauge);
        if (meter == nullptr) {
            continue;
        }
        const PageRect box = page.canvasRect(gauge);
        const cairo_rectangle_int_t rect{viewX + static_cast<int>(std::floor(box.x)),
                                         viewY + static_cast<int>(std::floor(box.y)),
                                         meter->canvas().width(), meter->canvas().height()};
        cairo_region_union_rectangle(region, &rect);
    }
    return region;
}

InputShape::InputShape(Gtk::Window& window) : window_(window) {}

InputShape::~InputShape() {
    forget();
}

void InputShape::follow(cairo_region_t* shape) {
    // After a fixed shape followed_ is null, so even the region followed before it is applied
    // again.
    if (cairo_region_is_empty(shape) || !window_.get_window() ||
        (followed_ != nullptr && cairo_region_equal(followed_, shape))) {
        cairo_region_destroy(shape);
        return;
    }
    apply(shape);
    // Must precede the assignment: it frees the region held in followed_, which afterwards would
    // be the new one.
    forget();
    followed_ = shape;
}

void InputShape::passAll() {
    if (fixed_ == Fixed::PassAll) {
        return;
    }
    cairo_region_t* empty = cairo_region_create();
    const bool applied = apply(empty);
    cairo_region_destroy(empty);
    // Without a GDK window fixed_ stays as it was, so a later call tries again.
    if (applied) {
        forget();
        fixed_ = Fixed::PassAll;
    }
}

void InputShape::takeAll() {
    if (fixed_ == Fixed::TakeAll) {
        return;
    }
    // Null removes the input shape altogether; an empty region, as in passAll(), takes no input.
    if (apply(nullptr)) {
        forget();
        fixed_ = Fixed::TakeAll;
    }
}

bool InputShape::apply(cairo_region_t* shape) {
    if (!window_.get_window()) {
        return false;
    }
    gdk_window_input_shape_combine_region(window_.get_window()->gobj(), shape, 0, 0);
    return true;
}

void InputShape::forget() {
    if (followed_ != nullptr) {
        cairo_region_destroy(followed_);
        followed_ = nullptr;
    }
    fixed_ = Fixed::None;
}

} // namespace sorvane
