#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace sorvane {

// What a start writes of the program's own files into the skins folder.
enum class StartupWrites {
    // The font and every built-in skin that is missing, into a folder kept from run to run.
    Everything,
    // The default skin alone, into a folder that goes with the run: nothing of the rest would
    // be kept.
    DefaultSkinOnly,
};

// The skins folder made ready on a thread of its own while the window is built: at every
// start the built-in font and skins are brought back where they are missing or were cut short
// (see prepareBuiltInSkin), then every archive waiting there is unpacked. A first start writes
// and unpacks about 13 MB; the page needs only its default skin before it draws, and the skin
// list needs the rest only once the page has loaded.
class StartupFiles {
public:
    explicit StartupFiles(std::filesystem::path skinsFolder,
                          StartupWrites writes = StartupWrites::Everything);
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
    const StartupWrites writes_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::string> tried_;
    bool done_ = false;
    std::thread worker_;
};

} // namespace sorvane
