#include "platform/atomic_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <limits>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = ".sorvane-";
constexpr std::string_view kSuffix = ".part";
// Names collide only with leftovers of an earlier process that had the same PID.
constexpr int kNameAttempts = 100;

std::error_code lastError() {
    return {errno, std::generic_category()};
}

std::optional<std::uint64_t> digits(std::string_view text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

bool isPurpose(std::string_view word) {
    return !word.empty() &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Earlier releases named their temporaries otherwise: the INI writer ".sorvane-ini-<pid>-<n>.tmp",
// the download ".sorvane-download-XXXXXX" (mkstemp's six characters, no writer named).
constexpr std::string_view kOldIniPrefix = ".sorvane-ini-";
constexpr std::string_view kOldIniSuffix = ".tmp";
constexpr std::string_view kOldDownloadPrefix = ".sorvane-download-";
constexpr std::size_t kOldDownloadRandom = 6;
// A download of those releases ended within a minute; one untouched for an hour was abandoned.
constexpr time_t kOldDownloadAge = 60 * 60;

std::optional<pid_t> pidOf(std::string_view digitsText) {
    const auto pid = digits(digitsText);
    if (!pid || *pid == 0 || *pid > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) {
        return std::nullopt;
    }
    return static_cast<pid_t>(*pid);
}

// What a temporary's name holds before its "-<counter>": the name between prefix and suffix,
// without the counter; nothing for a name of another form.
std::optional<std::string_view> beforeCounter(std::string_view name, std::string_view prefix,
                                              std::string_view suffix) {
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) {
        return std::nullopt;
    }
    name.remove_prefix(prefix.size());
    name.remove_suffix(suffix.size());
    const std::size_t counterDash = name.rfind('-');
    if (counterDash == std::string_view::npos || !digits(name.substr(counterDash + 1))) {
        return std::nullopt;
    }
    return name.substr(0, counterDash);
}

std::optional<pid_t> oldIniTemporaryOwner(std::string_view name) {
    const auto pid = beforeCounter(name, kOldIniPrefix, kOldIniSuffix);
    return pid ? pidOf(*pid) : std::nullopt;
}

bool isOldDownloadTemporary(std::string_view name) {
    if (!name.starts_with(kOldDownloadPrefix) ||
        name.size() != kOldDownloadPrefix.size() + kOldDownloadRandom) {
        return false;
    }
    name.remove_prefix(kOldDownloadPrefix.size());
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

bool processGone(pid_t pid) {
    // EPERM means a process of another user runs under that number: not gone.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// The writer holds a lock on its temporary until it is done, so a temporary of a writer whose
// PID this process cannot see (another PID namespace sharing the folder) is left alone too.
// A file left unchanged for less than minimumAge seconds is taken to be still in use.
bool removeIfAbandoned(int folderFd, const char* name, time_t minimumAge = 0) {
    struct stat named {};
    // Looked at before it is opened: opening a device or a FIFO someone gave our naming could
    // have effects of its own.
    if (::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) {
        return false;
    }
    if (minimumAge > 0 && ::time(nullptr) - named.st_mtime < minimumAge) {
        return false;
    }
    const int fd =
        ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat held {};
    bool removed = false;
    if (::fstat(fd, &held) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        removed = ::unlinkat(folderFd, name, 0) == 0;
    }
    ::close(fd);
    return removed;
}

// The new name lives in the folder's own entries: until they reach the disk, a power cut can
// bring back the old file, or none. The rename has happened either way, so a folder that cannot
// be opened for reading (writable but not listable) or flushed is left as the system keeps it.
void flushFolder(int folderFd) {
    const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

std::optional<pid_t> temporaryFileOwner(std::string_view fileName) {
    const auto owner = beforeCounter(fileName, kPrefix, kSuffix);
    if (!owner) {
        return std::nullopt;
    }
    const std::string_view name = *owner;
    const std::size_t purposeDash = name.rfind('-');
    if (purposeDash != std::string_view::npos && !isPurpose(name.substr(0, purposeDash))) {
        return std::nullopt;
    }
    return pidOf(purposeDash == std::string_view::npos ? name : name.substr(purposeDash + 1));
}

std::size_t removeStaleTemporaries(int folderFd) {
    // A listing of its own: closedir closes the descriptor it was given.
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) {
        return 0;
    }
    DIR* listing = ::fdopendir(listFd);
    if (listing == nullptr) {
        ::close(listFd);
        return 0;
    }
    const pid_t self = ::getpid();
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        auto owner = temporaryFileOwner(entry->d_name);
        if (!owner) {
            owner = oldIniTemporaryOwner(entry->d_name);
        }
        if (owner ? *owner != self && processGone(*owner) &&
                        removeIfAbandoned(folderFd, entry->d_name)
                  : isOldDownloadTemporary(entry->d_name) &&
                        removeIfAbandoned(folderFd, entry->d_name, kOldDownloadAge)) {
            ++removed;
        }
    }
    ::closedir(listing);
    return removed;
}

PendingFile PendingFile::create(const fs::path& folder, std::string_view purpose, Sweep sweep) {
    const fs::path where = folder.empty() ? fs::path(".") : folder;
    // A path descriptor: a folder the user may write in but not list still takes the file.
    const int folderFd = ::open(where.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        PendingFile failed;
        failed.createError_ = lastError();
        return failed;
    }
    PendingFile file = make(folderFd, sweep, purpose);
    ::close(folderFd);
    file.folder_ = folder;
    return file;
}

PendingFile PendingFile::createAt(int folderFd, Sweep sweep) {
    return make(folderFd, sweep, {});
}

PendingFile PendingFile::make(int folderFd, Sweep sweep, std::string_view purpose) {
    static std::atomic<unsigned> counter{0};
    PendingFile file;
    file.folderFd_ = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (file.folderFd_ < 0) {
        file.createError_ = lastError();
        return file;
    }
    if (sweep == Sweep::StaleTemporaries) {
        removeStaleTemporaries(file.folderFd_);
    }
    std::string stem = std::string(kPrefix);
    if (isPurpose(purpose)) {
        stem.append(purpose).append("-");
    }
    stem += std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < kNameAttempts && file.fd_ < 0; ++attempt) {
        file.name_ = stem + std::to_string(counter.fetch_add(1)) + std::string(kSuffix);
        file.fd_ = ::openat(file.folderFd_, file.name_.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (file.fd_ < 0 && errno != EEXIST) {
            break;
        }
    }
    if (file.fd_ < 0) {
        file.createError_ = lastError();
        file.name_.clear();
        file.reset();
        return file;
    }
    // Where locks are not supported the PID in the name still guards the file.
    ::flock(file.fd_, LOCK_EX | LOCK_NB);
    return file;
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : folderFd_(std::exchange(other.folderFd_, -1)), fd_(std::exchange(other.fd_, -1)),
      finished_(other.finished_), flushed_(other.flushed_), name_(std::move(other.name_)),
      folder_(std::move(other.folder_)), createError_(other.createError_) {
    other.name_.clear();
}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
    if (this != &other) {
        discard();
        folderFd_ = std::exchange(other.folderFd_, -1);
        fd_ = std::exchange(other.fd_, -1);
        finished_ = other.finished_;
        flushed_ = other.flushed_;
        name_ = std::move(other.name_);
        other.name_.clear();
        folder_ = std::move(other.folder_);
        createError_ = other.createError_;
    }
    return *this;
}

PendingFile::~PendingFile() {
    discard();
}

std::error_code PendingFile::write(std::string_view data) {
    if (fd_ < 0) {
        return std::make_error_code(std::errc::bad_file_descriptor);
    }
    while (!data.empty()) {
        const ssize_t n = ::write(fd_, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return lastError();
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::error_code PendingFile::giveTo(const FileOwner& owner) {
    if (fd_ < 0) {
        return std::make_error_code(std::errc::bad_file_descriptor);
    }
    if (::fchown(fd_, owner.user, owner.group) != 0) {
        return lastError();
    }
    return {};
}

std::error_code PendingFile::finish(const FinishOptions& options) {
    if (fd_ < 0) {
        return std::make_error_code(std::errc::bad_file_descriptor);
    }
    std::error_code error;
    if (options.mode && ::fchmod(fd_, *options.mode) != 0) {
        error = lastError();
    }
    if (!error && options.flushToDisk && ::fsync(fd_) != 0) {
        error = lastError();
    }
    flushed_ = options.flushToDisk;
    if (::close(std::exchange(fd_, -1)) != 0 && !error) {
        error = lastError();
    }
    finished_ = true;
    if (error) {
        discard();
    }
    return error;
}

std::error_code PendingFile::commit(const std::string& finalName) {
    if (!finished_) {
        if (std::error_code error = finish()) {
            return error;
        }
    }
    if (name_.empty()) {
        return std::make_error_code(std::errc::bad_file_descriptor);
    }
    if (::renameat(folderFd_, name_.c_str(), folderFd_, finalName.c_str()) != 0) {
        const std::error_code error = lastError();
        discard();
        return error;
    }
    name_.clear();
    if (flushed_) {
        flushFolder(folderFd_);
    }
    reset();
    return {};
}

void PendingFile::discard() {
    if (fd_ >= 0) {
        ::close(std::exchange(fd_, -1));
    }
    if (!name_.empty()) {
        ::unlinkat(folderFd_, name_.c_str(), 0);
        name_.clear();
    }
    reset();
}

void PendingFile::reset() {
    if (folderFd_ >= 0) {
        ::close(std::exchange(folderFd_, -1));
    }
}

std::error_code replaceFile(const fs::path& target, std::string_view content,
                            const FinishOptions& options, const std::optional<FileOwner>& owner) {
    PendingFile file = PendingFile::create(target.parent_path());
    if (!file) {
        return file.error();
    }
    if (std::error_code error = file.write(content)) {
        return error;
    }
    if (owner) {
        if (std::error_code error = file.giveTo(*owner)) {
            return error;
        }
    }
    if (std::error_code error = file.finish(options)) {
        return error;
    }
    return file.commit(target.filename());
}

} // namespace sorvane
