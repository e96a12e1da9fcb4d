/*
 * Lists skin folders on disk and takes apart stored skin paths, whose separator is a backslash on
 * every platform. The functions share no state, and the disk queries use error codes, so a failed
 * query yields fewer names or false instead of a filesystem exception.
 */
#include "skins/skin_folders.h"

#include <algorithm>
#include <system_error>

namespace sorvane {

namespace fs = std::filesystem;

namespace {

std::string folded(const std::string& name) {
    std::string result = name;
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

// Names equal but for case fall back to byte order, so "Red" comes before "red" on each run.
bool nameBefore(const std::string& a, const std::string& b) {
    const std::string fa = folded(a);
    const std::string fb = folded(b);
    return fa != fb ? fa < fb : a < b;
}

} // namespace

std::vector<std::string> skinFolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    // An error midway ends the loop; the names read until then are still sorted and returned.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            names.push_back(it->path().filename().string());
        }
    }
    std::sort(names.begin(), names.end(), nameBefore);
    return names;
}

SkinPathSegments skinPathSegments(std::string_view skinPath) {
    SkinPathSegments segments;
    const auto first = skinPath.find('\\');
    segments.top = std::string(skinPath.substr(0, first));
    if (first != std::string_view::npos) {
        const std::string_view rest = skinPath.substr(first + 1);
        segments.sub = std::string(rest.substr(0, rest.find('\\')));
    }
    return segments;
}

fs::path skinFolderOf(const fs::path& skinsFolder, std::string_view skinPath) {
    fs::path folder = skinsFolder;
    std::size_t start = 0;
    // Empty segments add nothing, so doubled or trailing backslashes are harmless: "Brivex\Red\"
    // appends at 0 to 6 and 7 to 10, then finds an empty segment at 11 and stops at 12.
    while (start <= skinPath.size()) {
        const auto end = std::min(skinPath.find('\\', start), skinPath.size());
        if (end > start) {
            folder /= std::string(skinPath.substr(start, end - start));
        }
        start = end + 1;
    }
    return folder;
}

bool holdsSkinFace(const std::filesystem::path& folder) {
    std::error_code error;
    return std::filesystem::is_regular_file(folder / kSkinFaceImage, error);
}

} // namespace sorvane
