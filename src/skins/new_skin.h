#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

// The folder name for a new skin from the input box's answer, or nothing when no skin is to be
// made: an empty answer (also a cancelled box), the selected entry's own name, or a name that
// is not a single folder name (a separator, "." or "..").
std::optional<std::string> newSkinName(std::string_view answer, std::string_view selectedEntry);

// Where the new skin goes: always a sub-skin of the current top-level skin, so a copy of a
// sub-skin lands beside it rather than inside it.
std::filesystem::path newSkinFolder(const std::filesystem::path& currentSkinFolder,
                                    bool defaultSelected, const std::string& name);

// Copies the plain files of from (not its folders) into to, creating to. Files already there
// are replaced. Failures are reported as warnings; returns whether every file was copied.
bool copySkinFiles(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace sorvane
