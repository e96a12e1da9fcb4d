#include "skins/skin_download.h"

#include "platform/ini_file.h"
#include "skins/forum_address.h"
#include "skins/skin_folders.h"
#include "skins/skin_installer.h"

#include <glib.h>

#include <cstdio>
#include <fstream>
#include <system_error>

namespace sorvane {

namespace fs = std::filesystem;

namespace {

// Whether a file starts like a ZIP archive: a local entry, or the end record of an empty one.
bool looksLikeZip(const fs::path& file) {
    char head[4] = {};
    std::ifstream in(file, std::ios::binary);
    in.read(head, sizeof head);
    // Only the bytes really read are compared, so a file that is too short or cannot be opened
    // matches neither signature.
    const std::string signature(head, static_cast<std::size_t>(in.gcount()));
    return signature == std::string("PK\x03\x04", 4) || signature == std::string("PK\x05\x06", 4);
}

// A name from the internet as it may be shown: control characters could steer a terminal.
std::string shown(const std::string& text) {
    // Replaces invalid UTF-8 and returns a new buffer, which is copied and then has to be freed
    // with g_free.
    gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
    std::string out = valid;
    g_free(valid);
    for (char& c : out) {
        // Where char is signed, the bytes of a multi-byte character are negative and would pass
        // for control characters without the cast. "a\nb" becomes "a?b", while accented letters
        // stay.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            c = '?';
        }
    }
    return out;
}

} // namespace

// An install on its own thread; the main loop hears of its end through an idle source.
struct SkinDownload::Install {
    std::string fileName;
    std::vector<InstalledArchive> archives;
    std::thread worker;
    guint ended = 0;
};

SkinDownload::SkinDownload(SkinDownloadHost& host, HttpDownloadLimits limits)
    : host_(host), limits_(limits) {}

SkinDownload::~SkinDownload() {
    if (install_) {
        // The end was not heard yet, so its source is still there to take away.
        install_->worker.join();
        g_source_remove(install_->ended);
    }
}

void SkinDownload::navigationRequested(const std::string& url) {
    const std::string forum = forumHost(host_.settingsFile());
    if (!isAttachmentAddress(url, forum)) {
        host_.loadskins(false);
        return;
    }
    const std::string name = attachmentFileName(url);
    // Checked before anything touches transfer_, which still belongs to the earlier download. The
    // lists are not reloaded here; arrived() does that when the transfer ends.
    if (running()) {
        refuse(name, "another skin is still downloading; try again when it has arrived");
        return;
    }
    std::string problem = skinArchiveNameProblem(name);
    if (problem.empty()) {
        problem = attachmentAddressProblem(url, forum);
    }
    if (!problem.empty()) {
        refuse(name, problem);
        host_.loadskins(false);
        return;
    }
    const std::string fileName = skinArchiveFileName(name);
    HttpDownloadLimits limits = limits_;
    // Decided anew for each download from the forum's host, whatever limits_ holds: only a
    // loopback forum gets it.
    limits.allowHttp = isLoopbackHost(forum);
    url_ = url;
    transfer_ = std::make_unique<HttpDownload>(url, host_.skinsFolder() / fileName, limits);
    host_.showProgress(fileName, 0, std::nullopt);
    // fileName is captured by value because the callbacks can outlive this call. An empty text
    // from the file check means that the file is accepted, just as an empty problem means success
    // in arrived().
    transfer_->start(
        [this, fileName](std::uint64_t received, std::optional<std::uint64_t> total) {
            host_.showProgress(fileName, received, total);
        },
        [](const fs::path& complete) {
            return looksLikeZip(complete) ? std::string()
                                          : std::string("the file is not a ZIP archive");
        },
        [this, fileName](const std::string& problem) { arrived(fileName, problem); });
}

void SkinDownload::cancel() {
    if (transfer_ == nullptr) {
        return;
    }
    transfer_.reset();
    host_.hideProgress();
    std::fprintf(stderr, "sorvane: warning: the download of %s was cancelled\n",
                 shown(url_).c_str());
}

void SkinDownload::refuse(const std::string& fileName, const std::string& problem) {
    std::fprintf(stderr, "sorvane: warning: the skin %s was not downloaded: %s\n",
                 shown(fileName).c_str(), shown(problem).c_str());
    host_.reportFailure(shown(fileName), shown(problem));
}

void SkinDownload::arrived(const std::string& fileName, const std::string& problem) {
    // The transfer has ended; it goes once this call is over.
    std::unique_ptr<HttpDownload> ended = std::move(transfer_);
    host_.hideProgress();
    if (!problem.empty()) {
        // The skin in use stays: the settings are left as they were.
        host_.loadskins(false);
        refuse(fileName, problem);
        return;
    }
    // Unpacking can take long (an archive within the limits may hold thousands of files); the
    // meter must go on meanwhile.
    install_ = std::make_unique<Install>();
    install_->fileName = fileName;
    install_->worker = std::thread([this, install = install_.get(), folder = host_.skinsFolder()] {
        install->archives = installSkinArchives(folder);
        install->ended = g_idle_add(
            [](gpointer self) {
                static_cast<SkinDownload*>(self)->installed();
                return G_SOURCE_REMOVE;
            },
            this);
    });
}

void SkinDownload::installed() {
    install_->worker.join();
    const std::unique_ptr<Install> install = std::move(install_);
    const std::string& fileName = install->fileName;
    InstalledArchive archive;
    for (const InstalledArchive& each : install->archives) {
        if (each.archive == fileName) {
            archive = each;
        }
    }
    const fs::path skins = host_.skinsFolder();
    if (!archive.skin.empty() && holdsSkinFace(skins / archive.skin)) {
        writeini("Startup", "Skin", archive.skin + "\\", host_.settingsFile());
        host_.loadskins(true);
        return;
    }
    // Nothing of an archive without a skin stays for the skin lists to offer: its folder is
    // one the install made, never a skin that was there.
    for (const std::string& made : {archive.skin, archive.installed}) {
        std::error_code error;
        if (!made.empty()) {
            fs::remove_all(skins / made, error);
        }
        if (error) {
            std::fprintf(stderr, "sorvane: warning: cannot remove %s of the skin %s: %s\n",
                         shown(made).c_str(), shown(fileName).c_str(), error.message().c_str());
        }
    }
    host_.loadskins(false);
    refuse(fileName, archive.skin.empty()
                         ? std::string("the archive could not be installed")
                         : std::string("the archive holds no skin (no ") + kSkinFaceImage +
                               " at its top or in its one folder)");
}

} // namespace sorvane
