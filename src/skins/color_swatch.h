#pragma once

#include <gtkmm/drawingarea.h>
#include <sigc++/signal.h>

namespace sorvane {

// A box filled with one color (0x00BBGGRR). A click, or Enter or Space while it has the focus,
// emits signal_clicked(); changing the color emits nothing.
class ColorSwatch : public Gtk::DrawingArea {
public:
    ColorSwatch();

    long color() const { return color_; }
    void setColor(long color);

    sigc::signal<void()>& signal_clicked() { return clicked_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_key_press_event(GdkEventKey* event) override;

private:
    long color_ = 0;
    sigc::signal<void()> clicked_;
};

} // namespace sorvane
