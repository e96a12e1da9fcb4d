#pragma once

namespace sorvane {

// The K-System's average: the mean square through a single pole, which never overshoots, so
// slow that a sine step reaches 99 % of its RMS reading in 600 ms. Sine-calibrated: a steady
// sine of amplitude 1 reads 1, as its sample peak does.
class RmsBallistics {
public:
    explicit RmsBallistics(int rate);

    // One sample in; the sine-calibrated mean square out (its square root is the reading).
    double step(float sample) {
        power_ = keep_ * power_ + coefficient_ * (2.0 * sample * sample);
        return power_;
    }
    void reset() { power_ = 0; }

private:
    double coefficient_;
    double keep_;
    double power_ = 0;
};

} // namespace sorvane
