/*
 * Places three picture areas and their controls at pixel positions and connects them to a model
 * that holds the state and the finished pictures. Input handlers hand positions and choices to the
 * model, and the model reports back through its changed callback, which redraws a picture, refills
 * the list or reapplies the controls. filling_ is set while widgets are loaded from the model, so
 * that their change signals are not taken for user input.
 */
#include "colorpicker/color_wheel.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/markup.h>

#include <cstdio>

namespace sorvane {

namespace {

void paintSurface(const Cairo::RefPtr<Cairo::Context>& cr,
                  const Cairo::RefPtr<Cairo::ImageSurface>& surface) {
    cr->set_source(surface, 0, 0);
    cr->paint();
}

std::string htmlColor(OleColor rgb) {
    // Room for the hash sign, six hex digits and the terminating null.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", redOf(rgb), greenOf(rgb), blueOf(rgb));
    return text;
}

} // namespace

ColorWheel::ColorWheel(double twipsPerPixel) : model_(twipsPerPixel) {
    set_can_focus(true);
    add_events(Gdk::SCROLL_MASK | Gdk::KEY_PRESS_MASK);
    for (Gtk::DrawingArea* picture : {&picWheel, &picShades, &picSlider}) {
        // Motion is requested only while the left button is held, so the motion handlers can treat
        // each event as a drag without checking buttons.
        picture->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
                            Gdk::BUTTON1_MOTION_MASK);
        frame_.put(*picture, 0, 0);
        picture->show();
    }
    // These four are not shown here, because applyControls decides their visibility from the
    // model.
    frame_.put(cboSelectionParameter, 0, 0);
    frame_.put(chkDrawFixed, 0, 0);
    frame_.put(lblMode, 0, 0);
    frame_.put(cboColorSystem, 0, 0);
    // The row number is used directly as the color system, so the order of the entries must match
    // kHsv and kHsl.
    for (const char* system : {"HSV", "HSL"}) {
        cboColorSystem.append(system);
    }
    lblMode.set_mnemonic_widget(cboColorSystem);
    chkDrawFixed.set_use_underline(true);
    add(frame_);
    frame_.show();

    picWheel.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        paintSurface(cr, model_.disc().display());
        const ColorWheelModel::Pointer pointer = model_.pointer();
        // The pointer is painted over the disc's picture and not into it, so moving it takes a
        // redraw but no recoloring.
        if (pointer.visible) {
            drawWheelPointer(cr, pointer.x, pointer.y, pointer.ink, pointer.reach,
                             pointer.armLength);
        }
        return true;
    });
    picShades.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        paintSurface(cr, model_.shades());
        return true;
    });
    picSlider.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        paintSurface(cr, model_.slider());
        return true;
    });
    connectInput();

    // The model existed before this callback, so nothing it did so far has reached the widgets.
    // The two calls below load the starting state.
    model_.changed = [this](ColorWheelModel::Part part) { changed(part); };
    fillList();
    applyControls();
}

void ColorWheel::connectInput() {
    picWheel.signal_button_press_event().connect([this](GdkEventButton* event) {
        // The type test drops the additional double-click event, whose presses have already
        // arrived one by one.
        if (event->type == GDK_BUTTON_PRESS && event->button == 1) {
            model_.discButtonDown(event->x, event->y);
        }
        return true;
    });
    picWheel.signal_motion_notify_event().connect([this](GdkEventMotion* event) {
        model_.discMove(event->x, event->y);
        return true;
    });
    picWheel.signal_button_release_event().connect([this](GdkEventButton* event) {
        if (event->button == 1) {
            model_.discButtonUp(event->x, event->y);
        }
        return true;
    });
    picShades.signal_button_press_event().connect([this](GdkEventButton* event) {
        if (event->type == GDK_BUTTON_PRESS && event->button == 1) {
            // Gives the wheel the focus, so that Up and Down reach on_key_press_event.
            grab_focus();
            model_.shadesButtonDown(event->y);
        }
        return true;
    });
    picShades.signal_motion_notify_event().connect([this](GdkEventMotion* event) {
        model_.shadesMove(event->y);
        return true;
    });
    picSlider.signal_button_press_event().connect([this](GdkEventButton* event) {
        if (event->type == GDK_BUTTON_PRESS && event->button == 1) {
            grab_focus();
            model_.sliderButton(event->y);
        }
        return true;
    });
    picSlider.signal_motion_notify_event().connect([this](GdkEventMotion* event) {
        // Dragging repeats what a press does, at the new height.
        model_.sliderButton(event->y);
        return true;
    });
    cboSelectionParameter.signal_changed().connect([this] {
        if (!filling_) {
            model_.chooseListItem(cboSelectionParameter.get_active_row_number());
        }
    });
    chkDrawFixed.signal_toggled().connect([this] {
        if (!filling_) {
            model_.setDrawFixed(chkDrawFixed.get_active());
        }
    });
    cboColorSystem.signal_changed().connect([this] {
        const int system = cboColorSystem.get_active_row_number();
        // With no active row the number is -1, which must not reach the model as a color system.
        if (!filling_ && (system == kHsv || system == kHsl)) {
            model_.setColorSystem(system);
        }
    });
}

