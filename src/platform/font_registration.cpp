#include "platform/font_registration.h"

#include "platform/program_folder.h"

#include <cstdio>
#include <system_error>

namespace sorvane {

bool registerFont(const std::filesystem::path& fontFile) {
    namespace fs = std::filesystem;
    const fs::path folder = xdgHome(XdgHome::Data) / "fonts" / "sorvane";
    std::error_code error;
    fs::create_directories(folder, error);
    if (!error) {
        fs::copy_file(fontFile, folder / fontFile.filename(), fs::copy_options::overwrite_existing,
                      error);
    }
    if (error) {
        std::fprintf(stderr, "sorvane: warning: cannot register font %s: %s\n", fontFile.c_str(),
                     error.message().c_str());
        return false;
    }
    return true;
}

} // namespace sorvane
