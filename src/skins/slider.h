#pragma once

#include <gtkmm/scale.h>

namespace sorvane {

// A horizontal track bar holding a whole-number position. Moving it by hand or setting a new
// position emits signal_value_changed(); setting the position it already has emits nothing.
class Slider : public Gtk::Scale {
public:
    Slider();

    int value() const;
    // A position outside the range is refused: the slider keeps its place and nothing runs, so
    // a meter narrower than the Size slider's minimum is not widened by being reported to it.
    bool setValue(int position);
    int min() const;
    int max() const;
    void setRange(int min, int max);
};

} // namespace sorvane
