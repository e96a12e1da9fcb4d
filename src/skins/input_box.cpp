#include "skins/input_box.h"

#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <pangomm/attrlist.h>

namespace sorvane {

namespace {

// Room for the title in the window manager's title bar, which also holds the window's icon
// and buttons: a dialog only as wide as its entry had its question cut short. The bar's
// font is the window manager's; the desktop's, in bold, stands in for it, and the buttons
// take about as much as seven lines of text are high.
int titleRoom(Gtk::Widget& widget, const std::string& title) {
    auto layout = widget.create_pango_layout(title);
    Pango::AttrList attributes;
    auto bold = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
    attributes.insert(bold);
    layout->set_attributes(attributes);
    int width = 0;
    int height = 0;
    layout->get_pixel_size(width, height);
    return width + 7 * height;
}

} // namespace

std::string InputBox(Gtk::Window* parent, const std::string& prompt, const std::string& title,
                     const std::string& text) {
    Gtk::Dialog dialog(title, true);
    if (parent != nullptr) {
        dialog.set_transient_for(*parent);
    }
    dialog.set_resizable(false);
    dialog.set_size_request(titleRoom(dialog, title), -1);
    dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    dialog.add_button("_OK", Gtk::RESPONSE_OK);
    dialog.set_default_response(Gtk::RESPONSE_OK);

    Gtk::Label label(prompt, Gtk::ALIGN_START, Gtk::ALIGN_CENTER);
    Gtk::Entry entry;
    entry.set_text(text);
    entry.set_activates_default(true);
    entry.set_width_chars(36);
    label.set_mnemonic_widget(entry);

    Gtk::Box* area = dialog.get_content_area();
    area->set_spacing(6);
    area->set_border_width(10);
    area->pack_start(label, Gtk::PACK_SHRINK);
    area->pack_start(entry, Gtk::PACK_SHRINK);
    dialog.show_all_children();
    // The pre-filled text comes up selected, so typing replaces it.
    entry.grab_focus();

    return dialog.run() == Gtk::RESPONSE_OK ? std::string(entry.get_text()) : std::string();
}

} // namespace sorvane
