/*
 * Moves option values between the options and an ini file, with the options table as the only
 * source of sections, keys and ranges. For a skin, skinSettingsToRead settles which file to open,
 * readOptions turns its content into setting and value pairs, and the caller applies these in the
 * order given. writeOptions goes the other way but only fills the IniDocument; saving it is left
 * to the caller.
 */
#include "skins/option_files.h"

#include "skins/stored_value.h"

#include <cstdio>
#include <system_error>

namespace sorvane {

namespace fs = std::filesystem;

namespace {

// The error_code overload does not throw: a lookup that fails, for instance for lack of access,
// counts as not there.
bool fileExists(const fs::path& file) {
    std::error_code error;
    return fs::exists(file, error);
}

void readKey(const IniDocument& file, const OptionKey& key,
             std::vector<std::pair<Setting, int>>& values) {
    // Tested ahead of the general path, which adds nothing for an empty text and would leave the
    // flag as it was.
    if (key.setting == Setting::AnimateSilence && file.read(key.section, key.key).empty()) {
        values.emplace_back(key.setting, 0);
        return;
    }
    if (const auto value = readStoredInteger(file, key.section, key.key, key.min, key.max)) {
        values.emplace_back(key.setting, static_cast<int>(*value));
    }
}

} // namespace

fs::path skinSettingsFile(const fs::path& skinFolder, bool user) {
    return skinFolder / (user ? "user.ini" : "skin.ini");
}

fs::path skinSettingsToRead(const fs::path& skinFolder, bool user) {
    const fs::path file = skinSettingsFile(skinFolder, user);
    if (fileExists(file)) {
        return file;
    }
    const fs::path other = skinSettingsFile(skinFolder, !user);
    std::error_code error;
    // Without copy options an existing target is not overwritten; the call fails and sets the
    // error instead.
    if (fs::copy_file(other, file, error)) {
        return file;
    }
    // The copy fails for a missing source as well as for an unwritable target, so a look at the
    // source picks the fitting message.
    if (fileExists(other)) {
        std::fprintf(stderr,
                     "sorvane: warning: cannot copy %s to %s: %s; the options keep the values "
                     "they show\n",
                     other.c_str(), file.c_str(), error.message().c_str());
    } else {
        std::fprintf(stderr,
                     "sorvane: warning: %s has neither user.ini nor skin.ini; the options keep "
                     "the values they show\n",
                     skinFolder.c_str());
    }
    return {};
}

std::vector<std::pair<Setting, int>> readOptions(const IniDocument& file, OptionFile kind) {
    std::vector<std::pair<Setting, int>> values;
    const auto keys = optionKeys();
    // Section by section in file order; within one, the late keys last.
    for (std::size_t first = 0; first < keys.size();) {
        std::size_t end = first;
        // Grows the run [first, end) while file and section stay the same. A null section is
        // compared as "", because a string_view must not be built from null.
        while (end < keys.size() && keys[end].file == keys[first].file &&
               std::string_view(keys[end].section ? keys[end].section : "") ==
                   std::string_view(keys[first].section ? keys[first].section : "")) {
            ++end;
        }
        if (keys[first].file == kind) {
            // In [Bars], for example, ColorPeak stands before Width in the table, but Width is
            // added first because the colors are late.
            for (const bool late : {false, true}) {
                for (std::size_t i = first; i < end; ++i) {
                    if (keys[i].late == late) {
                        readKey(file, keys[i], values);
                    }
                }
            }
        }
        first = end;
    }
    return values;
}

void writeOptions(IniDocument& file, OptionFile kind, const Options& options) {
    for (const OptionKey& key : optionKeys()) {
        // This also keeps out Size, whose section and key are null, so kind must be Skin or
        // Settings.
        if (key.file != kind) {
            continue;
        }
        int value = optionValue(options, key.setting);
        if (key.setting == Setting::Opacity && options.cycleOpacity) {
            value = 255;
        }
        file.write(key.section, key.key, std::to_string(value));
    }
}

std::string skinPathFromPage(std::string_view changeskin) {
    constexpr std::string_view prefix = "skins\\";
    std::string path(changeskin);
    // The search goes on from the place of the cut, where another prefix may now begin:
    // "skins\skins\Red\" becomes "skins\Red\" and then "Red\".
    for (auto at = path.find(prefix); at != std::string::npos; at = path.find(prefix, at)) {
        path.erase(at, prefix.size());
    }
    return path;
}

} // namespace sorvane
