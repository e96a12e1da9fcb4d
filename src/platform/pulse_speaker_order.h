#pragma once

#include <vector>

namespace sorvane {

// For each speaker-order index (front left or mono first, then front right, front center,
// LFE, back left, back right, ...), the index of the server channel that carries it.
// Channels without a known speaker position follow in the server's order.
std::vector<int> speakerOrderOf(const std::vector<int>& serverPositions);

} // namespace sorvane
