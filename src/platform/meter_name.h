#pragma once

#include <string>
#include <string_view>

namespace sorvane {

// The longest name a meter may be given, in bytes: it goes into a settings file's name and,
// escaped to three times its length at most, into the meter's name on the session bus, whose
// names end at 255 bytes.
inline constexpr std::size_t kMeterNameMaxBytes = 64;

// Why `name` cannot name a meter, or "" when it can. A name becomes part of a file name and a
// bus name and shows in the window's title: no path separators, no control characters, valid
// UTF-8, not empty and not over kMeterNameMaxBytes.
std::string meterNameProblem(std::string_view name);

// The meter's name on the session bus, unique to its settings: the program folder it keeps its
// settings in and its name ("" for the default meter). Two starts that would write the same
// settings file share it; a portable copy in another folder is a meter of its own.
std::string meterApplicationId(std::string_view settingsFolder, std::string_view name);

} // namespace sorvane
