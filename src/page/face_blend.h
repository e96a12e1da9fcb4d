#pragma once

#include <cstdint>

namespace sorvane {

// The 8-bit weight cairo composites with when it paints at alpha: the alpha taken to 16
// bits, rounded, and then its high byte, which is not always the nearest 8-bit value
// (0.01 gives 2, not 3). Alpha outside 0..1 is limited to it.
std::uint32_t paintWeight(double alpha);

// One pass of what painting the face and then its lit copy at weight / 255 over it leaves:
// each pixel is lit weighted by weight (at most 255) over face and, with onto set, the face
// over the pixel already in dest first; without it dest's pixels are not read. All pixels
// are premultiplied, rounded as cairo's own compositing rounds, so the result is the same to
// the bit as its two paints. Painting the lit face over the face on its own was the
// costliest layer of a glowing frame.
void blendFaces(const std::uint32_t* face, const std::uint32_t* lit, std::uint32_t weight,
                std::uint32_t* dest, int count, bool onto);

} // namespace sorvane
