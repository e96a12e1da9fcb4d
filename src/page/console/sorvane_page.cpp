// sorvane-page: the meter page without a window. Reads commands from standard input, one a
// line; see the README for the commands.

#include "page/page_console.h"

#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

namespace {
constexpr const char* kUsage = "usage: sorvane-page [--folder DIR] < commands\n";
} // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder = std::filesystem::current_path();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--folder") == 0 && i + 1 < argc) {
            folder = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << kUsage;
            return 0;
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    sorvane::PageConsole console(folder, std::cout, std::cerr);
    for (std::string line; std::getline(std::cin, line);) {
        console.run(line);
        std::cout.flush();
    }
    return console.failures() == 0 ? 0 : 1;
}
