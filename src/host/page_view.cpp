#include "host/page_view.h"

#include "platform/text_trim.h"

#include <gtk/gtk.h>

#include <cmath>
#include <cstdio>

namespace sorvane {

namespace {

// How much of a refused link its warning quotes.
constexpr std::size_t kQuotedStart = 64;

// The refused text may hold anything, terminal controls included.
std::string quotedStart(std::string_view link) {
    std::string start(link.substr(0, kQuotedStart));
    for (char& c : start) {
        if (c < 0x20 || c > 0x7E) {
            c = '?';
        }
    }
    return start;
}

// The selection's bytes where they lie, without the copy of Gtk::SelectionData's accessors.
std::string_view bytesOf(const GtkSelectionData* data) {
    const gint length = gtk_selection_data_get_length(data);
    const guchar* bytes = gtk_selection_data_get_data(data);
    if (length <= 0 || bytes == nullptr) {
        return {};
    }
    return {reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)};
}

} // namespace

std::string_view firstLink(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line =
            trimmed(text.substr(start, end - start), kSpacesTabsAndLineEnds);
        // A URI list may carry comment lines.
        if (!line.empty() && line.front() != '#') {
            return line;
        }
        start = end + 1;
    }
    return {};
}

std::optional<std::string> linkToFollow(std::string_view text) {
    const std::string_view link = firstLink(text);
    if (link.empty()) {
        return std::nullopt;
    }
    if (link.size() > kLinkMax) {
        std::fprintf(stderr,
                     "sorvane: warning: a link of %zu bytes was not followed: links end at %zu "
                     "bytes (it starts \"%s\")\n",
                     link.size(), kLinkMax, quotedStart(link).c_str());
        return std::nullopt;
    }
    return std::string(link);
}

PageView::PageView(MeterPage& page) : page_(page) {
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
               Gdk::LEAVE_NOTIFY_MASK | Gdk::SCROLL_MASK);
    // A canvas is painted when the window next draws it, at most once a frame of the window's
    // frame clock however often the meter steps; a step that changes nothing shows asks for
    // nothing.
    page_.onPaintNeeded = [this](int gauge) { canvasChanged(gauge); };
    page_.onCanvasResized = [this] { queue_draw(); };
    page_.onPlayControlsChanged = [this] { queue_draw(); };
}

void PageView::acceptDrops(Gtk::Widget& target) {
    target.drag_dest_set({Gtk::TargetEntry("text/uri-list"), Gtk::TargetEntry("UTF8_STRING"),
                          Gtk::TargetEntry("text/plain")},
                         Gtk::DEST_DEFAULT_ALL,
                         Gdk::ACTION_COPY | Gdk::ACTION_LINK | Gdk::ACTION_MOVE);
}

void PageView::canvasChanged(int gauge) {
    const PageRect box = page_.canvasRect(gauge);
    if (box.width > 0 && box.height > 0) {
        queue_draw_area(static_cast<int>(box.x), static_cast<int>(box.y),
                        static_cast<int>(std::ceil(box.width)),
                        static_cast<int>(std::ceil(box.height)));
    }
}

bool PageView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    cairo_t* c = cr->cobj();
    page_.paint();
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
    if (onPainted) {
        onPainted();
    }
    return true;
}

void PageView::on_size_allocate(Gtk::Allocation& allocation) {
    // The base class stores the allocation and resizes the widget's own window, so it has to run
    // as well.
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

void PageView::follow(std::string_view text) {
    if (const std::optional<std::string> link = linkToFollow(text)) {
        page_.navigate(*link);
    }
}

void PageView::dropped(const Glib::RefPtr<Gdk::DragContext>& context,
                       const Gtk::SelectionData& data, guint time) {
    // A URI list's first entry is its first line that is not a comment, so the list is read as
    // text, where a link too long to follow is turned down before it is parsed or copied.
    const std::string_view text = bytesOf(data.gobj());
    context->drag_finish(!firstLink(text).empty(), false, time);
    follow(text);
}

void PageView::pasteLink() {
    // The clipboard's text is asked for as UTF-8 bytes, which come as they are; the toolkit's
    // text request would copy and convert the whole of it first. A clipboard that offers only
    // the older Latin-1 form gets a second request, converted once its length has passed.
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_request_contents(
        clipboard, gdk_atom_intern_static_string("UTF8_STRING"),
        [](GtkClipboard* source, GtkSelectionData* data, gpointer self) {
            if (gtk_selection_data_get_length(data) >= 0) {
                static_cast<PageView*>(self)->follow(bytesOf(data));
                return;
            }
            gtk_clipboard_request_contents(
                source, GDK_TARGET_STRING,
                [](GtkClipboard*, GtkSelectionData* latin1, gpointer view) {
                    if (firstLink(bytesOf(latin1)).size() > kLinkMax) {
                        static_cast<PageView*>(view)->follow(bytesOf(latin1));
                        return;
                    }
                    guchar* text = gtk_selection_data_get_text(latin1);
                    if (text != nullptr) {
                        static_cast<PageView*>(view)->follow(reinterpret_cast<char*>(text));
                        g_free(text);
                    }
                },
                self);
        },
        this);
}

} // namespace sorvane
