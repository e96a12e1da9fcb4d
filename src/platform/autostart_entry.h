#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// One argument of a desktop entry's Exec key as the Desktop Entry rules want it: quoted when
// it holds a reserved character, with '"', '`', '$' and '\' escaped inside the quotes, and '%'
// doubled so that no argument reads as a field code. The key's own string escaping (a
// backslash written twice) comes on top, when the entry is written.
std::string quoteExecArgument(std::string_view argument);

// The Exec value that runs `command`, its program first.
std::string execValue(const std::vector<std::string>& command);

// The autostart entry made from the desktop entry `templateText`: its Exec runs `command`;
// a named meter's entry names the meter. Empty when the template is not a desktop entry.
std::string autostartEntryText(const std::string& templateText,
                               const std::vector<std::string>& command, std::string_view name);

// Where the session looks for the entry of the meter called `name` ("" for the default one):
// $XDG_CONFIG_HOME/autostart.
std::filesystem::path autostartEntryFile(const std::filesystem::path& configHome,
                                         std::string_view name);

// The session starts the meter with the given command from now on: its entry is written, from
// the installed desktop entry, or from the program's own copy where none is installed. False,
// with one warning line, when it cannot be written.
bool writeAutostartEntry(const std::filesystem::path& file, const std::vector<std::string>& command,
                         std::string_view name);

// The session no longer starts the meter. False, with one warning line, when the entry stays.
bool removeAutostartEntry(const std::filesystem::path& file);

} // namespace sorvane
