/*
 * Builds the table of system colors once per run and translates color references against it.
 * readDesktopColors() starts from fixed classic values and overwrites four of them with the
 * theme's named colors when a screen is there. desktopColors() keeps the result for the whole run,
 * and the one-argument translateColor() reads it there.
 */
#include "colorpicker/ole_color.h"

#include <gtk/gtk.h>

#include <cmath>
#include <utility>

namespace sorvane {

namespace {

OleColor fromRgba(const GdkRGBA& color) {
    // GDK channels run from 0 to 1, so 0.5 gives 127.5 and is rounded to 128; rgbColor() limits
    // whatever falls outside 0 to 255.
    const auto byte = [](double channel) { return static_cast<int>(std::lround(channel * 255)); };
    return rgbColor(byte(color.red), byte(color.green), byte(color.blue));
}

SystemColorTable readDesktopColors() {
    // The classic desktop's colors stand in for the ones the theme does not name, and for all
    // of them where there is no display (the picture tests and the benchmark).
    SystemColorTable table{};
    table.fill(rgbColor(240, 240, 240));
    const auto set = [&table](SystemColor index, OleColor color) {
        table[static_cast<int>(index)] = color;
    };
    set(SystemColor::Window, rgbColor(255, 255, 255));
    set(SystemColor::WindowText, rgbColor(0, 0, 0));
    set(SystemColor::ActiveBorder, rgbColor(180, 180, 180));
    set(SystemColor::InfoText, rgbColor(0, 0, 0));
    set(SystemColor::InfoBackground, rgbColor(255, 255, 225));
    GdkScreen* screen = gdk_display_get_default() != nullptr ? gdk_screen_get_default() : nullptr;
    if (screen == nullptr) {
        return table;
    }
    // Named colors are looked up through a style context, which needs a widget path and a screen
    // but no real window.
    GtkStyleContext* context = gtk_style_context_new();
    GtkWidgetPath* path = gtk_widget_path_new();
    gtk_widget_path_append_type(path, GTK_TYPE_WINDOW);
    gtk_style_context_set_path(context, path);
    gtk_style_context_set_screen(context, screen);
    const std::pair<SystemColor, const char*> named[] = {
        {SystemColor::ButtonFace, "theme_bg_color"},
        {SystemColor::Window, "theme_base_color"},
        {SystemColor::WindowText, "theme_text_color"},
        {SystemColor::ActiveBorder, "borders"},
    };
    for (const auto& [index, name] : named) {
        GdkRGBA color;
        // A name the theme lacks leaves the classic value in place.
        if (gtk_style_context_lookup_color(context, name, &color)) {
            set(index, fromRgba(color));
        }
    }
    gtk_widget_path_unref(path);
    g_object_unref(context);
    return table;
}

} // namespace

const SystemColorTable& desktopColors() {
    // Filled at the first call and not read again, so a later theme change goes unseen. A first
    // call without a display fixes the classic colors for the whole run.
    static const SystemColorTable table = readDesktopColors();
    return table;
}

OleColor translateColor(OleColor color) {
    return translateColor(color, desktopColors());
}

} // namespace sorvane
