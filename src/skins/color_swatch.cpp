/*
 * Draws a framed box of one color and turns clicks and keys into one signal. It can take the
 * focus, so the keyboard reaches it, and a click takes the focus before it emits.
 */
#include "skins/color_swatch.h"

#include "colorpicker/ole_color.h"

#include <gdk/gdkkeysyms.h>

namespace sorvane {

ColorSwatch::ColorSwatch() {
    set_can_focus(true);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::KEY_PRESS_MASK);
}

void ColorSwatch::setColor(long color) {
    color_ = color;
    queue_draw();
}

bool ColorSwatch::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double width = get_allocated_width();
    const double height = get_allocated_height();
    const auto color = static_cast<OleColor>(color_);
    cr->set_source_rgb(redOf(color) / 255.0, greenOf(color) / 255.0, blueOf(color) / 255.0);
    cr->paint();
    cr->set_line_width(1);
    cr->set_source_rgb(0.25, 0.25, 0.25);
    // The half pixel centers the one-pixel line on the outermost pixels, which keeps it sharp.
    cr->rectangle(0.5, 0.5, width - 1, height - 1);
    cr->stroke();
    if (has_focus()) {
        get_style_context()->render_focus(cr, 1, 1, width - 2, height - 2);
    }
    return true;
}

bool ColorSwatch::on_button_press_event(GdkEventButton* event) {
    // GDK adds a separate double-click event after the second press; checking the type keeps it
    // from emitting once more.
    if (event->type == GDK_BUTTON_PRESS && event->button == 1) {
        grab_focus();
        clicked_.emit();
        return true;
    }
    return false;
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
