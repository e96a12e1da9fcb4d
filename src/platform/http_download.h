#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sorvane {

// What one download may take. The address comes from the internet, so every bound is firm.
struct HttpDownloadLimits {
    std::uint64_t maxBytes = 64ull * 1024 * 1024;
    std::chrono::milliseconds timeLimit = std::chrono::seconds(60);
    int maxRedirects = 5;
    // Plain http for the first address (a forum on this machine); redirects need https anyway.
    bool allowHttp = false;
};

// Fetches one address into a file, on the main loop: the caller's loop keeps running while the
// body arrives. The body goes to a hidden temporary file beside the target and replaces the
// target only when it arrived whole and passed the check, so a failed or cancelled download
// leaves nothing behind. Destroying the object cancels a running download silently.
class HttpDownload {
public:
    // received bytes so far and the announced size, when the server told it.
    using Progress =
        std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;
    // Empty on success, else what went wrong, as a phrase ("the server answered 404 Not Found").
    using Done = std::function<void(const std::string& problem)>;
    // Looks at the complete temporary file before it takes the target's name; a non-empty
    // answer fails the download with that problem.
    using Check = std::function<std::string(const std::filesystem::path& complete)>;

    HttpDownload(std::string url, std::filesystem::path target, HttpDownloadLimits limits = {});
    ~HttpDownload();
    HttpDownload(const HttpDownload&) = delete;
    HttpDownload& operator=(const HttpDownload&) = delete;

    // Starts the download; done runs once, from the main loop, unless the object goes first.
    void start(Progress progress, Check check, Done done);

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace sorvane
