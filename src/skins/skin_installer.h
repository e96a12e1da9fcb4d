#pragma once

#include <cstdint>
#include <filesystem>

namespace sorvane {

// Bounds on what one skin archive may unpack. Archives come from the internet; these stop a
// crafted one from filling the disk or the folder with entries.
struct SkinArchiveLimits {
    std::uint64_t maxTotalBytes = 256ull * 1024 * 1024; // bytes actually unpacked
    std::uint64_t maxEntries = 10000;
};

// Extracts every skin archive in the skins folder: each plain file whose name ends in ".zip"
// but not in "Installed.zip" (both exact case), in name order, goes into the folder of its name
// with every ".zip" removed, and is then renamed to that name + "_Installed.zip" (replacing an
// older one), even when it could not be read, so it is not tried again. Entries that would land
// outside the skin folder, links, and anything beyond the limits are skipped with a warning on
// stderr; a file is only put in place once it unpacked whole and matched its checksum.
// Never throws.
void installSkins(const std::filesystem::path& skinsFolder);
void installSkins(const std::filesystem::path& skinsFolder, const SkinArchiveLimits& limits);

} // namespace sorvane
