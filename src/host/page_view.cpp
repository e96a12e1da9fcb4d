#include "host/page_view.h"

#include "platform/text_trim.h"

#include <gtkmm/clipboard.h>

#include <cmath>

namespace sorvane {

std::string firstLink(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line(
            trimmed(std::string_view(text).substr(start, end - start), kSpacesTabsAndLineEnds));
        // A URI list may carry comment lines.
        if (!line.empty() && line.front() != '#') {
            return line;
        }
        start = end + 1;
    }
    return {};
}

PageView::PageView(MeterPage& page) : page_(page) {
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
               Gdk::LEAVE_NOTIFY_MASK | Gdk::SCROLL_MASK);
    page_.onFrame = [this](int gauge) { canvasDrawn(gauge); };
    page_.onCanvasResized = [this] { queue_draw(); };
    page_.onPlayControlsChanged = [this] { queue_draw(); };
}

void PageView::acceptDrops(Gtk::Widget& target) {
    target.drag_dest_set({Gtk::TargetEntry("text/uri-list"), Gtk::TargetEntry("UTF8_STRING"),
                          Gtk::TargetEntry("text/plain")},
                         Gtk::DEST_DEFAULT_ALL,
                         Gdk::ACTION_COPY | Gdk::ACTION_LINK | Gdk::ACTION_MOVE);
}

void PageView::canvasDrawn(int gauge) {
    const PageRect box = page_.canvasRect(gauge);
    if (box.width > 0 && box.height > 0) {
        queue_draw_area(static_cast<int>(box.x), static_cast<int>(box.y),
                        static_cast<int>(std::ceil(box.width)),
                        static_cast<int>(std::ceil(box.height)));
    }
}

bool PageView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    cairo_t* c = cr->cobj();
    // The window below is cleared to transparent, so a copy is what painting over it gives.
    cairo_save(c);
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    for (int gauge = 0; gauge < 2; ++gauge) {
        const FPSMeter* meter = page_.gauge(gauge);
        if (meter == nullptr || meter->canvas().width() <= 0 || meter->canvas().height() <= 0) {
            continue;
        }
        const PageRect box = page_.canvasRect(gauge);
        cairo_set_source_surface(c, meter->canvas().surface(), box.x, box.y);
        cairo_rectangle(c, box.x, box.y, meter->canvas().width(), meter->canvas().height());
        cairo_fill(c);
    }
    cairo_restore(c);
    for (const PlayControl& control : page_.playControls()) {
        // Invisible until the pointer is over them.
        if (!control.displayed || !control.hovered || !control.image) {
            continue;
        }
        const double scaleX =
            control.width / static_cast<double>(cairo_image_surface_get_width(control.image.get()));
        const double scaleY =
            control.height /
            static_cast<double>(cairo_image_surface_get_height(control.image.get()));
        cairo_save(c);
        cairo_translate(c, control.left, control.top);
        cairo_scale(c, scaleX, scaleY);
        cairo_set_source_surface(c, control.image.get(), 0, 0);
        cairo_paint_with_alpha(c, 0.9);
        cairo_restore(c);
    }
    return true;
}

void PageView::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::DrawingArea::on_size_allocate(allocation);
    page_.setViewport(allocation.get_width(), allocation.get_height());
}

template <typename PointerEvent>
void PageView::send(const char* kind, const PointerEvent& pointer, double deltaY) {
    DocumentEvent event;
    event.kind = kind;
    event.clientX = pointer.x;
    event.clientY = pointer.y;
    event.screenX = pointer.x_root;
    event.screenY = pointer.y_root;
    event.ctrlKey = (pointer.state & GDK_CONTROL_MASK) != 0;
    event.deltaY = deltaY;
    page_.dispatch(event);
}

bool PageView::on_button_press_event(GdkEventButton* event) {
    if (event->type == GDK_2BUTTON_PRESS) {
        doublePress_ = event->button == 1;
        return true;
    }
    if (event->type != GDK_BUTTON_PRESS) {
        return true;
    }
    send("mousedown", *event);
    if (event->button == 3) {
        send("contextmenu", *event);
    }
    return true;
}

bool PageView::on_button_release_event(GdkEventButton* event) {
    send("mouseup", *event);
    if (doublePress_ && event->button == 1) {
        doublePress_ = false;
        send("dblclick", *event);
    }
    return true;
}

bool PageView::on_motion_notify_event(GdkEventMotion* event) {
    send("mousemove", *event);
    return true;
}

bool PageView::on_leave_notify_event(GdkEventCrossing* event) {
    // Leaving for a child window or because of a grab is not leaving the page.
    if (event->mode == GDK_CROSSING_NORMAL && event->detail != GDK_NOTIFY_INFERIOR) {
        send("mouseout", *event);
    }
    return true;
}

bool PageView::on_scroll_event(GdkEventScroll* event) {
    double deltaY = 0;
    if (event->direction == GDK_SCROLL_UP) {
        deltaY = -100;
    } else if (event->direction == GDK_SCROLL_DOWN) {
        deltaY = 100;
    } else if (event->direction == GDK_SCROLL_SMOOTH && event->delta_y != 0) {
        deltaY = event->delta_y * 100;
    } else {
        return true;
    }
    send("mousewheel", *event, deltaY);
    return true;
}

void PageView::dropped(const Glib::RefPtr<Gdk::DragContext>& context,
                       const Gtk::SelectionData& data, guint time) {
    std::string link;
    if (data.get_length() > 0) {
        const std::vector<Glib::ustring> uris = data.get_uris();
        link = !uris.empty() ? std::string(uris.front()) : firstLink(data.get_data_as_string());
    }
    context->drag_finish(!link.empty(), false, time);
    if (!link.empty()) {
        page_.navigate(link);
    }
}

void PageView::pasteLink() {
    Gtk::Clipboard::get()->request_text([this](const Glib::ustring& text) {
        const std::string link = firstLink(text);
        if (!link.empty()) {
            page_.navigate(link);
        }
    });
}

} // namespace sorvane