void ColorWheel::changed(ColorWheelModel::Part part) {
    switch (part) {
    case ColorWheelModel::Part::Disc:
    // The disc and its pointer share one widget, so either change repaints both.
    case ColorWheelModel::Part::Pointer:
        picWheel.queue_draw();
        break;
    case ColorWheelModel::Part::Shades:
        picShades.queue_draw();
        break;
    case ColorWheelModel::Part::Slider:
        picSlider.queue_draw();
        break;
    case ColorWheelModel::Part::List:
        fillList();
        break;
    case ColorWheelModel::Part::Controls:
        applyControls();
        break;
    }
}

void ColorWheel::fillList() {
    // Emptying the list and choosing a row both emit signal_changed. Without the flag the model
    // would get these as choices, with -1 among them while the list has no active row.
    filling_ = true;
    cboSelectionParameter.remove_all();
    for (const ColorWheelModel::ListItem& item : model_.listItems()) {
        cboSelectionParameter.append(item.text);
    }
    cboSelectionParameter.set_active(model_.listIndex());
    filling_ = false;
}

void ColorWheel::place(Gtk::Widget& widget, const PixelRect& rect) {
    frame_.move(widget, rect.x, rect.y);
    widget.set_size_request(rect.width, rect.height);
}

void ColorWheel::applyControls() {
    const WheelLayout& layout = model_.layout();
    set_size_request(layout.width, layout.height);
    place(picWheel, layout.disc);
    place(picShades, layout.shades);
    place(picSlider, layout.slider);
    place(cboSelectionParameter, layout.list);
    // The check box is only moved; it keeps its natural size, which depends on its caption.
    frame_.move(chkDrawFixed, layout.check.x, layout.check.y);
    place(cboColorSystem, layout.systemList);
    cboSelectionParameter.set_visible(model_.listVisible());
    chkDrawFixed.set_visible(model_.DrawFixedControlVisible());
    // Visible first: hidden widgets measure nothing.
    lblMode.set_visible(model_.ColorSystemControlVisible());
    cboColorSystem.set_visible(model_.ColorSystemControlVisible());

    // Setting the check box and the color system emits their signals too, so these are held back
    // as in fillList.
    filling_ = true;
    chkDrawFixed.set_label(model_.GetCaption(7));
    chkDrawFixed.set_tooltip_text(model_.GetCaption(8));
    chkDrawFixed.set_active(model_.DrawFixed());
    cboSelectionParameter.set_tooltip_text(model_.GetCaption(9));
    cboColorSystem.set_active(model_.ColorSystem());
    filling_ = false;

    // The "Mode:" label reads dark on a light background and light on a dark one.
    const OleColor back = translateColor(model_.BackColor());
    // A luma of exactly 170 still counts as dark and takes the Window color.
    const OleColor ink = translateColor(
        systemColor(luma(back) > 170 ? SystemColor::WindowText : SystemColor::Window));
    // The caption is escaped because it goes into markup, where a plain ampersand or angle bracket
    // would make the text invalid.
    lblMode.set_markup_with_mnemonic("<span foreground='" + htmlColor(ink) + "'>" +
                                     Glib::Markup::escape_text(model_.GetCaption(10)) + "</span>");
    int labelHeight = 0;
    int ignored = 0;
    // Measured after the text is set, since the height depends on it.
    lblMode.get_preferred_height(labelHeight, ignored);
    // The label ends 45 twips above the list. At 15 twips per pixel that is 3 pixels, so a list at
    // 100 and a label 17 high put the label at 80.
    frame_.move(lblMode, layout.systemList.x,
                layout.systemList.y - labelHeight - static_cast<int>(45 / model_.twipsPerPixel()));

    queue_draw();
}

bool ColorWheel::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const OleColor back = translateColor(model_.BackColor());
    cr->set_source_rgb(redOf(back) / 255.0, greenOf(back) / 255.0, blueOf(back) / 255.0);
    // The background goes down first, and the base class then draws the child widgets over it.
    cr->paint();
    return Gtk::EventBox::on_draw(cr);
}

bool ColorWheel::on_scroll_event(GdkEventScroll* event) {
    // Sideways and smooth scrolling are left unhandled, so the event can travel on to a parent.
    if (event->direction != GDK_SCROLL_UP && event->direction != GDK_SCROLL_DOWN) {
        return false;
    }
    int originX = 0;
    int originY = 0;
    // The event may come from a picture's own window, with x and y relative to that. Screen
    // coordinates less this window's origin give a position within the wheel wherever the mouse is
    // over it.
    get_window()->get_origin(originX, originY);
    model_.wheelStep(event->x_root - originX, event->y_root - originY,
                     event->direction == GDK_SCROLL_DOWN, (event->state & GDK_SHIFT_MASK) != 0,
                     (event->state & GDK_CONTROL_MASK) != 0);
    return true;
}

bool ColorWheel::on_key_press_event(GdkEventKey* event) {
    if (event->keyval == GDK_KEY_Up || event->keyval == GDK_KEY_Down) {
        model_.sliderKey(event->keyval == GDK_KEY_Up);
        return true;
    }
    // Other keys go to the base class.
    return Gtk::EventBox::on_key_press_event(event);
}

} // namespace sorvane
