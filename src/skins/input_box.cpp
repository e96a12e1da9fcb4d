#include "skins/input_box.h"

#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

namespace sorvane {

std::string InputBox(Gtk::Window* parent, const std::string& prompt, const std::string& title,
                     const std::string& text) {
    Gtk::Dialog dialog(title, true);
    if (parent != nullptr) {
        dialog.set_transient_for(*parent);
    }
    dialog.set_resizable(false);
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
