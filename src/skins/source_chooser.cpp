#include "skins/source_chooser.h"

#include <algorithm>

namespace sorvane {

namespace {

// Often enough that a device plugged in shows while the user looks; the list is read from
// the connection's mirror, so a refresh costs no request to the server.
constexpr unsigned kRefreshMs = 1000;

bool sameEntries(const std::vector<SoundSourceChoice>& a, const std::vector<SoundSourceChoice>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.source == y.source && x.description == y.description;
    });
}

} // namespace

std::vector<SoundSourceChoice> sourceListEntries(const SoundInventory& inventory,
                                                 const SoundSource& current) {
    std::vector<SoundSourceChoice> entries = soundSourceChoices(inventory);
    const bool listed = std::any_of(entries.begin(), entries.end(),
                                    [&](const auto& entry) { return entry.source == current; });
    if (!listed) {
        entries.push_back(
            {current, current.name + (current.kind == SoundSource::Kind::App ? " (not playing)"
                                                                             : " (not there)")});
    }
    return entries;
}

SourceChooser::SourceChooser(Gtk::ComboBoxText& combo, Inventory inventory, Chosen chosen)
    : combo_(combo), inventory_(std::move(inventory)), chosen_(std::move(chosen)) {
    changed_ = combo_.signal_changed().connect([this] {
        if (filling_) {
            return;
        }
        const int row = combo_.get_active_row_number();
        if (row < 0 || static_cast<std::size_t>(row) >= shown_.size()) {
            return;
        }
        current_ = shown_[static_cast<std::size_t>(row)].source;
        chosen_(current_);
    });
}

SourceChooser::~SourceChooser() {
    // The list may outlive its chooser.
    changed_.disconnect();
    timer_.disconnect();
}

void SourceChooser::start(const SoundSource& current) {
    current_ = current;
    shown_.clear();
    refresh();
    timer_.disconnect();
    timer_ = Glib::signal_timeout().connect(
        [this] {
            // An open list is not pulled from under the pointer; it is brought up to date
            // once it closes.
            if (!combo_.property_popup_shown().get_value()) {
                refresh();
            }
            return true;
        },
        kRefreshMs);
}

void SourceChooser::stop() {
    timer_.disconnect();
}

void SourceChooser::refresh() {
    std::vector<SoundSourceChoice> entries = sourceListEntries(inventory_(), current_);
    if (sameEntries(entries, shown_)) {
        return;
    }
    filling_ = true;
    combo_.remove_all();
    int active = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        combo_.append(entries[i].description);
        if (entries[i].source == current_) {
            active = static_cast<int>(i);
        }
    }
    combo_.set_active(active);
    shown_ = std::move(entries);
    filling_ = false;
}

} // namespace sorvane
