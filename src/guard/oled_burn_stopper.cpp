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
    // Painted straight onto the window: the color change costs the X server one fill of the
    // screen rather than a fill of a screen-sized buffer and a copy of it.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_widget_set_double_buffered(GTK_WIDGET(gobj()), FALSE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        cr->set_source_rgb((look_.color & 0xFF) / 255.0, (look_.color >> 8 & 0xFF) / 255.0,
                           (look_.color >> 16 & 0xFF) / 255.0);
        cr->set_operator(Cairo::OPERATOR_SOURCE);
        cr->paint();
        return true;
    });
    coverPrimaryMonitor();
}

OLEDBurnStopper::~OLEDBurnStopper() {
    if (afterPaint_ != 0) {
        g_signal_handler_disconnect(frameClock_, afterPaint_);
    }
}

void OLEDBurnStopper::load() {
    coverPrimaryMonitor();
    // Transparent before it is ever mapped: the compositor must never show it opaque before a
    // tick has given it its opacity. Set on the window itself, where the toolkit cannot leave
    // it out (it applies a widget's opacity only when that changes).
    realize();
    // A group of its own: a window manager stacks a utility window of the meter's group above
    // every window of the group whenever one of them is raised, and so would put the guard
    // over the meter and the options dialog that were just put above it.
    gdk_window_set_group(get_window()->gobj(), get_window()->gobj());
    look_.alpha = 0;
    showOpacity();
    frameClock_ = gdk_window_get_frame_clock(get_window()->gobj());
    afterPaint_ = g_signal_connect_swapped(frameClock_, "after-paint",
                                           G_CALLBACK(+[](OLEDBurnStopper* self) {
                                               if (self->opacityAfterPaint_) {
                                                   self->opacityAfterPaint_ = false;
                                                   self->showOpacity();
                                               }
                                           }),
                                           this);
    // No input region at all, from before the window is mapped: every click, wheel turn and
    // movement reaches the window below.
    passEveryPointerEvent();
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
    const bool recolored = look.color != look_.color;
    if (recolored) {
        look_.color = look.color;
        queue_draw();
    }
    if (look.alpha == look_.alpha) {
        return;
    }
    look_.alpha = look.alpha;
    // The opacity applies at once, the color with the next repaint: a window getting more
    // opaque waits for its new color (the black flash must never show the old color opaque),
    // one getting less opaque does not wait.
    opacityAfterPaint_ = recolored && look.alpha > shownAlpha_;
    if (!opacityAfterPaint_) {
        showOpacity();
    }
}

void OLEDBurnStopper::showOpacity() {
    shownAlpha_ = look_.alpha;
    get_window()->set_opacity(shownAlpha_ / 255.0);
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
