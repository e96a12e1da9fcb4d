#include "host/startup_files.h"

#include "host/built_in_skins.h"
#include "platform/font_registration.h"
#include "platform/guarded.h"
#include "platform/resource_writer.h"
#include "skins/skin_installer.h"

#include <cstdio>
#include <functional>
#include <system_error>
#include <utility>

namespace sorvane {

namespace fs = std::filesystem;

namespace {

// The skins the program carries, wherever they are missing, and the font with them at a start
// that finds none of them (a first start, or one cut short before it wrote them). Each skin that
// has no archive waiting is told tried at once, so the page, which waits for its default skin only,
// goes on while the others are written and unpacked. False when there is no skins folder.
bool writeBuiltIns(const fs::path& skinsFolder, StartupWrites writes,
                   const std::function<void(const std::string&)>& tried) {
    std::error_code error;
    fs::create_directory(skinsFolder, error);
    if (error) {
        std::fprintf(stderr, "sorvane: warning: cannot create the skins folder %s: %s\n",
                     skinsFolder.c_str(), error.message().c_str());
        return false;
    }
    // Registered once, by the first start: a later one that finds the font file gone leaves
    // the user's fonts alone, and the page carries its own copy for a desktop without it.
    const fs::path font = skinsFolder / "digital-7 (mono).ttf";
    if (writes == StartupWrites::Everything && noBuiltInSkinTrace(skinsFolder) &&
        !fs::exists(font, error) && writeResource(font, "FONT")) {
        registerFont(font);
    }
    for (const BuiltInSkin& skin : kBuiltInSkins) {
        if (!prepareBuiltInSkin(skinsFolder, skin)) {
            tried(std::string(skin.folder));
        }
        if (writes == StartupWrites::DefaultSkinOnly) {
            break;
        }
    }
    return true;
}

} // namespace

StartupFiles::StartupFiles(fs::path skinsFolder, StartupWrites writes)
    : skinsFolder_(std::move(skinsFolder)), writes_(writes), worker_([this] { run(); }) {}

StartupFiles::~StartupFiles() {
    worker_.join();
}

void StartupFiles::run() {
    const auto tell = [this](const std::string& skin) { tried(skin); };
    bool folder = false;
    guarded("embedded resources", [&] { folder = writeBuiltIns(skinsFolder_, writes_, tell); });
    if (folder) {
        guarded("skin installer", [&] { installSkins(skinsFolder_, SkinArchiveLimits{}, tell); });
    }
    const std::lock_guard lock(mutex_);
    done_ = true;
    changed_.notify_all();
}

void StartupFiles::tried(const std::string& skin) {
    const std::lock_guard lock(mutex_);
    tried_.insert(skin);
    changed_.notify_all();
}

void StartupFiles::waitForSkin(const std::string& skin) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_ || tried_.contains(skin); });
}

void StartupFiles::waitForAll() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_; });
}

} // namespace sorvane
