#pragma once

#include <filesystem>

namespace sorvane {

// Makes a font file available to every program of the user, the page's view included, without
// root: the file is copied into the user's font folder, where it stays like a registration
// that outlives the program. Returns whether that worked; prints a warning otherwise.
bool registerFont(const std::filesystem::path& fontFile);

} // namespace sorvane
