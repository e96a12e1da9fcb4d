#include "platform/program_folder.h"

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

} // namespace

fs::path programFolder(const fs::path& executable, const std::optional<std::string>& xdgDataHome,
                       const fs::path& home) {
    const fs::path folder = executable.parent_path();
    // Decided by the layout alone, not by whether the folder is writable: root can write into
    // /usr/bin, and an installed program must still keep its files out of it.
    if (!installedLayout(folder)) {
        return folder;
    }
    if (xdgDataHome && fs::path(*xdgDataHome).is_absolute()) {
        return fs::path(*xdgDataHome) / "sorvane";
    }
    return home / ".local" / "share" / "sorvane";
}

} // namespace sorvane
