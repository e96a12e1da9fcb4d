#pragma once

#include "platform/sound_source.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

// How this meter was started: which program, under which name ("" for the default meter) and
// with which source for the run. The autostart entry starts it the same way again.
struct MeterLaunch {
    std::filesystem::path program;
    std::string name;
    std::optional<SoundSource> source;

    // The command line that starts this meter again.
    std::vector<std::string> command() const;
    // The window's title: the caption, and which meter it is unless it is the default one.
    std::string title(const std::string& caption) const;
};

} // namespace sorvane
