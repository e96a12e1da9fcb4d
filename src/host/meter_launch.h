#pragma once

#include "meters/meter_settings.h"
#include "platform/sound_source.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

// How this meter was started: which program, under which name ("" for the default meter),
// with which source and which meter for the run. The autostart entry starts it the same way
// again.
struct MeterLaunch {
    std::filesystem::path program;
    std::string name;
    std::optional<SoundSource> source;
    MeterChoice meter = {};

    // The command line that starts this meter again, now that it meters `metered` with
    // `metering`: the source, the type and the zero given at the start only while they are
    // still the ones in use, since what the options or the wheel chose since is stored in the
    // settings and read from there.
    std::vector<std::string> command(const SoundSource& metered,
                                     const MeterSettings& metering) const;
    // The window's title: the caption, and which meter it is unless it is the default one.
    std::string title(const std::string& caption) const;
};

} // namespace sorvane
