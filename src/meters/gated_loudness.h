#pragma once

#include <array>
#include <cstdint>

namespace sorvane {

// Integrated loudness from the 400 ms gating blocks (one every 100 ms): the mean of the
// blocks above the absolute gate of -70 LUFS and above the relative gate 10 LU under their
// own mean. The blocks are kept as a histogram of 0.1 LU bins from -70 to +30 LUFS, so an
// evening of listening costs what a minute does, and forgetting them all is a clear.
class GatedLoudness {
public:
    // One gating block's loudness in LUFS (-infinity for silence).
    void addBlock(double lufs);
    // -infinity until a block passed both gates.
    double integrated() const;
    void clear();

private:
    static constexpr int kBins = 1000;

    std::array<std::uint32_t, kBins> counts_{};
    // The blocks' mean square summed per bin: the mean needs the blocks' energies, and the
    // bins' edges would bias it by up to 0.05 LU.
    std::array<double, kBins> energies_{};
};

// LUFS from a mean square of the K-weighted channels and back.
double loudnessOfEnergy(double energy);
double energyOfLoudness(double lufs);

} // namespace sorvane
