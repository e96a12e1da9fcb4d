#include "platform/program_folder.h"

#include <glib.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

namespace sorvane {

namespace fs = std::filesystem;

namespace {

bool installedLayout(const fs::path& executableFolder) {
    if (executableFolder.filename() != "bin") {
        return false;
    }
    std::error_code error;
    return fs::is_directory(executableFolder.parent_path() / "share" / "sorvane", error);
}

// What a run reads from a program folder it cannot write; the skins are linked, not copied.
constexpr const char* kCopiedFiles[] = {"vu.ini", "playpause.png", "prev.png", "next.png"};

// Tried with a file that never gets a name, so the folder is not touched: a read-only file
// system, a folder of another user and a process without the right all answer here. Where the
// file system cannot make such a file, the system is asked instead.
std::error_code cannotWrite(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    if ((errno == EOPNOTSUPP || errno == EISDIR) && ::access(folder.c_str(), W_OK | X_OK) == 0) {
        return {};
    }
    return {errno, std::generic_category()};
}

constexpr std::string_view kStandInPrefix = "sorvane-run-";

// A run ended by a signal (a session's logout) had no time to remove its stand-in; one whose
// process is gone is removed by the next run that needs one.
void removeAbandonedStandIns(const fs::path& temporaryFolder) {
    std::error_code error;
    for (fs::directory_iterator it(temporaryFolder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(kStandInPrefix)) {
            continue;
        }
        const std::string_view rest = std::string_view(name).substr(kStandInPrefix.size());
        int pid = 0;
        const auto [next, parsed] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
        std::error_code ignored;
        if (parsed == std::errc() && next != rest.data() && *next == '-' && pid > 0 &&
            pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH &&
            it->symlink_status(ignored).type() == fs::file_type::directory) {
            fs::remove_all(it->path(), ignored);
        }
    }
}

fs::path makeStandIn(const fs::path& programFolder, const fs::path& temporaryFolder) {
    removeAbandonedStandIns(temporaryFolder);
    std::string name =
        (temporaryFolder / (std::string(kStandInPrefix) + std::to_string(::getpid()) + "-XXXXXX"))
            .string();
    if (::mkdtemp(name.data()) == nullptr) {
        return {};
    }
    const fs::path folder = name;
    // Each file and link on its own: one that cannot be had leaves the rest.
    std::error_code ignored;
    for (const char* file : kCopiedFiles) {
        fs::copy_file(programFolder / file, folder / file, ignored);
    }
    fs::create_directory(folder / "skins", ignored);
    std::error_code error;
    for (fs::directory_iterator it(programFolder / "skins", error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_directory(ignored)) {
            fs::create_directory_symlink(it->path(), folder / "skins" / it->path().filename(),
                                         ignored);
        }
    }
    return folder;
}

} // namespace

fs::path programFolder(const fs::path& executable, const std::optional<std::string>& xdgDataHome,
                       const fs::path& home) {
    const fs::path folder = executable.parent_path();
    // Decided by the layout alone, not by whether the folder is writable: root can write into
    // /usr/bin, and an installed program must still keep its files out of it.
    if (!installedLayout(folder)) {
        return folder;
    }
    return xdgHome(XdgHome::Data, xdgDataHome, home) / "sorvane";
}

fs::path xdgHome(XdgHome kind, const std::optional<std::string>& value, const fs::path& home) {
    if (value && fs::path(*value).is_absolute()) {
        return *value;
    }
    switch (kind) {
    case XdgHome::Data:
        return home / ".local" / "share";
    case XdgHome::Config:
        return home / ".config";
    case XdgHome::Cache:
        break;
    }
    return home / ".cache";
}

fs::path xdgHome(XdgHome kind) {
    const char* name = kind == XdgHome::Data     ? "XDG_DATA_HOME"
                       : kind == XdgHome::Config ? "XDG_CONFIG_HOME"
                                                 : "XDG_CACHE_HOME";
    const char* value = std::getenv(name);
    return xdgHome(kind, value != nullptr ? std::optional<std::string>(value) : std::nullopt,
                   g_get_home_dir());
}

RunFolder prepareRunFolder(const fs::path& programFolder, const fs::path& temporaryFolder) {
    std::error_code error;
    fs::create_directories(programFolder, error);
    if (!error) {
        error = cannotWrite(programFolder);
    }
    if (!error) {
        return {programFolder, true, {}};
    }
    const fs::path standIn = makeStandIn(programFolder, temporaryFolder);
    std::fprintf(stderr,
                 "sorvane: warning: cannot write the folder %s (%s); settings and skins are not "
                 "kept after this run\n",
                 programFolder.c_str(), error.message().c_str());
    return {standIn.empty() ? programFolder : standIn, false, standIn};
}

void endRun(const RunFolder& folder) {
    if (!folder.standIn.empty()) {
        std::error_code ignored;
        fs::remove_all(folder.standIn, ignored);
    }
}

} // namespace sorvane
