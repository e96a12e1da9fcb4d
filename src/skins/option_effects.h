#pragma once

#include "skins/meter_window.h"
#include "skins/options_model.h"

#include <sigc++/connection.h>

namespace sorvane {

// What a change of an option does to the page and the meter window: the page input it drives
// (from the options table) or the rules of its own. Connected first, so the page has the new
// value before anyone else hears of it.
class OptionEffects {
public:
    OptionEffects(OptionsModel& model, MeterWindow& meter);
    ~OptionEffects();
    OptionEffects(const OptionEffects&) = delete;
    OptionEffects& operator=(const OptionEffects&) = delete;

private:
    void apply(Setting setting);
    // Each returns false where a page write failed and the rest was skipped.
    bool applyMaskColor();
    bool applyInterlace();

    OptionsModel& model_;
    MeterWindow& meter_;
    sigc::connection connection_;
};

} // namespace sorvane
