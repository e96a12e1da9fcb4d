#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace sorvane {

// Every file the program replaces is first written under a temporary name beside it and then
// renamed over it, so a reader (or the next start after a crash) sees the old file or the new
// one, never a mix. The temporary names follow one rule: ".sorvane-[<purpose>-]<pid>-<n>.part",
// hidden, naming the process that writes, and never ending in an extension the program reads
// (.zip, .ini, .png, .ttf), so no scan takes a half-written file for a real one.

// The process that wrote a temporary of that name, or nothing for any other name.
std::optional<pid_t> temporaryFileOwner(std::string_view name);

// Removes from the folder the temporaries of writers that died before they finished (the name's
// process no longer runs and nothing holds the file), the earlier releases' namings included
// (whose download temporary names no writer: it goes once nothing holds it and it has not
// changed for an hour). Only regular files of our own naming directly in this folder are
// touched; links are never followed. Returns how many went.
std::size_t removeStaleTemporaries(int folderFd);

// How a finished temporary becomes durable.
struct FinishOptions {
    // Permission bits to give the file; without them a new file gets 0666 less the umask.
    std::optional<mode_t> mode;
    // Forces the data to the disk before the rename may publish it; otherwise a power cut right
    // after the rename can leave an empty file under the final name.
    bool flushToDisk = true;
};

// Whose a file is. A replacement belongs to whoever writes it unless it is handed on.
struct FileOwner {
    uid_t user;
    gid_t group;
};

// One file being written under a temporary name. Steps: create, write (as often as needed),
// finish, commit. A temporary that is never committed is removed when the object goes.
class PendingFile {
public:
    enum class Sweep { StaleTemporaries, None };

    // A temporary in the folder, or in the folder open as folderFd (the object keeps its own
    // duplicate of the descriptor). The folder is first cleared of stale temporaries unless
    // sweep says None. A purpose of lowercase letters ("download") goes into the name, so a
    // look at the folder tells what the file is. On failure the object is false, error() tells
    // why and nothing was made.
    static PendingFile create(const std::filesystem::path& folder, std::string_view purpose = {},
                              Sweep sweep = Sweep::StaleTemporaries);
    static PendingFile createAt(int folderFd, Sweep sweep = Sweep::StaleTemporaries);

    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&& other) noexcept;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();

    // False when create failed.
    explicit operator bool() const { return folderFd_ >= 0; }
    std::error_code error() const { return createError_; }

    // The temporary's full name, for files created in a folder given by path.
    std::filesystem::path path() const { return folder_ / name_; }

    // Appends data; partial writes and interrupted calls are carried on.
    std::error_code write(std::string_view data);
    // Hands the file to another user and group before it is finished, which takes root.
    std::error_code giveTo(const FileOwner& owner);
    // Gives the mode, flushes as asked and closes: the content is complete, still hidden. On
    // failure the temporary is removed.
    std::error_code finish(const FinishOptions& options = {});
    // Renames the temporary over finalName in the same folder (finishing it with the default
    // options first if that was not done) and, for a file finished with flushToDisk, flushes
    // the folder, so the new name is on the disk too. The rename replaces a link planted under
    // the final name instead of writing through it. On failure the temporary is removed.
    std::error_code commit(const std::string& finalName);
    // Drops the temporary.
    void discard();

private:
    PendingFile() = default;
    static PendingFile make(int folderFd, Sweep sweep, std::string_view purpose);
    void reset();

    int folderFd_ = -1;
    int fd_ = -1;
    bool finished_ = false;
    bool flushed_ = false;
    std::string name_;
    std::filesystem::path folder_;
    std::error_code createError_;
};

// Replaces target with content in one call: a temporary beside it, written, given to owner when
// one is named, finished with the options and renamed over target. On failure target is as it
// was and no temporary is left.
std::error_code replaceFile(const std::filesystem::path& target, std::string_view content,
                            const FinishOptions& options = {},
                            const std::optional<FileOwner>& owner = std::nullopt);

} // namespace sorvane
