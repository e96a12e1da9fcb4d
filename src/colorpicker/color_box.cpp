/*
 * Paints a box in its color with a one-pixel frame and turns button releases into a signal. The
 * color is stored untranslated and translated at each draw.
 */
#include "colorpicker/color_box.h"

namespace sorvane {

ColorBox::ColorBox() {
    // A drawing area gets no button events unless it asks for them.
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
}

void ColorBox::setColor(OleColor color) {
    color_ = color;
    queue_draw();
}

bool ColorBox::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const OleColor rgb = translateColor(color_);
    cr->set_source_rgb(redOf(rgb) / 255.0, greenOf(rgb) / 255.0, blueOf(rgb) / 255.0);
    cr->paint();
    const OleColor frame = translateColor(systemColor(SystemColor::ActiveBorder));
    cr->set_source_rgb(redOf(frame) / 255.0, greenOf(frame) / 255.0, blueOf(frame) / 255.0);
    cr->set_line_width(1);
    // The half-pixel offset puts the line's center on pixel centers, so the frame is sharp and
    // lies fully inside the box.
    cr->rectangle(0.5, 0.5, get_allocated_width() - 1, get_allocated_height() - 1);
    cr->stroke();
    return true;
}

bool ColorBox::on_button_press_event(GdkEventButton*) {
    // Taken, so the release comes here too.
    return true;
}

bool ColorBox::on_button_release_event(GdkEventButton* event) {
    released_.emit(event->button, event);
    return true;
}

} // namespace sorvane
