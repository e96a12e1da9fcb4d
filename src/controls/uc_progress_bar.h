#pragma once

#include "controls/progress_values.h"
#include "platform/window_timer.h"

#include <gtkmm/eventbox.h>
#include <gtkmm/progressbar.h>

#include <memory>

namespace sorvane {

// What a placed level bar keeps between runs of the program that hosts it.
struct LevelBarProperties {
    int Maximum = 100;
    int Minimum = 0;
    bool IsMarquee = false;
    bool Smooth = false;
    int Orientation = 0;
};

// A level bar over the toolkit's progress bar: range, position, step, state, marquee mode and
// orientation as properties. The bar itself is built on the first property that shapes it
// (or by ReadProperties) and rebuilt, keeping its position and range, whenever one changes;
// until it exists, position, step, state and marquee calls do nothing and read 0.
class ucProgressBar : public Gtk::EventBox {
public:
    ucProgressBar();
    ~ucProgressBar() override;

    // A placed instance: takes its stored properties and builds the bar.
    void ReadProperties(const LevelBarProperties& stored);

    int Position() const;
    void setPosition(int position);
    int Maximum() const;
    // A maximum below the minimum (or a minimum above the maximum) makes the range 0 to 100.
    void setMaximum(int maximum);
    int Minimum() const;
    void setMinimum(int minimum);
    int Step() const;
    void setStep(int step);
    // 1 normal, 2 error, 3 paused.
    int state() const;
    void setState(int state);
    bool IsMarquee() const { return isMarquee_; }
    void setIsMarquee(bool marquee);
    bool Smooth() const { return smooth_; }
    void setSmooth(bool smooth);
    // 0 horizontal, 1 vertical (filling upwards).
    int Orientation() const { return orientation_; }
    void setOrientation(int orientation);
    bool SmoothReverse() const { return smoothReverse_; }
    void setSmoothReverse(bool smoothReverse);

    void StepIt();
    void AddValue(int amount);
    // Marquee mode only: moves the marquee every velocity ms; 0 stops it.
    void StartMarquee(int velocity);
    void StopMarquee();

    // The toolkit's bar, or null before it is built.
    const Gtk::ProgressBar* bar() const { return bar_.get(); }
    bool marqueeRunning() const { return marquee_ && marquee_->enabled(); }

private:
    void build();
    void applyRange();
    void showValues();

    int maximum_ = 100;
    int minimum_ = 0;
    bool isMarquee_ = false;
    bool smooth_ = false;
    bool smoothReverse_ = false;
    int orientation_ = 0;
    ProgressValues values_;
    std::unique_ptr<Gtk::ProgressBar> bar_;
    std::unique_ptr<WindowTimer> marquee_;
};

} // namespace sorvane
