#include "meters/rms_ballistics.h"

#include <cmath>

namespace sorvane {
namespace {

constexpr double kRiseSeconds = 0.6;
constexpr double kRiseFraction = 0.99;

} // namespace

// The root of 1 - exp(-t / tau) reaches 0.99 when exp(-t / tau) = 1 - 0.99^2.
RmsBallistics::RmsBallistics(int rate)
    : coefficient_(1 -
                   std::exp(std::log(1 - kRiseFraction * kRiseFraction) / (kRiseSeconds * rate))),
      keep_(1 - coefficient_) {}

} // namespace sorvane
