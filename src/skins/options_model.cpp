/*
 * Checks and stores option changes, then tells the listeners.
 */
#include "skins/options_model.h"

namespace sorvane {

OptionsModel::OptionsModel() : sizeMax_(optionKey(Setting::Size).max) {}

void OptionsModel::set(Setting setting, int value) {
    const OptionKey& key = optionKey(setting);
    if (key.kind == OptionKind::Integer) {
        // The table's 4000 is the limit for Size only until setSizeMax replaces it.
        const int max = setting == Setting::Size ? sizeMax_ : key.max;
        if (value < key.min || value > max) {
            return;
        }
    }
    // Done before the comparison, so 2 for a flag already on counts as unchanged.
    if (key.kind == OptionKind::Flag) {
        value = value != 0 ? 1 : 0;
    }
    if (key.kind != OptionKind::Color && optionValue(options_, setting) == value) {
        return;
    }
    // Stored first, so listeners reading options() get the new value.
    setOptionValue(options_, setting, value);
    changed_.emit(setting);
}

void OptionsModel::setAll(const std::vector<std::pair<Setting, int>>& values) {
    for (const auto& [setting, value] : values) {
        set(setting, value);
    }
}

int OptionsModel::sizeMin() const {
    return optionKey(Setting::Size).min;
}

} // namespace sorvane
