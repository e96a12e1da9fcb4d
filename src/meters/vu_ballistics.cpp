#include "meters/vu_ballistics.h"

#include <cmath>
#include <numbers>

namespace sorvane {
namespace {

constexpr double kOvershoot = 0.0125;
constexpr double kRiseSeconds = 0.3;
constexpr double kRiseFraction = 0.99;

// Damping of a second-order step response that overshoots by kOvershoot.
double damping() {
    const double l = -std::log(kOvershoot);
    return l / std::sqrt(std::numbers::pi * std::numbers::pi + l * l);
}

double stepResponse(double zeta, double t) {
    const double wd = std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-zeta * t) * (std::cos(wd * t) + zeta / wd * std::sin(wd * t));
}

// The time, in units of 1/omega_n, at which the step response first reaches kRiseFraction:
// walked in coarse steps up to the first crossing, then halved down to it.
double normalizedRiseTime(double zeta) {
    double low = 0;
    double high = 0.01;
    while (stepResponse(zeta, high) < kRiseFraction) {
        low = high;
        high += 0.01;
    }
    for (int i = 0; i < 50; ++i) {
        const double mid = (low + high) / 2;
        (stepResponse(zeta, mid) < kRiseFraction ? low : high) = mid;
    }
    return high;
}

} // namespace

VuBallistics::VuBallistics(int rate) {
    const double zeta = damping();
    const double omega = normalizedRiseTime(zeta) / kRiseSeconds;
    // Zero-order-hold equivalent of omega^2 / (s^2 + 2 zeta omega s + omega^2): its step
    // response at the sample instants is the continuous movement's, at every rate.
    const double t = 1.0 / rate;
    const double sigma = zeta * omega;
    const double wd = omega * std::sqrt(1 - zeta * zeta);
    const double decay = std::exp(-sigma * t);
    const double c = std::cos(wd * t);
    const double s = sigma / wd * std::sin(wd * t);
    a1_ = -2 * decay * c;
    a2_ = decay * decay;
    // pi/2 turns the rectified sine's average into its amplitude.
    const double scale = std::numbers::pi / 2;
    b1_ = scale * (1 - decay * (c + s));
    b2_ = scale * (decay * decay + decay * (s - c));
}

void VuBallistics::reset() {
    in1_ = in2_ = out1_ = out2_ = 0;
}

} // namespace sorvane
