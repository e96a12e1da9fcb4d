#include "platform/meter_name.h"

#include <glib.h>

#include <cstdint>
#include <cstdio>

namespace sorvane {

std::string meterNameProblem(std::string_view name) {
    if (name.empty()) {
        return "it is empty";
    }
    if (name.size() > kMeterNameMaxBytes) {
        return "it is longer than " + std::to_string(kMeterNameMaxBytes) + " bytes";
    }
    if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) {
        return "it is not valid UTF-8";
    }
    for (const char c : name) {
        if (c == '/' || c == '\\') {
            return "it holds a path separator";
        }
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return "it holds a control character";
        }
    }
    return {};
}

namespace {

// FNV-1a: short, stable across runs and builds, and plenty to tell a user's folders apart.
std::uint64_t folderHash(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    }
    return hash;
}

// Bus name elements take letters, digits and underscores only (hyphens are frowned upon), and
// must not start with a digit: every other byte becomes "_" and its two hex digits.
std::string busElement(char prefix, std::string_view text) {
    std::string element(1, prefix);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (g_ascii_isalnum(c)) {
            element += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "_%02x", byte);
            element += escaped;
        }
    }
    return element;
}

} // namespace

std::string meterApplicationId(std::string_view settingsFolder, std::string_view name) {
    char folder[20];
    std::snprintf(folder, sizeof folder, "%016llx",
                  static_cast<unsigned long long>(folderHash(settingsFolder)));
    std::string id = "org.sorvane.Sorvane." + busElement('F', folder);
    if (!name.empty()) {
        id += "." + busElement('N', name);
    }
    return id;
}

} // namespace sorvane
