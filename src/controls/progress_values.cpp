/*
 * Keeps a progress bar's position inside its range by passing each new position, and the old one
 * after a change of range, through clamped. Sums are made in long long, so large ints cannot
 * overflow before clamping.
 */
#include "controls/progress_values.h"

#include <algorithm>

namespace sorvane {

int ProgressValues::clamped(long long position) const {
    // A range given upside down holds nothing but its low end.
    const long long high = std::max(minimum_, maximum_);
    return static_cast<int>(std::clamp<long long>(position, minimum_, high));
}

void ProgressValues::setRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    position_ = clamped(position_);
}

void ProgressValues::setPosition(int position) {
    position_ = clamped(position);
}

void ProgressValues::addToPosition(int amount) {
    position_ = clamped(static_cast<long long>(position_) + amount);
}

void ProgressValues::stepIt() {
    const long long span = static_cast<long long>(maximum_) - minimum_;
    long long next = static_cast<long long>(position_) + step_;
    if (span > 0 && (next > maximum_ || next < minimum_)) {
        // The second + span keeps the remainder positive for steps backwards. In 0 to 100, 95 + 10
        // wraps to 5 and 5 - 10 to 95, while landing exactly on 100 stays there.
        next = minimum_ + (((next - minimum_) % span) + span) % span;
    }
    position_ = clamped(next);
}

bool ProgressValues::setState(int state) {
    if (state < 1 || state > 3) {
        return false;
    }
    state_ = state;
    return true;
}

double ProgressValues::fraction() const {
    const double span = static_cast<double>(maximum_) - minimum_;
    return span > 0 ? (position_ - static_cast<double>(minimum_)) / span : 0.0;
}

} // namespace sorvane
