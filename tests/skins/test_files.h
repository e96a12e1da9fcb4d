#pragma once

// Temporary folders and small file helpers for the skin tests.

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace sorvane::testing {

inline std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The built-in skins as the program installs them.
inline std::filesystem::path builtinSkins() {
    return std::filesystem::path(SORVANE_SOURCE_DIR) / "resources" / "skins";
}

} // namespace sorvane::testing
