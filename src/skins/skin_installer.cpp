#include "skins/skin_installer.h"

#include "platform/atomic_file.h"
#include "skins/skin_folders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace sorvane {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kArchiveSuffix = ".zip";
constexpr std::string_view kInstalledSuffix = "Installed.zip";

// The most of an entry's name a warning quotes: a hostile archive's names run to kilobytes.
constexpr std::size_t kQuotedName = 160;

// Entry names come from the archive and may carry terminal control sequences.
std::string printable(std::string_view text) {
    std::string out(text.substr(0, kQuotedName));
    if (out.size() < text.size()) {
        // Cut before a character's continuation bytes, not through them.
        while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) {
            out.pop_back();
        }
        if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) {
            out.pop_back();
        }
        out += "...";
    }
    for (char& c : out) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            c = '?';
        }
    }
    return out;
}

std::string errnoText(int err) {
    return std::generic_category().message(err);
}

void warn(const std::string& archive, const std::string& message) {
    std::fprintf(stderr, "sorvane: warning: skin archive %s: %s\n", printable(archive).c_str(),
                 message.c_str());
}

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// Opens folder name inside parent, creating it if needed, and refuses a link in its place:
// a link planted inside a skin folder must not carry later writes elsewhere.
Fd openSubfolder(int parent, const std::string& name, std::string& why, bool* created = nullptr) {
    if (::mkdirat(parent, name.c_str(), 0777) == 0) {
        if (created != nullptr) {
            *created = true;
        }
    } else if (errno != EEXIST) {
        why = "cannot create folder " + name + ": " + errnoText(errno);
        return Fd();
    }
    Fd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        int err = errno;
        why = (err == ELOOP || err == ENOTDIR)
                  ? name + " is a link or a file, not a folder"
                  : "cannot open folder " + name + ": " + errnoText(err);
    }
    return fd;
}

struct EntryPath {
    std::vector<std::string> folders; // folders below the skin folder, outermost first
    std::string file;                 // empty for a folder entry
};

// Where an entry lands below the skin folder, or why it may not be extracted. Both separators
// count, since archives made on other systems use backslashes.
std::optional<EntryPath> entryPath(std::string name, bool isFolder, std::string& why) {
    std::replace(name.begin(), name.end(), '\\', '/');
    if (!name.empty() && name.front() == '/') {
        why = "absolute path";
        return std::nullopt;
    }
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t slash = name.find('/', start);
        if (slash == std::string::npos) {
            slash = name.size();
        }
        std::string segment = name.substr(start, slash - start);
        start = slash + 1;
        if (segment.empty() || segment == ".") {
            continue;
        }
        if (segment == "..") {
            why = "path leaves the skin folder";
            return std::nullopt;
        }
        segments.push_back(std::move(segment));
    }
    if (!segments.empty() && segments.front().size() == 2 && segments.front()[1] == ':') {
        why = "absolute path (drive letter)";
        return std::nullopt;
    }
    EntryPath path;
    if (!isFolder) {
        if (segments.empty()) {
            why = "empty name";
            return std::nullopt;
        }
        path.file = std::move(segments.back());
        segments.pop_back();
    }
    path.folders = std::move(segments);
    return path;
}

enum class Outcome { Next, StopArchive };

// A crafted archive can hold thousands of bad entries; past this many the rest are only counted,
// so one archive cannot bury every other message.
constexpr int kEntryWarningsPerArchive = 10;

// What a folder costs the disk beside its entry: one block of a common file system.
constexpr std::uint64_t kFolderBytes = 4096;

// The entries of an archive as they land below the skin folder, each with its index in the
// archive; entries that may not be extracted carry why instead.
struct PlannedEntry {
    zip_uint64_t index = 0;
    std::string name;
    bool isFolder = false;
    std::optional<EntryPath> path;
    std::string why;
};

