#pragma once

#include "colorpicker/ole_color.h"

#include <gtkmm/drawingarea.h>
#include <sigc++/signal.h>

namespace sorvane {

// A box that shows one color (references translated) inside a one-pixel frame. A left click, or
// Enter or Space while it has the focus, emits signal_clicked(); every mouse button let go over
// it is reported by signal_released() with the button's number and the event. Changing the
// color emits nothing. It takes the focus, and shows a focus ring while it has it, only where it
// is made focusable (set_can_focus).
class ColorSwatch : public Gtk::DrawingArea {
public:
    ColorSwatch();

    OleColor color() const { return color_; }
    void setColor(OleColor color);
    // The frame's color, a reference or RGB; the desktop's active border color unless set.
    void setFrameColor(OleColor color);

    sigc::signal<void()>& signal_clicked() { return clicked_; }
    sigc::signal<void(guint, GdkEventButton*)>& signal_released() { return released_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_key_press_event(GdkEventKey* event) override;

private:
    OleColor color_ = 0;
    OleColor frame_ = systemColor(SystemColor::ActiveBorder);
    sigc::signal<void()> clicked_;
    sigc::signal<void(guint, GdkEventButton*)> released_;
};

} // namespace sorvane
