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

// The folder one run keeps its settings, skins and images in.
struct RunFolder {
    std::filesystem::path path;
    // False where the program folder cannot be written: nothing the run writes outlives it.
    bool kept = true;
    // The private folder made to stand in for the program folder, which goes with the run;
    // empty where none was made.
    std::filesystem::path standIn;
};

// The program folder, made where it is missing. Where it cannot be written (a read-only data
// home), the run gets a private folder of its own in the temporary folder instead, named after
// its process, with a copy of the settings file and the play-control images the program folder
// has and a link to each of its skins, so they are still read; that is said in one warning
// line. Stand-ins of runs whose process is gone are removed there first.
RunFolder prepareRunFolder(const std::filesystem::path& programFolder,
                           const std::filesystem::path& temporaryFolder);

// Removes the stand-in folder the run made, if it made one.
void endRun(const RunFolder& folder);

// The user's base folders of the XDG rules, each named by its variable.
enum class XdgHome { Data, Config, Cache };

// The folder of that kind given the variable's value and the home folder: the value when it is
// an absolute path, otherwise the default below home (~/.local/share, ~/.config, ~/.cache).
// The rules say a relative value is to be ignored; the toolkit's own look-ups take it relative
// to whatever folder the program was started in.
std::filesystem::path xdgHome(XdgHome kind, const std::optional<std::string>& value,
                              const std::filesystem::path& home);
// The same from this process's environment and home folder.
std::filesystem::path xdgHome(XdgHome kind);

} // namespace sorvane
