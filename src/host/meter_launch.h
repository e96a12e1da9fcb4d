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

    // The command line that starts this meter again, now that it meters `metered`: the source
    // given at the start only while it is still the one metered, since a source chosen in the
    // options is stored in the settings and read from there.
    std::vector<std::string> command(const SoundSource& metered) const;
    // The window's title: the caption, and which meter it is unless it is the default one.
    std::string title(const std::string& caption) const;
};

} // namespace sorvane