// The one folder every entry lies in, when it holds the skin's face: what a folder compressed
// as a whole gives. Without it such an archive would land one level too deep, as a skin of
// sub-skins without a face.
std::optional<std::string> wrappingFolder(const std::vector<PlannedEntry>& entries) {
    std::optional<std::string> top;
    bool holdsFace = false;
    for (const PlannedEntry& entry : entries) {
        if (!entry.path) {
            continue;
        }
        const EntryPath& path = *entry.path;
        if (path.folders.empty()) {
            if (!entry.isFolder) {
                return std::nullopt; // a file beside the folder
            }
            continue;
        }
        if (top && *top != path.folders.front()) {
            return std::nullopt;
        }
        top = path.folders.front();
        holdsFace = holdsFace || (path.folders.size() == 1 && path.file == kSkinFaceImage);
    }
    return holdsFace ? top : std::nullopt;
}

class ArchiveExtractor {
public:
    ArchiveExtractor(zip_t* archive, std::string archiveName, int skinsFd, std::string base,
                     const SkinArchiveLimits& limits)
        : archive_(archive), name_(std::move(archiveName)), skinsFd_(skinsFd),
          base_(std::move(base)), limits_(limits) {}

    void run() {
        std::vector<PlannedEntry> entries = plan();
        if (const std::optional<std::string> top = wrappingFolder(entries)) {
            for (PlannedEntry& entry : entries) {
                if (entry.path && !entry.path->folders.empty()) {
                    entry.path->folders.erase(entry.path->folders.begin());
                }
            }
        }
        for (const PlannedEntry& entry : entries) {
            if (used_ >= limits_.maxEntries) {
                warn(name_, "more than " + std::to_string(limits_.maxEntries) +
                                " entries and folders; the rest is not extracted");
                break;
            }
            ++used_;
            if (extractEntry(entry) == Outcome::StopArchive) {
                break;
            }
        }
        if (skipped_ > kEntryWarningsPerArchive) {
            warn(name_,
                 std::to_string(skipped_ - kEntryWarningsPerArchive) + " more entries skipped");
        }
        // An archive that yielded nothing must not leave an empty skin for the skin lists to
        // show; removing a folder only succeeds while it is empty.
        if (createdRoot_) {
            root_.reset();
            ::unlinkat(skinsFd_, base_.c_str(), AT_REMOVEDIR);
        }
    }

private:
    // Names and kinds of the entries within the bound, read before anything is written: where
    // they land depends on all of them.
    std::vector<PlannedEntry> plan() {
        const zip_int64_t count = zip_get_num_entries(archive_, 0);
        const auto planned = std::min<std::uint64_t>(
            count < 0 ? 0 : static_cast<std::uint64_t>(count), limits_.maxEntries + 1);
        std::vector<PlannedEntry> entries;
        entries.reserve(static_cast<std::size_t>(planned));
        for (zip_uint64_t index = 0; index < planned; ++index) {
            PlannedEntry entry;
            entry.index = index;
            const char* rawName = zip_get_name(archive_, index, 0);
            if (rawName == nullptr) {
                entry.why = "unreadable entry name: " + std::string(zip_strerror(archive_));
                entries.push_back(std::move(entry));
                continue;
            }
            entry.name = rawName;
            zip_uint8_t opsys = 0;
            zip_uint32_t attributes = 0;
            bool unixFolder = false;
            if (zip_file_get_external_attributes(archive_, index, 0, &opsys, &attributes) == 0 &&
                opsys == ZIP_OPSYS_UNIX) {
                const mode_t type = (attributes >> 16) & S_IFMT;
                if (type == S_IFLNK) {
                    entry.why = "symbolic link";
                }
                unixFolder = type == S_IFDIR;
            }
            entry.isFolder = unixFolder || entry.name.ends_with('/') || entry.name.ends_with('\\');
            if (entry.why.empty()) {
                entry.path = entryPath(entry.name, entry.isFolder, entry.why);
            }
            entries.push_back(std::move(entry));
        }
        return entries;
    }

