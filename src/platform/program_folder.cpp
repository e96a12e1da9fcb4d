#include "platform/program_folder.h"

#include <glib.h>

#include <cstdlib>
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

} // namespace sorvane
