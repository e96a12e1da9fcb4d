/*
 * Gives callers whole numbers over a Gtk::Scale, whose adjustment holds doubles, by rounding
 * positions and bounds as they are read.
 */
#include "skins/slider.h"

#include <gtkmm/adjustment.h>

#include <cmath>

namespace sorvane {

Slider::Slider() : Gtk::Scale(Gtk::ORIENTATION_HORIZONTAL) {
    set_draw_value(false);
    // Drags land on whole positions too, not only positions that are set.
    set_round_digits(0);
    set_increments(1, 5);
}

int Slider::value() const {
    return static_cast<int>(std::lround(get_value()));
}

bool Slider::setValue(int position) {
    // set_value would clamp to the range, so a refusal has to be decided before calling it.
    if (position < min() || position > max()) {
        return false;
    }
    set_value(position);
    return true;
}

int Slider::min() const {
    return static_cast<int>(std::lround(get_adjustment()->get_lower()));
}

int Slider::max() const {
    return static_cast<int>(std::lround(get_adjustment()->get_upper()));
}

void Slider::setRange(int min, int max) {
    set_range(min, max);
}

} // namespace sorvane
