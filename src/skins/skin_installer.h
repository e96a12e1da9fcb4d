#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// What an unpacked archive is renamed to: its skin folder's name followed by this.
inline constexpr std::string_view kInstalledArchiveEnding = "_Installed.zip";

// Bounds on what one skin archive may unpack. Archives come from the internet; these stop a
// crafted one from filling the disk or the folder with entries. Every folder an entry's name
// makes counts as one entry and as one block of the disk.
struct SkinArchiveLimits {
    std::uint64_t maxTotalBytes = 256ull * 1024 * 1024; // bytes actually unpacked
    std::uint64_t maxEntries = 10000;
};

// A skin needs its own folder and one level of sub-skins; an entry whose file lies deeper
// below the skin folder than this many folders is not unpacked.
inline constexpr std::size_t kDeepestSkinFolder = 2;

// The skin folder an archive's file name asks for: the name without its final ".zip".
std::string archiveSkinName(std::string_view archiveFileName);

// What became of one archive of the skins folder.
struct InstalledArchive {
    std::string archive;   // its file name before
    std::string skin;      // the skin folder it was unpacked into; empty when it was not
    std::string installed; // its file name now; empty when it kept its name
};

// Installs every skin archive in the skins folder: each plain file whose name ends in ".zip"
// but not in "Installed.zip" (both exact case), in name order. An archive goes into a skin
// folder that does not exist yet: the one its name asks for, or where that or its installed
// archive is already there, the first free of "NAME (2)", "NAME (3)", ...; so no install ever
// writes into a skin that is there. It is renamed to that folder's name + "_Installed.zip"
// before it is unpacked, so it is never tried again, even when it cannot be read; one that
// cannot be renamed is not unpacked at all. An archive whose entries all lie in one folder
// that holds the skin's face image unpacks that folder's content. Entries that would land
// outside the skin folder or too deep in it, links, and anything beyond the limits are skipped
// with a warning on stderr; a file is only put in place once it unpacked whole and matched its
// checksum. Never throws.
std::vector<InstalledArchive> installSkinArchives(const std::filesystem::path& skinsFolder,
                                                  const SkinArchiveLimits& limits = {});
void installSkins(const std::filesystem::path& skinsFolder);
void installSkins(const std::filesystem::path& skinsFolder, const SkinArchiveLimits& limits);
// The same, telling after each archive it tried the skin name the archive's file name asks
// for, so a caller on another thread can go on with one skin while the others still unpack.
void installSkins(const std::filesystem::path& skinsFolder, const SkinArchiveLimits& limits,
                  const std::function<void(const std::string& skin)>& tried);

} // namespace sorvane
