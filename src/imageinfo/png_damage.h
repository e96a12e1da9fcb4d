#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace sorvane {

// What is wrong with the bytes of a PNG file that its decoder refused, in words for a warning
// line: the first chunk whose length runs past the end or whose checksum is wrong, a missing
// header or end chunk, or else damaged picture data. The decoder itself reports every fault
// alike, so this walk is what tells them apart.
std::string describePngDamage(std::span<const std::uint8_t> bytes);

} // namespace sorvane
