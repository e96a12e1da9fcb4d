#include "host/form1.h"

#include <gtkmm/main.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// The program folder is the executable's own folder: the page, skins and settings live there.
std::filesystem::path programFolder(const char* argv0) {
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        exe = std::filesystem::absolute(argv0, error);
    }
    return exe.parent_path();
}

} // namespace

int main(int argc, char** argv) {
    // Wayland gives clients no global position and no keep-above; XWayland does.
    setenv("GDK_BACKEND", "x11", 1);
    // Nothing here draws with OpenGL; without this the toolkit loads a GL driver just to pick
    // visuals, which costs the meter more memory than everything else it keeps.
    setenv("GDK_GL", "disable", 0);
    Gtk::Main kit(argc, argv);
    sorvane::Form1 form(programFolder(argv[0]));
    form.load();
    form.show();
    Gtk::Main::run();
    return 0;
}
