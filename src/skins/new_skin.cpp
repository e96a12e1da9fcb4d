/*
 * Supports making a new skin as a copy of an existing one: the typed answer becomes a folder name,
 * the name a place under the top-level skin, and the files are copied there. Refused names and
 * failed copies are reported on stderr.
 */
#include "skins/new_skin.h"

#include "platform/text_trim.h"

#include <cstdio>
#include <system_error>

namespace sorvane {

namespace fs = std::filesystem;

std::optional<std::string> newSkinName(std::string_view answer, std::string_view selectedEntry) {
    const std::string_view name = trimmed(answer, kSpaces);
    // These cases end without a warning.
    if (answer.empty() || name == trimmed(selectedEntry, kSpaces)) {
        return std::nullopt;
    }
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of("/\\") != std::string_view::npos) {
        std::fprintf(stderr, "sorvane: warning: \"%.*s\" is not a skin folder name; no skin made\n",
                     static_cast<int>(answer.size()), answer.data());
        return std::nullopt;
    }
    return std::string(name);
}

fs::path newSkinFolder(const fs::path& currentSkinFolder, bool defaultSelected,
                       const std::string& name) {
    // Both "skins/Blue" with the default selected and "skins/Blue/Night" without it lead to
    // "skins/Blue/name". The path must not end in a slash, or parent_path would drop only that.
    const fs::path top = defaultSelected ? currentSkinFolder : currentSkinFolder.parent_path();
    return top / name;
}

bool copySkinFiles(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::create_directories(to, error);
    if (error) {
        std::fprintf(stderr, "sorvane: warning: cannot make %s: %s\n", to.c_str(),
                     error.message().c_str());
        return false;
    }
    bool copiedAll = true;
    fs::directory_iterator it(from, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        // Kept apart from the listing's error, so one file that fails to copy does not end the
        // loop.
        std::error_code fileError;
        if (!it->is_regular_file(fileError)) {
            continue;
        }
        fs::copy_file(it->path(), to / it->path().filename(), fs::copy_options::overwrite_existing,
                      fileError);
        if (fileError) {
            std::fprintf(stderr, "sorvane: warning: cannot copy %s: %s\n", it->path().c_str(),
                         fileError.message().c_str());
            copiedAll = false;
        }
    }
    if (error) {
        std::fprintf(stderr, "sorvane: warning: cannot list %s: %s\n", from.c_str(),
                     error.message().c_str());
        return false;
    }
    return copiedAll;
}

} // namespace sorvane
