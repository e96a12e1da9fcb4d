#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace sorvane {

// What an unpacked archive is renamed to: its skin folder's name followed by this.
inline constexpr std::string_view kInstalledArchiveEnding = "_Installed.zip";

// Bounds on what one skin archive may unpack. Archives come from the internet; these stop a
// crafted one from filling the disk or the folder with entries.
struct SkinArchiveLimits {
    std::uint64_t maxTotalBytes = 256ull * 1024 * 1024; // bytes actually unpacked
    std::uint64_t maxEntries = 10000;
};

// Extracts every skin archive in the skins folder: each plain file whose name ends in ".zip"
// but not in "Installed.zip" (both exact case), in name order, goes into the folder of its name
// with every ".zip" removed, after it was renamed to that name + "_Installed.zip" (replacing an
// older one), so it is never tried again, even when it cannot be read; one that cannot be
// renamed is not extracted at all. Entries that would land
// outside the skin folder, links, and anything beyond the limits are skipped with a warning on
// stderr; a file is only put in place once it unpacked whole and matched its checksum.
// Never throws.
void installSkins(const std::filesystem::path& skinsFolder);
void installSkins(const std::filesystem::path& skinsFolder, const SkinArchiveLimits& limits);
// The same, telling after each archive it tried the name of its skin folder, so a caller on
// another thread can go on with one skin while the others still unpack.
void installSkins(const std::filesystem::path& skinsFolder, const SkinArchiveLimits& limits,
                  const std::function<void(const std::string& skin)>& tried);

} // namespace sorvane
