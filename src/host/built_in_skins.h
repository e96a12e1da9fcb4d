#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// A skin the program carries: the folder its archive unpacks to and the resource holding the
// archive.
struct BuiltInSkin {
    std::string_view folder;
    std::string_view resource;
};

// The first is the page's default. A first start shows the first name in the skin list, so the
// others' names sort after it.
inline constexpr BuiltInSkin kBuiltInSkins[] = {
    {"Brivex", "BRIVEX.ZIP"}, {"Ember", "EMBER.ZIP"}, {"Studio", "STUDIO.ZIP"}};

// One file an archive unpacks: where below the skin folder, and how many bytes.
struct ArchivedFile {
    std::string path;
    std::uint64_t size = 0;
};

// The files of a ZIP archive held in memory, read from its central directory alone, so the
// entries' data is never touched. Empty, after a warning, when it is not an archive.
std::vector<ArchivedFile> archivedFiles(std::string_view archive);

// The archived files a skin folder lacks: absent, or of another size than archived. A user.ini
// the folder has holds the user's settings, whatever its size.
std::vector<std::string> filesMissingFrom(const std::filesystem::path& skinFolder,
                                          const std::vector<ArchivedFile>& files);

// Writes these files of the archive into the skin folder, each appearing only whole. False,
// after one warning line for each, when one could not be written.
bool restoreArchivedFiles(std::string_view archive, const std::vector<std::string>& paths,
                          const std::filesystem::path& skinFolder);

// Whether the skins folder shows nothing of any built-in skin (no folder, no archive, no
// installed archive): then no first start has got as far as writing them.
bool noBuiltInSkinTrace(const std::filesystem::path& skinsFolder);

// Brings one built-in skin to what a start leaves in the skins folder. With neither its folder
// nor an archive of it there (a start cut short before it, an upgrade from a version without
// it), its archive is written for the installer. A folder unpacked from this very archive (its
// installed archive has the archive's size) that lacks files (an unpacking cut short by a full
// disk or a kill) gets them, its user.ini kept. An installed archive without its folder (the
// user deleted the skin) and a folder another archive unpacked are left alone. Decided from the
// folder's listing and file sizes: a whole skin costs no read of its archive's data.
// Returns whether an archive of the skin now waits for the installer.
bool prepareBuiltInSkin(const std::filesystem::path& skinsFolder, const BuiltInSkin& skin);

} // namespace sorvane
