#include "skins/skin_installer.h"

#include "platform/atomic_file.h"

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

// Entry names come from the archive and may carry terminal control sequences.
std::string printable(std::string_view text) {
    std::string out(text);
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

class ArchiveExtractor {
public:
    ArchiveExtractor(zip_t* archive, std::string archiveName, int skinsFd, std::string base,
                     const SkinArchiveLimits& limits)
        : archive_(archive), name_(std::move(archiveName)), skinsFd_(skinsFd),
          base_(std::move(base)), limits_(limits) {}

    void run() {
        zip_int64_t count = zip_get_num_entries(archive_, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            if (static_cast<std::uint64_t>(i) >= limits_.maxEntries) {
                warn(name_, "more than " + std::to_string(limits_.maxEntries) +
                                " entries; the rest is not extracted");
                break;
            }
            if (entry(static_cast<zip_uint64_t>(i)) == Outcome::StopArchive) {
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
    Outcome entry(zip_uint64_t index) {
        const char* rawName = zip_get_name(archive_, index, 0);
        if (rawName == nullptr) {
            warn(name_, "unreadable entry name: " + std::string(zip_strerror(archive_)));
            return Outcome::Next;
        }
        const std::string entryName = rawName;
        auto skip = [&](const std::string& why) { return skipEntry(entryName, why); };

        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        bool unixFolder = false;
        if (zip_file_get_external_attributes(archive_, index, 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            const mode_t type = (attributes >> 16) & S_IFMT;
            if (type == S_IFLNK) {
                return skip("symbolic link");
            }
            unixFolder = type == S_IFDIR;
        }
        const bool isFolder = unixFolder || entryName.ends_with('/') || entryName.ends_with('\\');

        std::string why;
        std::optional<EntryPath> path = entryPath(entryName, isFolder, why);
        if (!path) {
            return skip(why);
        }
        Fd dir = openFolders(path->folders, why);
        if (!dir.valid()) {
            return skip(why);
        }
        if (isFolder) {
            return Outcome::Next;
        }
        return writeFile(index, entryName, dir.get(), path->file);
    }

    Outcome skipEntry(const std::string& entryName, const std::string& why) {
        if (++skipped_ <= kEntryWarningsPerArchive) {
            warn(name_, "skipped entry '" + printable(entryName) + "': " + why);
        }
        return Outcome::Next;
    }

    Fd openFolders(const std::vector<std::string>& folders, std::string& why) {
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
            current = openSubfolder(current.get(), folder, why);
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
            warn(name_, "unpacks to more than " + std::to_string(limits_.maxTotalBytes) +
                            " bytes; stopped at entry '" + printable(entryName) + "'");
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
    std::uint64_t totalBytes_ = 0;
    int skipped_ = 0;
};

// The archive's name with every ".zip" removed.
std::string baseName(std::string name) {
    for (std::size_t at; (at = name.find(kArchiveSuffix)) != std::string::npos;) {
        name.erase(at, kArchiveSuffix.size());
    }
    return name;
}

void extract(const fs::path& archiveFile, int skinsFd, const std::string& archiveName,
             const std::string& base, const SkinArchiveLimits& limits) {
    if (base.empty() || base == "." || base == "..") {
        warn(archiveName, "its name leaves no skin folder name; not extracted");
        return;
    }
    int error = 0;
    zip_t* archive = zip_open(archiveFile.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, error);
        warn(archiveName, std::string("cannot open: ") + zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        return;
    }
    ArchiveExtractor(archive, archiveName, skinsFd, base, limits).run();
    zip_discard(archive);
}

// The archive under its installed name, or nothing (after a warning) when it cannot have it.
std::optional<fs::path> markInstalled(const fs::path& skinsFolder, const std::string& archiveName,
                                      const std::string& base) {
    // Appended, not joined to a temporary: GCC 12 takes that for an overlapping copy.
    std::string installedName = base;
    installedName.append(kInstalledArchiveEnding);
    const fs::path installed = skinsFolder / installedName;
    std::error_code ec;
    fs::remove(installed, ec);
    if (ec) {
        warn(archiveName, "cannot remove the old " + printable(installed.filename().string()) +
                              ": " + ec.message() + "; not extracted");
        return std::nullopt;
    }
    fs::rename(skinsFolder / archiveName, installed, ec);
    if (ec) {
        warn(archiveName, "cannot rename to " + printable(installed.filename().string()) + ": " +
                              ec.message() + "; not extracted");
        return std::nullopt;
    }
    return installed;
}

} // namespace

void installSkins(const fs::path& skinsFolder) {
    installSkins(skinsFolder, SkinArchiveLimits{});
}

void installSkins(const fs::path& skinsFolder, const SkinArchiveLimits& limits) {
    installSkins(skinsFolder, limits, {});
}

void installSkins(const fs::path& skinsFolder, const SkinArchiveLimits& limits,
                  const std::function<void(const std::string& skin)>& tried) {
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
            return;
        }
        if (archives.empty()) {
            return;
        }
        std::sort(archives.begin(), archives.end());
        Fd skinsFd(::open(skinsFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        for (const auto& name : archives) {
            const std::string base = baseName(name);
            // Marked before it is unpacked: an archive that kept its name would be unpacked
            // again at every start, over the settings the user has since given the skin.
            if (const std::optional<fs::path> installed = markInstalled(skinsFolder, name, base)) {
                if (skinsFd.valid()) {
                    extract(*installed, skinsFd.get(), name, base, limits);
                } else {
                    warn(name, "cannot open the skins folder: " + errnoText(errno));
                }
            }
            if (tried) {
                tried(base);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sorvane: warning: skin installer stopped: %s\n", e.what());
    }
}

} // namespace sorvane
