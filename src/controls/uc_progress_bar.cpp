/*
 * Puts a toolkit progress bar inside an event box and feeds it from values_. Range changes pass
 * through applyRange, position changes go straight to values_, and both end in showValues, which
 * hands the toolkit a fraction. Changes of shape go through build, which replaces the toolkit's
 * bar and carries the numbers over. A timer moves the bar in marquee mode.
 */
#include "controls/uc_progress_bar.h"

#include <cstdio>

namespace sorvane {

ucProgressBar::ucProgressBar() {
    set_visible_window(false);
}

ucProgressBar::~ucProgressBar() = default;

void ucProgressBar::ReadProperties(const LevelBarProperties& stored) {
    maximum_ = stored.Maximum;
    minimum_ = stored.Minimum;
    isMarquee_ = stored.IsMarquee;
    smooth_ = stored.Smooth;
    orientation_ = stored.Orientation;
    build();
}

int ucProgressBar::Position() const {
    return bar_ ? values_.position() : 0;
}

void ucProgressBar::setPosition(int position) {
    if (bar_) {
        values_.setPosition(position);
        showValues();
    }
}

int ucProgressBar::Maximum() const {
    return bar_ ? values_.maximum() : maximum_;
}

void ucProgressBar::setMaximum(int maximum) {
    maximum_ = maximum;
    applyRange();
}

int ucProgressBar::Minimum() const {
    return bar_ ? values_.minimum() : minimum_;
}

void ucProgressBar::setMinimum(int minimum) {
    minimum_ = minimum;
    applyRange();
}

void ucProgressBar::applyRange() {
    // The check runs after each single change, so order matters: going from 0 to 100 to 200 to
    // 300, setMinimum(200) first would reset the range, while setMaximum(300) first works.
    if (maximum_ < minimum_) {
        minimum_ = 0;
        maximum_ = 100;
    }
    if (bar_) {
        values_.setRange(minimum_, maximum_);
        showValues();
    }
}

int ucProgressBar::Step() const {
    return bar_ ? values_.step() : 0;
}

void ucProgressBar::setStep(int step) {
    if (bar_) {
        values_.setStep(step);
    }
}

int ucProgressBar::state() const {
    return bar_ ? values_.state() : 0;
}

void ucProgressBar::setState(int state) {
    if (bar_ && !values_.setState(state)) {
        std::fprintf(stderr,
                     "sorvane: warning: level bar state %d ignored (1 normal, 2 error, 3 paused)\n",
                     state);
    }
}

void ucProgressBar::setIsMarquee(bool marquee) {
    // A rebuild drops the marquee timer, so setting the same mode again must leave a running
    // marquee alone.
    if (marquee != isMarquee_) {
        isMarquee_ = marquee;
        build();
    }
}

void ucProgressBar::setSmooth(bool smooth) {
    smooth_ = smooth;
    build();
}

void ucProgressBar::setOrientation(int orientation) {
    orientation_ = orientation;
    build();
}

void ucProgressBar::setSmoothReverse(bool smoothReverse) {
    smoothReverse_ = smoothReverse;
    build();
}

void ucProgressBar::StepIt() {
    if (bar_) {
        values_.stepIt();
        showValues();
    }
}

void ucProgressBar::AddValue(int amount) {
    if (bar_) {
        values_.addToPosition(amount);
        showValues();
    }
}

void ucProgressBar::StartMarquee(int velocity) {
    if (!isMarquee_ || !bar_) {
        return;
    }
    if (velocity == 0) {
        StopMarquee();
        return;
    }
    // Replaces any earlier timer, and a negative velocity counts as its absolute value. The
    // callback uses bar_ unchecked, so the timer must not outlive the bar; marquee_ is declared
    // after bar_ and is therefore destroyed first.
    marquee_ = std::make_unique<WindowTimer>(velocity < 0 ? -velocity : velocity, true,
                                             [this] { bar_->pulse(); });
}

void ucProgressBar::StopMarquee() {
    if (isMarquee_) {
        marquee_.reset();
    }
}

void ucProgressBar::build() {
    // A rebuilt bar starts where the old one was: same position, same range.
    ProgressValues values;
    values.setRange(minimum_, maximum_);
    if (bar_) {
        // The range goes in before the position because setPosition clamps against it.
        values.setRange(values_.minimum(), values_.maximum());
        values.setStep(values_.step());
        values.setPosition(values_.position());
        // The event box holds a single child, so the old bar has to leave before the new one is
        // added.
        remove();
        bar_.reset();
    }
    // A marquee does not resume by itself after a rebuild; StartMarquee has to be called again.
    marquee_.reset();
    values_ = values;
    bar_ = std::make_unique<Gtk::ProgressBar>();
    // The toolkit's bar is always smooth and has no animation of its own when it falls, so
    // Smooth and SmoothReverse change nothing that shows.
    const bool vertical = orientation_ == 1;
    bar_->set_orientation(vertical ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL);
    // A vertical level fills from the bottom.
    bar_->set_inverted(vertical);
    add(*bar_);
    bar_->show();
    showValues();
}

void ucProgressBar::showValues() {
    // Setting a fraction would take the toolkit's bar out of its pulsing mode, so in marquee mode
    // the position changes in values_ without showing. Callers make sure bar_ exists.
    if (!isMarquee_) {
        bar_->set_fraction(values_.fraction());
    }
}

} // namespace sorvane
