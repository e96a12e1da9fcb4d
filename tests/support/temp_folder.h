/*
 * Gives a test its own directory under the system's temporary path, created by the constructor and
 * deleted with its contents by the destructor.
 */
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace sorvane::testing {

// A fresh folder, removed again when the object goes.
class TempFolder {
public:
    explicit TempFolder(const std::string& stem = "sorvane-test") {
        static int counter = 0;
        // The PID separates test programs running at once, the counter the objects within one:
        // sorvane-test-4242-0, then sorvane-test-4242-1.
        path_ = std::filesystem::temp_directory_path() /
                (stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // With an error_code a failed removal cannot throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace sorvane::testing
