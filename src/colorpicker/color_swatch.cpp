/*
 * Paints a framed color box and turns mouse and keyboard input into two signals. The setters store
 * a color and queue a redraw, and on_draw translates both colors each time it paints, so a system
 * color reference is resolved at drawing time. Left presses and the activation keys share one
 * signal, while releases pass on their event.
 */
#include "colorpicker/color_swatch.h"

#include <gdk/gdkkeysyms.h>

namespace sorvane {

namespace {

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, OleColor color) {
    const OleColor rgb = translateColor(color);
    cr->set_source_rgb(redOf(rgb) / 255.0, greenOf(rgb) / 255.0, blueOf(rgb) / 255.0);
}

} // namespace

ColorSwatch::ColorSwatch() {
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
}

void ColorSwatch::setColor(OleColor color) {
    color_ = color;
    queue_draw();
}

void ColorSwatch::setFrameColor(OleColor color) {
    frame_ = color;
    queue_draw();
}

bool ColorSwatch::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double width = get_allocated_width();
    const double height = get_allocated_height();
    setSource(cr, color_);
    cr->paint();
    setSource(cr, frame_);
    cr->set_line_width(1);
    // The half-pixel inset centers the line on whole pixels, which keeps the frame sharp.
    cr->rectangle(0.5, 0.5, width - 1, height - 1);
    cr->stroke();
    if (has_focus()) {
        get_style_context()->render_focus(cr, 1, 1, width - 2, height - 2);
    }
    return true;
}

bool ColorSwatch::on_button_press_event(GdkEventButton* event) {
    // GTK reports a double click as an extra event of another type, which must not emit again.
    if (event->type == GDK_BUTTON_PRESS && event->button == 1) {
        if (get_can_focus()) {
            grab_focus();
        }
        clicked_.emit();
    }
    // Taken, so the release comes here too.
    return true;
}

bool ColorSwatch::on_button_release_event(GdkEventButton* event) {
    released_.emit(event->button, event);
    return true;
}

bool ColorSwatch::on_key_press_event(GdkEventKey* event) {
    switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
        clicked_.emit();
        return true;
    default:
        return Gtk::DrawingArea::on_key_press_event(event);
    }
}

} // namespace sorvane
