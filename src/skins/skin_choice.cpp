#include "skins/skin_choice.h"

#include "page/skin_image.h"
#include "platform/ini_file.h"
#include "platform/message_pump.h"
#include "skins/option_files.h"
#include "skins/skin_folders.h"

#include <glib.h>

#include <cstdio>
#include <system_error>

namespace sorvane {

namespace fs = std::filesystem;

namespace {

constexpr int kPageLoadPatienceMs = 5000;

// Windows-1252 from 0x80 to 0x9F, where it differs from Latin-1; 0 where it leaves a byte
// undefined. From 0xA0 on both are Latin-1, whose bytes are the characters' own numbers.
constexpr char32_t kWesternCodePage80[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t westernCharacter(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) {
        const char32_t mapped = kWesternCodePage80[byte - 0x80];
        return mapped != 0 ? mapped : U'\uFFFD';
    }
    return byte;
}

} // namespace

std::string shownSkinName(std::string_view folderName) {
    std::string shown;
    shown.reserve(folderName.size());
    const char* rest = folderName.data();
    const char* const end = rest + folderName.size();
    while (rest < end) {
        const gchar* valid = nullptr;
        g_utf8_validate(rest, end - rest, &valid);
        shown.append(rest, valid);
        if (valid == end) {
            break;
        }
        gchar character[6];
        const gint length =
            g_unichar_to_utf8(westernCharacter(static_cast<unsigned char>(*valid)), character);
        shown.append(character, static_cast<std::size_t>(length));
        rest = valid + 1;
    }
    return shown;
}

SkinChoice::SkinChoice(MeterWindow& meter, OptionsModel& options)
    : meter_(meter), options_(options) {}

void SkinChoice::loadskins() {
    const auto saved = skinPathSegments(ReadINI("Startup", "Skin", meter_.settingsFile()));
    tops_ = skinFolderNames(meter_.skinsFolder());
    top_ = -1;
    int match = -1;
    for (std::size_t i = 0; i < tops_.size(); ++i) {
        if (tops_[i] == saved.top) {
            match = static_cast<int>(i);
        }
    }
    changed_.emit();
    // Lets a page that is still loading finish, and its completion be handled, before the
    // skin is applied to it: a skin applied too early would leave the page with its
    // defaults. Our page loads at once and its completion is handled from the main loop, so
    // the pending handlers run, and the wait goes on (a few seconds at most) only while the
    // page is not there yet; a fixed wait would only delay the first frame.
    processPendingMessages();
    for (int waited = 0;
         !(meter_.page().isLoaded() && meter_.pageCompleted()) && waited < kPageLoadPatienceMs;
         waited += 20) {
        pumpWait(20);
    }
    if (tops_.empty()) {
        subs_.clear();
        sub_ = -1;
        changed_.emit();
        return;
    }
    top_ = match >= 0 ? match : 0;
    listSubs();
}

void SkinChoice::chooseTop(int index) {
    if (index == top_ || index < 0 || index >= static_cast<int>(tops_.size())) {
        return;
    }
    top_ = index;
    listSubs();
}

void SkinChoice::listSubs() {
    const std::string savedSub =
        skinPathSegments(ReadINI("Startup", "Skin", meter_.settingsFile())).sub;
    subs_ = skinFolderNames(meter_.skinsFolder() / tops_[top_]);
    sub_ = 0;
    for (std::size_t i = 0; i < subs_.size(); ++i) {
        if (!savedSubSkinPending_ && subs_[i] == savedSub) {
            sub_ = static_cast<int>(i) + 1;
        }
    }
    changed_.emit();
    savedSubSkinPending_ = true;
    wearChosen();
}

void SkinChoice::chooseSub(int entry) {
    if (entry == sub_ || entry < 0 || entry > static_cast<int>(subs_.size())) {
        return;
    }
    sub_ = entry;
    changed_.emit();
    wearChosen();
}

void SkinChoice::wearChosen() {
    if (top_ < 0 || sub_ < 0) {
        return;
    }
    const std::string& top = tops_[top_];
    setskin(sub_ == 0 ? top : top + "\\" + subs_[sub_ - 1]);
    meter_.forcevudraw();
}

void SkinChoice::setskin(const std::string& skinPath) {
    currentSkinFolder_ = skinFolderOf(meter_.skinsFolder(), skinPath);
    setPNGdimensions();
    meter_.page().poke("changeskin", "skins\\" + skinPath + "\\");
    loadskinoptions(true);
    meter_.resizeHandling();
    meter_.forcevudraw();
}

void SkinChoice::setPNGdimensions() {
    // A size of 0 would scale the page's gauges to nothing and leave the whole meter blank, so
    // an image the page cannot use leaves the page with the last good size, as a missing one
    // does. The page warns of an image it leaves out; a missing one it passes over in silence,
    // so that is said here.
    const auto imageSize = [this](const char* name) {
        const fs::path file = currentSkinFolder_ / name;
        std::error_code error;
        if (!fs::exists(file, error)) {
            std::fprintf(stderr,
                         "sorvane: warning: %s is missing; the meter keeps the size it had\n",
                         file.c_str());
        }
        return skinImageSize(file);
    };
    PageAccess& page = meter_.page();
    const auto poke = [&page](const char* widthId, const char* heightId, ImageSize size) {
        page.poke(widthId, std::to_string(size.width));
        page.poke(heightId, std::to_string(size.height));
    };
    if (const auto needle = imageSize("Needle.png")) {
        poke("VUPNGnw", "VUPNGnwheight", *needle);
    }
    if (const auto face = imageSize("Gauge.png"); face && faceSizeRefusal(*face) == nullptr) {
        poke("VUPNGgw", "VUPNGgh", *face);
    }
}

void SkinChoice::loadskinoptions(bool user) {
    if (currentSkinFolder_.empty()) {
        return;
    }
    const fs::path file = skinSettingsToRead(currentSkinFolder_, user);
    if (!file.empty()) {
        options_.setAll(readOptions(IniDocument(file), OptionFile::Skin));
    }
}

void SkinChoice::saveskinoptions(bool user, const fs::path& file) {
    if (file.empty() && currentSkinFolder_.empty()) {
        std::fprintf(stderr, "sorvane: warning: no skin is chosen; its settings are not saved\n");
        return;
    }
    IniDocument settings(file.empty() ? skinSettingsFile(currentSkinFolder_, user) : file);
    writeOptions(settings, OptionFile::Skin, options_.options());
    settings.save();
}

} // namespace sorvane
