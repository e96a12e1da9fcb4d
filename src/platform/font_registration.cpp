#include "platform/font_registration.h"

#include "platform/atomic_file.h"
#include "platform/program_folder.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

namespace sorvane {

bool registerFont(const std::filesystem::path& fontFile) {
    namespace fs = std::filesystem;
    const fs::path folder = xdgHome(XdgHome::Data) / "fonts" / "sorvane";
    std::error_code error;
    fs::create_directories(folder, error);
    if (!error) {
        // Replaced whole, never rewritten in place: every program on the desktop that draws
        // with the font maps the file, and one truncated under it dies of a bus error.
        std::ifstream in(fontFile, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        error = in ? replaceFile(folder / fontFile.filename(), bytes.str())
                   : std::make_error_code(std::errc::io_error);
    }
    if (error) {
        std::fprintf(stderr, "sorvane: warning: cannot register font %s: %s\n", fontFile.c_str(),
                     error.message().c_str());
        return false;
    }
    return true;
}

} // namespace sorvane