    Outcome extractEntry(const PlannedEntry& entry) {
        if (!entry.path) {
            return skipEntry(entry.name, entry.why);
        }
        const EntryPath& path = *entry.path;
        const std::size_t depth = path.folders.size() + (entry.isFolder ? 0 : 1);
        if (depth > kDeepestSkinFolder + 1) {
            return skipEntry(entry.name, "deeper than " + std::to_string(kDeepestSkinFolder) +
                                             " folders below the skin folder");
        }
        std::string why;
        Fd dir = openFolders(path.folders, entry.name, why);
        if (overBound_) {
            return Outcome::StopArchive;
        }
        if (!dir.valid()) {
            return skipEntry(entry.name, why);
        }
        if (entry.isFolder) {
            return Outcome::Next;
        }
        return writeFile(entry.index, entry.name, dir.get(), path.file);
    }

    Outcome skipEntry(const std::string& entryName, const std::string& why) {
        if (++skipped_ <= kEntryWarningsPerArchive) {
            warn(name_, "skipped entry '" + printable(entryName) + "': " + why);
        }
        return Outcome::Next;
    }

    void warnTooBig(const std::string& entryName) {
        warn(name_, "unpacks to more than " + std::to_string(limits_.maxTotalBytes) +
                        " bytes; stopped at entry '" + printable(entryName) + "'");
    }

    // Whether one more folder fits the limits; past them the archive stops.
    bool roomForFolder(const std::string& entryName) {
        if (used_ >= limits_.maxEntries) {
            warn(name_, "more than " + std::to_string(limits_.maxEntries) +
                            " entries and folders; stopped at entry '" + printable(entryName) +
                            "'");
        } else if (totalBytes_ + kFolderBytes > limits_.maxTotalBytes) {
            warnTooBig(entryName);
        } else {
            return true;
        }
        overBound_ = true;
        return false;
    }

