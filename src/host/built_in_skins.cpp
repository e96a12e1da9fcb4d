/*
 * Restores skins carried as ZIP resources, using file sizes to tell what is absent or cut short.
 * prepareBuiltInSkin drives the work for one skin: it either writes the whole archive out for the
 * installer, or lists the archive's entries, compares them with the unpacked folder and rewrites
 * only what differs. The listing and the rewriting each open the in-memory archive for themselves,
 * so they share no state beyond the bytes and the list of paths. Failures become warnings and
 * return values, and one bad file does not stop the rest.
 */
#include "host/built_in_skins.h"

#include "platform/atomic_file.h"
#include "platform/resource_writer.h"
#include "skins/skin_installer.h"

#include <zip.h>

#include <cstdio>
#include <optional>
#include <system_error>

namespace sorvane {

namespace fs = std::filesystem;

namespace {

void warn(const fs::path& about, const std::string& why) {
    std::fprintf(stderr, "sorvane: warning: built-in skin file %s: %s\n", about.c_str(),
                 why.c_str());
}

// An archive held in memory, open for reading while the object lives.
class MemoryArchive {
public:
    // The bytes are borrowed, not copied: the 0 tells libzip not to free them, so they must
    // outlive this object.
    explicit MemoryArchive(std::string_view bytes) {
        zip_error_t error;
        zip_error_init(&error);
        if (zip_source_t* source =
                zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error)) {
            archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
            // Only a successful open takes over the source; after a failed one it still belongs to
            // the caller and would leak here.
            if (archive_ == nullptr) {
                zip_source_free(source);
            }
        }
        if (archive_ == nullptr) {
            why_ = zip_error_strerror(&error);
        }
        zip_error_fini(&error);
    }
    ~MemoryArchive() {
        if (archive_ != nullptr) {
            // Discarding frees the handle without trying to write anything back, which suits an
            // archive opened read-only.
            zip_discard(archive_);
        }
    }
    // A copy would discard the same handle a second time.
    MemoryArchive(const MemoryArchive&) = delete;
    MemoryArchive& operator=(const MemoryArchive&) = delete;

    zip_t* get() const { return archive_; }
    const std::string& why() const { return why_; }

private:
    zip_t* archive_ = nullptr;
    std::string why_;
};

// The whole content of one entry, or why it cannot be had.
std::optional<std::string> entryContent(zip_t* archive, const std::string& path, std::string& why) {
    const zip_int64_t index = zip_name_locate(archive, path.c_str(), 0);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (index < 0 || zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        (stat.valid & ZIP_STAT_SIZE) == 0) {
        why = "not in the program's archive";
        return std::nullopt;
    }
    zip_file_t* in = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
    if (in == nullptr) {
        why = zip_strerror(archive);
        return std::nullopt;
    }
    std::string content(stat.size, '\0');
    const zip_int64_t read = zip_fread(in, content.data(), content.size());
    zip_fclose(in);
    // A short read counts as damage too, otherwise the tail of the content would stay filled with
    // zero bytes.
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) {
        why = "the program's archive is damaged";
        return std::nullopt;
    }
    return content;
}

// A link among the folders between the skin folder and the file would carry the write
// elsewhere.
bool throughLink(const fs::path& skinFolder, const fs::path& relative) {
    // For "a/b/c.png" this tests skinFolder/a and then skinFolder/a/b, but neither skinFolder
    // itself nor c.png. A folder that does not exist yet is no link, so it passes and is created
    // later.
    fs::path folder = skinFolder;
    for (const fs::path& part : relative.parent_path()) {
        folder /= part;
        std::error_code error;
        if (fs::is_symlink(folder, error)) {
            return true;
        }
    }
    return false;
}

std::optional<std::uint64_t> sizeOf(const fs::path& file) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error) {
        return std::nullopt;
    }
    return size;
}

} // namespace

