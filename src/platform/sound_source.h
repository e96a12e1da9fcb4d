#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// What the meter listens to. Written as `default`, `output:NAME`, `input:NAME` or `app:NAME`,
// NAME being the server's own name of the device, or the application's name.
struct SoundSource {
    enum class Kind { Default, Output, Input, App };

    Kind kind = Kind::Default;
    std::string name;

    bool operator==(const SoundSource&) const = default;
};

// Empty text (or only blanks) is the default output. Nothing for an unknown kind, a missing
// name, or a name with control characters (it could not be written back on one line).
std::optional<SoundSource> parseSoundSource(std::string_view text);
std::string soundSourceText(const SoundSource& source);

// One source the server offers now, as the source list and --list-sources show it.
struct SoundSourceChoice {
    SoundSource source;
    std::string description;
};

// What the server has, as the list needs it: outputs, inputs (monitors left out) and the
// applications playing now, in any order.
struct SoundInventory {
    struct Device {
        std::string name;
        std::string description;
    };
    std::vector<Device> outputs;
    std::vector<Device> inputs;
    // Application names (or, for a stream without one, its program's file name).
    std::vector<std::string> applications;
};

// The default output first, then every output and input by its description, then each
// application once, every group in a stable order.
std::vector<SoundSourceChoice> soundSourceChoices(const SoundInventory& inventory);

} // namespace sorvane
