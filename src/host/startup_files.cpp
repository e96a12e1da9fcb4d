#include "host/startup_files.h"

#include "platform/font_registration.h"
#include "platform/guarded.h"
#include "platform/resource_writer.h"
#include "skins/skin_installer.h"

#include <utility>

namespace sorvane {

namespace fs = std::filesystem;

namespace {

// The built-in skins: one archive per top-level skin, named in the skins folder as the
// installer expects and in the bundle as it carries them. A first start shows the first name
// in the skin list, so the others' names sort after Brivex.
constexpr std::pair<const char*, const char*> kBuiltInSkinArchives[] = {
    {"Brivex.zip", "BRIVEX.ZIP"}, {"Ember.zip", "EMBER.ZIP"}, {"Studio.zip", "STUDIO.ZIP"}};

void writeEmbeddedResources(const fs::path& skinsFolder) {
    std::error_code error;
    if (fs::exists(skinsFolder, error)) {
        return;
    }
    fs::create_directory(skinsFolder);
    const fs::path font = skinsFolder / "digital-7 (mono).ttf";
    if (writeResource(font, "FONT")) {
        registerFont(font);
    }
    for (const auto& [file, resource] : kBuiltInSkinArchives) {
        writeResource(skinsFolder / file, resource);
    }
}

} // namespace

StartupFiles::StartupFiles(fs::path skinsFolder)
    : skinsFolder_(std::move(skinsFolder)), worker_([this] { run(); }) {}

StartupFiles::~StartupFiles() {
    worker_.join();
}

void StartupFiles::run() {
    guarded("embedded resources", [this] { writeEmbeddedResources(skinsFolder_); });
    guarded("skin installer", [this] {
        installSkins(skinsFolder_, SkinArchiveLimits{},
                     [this](const std::string& skin) { tried(skin); });
    });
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
