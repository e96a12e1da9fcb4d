#pragma once

#include "meters/meter_type.h"

namespace sorvane {

// The time constants of a peak programme meter, in seconds: a fast section charging from the
// rectified signal and leaking back, then the needle's section charging from the first and
// falling at the law's return rate.
struct QuasiPeakLaw {
    double firstAttack;
    double firstRelease;
    double needleAttack;
    double needleRelease;
};

// The law of a PPM type (BBC and EBU share theirs, DIN and Nordic differ in their fall).
QuasiPeakLaw quasiPeakLaw(MeterType type);

// A quasi-peak rectifier: a steady sine of amplitude 1 reads 1, short bursts read less the
// shorter they are, and the reading falls back at a fixed rate in dB per second.
class QuasiPeak {
public:
    QuasiPeak(const QuasiPeakLaw& law, int rate);

    double step(float sample) {
        const double in = sample < 0 ? -sample : sample;
        // Both ways computed and one picked: a tone's crests make the choice unpredictable.
        const double charged = firstKeep_ * first_ + firstAttack_ * in;
        const double leaked = firstRelease_ * first_;
        first_ = in > first_ ? charged : leaked;
        const double needleCharged = needleKeep_ * needle_ + needleAttack_ * first_;
        const double needleFallen = needleRelease_ * needle_;
        needle_ = first_ > needle_ ? needleCharged : needleFallen;
        return needle_ * scale_;
    }
    void reset() { first_ = needle_ = 0; }

private:
    double firstAttack_;
    double firstKeep_;
    double firstRelease_;
    double needleAttack_;
    double needleKeep_;
    double needleRelease_;
    double scale_ = 1;
    double first_ = 0;
    double needle_ = 0;
};

} // namespace sorvane
