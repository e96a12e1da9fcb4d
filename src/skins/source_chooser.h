#pragma once

#include "platform/sound_source.h"

#include <glibmm/main.h>
#include <gtkmm/comboboxtext.h>

#include <functional>
#include <vector>

namespace sorvane {

// The list's entries: what the server offers now, and the current source even while it is
// not there, so the list always shows what the meter listens to.
std::vector<SoundSourceChoice> sourceListEntries(const SoundInventory& inventory,
                                                 const SoundSource& current);

// The options dialog's "Source" list. While the dialog shows, it follows the devices and
// applications as they come and go; a pick is handed on at once.
class SourceChooser {
public:
    using Inventory = std::function<SoundInventory()>;
    using Chosen = std::function<void(const SoundSource& source)>;

    SourceChooser(Gtk::ComboBoxText& combo, Inventory inventory, Chosen chosen);
    ~SourceChooser();
    SourceChooser(const SourceChooser&) = delete;
    SourceChooser& operator=(const SourceChooser&) = delete;

    // Fills the list with current selected and follows the server until stop().
    void start(const SoundSource& current);
    void stop();
    // Lists what the server offers now; the selection stays.
    void refresh();

private:
    Gtk::ComboBoxText& combo_;
    Inventory inventory_;
    Chosen chosen_;
    SoundSource current_;
    std::vector<SoundSourceChoice> shown_;
    bool filling_ = false;
    sigc::connection timer_;
    sigc::connection changed_;
};

} // namespace sorvane
