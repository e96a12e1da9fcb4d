#pragma once

#include <cairo.h>

namespace Gtk {
class Window;
} // namespace Gtk

namespace sorvane {

class MeterPage;

// Where the page shows something: the pixels of its canvases that are not fully
// transparent, the view placed at (viewX, viewY) in the window. The caller owns the region.
cairo_region_t* pageOpaqueRegion(const MeterPage& page, int viewX, int viewY);
// Where the page's canvases lie, whatever they show, the view placed at (viewX, viewY).
cairo_region_t* pageCanvasRegion(const MeterPage& page, int viewX, int viewY);

// Lets the pointer pass through the see-through parts of a window: the window takes input
// only where the page shows something. Reshaping the window costs the X server a round of
// work, so it is done only when the shape really changed.
class InputShape {
public:
    explicit InputShape(Gtk::Window& window);
    ~InputShape();
    InputShape(const InputShape&) = delete;
    InputShape& operator=(const InputShape&) = delete;

    // Makes the window's input shape this region (taken over). An empty region is a page
    // between pictures, not a page that shows nothing: the last shape stays.
    void follow(cairo_region_t* shape);
    // Every pointer event goes to whatever lies below the window.
    void passAll();
    // The whole window takes input.
    void takeAll();
    // A fixed shape (pass all, take all) is in force.
    bool fixed() const { return fixed_ != Fixed::None; }

private:
    bool apply(cairo_region_t* shape);
    void forget();

    Gtk::Window& window_;
    enum class Fixed { None, PassAll, TakeAll };
    Fixed fixed_ = Fixed::None;
    // What follow() last gave the window; null while another shape is set.
    cairo_region_t* followed_ = nullptr;
};

} // namespace sorvane
