// The page console's command lines on a page without a window. The input is the script, one
// command a line. A small synthetic skin stands where the page looks for its first skin, so
// frames are cheap. Two commands are tamed here, not in the console: "frame" always writes
// into the scratch folder, and the clock moves at most a second per input, since the page
// draws every frame of the time it is told to pass.
#include "fuzz_support.h"

#include "page/js_values.h"
#include "page/page_console.h"

#include <cairo.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace {

constexpr double kMaxAdvanceMs = 1000;
constexpr int kMaxLines = 64;

void writeImage(const std::filesystem::path& file, int width, int height, double red) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, red, 0.5, 0.25, 1);
    cairo_rectangle(cr, 0, 0, width / 2.0, height);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(surface, file.c_str());
    cairo_surface_destroy(surface);
}

std::filesystem::path programFolder() {
    const std::filesystem::path folder = sorvane::fuzz::scratchFolder() / "program";
    for (const char* skin : {"skins/Brivex", "skins/Brivex/Red"}) {
        const auto skinFolder = folder / skin;
        std::filesystem::create_directories(skinFolder);
        for (const char* face :
             {"Gauge", "GaugeRight", "GaugeHit", "GaugeHitRight", "mask", "maskRight"}) {
            writeImage(skinFolder / (std::string(face) + ".png"), 60, 32, 0.75);
        }
        writeImage(skinFolder / "Needle.png", 2, 30, 0.1);
    }
    writeImage(folder / "playpause.png", 8, 8, 1);
    return folder;
}

// The line as the console is to see it, or nothing to leave it out.
std::optional<std::string> tamed(std::string_view line, double& advanced) {
    std::istringstream words{std::string(line)};
    std::string command;
    std::string argument;
    words >> command >> argument;
    if (command == "frame") {
        return "frame " + (sorvane::fuzz::scratchFolder() / "frame.png").string();
    }
    if (command == "advance") {
        const double ms = sorvane::jsNumber(argument);
        if (std::isfinite(ms) && ms > 0) {
            if (advanced + ms > kMaxAdvanceMs) {
                return std::nullopt;
            }
            advanced += ms;
        }
    }
    return std::string(line);
}

} // namespace

// Fontconfig keeps the fonts pango and cairo use for the life of the process partly as offsets,
// which the leak checker cannot follow; the page tests suppress the same.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    programFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path folder = sorvane::fuzz::scratchFolder() / "program";
    std::ostringstream out;
    std::ostringstream errors;
    sorvane::PageConsole console(folder, out, errors);
    std::string_view script(reinterpret_cast<const char*>(data), size);
    double advanced = 0;
    for (int n = 0; n < kMaxLines && !script.empty(); ++n) {
        const std::size_t end = script.find('\n');
        const std::string_view line = script.substr(0, end);
        script.remove_prefix(end == std::string_view::npos ? script.size() : end + 1);
        if (const auto command = tamed(line, advanced)) {
            console.run(*command);
        }
    }
    return 0;
}
