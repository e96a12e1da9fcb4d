#pragma once

namespace sorvane {

// The VU needle: a full-wave rectifier driving a second-order movement, slightly
// underdamped, so that a sine step rises to 99 % of its reading in 300 ms and overshoots it
// by 1.0-1.5 %. Scaled so that a steady sine of amplitude 1 reads 1 (its average rectified
// value is 2/pi of that).
class VuBallistics {
public:
    explicit VuBallistics(int rate);

    // One sample in; the needle's position out.
    double step(float sample) {
        const double in = sample < 0 ? -sample : sample;
        // The newest output last: the one multiply-add that waits on it is the only one each
        // sample has to wait for.
        const double out = (b1_ * in1_ + b2_ * in2_ - a2_ * out2_) - a1_ * out1_;
        in2_ = in1_;
        in1_ = in;
        out2_ = out1_;
        out1_ = out;
        return out;
    }
    void reset();

private:
    double b1_ = 0;
    double b2_ = 0;
    double a1_ = 0;
    double a2_ = 0;
    double in1_ = 0;
    double in2_ = 0;
    double out1_ = 0;
    double out2_ = 0;
};

} // namespace sorvane
