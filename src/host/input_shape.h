#pragma once

#include <cairo.h>
#include <sigc++/connection.h>

namespace Gtk {
class Widget;
class Window;
} // namespace Gtk

namespace sorvane {

// Lets the pointer pass through the see-through parts of a window: the window takes input
// only where the view below it shows something. The view is rendered off screen and its
// opaque pixels become the window's input shape; callers refresh it a few times a second,
// which is enough for what the eye can aim at.
//
// Rendering the view and reshaping the window cost the meter most of what it spends while
// silent, so a refresh does nothing unless the view has painted since the last one, and the
// window is reshaped only when the shape has really changed.
class ViewInputShape {
public:
    ViewInputShape(Gtk::Window& window, Gtk::Widget& view);
    ~ViewInputShape();
    ViewInputShape(const ViewInputShape&) = delete;
    ViewInputShape& operator=(const ViewInputShape&) = delete;

    // Makes the window's input shape the view's opaque pixels, the view placed at (viewX,
    // viewY) in the window.
    void follow(int viewX, int viewY);
    // Every pointer event goes to whatever lies below the window.
    void passAll();
    // The whole window takes input.
    void takeAll();

private:
    bool apply(cairo_region_t* shape);
    void forget();

    Gtk::Window& window_;
    Gtk::Widget& view_;
    sigc::connection painted_;
    enum class Fixed { None, PassAll, TakeAll };
    Fixed fixed_ = Fixed::None;
    bool viewPainted_ = true;
    bool rendering_ = false;
    // What follow() last gave the window; null while another shape is set.
    cairo_region_t* followed_ = nullptr;
};

} // namespace sorvane
