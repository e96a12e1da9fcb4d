#include "guard/oled_burn_stopper.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <optional>

namespace sorvane {

namespace {

constexpr double kTickMs = 15;
constexpr double kBlinkMs = 60000;

// The monitor the desktop calls primary; the one at the origin when none is.
std::optional<Gdk::Rectangle> primaryMonitorArea(const Glib::RefPtr<Gdk::Screen>& screen) {
    GdkDisplay* display = gdk_screen_get_display(screen->gobj());
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) {
        monitor = gdk_display_get_monitor_at_point(display, 0, 0);
    }
    if (monitor == nullptr) {
        return std::nullopt;
    }
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    return Gdk::Rectangle(&area);
}

} // namespace

OLEDBurnStopper::OLEDBurnStopper(BurnInCycle& cycle, std::function<GuardReading()> read)
    : Timer2(kTickMs, false, [this] { tick(); }),
      TimerBlink(kBlinkMs, false, [this] { TimerBlink.setEnabled(false); }), cycle_(cycle),
      read_(std::move(read)) {
    set_title("Sorvane burn-in guard");
    set_decorated(false);
    set_skip_taskbar_hint(true);
    set_skip_pager_hint(true);
    set_accept_focus(false);
    set_focus_on_map(false);
    set_type_hint(Gdk::WINDOW_TYPE_HINT_UTILITY);
    // A window manager that frames the window takes the frame's input region from the
    // window's only when that changes after mapping: so it is set again then.
    signal_map_event().connect(
        [this](GdkEventAny*) {
            passEveryPointerEvent();
            return false;
        },
        false);
    set_app_paintable(true);
    signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        cr->set_source_rgb((look_.color & 0xFF) / 255.0, (look_.color >> 8 & 0xFF) / 255.0,
                           (look_.color >> 16 & 0xFF) / 255.0);
        cr->set_operator(Cairo::OPERATOR_SOURCE);
        cr->paint();
        return true;
    });
    coverPrimaryMonitor();
}

void OLEDBurnStopper::load() {
    coverPrimaryMonitor();
    // Transparent before it is ever mapped: the compositor must never show it opaque before a
    // tick has given it its opacity. Set on the window itself, where the toolkit cannot leave
    // it out (it applies a widget's opacity only when that changes).
    realize();
    get_window()->set_opacity(0);
    // No input region at all, from before the window is mapped: every click, wheel turn and
    // movement reaches the window below.
    passEveryPointerEvent();
    look_.alpha = 0;
    Gtk::Window::show();
    Timer2.setEnabled(true);
    TimerBlink.setEnabled(true);
}

void OLEDBurnStopper::passEveryPointerEvent() {
    cairo_region_t* nothing = cairo_region_create();
    gdk_window_input_shape_combine_region(get_window()->gobj(), nothing, 0, 0);
    cairo_region_destroy(nothing);
}

void OLEDBurnStopper::tick() {
    coverPrimaryMonitor();
    const GuardLook look = cycle_.tick(read_());
    if (!TimerBlink.enabled()) {
        // A minute has passed: this tick the whole screen is black; the next one brings the
        // color back, so the flash lasts one tick.
        apply(kBlackFlash);
        TimerBlink.setEnabled(true);
        return;
    }
    apply(look);
}

void OLEDBurnStopper::apply(const GuardLook& look) {
    // Only what changed goes to the X server: a repaint of the whole screen costs it and the
    // compositor far more than the tick costs the program.
    if (look.color != look_.color) {
        look_.color = look.color;
        queue_draw();
    }
    if (look.alpha != look_.alpha) {
        look_.alpha = look.alpha;
        get_window()->set_opacity(look.alpha / 255.0);
    }
}

void OLEDBurnStopper::coverPrimaryMonitor() {
    const auto monitor = primaryMonitorArea(get_screen());
    if (!monitor) {
        return;
    }
    const Gdk::Rectangle& area = *monitor;
    if (area.get_x() == area_.get_x() && area.get_y() == area_.get_y() &&
        area.get_width() == area_.get_width() && area.get_height() == area_.get_height()) {
        return;
    }
    area_ = area;
    move(area.get_x(), area.get_y());
    resize(area.get_width(), area.get_height());
}

} // namespace sorvane
