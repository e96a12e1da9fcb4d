#pragma once

#include "colorpicker/color_wheel_model.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/fixed.h>
#include <gtkmm/label.h>

namespace sorvane {

// The color wheel control: the disc, the shades bar with its slider pointer and the optional
// parameter list, "Fixed" box and color-system list under them. It shows what its model draws
// and passes the mouse, the mouse wheel and the arrow keys on to it; the model holds the color,
// the properties and the events.
class ColorWheel : public Gtk::EventBox {
public:
    explicit ColorWheel(double twipsPerPixel);

    ColorWheelModel& model() { return model_; }
    const ColorWheelModel& model() const { return model_; }

    // Asks for a size in pixels; the wheel keeps its own proportions.
    void setSize(int width, int height) { model_.resize(width, height); }

    Gtk::DrawingArea picWheel;
    Gtk::DrawingArea picShades;
    Gtk::DrawingArea picSlider;
    Gtk::ComboBoxText cboSelectionParameter;
    Gtk::CheckButton chkDrawFixed;
    Gtk::Label lblMode;
    Gtk::ComboBoxText cboColorSystem;

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_scroll_event(GdkEventScroll* event) override;
    bool on_key_press_event(GdkEventKey* event) override;

private:
    void changed(ColorWheelModel::Part part);
    void applyControls();
    void fillList();
    void place(Gtk::Widget& widget, const PixelRect& rect);
    void connectInput();

    ColorWheelModel model_;
    Gtk::Fixed frame_;
    bool filling_ = false;
};

} // namespace sorvane
