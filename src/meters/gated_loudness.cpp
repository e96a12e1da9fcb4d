/*
 * Integrates loudness over any number of blocks in fixed memory. Each block adds to a count and an
 * energy sum in its bin. The integrated value takes two passes over the bins, one to find the
 * relative gate and one to average what lies above it.
 */
#include "meters/gated_loudness.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sorvane {
namespace {

constexpr double kAbsoluteGate = -70;
constexpr double kRelativeGate = -10;
constexpr double kBinWidth = 0.1;

// For example, -22.95 LUFS lies 47.05 above the gate and falls in bin 470.
int binOf(double lufs) {
    return static_cast<int>(std::floor((lufs - kAbsoluteGate) / kBinWidth));
}

} // namespace

double loudnessOfEnergy(double energy) {
    return energy > 0 ? -0.691 + 10 * std::log10(energy) : -std::numeric_limits<double>::infinity();
}

double energyOfLoudness(double lufs) {
    return std::pow(10.0, (lufs + 0.691) / 10);
}

void GatedLoudness::addBlock(double lufs) {
    // Written as a negation so that NaN is turned away along with silence.
    if (!(lufs > kAbsoluteGate)) {
        return;
    }
    // Blocks louder than the histogram's top share the last bin.
    const int bin = std::min(binOf(lufs), kBins - 1);
    ++counts_[bin];
    energies_[bin] += energyOfLoudness(lufs);
}

double GatedLoudness::integrated() const {
    double sum = 0;
    double count = 0;
    for (int bin = 0; bin < kBins; ++bin) {
        sum += energies_[bin];
        count += counts_[bin];
    }
    if (count == 0) {
        return -std::numeric_limits<double>::infinity();
    }
    const double gate = loudnessOfEnergy(sum / count) + kRelativeGate;
    // The gate is met to a bin: all the blocks of the bin it falls in count.
    const int first = std::max(0, binOf(gate));
    sum = 0;
    count = 0;
    for (int bin = first; bin < kBins; ++bin) {
        sum += energies_[bin];
        count += counts_[bin];
    }
    return count == 0 ? -std::numeric_limits<double>::infinity() : loudnessOfEnergy(sum / count);
}

void GatedLoudness::clear() {
    counts_.fill(0);
    energies_.fill(0);
}

} // namespace sorvane
