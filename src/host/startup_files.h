#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace sorvane {

// The skins folder made ready on a thread of its own while the window is built: on a first
// start (no skins folder yet) the built-in font and skin archives are written into it, then
// every archive waiting there is unpacked, as at every start. A first start writes and
// unpacks about 13 MB; the page needs only its default skin before it draws, and the skin list
// needs the rest only once the page has loaded.
class StartupFiles {
public:
    explicit StartupFiles(std::filesystem::path skinsFolder);
    ~StartupFiles();
    StartupFiles(const StartupFiles&) = delete;
    StartupFiles& operator=(const StartupFiles&) = delete;

    // Returns once the archive of this skin folder, if one was waiting, has been unpacked (or
    // given up on), or all the work has ended.
    void waitForSkin(const std::string& skin);
    // Returns once all the work has ended.
    void waitForAll();

private:
    void run();
    void tried(const std::string& skin);

    const std::filesystem::path skinsFolder_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::string> tried_;
    bool done_ = false;
    std::thread worker_;
};

} // namespace sorvane
