#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace sorvane {

// Where the program keeps its settings, skins and images. A build or portable folder keeps
// them beside the executable; an installed program (the executable in a bin folder beside
// share/sorvane, under any prefix) cannot write there, so it keeps them in the user's data
// folder: $XDG_DATA_HOME/sorvane, or ~/.local/share/sorvane when that variable is unset,
// empty or relative (which the XDG rules say to ignore).
std::filesystem::path programFolder(const std::filesystem::path& executable,
                                    const std::optional<std::string>& xdgDataHome,
                                    const std::filesystem::path& home);

} // namespace sorvane
