#pragma once

// The test forum (forum_server.py) as a process of the test: started on a free port of
// 127.0.0.1 and stopped by its PID.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace sorvane::testing {

class ForumServer {
public:
    // Serves the plain files of skinFolder as the skin archive; "held" answers wait for
    // releaseFile.
    ForumServer(const std::filesystem::path& skinFolder, const std::filesystem::path& releaseFile,
                const std::filesystem::path& portFile) {
        const std::string script =
            std::string(SORVANE_SOURCE_DIR) + "/tests/download/forum_server.py";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, portFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const char* argv[] = {"python3", script.c_str(), skinFolder.c_str(), releaseFile.c_str(),
                              nullptr};
        if (posix_spawnp(&pid_, "python3", &actions, nullptr, const_cast<char**>(argv), environ) !=
            0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (pid_ > 0 && port_ == 0 && std::chrono::steady_clock::now() < limit) {
            std::ifstream(portFile) >> port_;
            if (port_ == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    }
    ~ForumServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ForumServer(const ForumServer&) = delete;
    ForumServer& operator=(const ForumServer&) = delete;

    bool running() const { return port_ != 0; }
    // The forum host as the settings file names it.
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string attachment(const std::string& id, const std::string& fileName) const {
        return "http://" + host() + "/forums/viewthread.php?action=attachment&aid=" + id +
               "&fname=" + fileName;
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

} // namespace sorvane::testing