std::vector<ArchivedFile> archivedFiles(std::string_view archive) {
    const MemoryArchive open(archive);
    std::vector<ArchivedFile> files;
    if (open.get() == nullptr) {
        std::fprintf(stderr, "sorvane: warning: a built-in skin archive cannot be read: %s\n",
                     open.why().c_str());
        return files;
    }
    const zip_int64_t count = zip_get_num_entries(open.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // An entry without a known name or size cannot be compared with a file on disk, so it is
        // passed over and the others still count.
        if (zip_stat_index(open.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
            (stat.valid & (ZIP_STAT_NAME | ZIP_STAT_SIZE)) != (ZIP_STAT_NAME | ZIP_STAT_SIZE)) {
            continue;
        }
        const std::string_view name = stat.name;
        // Names ending in a slash are folder entries; restoreArchivedFiles creates folders from
        // the paths of the files instead.
        if (!name.empty() && !name.ends_with('/')) {
            files.push_back({std::string(name), stat.size});
        }
    }
    return files;
}

std::vector<std::string> filesMissingFrom(const fs::path& skinFolder,
                                          const std::vector<ArchivedFile>& files) {
    std::vector<std::string> missing;
    for (const ArchivedFile& file : files) {
        const std::optional<std::uint64_t> size = sizeOf(skinFolder / file.path);
        const bool usersSettings = fs::path(file.path).filename() == "user.ini";
        // With 500 bytes archived, a file of 120 bytes is listed, but a user.ini of 120 bytes is
        // not. An absent user.ini is listed like any other file.
        if (!size || (*size != file.size && !usersSettings)) {
            missing.push_back(file.path);
        }
    }
    return missing;
}

bool restoreArchivedFiles(std::string_view archive, const std::vector<std::string>& paths,
                          const fs::path& skinFolder) {
    const MemoryArchive open(archive);
    bool all = true;
    for (const std::string& path : paths) {
        const fs::path target = skinFolder / path;
        std::string why;
        std::optional<std::string> content;
        // An unreadable archive gives every path its own warning; with no paths at all the result
        // is still true.
        if (open.get() == nullptr) {
            why = open.why();
        } else if (throughLink(skinFolder, path)) {
            why = "a link stands where its folder should be";
        } else {
            content = entryContent(open.get(), path, why);
        }
        if (content) {
            std::error_code error;
            fs::create_directories(target.parent_path(), error);
            // Not flushed, as the installer does not flush: an empty file that a power cut
            // leaves is of the wrong size, and the next start writes it again.
            if (!error) {
                error = replaceFile(target, *content, {.mode = {}, .flushToDisk = false});
            }
            if (!error) {
                continue;
            }
            why = "cannot write: " + error.message();
        }
        warn(target, why);
        all = false;
    }
    return all;
}

bool noBuiltInSkinTrace(const fs::path& skinsFolder) {
    for (const BuiltInSkin& skin : kBuiltInSkins) {
        const std::string name(skin.folder);
        std::string installedName = name;
        installedName.append(kInstalledArchiveEnding);
        for (const fs::path& trace :
             {skinsFolder / name, skinsFolder / (name + ".zip"), skinsFolder / installedName}) {
            std::error_code error;
            // The link itself is examined, not its target, so even a dangling link counts as a
            // trace.
            if (fs::exists(fs::symlink_status(trace, error))) {
                return false;
            }
        }
    }
    return true;
}

bool prepareBuiltInSkin(const fs::path& skinsFolder, const BuiltInSkin& skin) {
    const std::string name(skin.folder);
    const fs::path waiting = skinsFolder / (name + ".zip");
    std::error_code error;
    // An archive already waiting settles the matter before the folder is looked at, so no repair
    // is tried alongside a pending installation.
    if (fs::exists(waiting, error)) {
        return true;
    }
    std::string installedName = name;
    installedName.append(kInstalledArchiveEnding);
    const std::optional<std::uint64_t> installedSize = sizeOf(skinsFolder / installedName);
    const fs::path folder = skinsFolder / name;
    if (!fs::is_directory(folder, error)) {
        // Without a folder, an installed archive means the skin was deleted, so nothing is
        // written. Otherwise the result is whether the archive could be written.
        return !installedSize && writeResource(waiting, skin.resource);
    }
    if (installedSize) {
        readResource(skin.resource, [&](std::string_view archive) {
            // Equal size is the whole test for the same archive; with another size, the entry
            // sizes would say nothing about this folder's files.
            if (archive.size() != *installedSize) {
                return;
            }
            const std::vector<std::string> missing =
                filesMissingFrom(folder, archivedFiles(archive));
            if (!missing.empty()) {
                // The result is not needed: failures have been warned about, and files still
                // missing are found again by the next call.
                restoreArchivedFiles(archive, missing, folder);
            }
        });
    }
    // False after a repair as well, since the files went straight into the folder and the
    // installer has nothing to unpack.
    return false;
}

} // namespace sorvane
