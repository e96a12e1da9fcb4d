#pragma once

#include "colorpicker/ole_color.h"

#include <gtkmm/drawingarea.h>
#include <sigc++/signal.h>

namespace sorvane {

// A box that shows one color (references translated) inside a thin frame, and reports each
// mouse button let go over it with the button's number and the event.
class ColorBox : public Gtk::DrawingArea {
public:
    ColorBox();

    OleColor color() const { return color_; }
    void setColor(OleColor color);

    sigc::signal<void(guint, GdkEventButton*)>& signal_released() { return released_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;

private:
    OleColor color_ = 0;
    sigc::signal<void(guint, GdkEventButton*)> released_;
};

} // namespace sorvane
