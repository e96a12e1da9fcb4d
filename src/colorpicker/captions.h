#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// The text with a ":" at its end (added when missing).
std::string withColon(std::string_view text);
// The text without one trailing ":".
std::string withoutColon(std::string_view text);
// The text ending in "." (added when missing).
std::string withFullStop(std::string_view text);

// Gives each caption, in order, an access key: its first letter A to Z that no earlier caption
// took, or its first letter when all of them are taken. Returns each caption's key position, or
// npos for a caption without a letter A to Z.
std::vector<std::size_t> accessKeyPositions(const std::vector<std::string>& captions);

// The caption as the toolkit marks access keys: an underscore before the key letter, and every
// underscore of the text doubled so it shows as itself.
std::string withAccessKey(std::string_view caption, std::size_t position);
// The same caption without its marker.
std::string withoutAccessKey(std::string_view marked);

} // namespace sorvane
