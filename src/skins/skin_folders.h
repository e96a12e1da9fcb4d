#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// Names of the folders directly inside folder, in a stable name order (letters compared
// without regard to case first). A missing or unreadable folder has none.
std::vector<std::string> skinFolderNames(const std::filesystem::path& folder);

// The top-level and sub-skin names of a stored skin path ("Brivex\Red\" gives Brivex and Red);
// missing segments are empty.
struct SkinPathSegments {
    std::string top;
    std::string sub;
};
SkinPathSegments skinPathSegments(std::string_view skinPath);

// The image every skin folder has at its top, the face the gauges are drawn on: a folder
// without one shows a blank meter.
inline constexpr const char* kSkinFaceImage = "Gauge.png";

// Whether folder holds a skin: its face image is a file there.
bool holdsSkinFace(const std::filesystem::path& folder);

// The folder of a skin path below the skins folder; the path's backslashes separate folders.
std::filesystem::path skinFolderOf(const std::filesystem::path& skinsFolder,
                                   std::string_view skinPath);

} // namespace sorvane
