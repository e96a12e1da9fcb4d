/*
 * Turns the written form of a sound source into a SoundSource and back, and builds the list of
 * sources to choose from. Parsing and writing share one prefix table, so a new kind needs its
 * entry there. The default source has none: parsing settles it before the table is searched, and
 * writing falls through to it.
 */
#include "platform/sound_source.h"

#include "platform/text_trim.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <utility>

namespace sorvane {

namespace {

constexpr std::array<std::pair<std::string_view, SoundSource::Kind>, 3> kPrefixes{{
    {"output:", SoundSource::Kind::Output},
    {"input:", SoundSource::Kind::Input},
    {"app:", SoundSource::Kind::App},
}};

// Without the cast, bytes from 0x80 up, as in UTF-8 names, would be negative where char is signed
// and pass for control characters.
bool printable(std::string_view name) {
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

} // namespace

std::optional<SoundSource> parseSoundSource(std::string_view text) {
    text = trimmed(text, kSpacesAndTabs);
    if (text.empty() || text == "default") {
        return SoundSource{};
    }
    for (const auto& [prefix, kind] : kPrefixes) {
        if (text.starts_with(prefix)) {
            // All that follows the prefix is the name, further colons included: "input:a:b" names
            // "a:b".
            const std::string_view name = text.substr(prefix.size());
            if (name.empty() || !printable(name)) {
                return std::nullopt;
            }
            return SoundSource{kind, std::string(name)};
        }
    }
    return std::nullopt;
}

std::string soundSourceText(const SoundSource& source) {
    for (const auto& [prefix, kind] : kPrefixes) {
        if (kind == source.kind) {
            return std::string(prefix) + source.name;
        }
    }
    return "default";
}

std::vector<SoundSourceChoice> soundSourceChoices(const SoundInventory& inventory) {
    std::vector<SoundSourceChoice> choices{{SoundSource{}, "Default output"}};
    const auto addDevices = [&](const std::vector<SoundInventory::Device>& devices,
                                SoundSource::Kind kind) {
        std::vector<SoundSourceChoice> group;
        for (const auto& device : devices) {
            group.push_back({{kind, device.name},
                             device.description.empty() ? device.name : device.description});
        }
        // Devices that share a description are ordered by name, so the result doesn't hang on the
        // inventory's order.
        std::sort(group.begin(), group.end(), [](const auto& a, const auto& b) {
            return std::tie(a.description, a.source.name) < std::tie(b.description, b.source.name);
        });
        choices.insert(choices.end(), group.begin(), group.end());
    };
    addDevices(inventory.outputs, SoundSource::Kind::Output);
    addDevices(inventory.inputs, SoundSource::Kind::Input);
    std::vector<std::string> applications = inventory.applications;
    // Sorting must come first, as std::unique drops only adjacent repeats: b, a, b becomes a, b.
    std::sort(applications.begin(), applications.end());
    applications.erase(std::unique(applications.begin(), applications.end()), applications.end());
    for (const auto& application : applications) {
        // An empty name would be written as "app:", which parseSoundSource refuses.
        if (!application.empty()) {
            choices.push_back({{SoundSource::Kind::App, application}, application});
        }
    }
    return choices;
}

} // namespace sorvane
