#pragma once

#include <string_view>

namespace sorvane {

// What counts as a blank differs between the places that trim text, on purpose, so each call
// names its set.
//
// White space as the C locale knows it: a settings file's names and values.
inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
// Spaces, tabs and line ends: a line of text pasted or dropped on the meter.
inline constexpr std::string_view kSpacesTabsAndLineEnds = " \t\r\n";
// Spaces and tabs only: a sound source's text, where any other control character is part of
// the text and makes it refused.
inline constexpr std::string_view kSpacesAndTabs = " \t";
// Spaces only: the name typed for a new skin.
inline constexpr std::string_view kSpaces = " ";

// text without the characters of blanks at its start and end.
std::string_view trimmed(std::string_view text, std::string_view blanks);

} // namespace sorvane
