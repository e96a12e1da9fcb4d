#pragma once

#include "page/meter_page.h"

#include <gtkmm/drawingarea.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

// The view that shows the meter page in the meter window: it paints the page's canvases and
// play controls, and turns the pointer, wheel, drops and pastes over it into the page's events
// and navigation requests.
class PageView : public Gtk::DrawingArea {
public:
    explicit PageView(MeterPage& page);

    // Pastes a link from the clipboard as a navigation request (Ctrl+V over the meter).
    void pasteLink();
    // Takes a drop on the meter window as a navigation request. The window, not the view,
    // is the drop target: the view lies inside a layout that drop-target lookup does not
    // always see through.
    static void acceptDrops(Gtk::Widget& target);
    void dropped(const Glib::RefPtr<Gdk::DragContext>& context, const Gtk::SelectionData& data,
                 guint time);

    // Called after each repaint of the canvases into the window.
    std::function<void()> onPainted;

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;
    bool on_scroll_event(GdkEventScroll* event) override;

private:
    // Any of the toolkit's pointer events: each carries its place on the page and on the screen.
    template <typename PointerEvent>
    void send(const char* kind, const PointerEvent& event, double deltaY = 0);
    void follow(std::string_view text);
    void canvasChanged(int gauge);

    MeterPage& page_;
    // The second press of a double-click: the double-click follows its release.
    bool doublePress_ = false;
};

// The first link of a drop or a paste: a URI list's first entry, or the first line of text.
std::string_view firstLink(std::string_view text);

// Longest link the meter follows. Forum addresses run to a few hundred bytes; a text of
// megabytes given as a link would otherwise be copied, parsed and quoted whole before anything
// could turn it down.
inline constexpr std::size_t kLinkMax = 8192;

// The link a drop or a paste asks the meter to follow: nothing when the text holds none, or
// when its link is longer than kLinkMax, which is said in one warning line quoting its start.
std::optional<std::string> linkToFollow(std::string_view text);

} // namespace sorvane