    Fd openFolders(const std::vector<std::string>& folders, const std::string& entryName,
                   std::string& why) {
        if (!root_.valid()) {
            root_ = openSubfolder(skinsFd_, base_, why, &createdRoot_);
            if (!root_.valid()) {
                return Fd();
            }
        }
        Fd current(::dup(root_.get()));
        for (const auto& folder : folders) {
            if (!current.valid()) {
                break;
            }
            const bool known =
                ::faccessat(current.get(), folder.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0;
            if (!known && !roomForFolder(entryName)) {
                return Fd();
            }
            bool created = false;
            current = openSubfolder(current.get(), folder, why, &created);
            if (created) {
                ++used_;
                totalBytes_ += kFolderBytes;
            }
        }
        return current;
    }

    Outcome writeFile(zip_uint64_t index, const std::string& entryName, int dir,
                      const std::string& fileName) {
        auto skip = [&](const std::string& why) { return skipEntry(entryName, why); };
        // Unpack under a temporary name and rename only a complete, checked file: a corrupt or
        // oversized entry never replaces a good file, and renaming replaces a link planted under
        // the final name instead of writing through it. An archive writes many files into one
        // folder; looking for stale temporaries once per folder is enough.
        struct stat folder {};
        const bool firstInFolder = ::fstat(dir, &folder) != 0 ||
                                   sweptFolders_.emplace(folder.st_dev, folder.st_ino).second;
        PendingFile out = PendingFile::createAt(
            dir, firstInFolder ? PendingFile::Sweep::StaleTemporaries : PendingFile::Sweep::None);
        if (!out) {
            return skip("cannot create a file: " + out.error().message());
        }

        zip_file_t* in = zip_fopen_index(archive_, index, 0);
        if (in == nullptr) {
            return skip(std::string("cannot read: ") + zip_strerror(archive_));
        }
        std::uint64_t written = 0;
        std::string failure;
        bool overBound = false;
        std::vector<char> buffer(64 * 1024);
        for (;;) {
            zip_int64_t n = zip_fread(in, buffer.data(), buffer.size());
            if (n < 0) {
                failure = std::string("corrupt data: ") + zip_file_strerror(in);
                break;
            }
            if (n == 0) {
                break;
            }
            auto size = static_cast<std::uint64_t>(n);
            if (totalBytes_ + size > limits_.maxTotalBytes) {
                overBound = true;
                break;
            }
            if (std::error_code error =
                    out.write(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
                failure = "cannot write: " + error.message();
                break;
            }
            totalBytes_ += size;
            written += size;
        }
        if (zip_fclose(in) != 0 && failure.empty() && !overBound) {
            failure = "corrupt data";
        }
        if (overBound) {
            warnTooBig(entryName);
            return Outcome::StopArchive;
        }
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (failure.empty() && zip_stat_index(archive_, index, 0, &stat) == 0 &&
            (stat.valid & ZIP_STAT_SIZE) != 0 && stat.size != written) {
            failure = "size does not match the archive's record";
        }
        // Not flushed: a flush costs milliseconds per entry, which an archive of thousands of
        // small files would turn into a start that hangs for seconds.
        if (failure.empty()) {
            if (std::error_code error = out.finish({.mode = {}, .flushToDisk = false})) {
                failure = "cannot write: " + error.message();
            } else if (std::error_code renamed = out.commit(fileName)) {
                failure = "cannot put in place: " + renamed.message();
            }
        }
        if (!failure.empty()) {
            return skip(failure);
        }
        return Outcome::Next;
    }

    zip_t* archive_;
    std::string name_;
    int skinsFd_;
    std::string base_;
    const SkinArchiveLimits& limits_;
    Fd root_;
    std::set<std::pair<dev_t, ino_t>> sweptFolders_;
    bool createdRoot_ = false;
    bool overBound_ = false;
    std::uint64_t used_ = 0;
    std::uint64_t totalBytes_ = 0;
    int skipped_ = 0;
};

bool validSkinName(const std::string& name) {
    return !name.empty() && name != "." && name != "..";
}

std::string installedNameOf(const std::string& skin) {
    // Appended, not joined to a temporary: GCC 12 takes that for an overlapping copy.
    std::string installed = skin;
    return installed.append(kInstalledArchiveEnding);
}

// Whether nothing of that name is in the folder; a name that cannot be looked at is taken.
bool freeInFolder(const fs::path& folder, const std::string& name) {
    struct stat info {};
    return ::lstat((folder / name).c_str(), &info) != 0 && errno == ENOENT;
}

// Enough for every copy a user keeps of one skin; past it the archive waits for a free name.
constexpr int kMostCopiesOfASkin = 1000;

// The first name from base on under which neither a skin folder nor an installed archive is
// there yet: an install never writes into a skin that exists, nor replaces its archive.
std::optional<std::string> freeSkinName(const fs::path& skinsFolder, const std::string& base) {
    for (int copy = 1; copy <= kMostCopiesOfASkin; ++copy) {
        std::string name = base;
        if (copy > 1) {
            name.append(" (").append(std::to_string(copy)).append(")");
        }
        if (freeInFolder(skinsFolder, name) && freeInFolder(skinsFolder, installedNameOf(name))) {
            return name;
        }
    }
    return std::nullopt;
}

void extract(const fs::path& archiveFile, int skinsFd, const std::string& archiveName,
             const std::string& skin, const SkinArchiveLimits& limits) {
    int error = 0;
    zip_t* archive = zip_open(archiveFile.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, error);
        warn(archiveName, std::string("cannot open: ") + zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        return;
    }
    ArchiveExtractor(archive, archiveName, skinsFd, skin, limits).run();
    zip_discard(archive);
}

// Gives the archive the installed name of this skin, which nothing holds yet; false after a
// warning when it cannot have it.
bool markInstalled(const fs::path& skinsFolder, const std::string& archiveName,
                   const std::string& installedName) {
    std::error_code ec;
    fs::rename(skinsFolder / archiveName, skinsFolder / installedName, ec);
    if (ec) {
        warn(archiveName, "cannot rename to " + printable(installedName) + ": " + ec.message() +
                              "; not extracted");
        return false;
    }
    return true;
}

// Installs one archive of the skins folder; skinsFd is that folder, open.
InstalledArchive installArchive(const fs::path& skinsFolder, int skinsFd, const std::string& name,
                                const SkinArchiveLimits& limits) {
    InstalledArchive result{.archive = name, .skin = {}, .installed = {}};
    const std::string base = archiveSkinName(name);
    if (!validSkinName(base)) {
        warn(name, "its name leaves no skin folder name; not extracted");
        // Renamed all the same, so it is not met again at every start.
        if (freeInFolder(skinsFolder, installedNameOf(base)) &&
            markInstalled(skinsFolder, name, installedNameOf(base))) {
            result.installed = installedNameOf(base);
        }
        return result;
    }
    const std::optional<std::string> skin = freeSkinName(skinsFolder, base);
    if (!skin) {
        warn(name, "every name from " + printable(base) + " to " + printable(base) + " (" +
                       std::to_string(kMostCopiesOfASkin) + ") is taken; not extracted");
        return result;
    }
    // Marked before it is unpacked: an archive that kept its name would be unpacked again at
    // every start, over the settings the user has since given the skin.
    if (!markInstalled(skinsFolder, name, installedNameOf(*skin))) {
        return result;
    }
    result.installed = installedNameOf(*skin);
    if (skinsFd < 0) {
        warn(name, "cannot open the skins folder: " + errnoText(errno));
        return result;
    }
    result.skin = *skin;
    extract(skinsFolder / result.installed, skinsFd, name, *skin, limits);
    return result;
}

std::vector<InstalledArchive>
installAll(const fs::path& skinsFolder, const SkinArchiveLimits& limits,
           const std::function<void(const InstalledArchive&)>& tried) {
    std::vector<InstalledArchive> results;
    try {
        std::vector<std::string> archives;
        std::error_code ec;
        for (fs::directory_iterator it(skinsFolder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            // A link named like an archive is not a plain file of the folder.
            if (!it->is_symlink(typeError) && it->is_regular_file(typeError)) {
                std::string name = it->path().filename().string();
                if (name.ends_with(kArchiveSuffix) && !name.ends_with(kInstalledSuffix)) {
                    archives.push_back(std::move(name));
                }
            }
        }
        if (ec) {
            std::fprintf(stderr, "sorvane: warning: cannot list skins folder %s: %s\n",
                         skinsFolder.c_str(), ec.message().c_str());
            return results;
        }
        if (archives.empty()) {
            return results;
        }
        std::sort(archives.begin(), archives.end());
        Fd skinsFd(::open(skinsFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        for (const auto& name : archives) {
            results.push_back(installArchive(skinsFolder, skinsFd.get(), name, limits));
            if (tried) {
                tried(results.back());
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sorvane: warning: skin installer stopped: %s\n", e.what());
    }
    return results;
}

} // namespace

std::string archiveSkinName(std::string_view archiveFileName) {
    if (archiveFileName.ends_with(kArchiveSuffix)) {
        archiveFileName.remove_suffix(kArchiveSuffix.size());
    }
    return std::string(archiveFileName);
}

std::vector<InstalledArchive> installSkinArchives(const fs::path& skinsFolder,
                                                  const SkinArchiveLimits& limits) {
    return installAll(skinsFolder, limits, {});
}

void installSkins(const fs::path& skinsFolder) {
    installSkins(skinsFolder, SkinArchiveLimits{});
}

void installSkins(const fs::path& skinsFolder, const SkinArchiveLimits& limits) {
    installAll(skinsFolder, limits, {});
}

void installSkins(const fs::path& skinsFolder, const SkinArchiveLimits& limits,
                  const std::function<void(const std::string& skin)>& tried) {
    installAll(skinsFolder, limits, [&](const InstalledArchive& archive) {
        if (tried) {
            tried(archiveSkinName(archive.archive));
        }
    });
}

} // namespace sorvane
