#pragma once

#include "skins/options.h"

#include <sigc++/signal.h>

#include <utility>
#include <vector>

namespace sorvane {

// The current options of the program. The options dialog shows and edits them; the meter
// window, the metering, the pointer handling and the burn-in guard read them and hear of each
// change.
class OptionsModel {
public:
    OptionsModel();

    const Options& options() const { return options_; }
    int value(Setting setting) const { return optionValue(options_, setting); }

    // Changes one option as a user would. A flag or number that keeps its value changes
    // nothing, nor does a number outside its range; a color is always passed on, changed or not
    // (a skin's colors are applied afresh each time). Listeners hear of a change in the order
    // they connected.
    void set(Setting setting, int value);
    // Sets each value in turn.
    void setAll(const std::vector<std::pair<Setting, int>>& values);

    // The sizes run from the table's smallest to the screen's width.
    int sizeMin() const;
    int sizeMax() const { return sizeMax_; }
    // Nobody hears of it: the size itself follows the window, which sets it next.
    void setSizeMax(int twips) { sizeMax_ = twips; }

    sigc::signal<void(Setting)>& signal_changed() { return changed_; }

private:
    Options options_;
    int sizeMax_;
    sigc::signal<void(Setting)> changed_;
};

} // namespace sorvane
