#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

// The resources carried inside the program, by name ("FONT", "BRIVEX.ZIP", ...).
std::optional<std::string> loadResource(std::string_view name);

// Hands the named resource's bytes, where the program keeps them, to use, without a copy; the
// bytes are valid only during the call. False, and use is not called, when the program does
// not carry it.
bool readResource(std::string_view name, const std::function<void(std::string_view)>& use);

// Writes the named resource byte for byte to a file that does not exist yet. Returns false,
// after one warning line, when the resource or the file cannot be had. The file appears only
// whole, so nothing (another process starting at the same time included) reads half of it.
bool writeResource(const std::filesystem::path& file, std::string_view name);

} // namespace sorvane
