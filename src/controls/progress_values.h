#pragma once

namespace sorvane {

// The numbers a progress bar keeps for itself: a range, a position inside it, a step and a
// state. The position never leaves the range; a step past the end starts over from the start.
class ProgressValues {
public:
    int position() const { return position_; }
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    int step() const { return step_; }
    // 1 normal, 2 error, 3 paused.
    int state() const { return state_; }

    void setRange(int minimum, int maximum);
    void setPosition(int position);
    void addToPosition(int amount);
    void stepIt();
    void setStep(int step) { step_ = step; }
    // Takes 1, 2 or 3 and says whether it did.
    bool setState(int state);
    // How much of the bar is filled, 0 to 1.
    double fraction() const;

private:
    int clamped(long long position) const;

    int position_ = 0;
    int minimum_ = 0;
    int maximum_ = 100;
    int step_ = 10;
    int state_ = 1;
};

} // namespace sorvane
