#pragma once

#include "platform/http_download.h"
#include "skins/skin_download_host.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace sorvane {

// What the meter does with a navigation request after its page has loaded (a link dropped on
// it or pasted into it): a skin attachment of the forum is downloaded into the skins folder,
// installed and made the current skin; anything else only refreshes the skin lists. The
// download runs on the main loop and the install on a thread of its own, one at a time; the
// meter goes on meanwhile.
class SkinDownload {
public:
    explicit SkinDownload(SkinDownloadHost& host, HttpDownloadLimits limits = {});
    // Waits for an install under way: it is bounded by the archive limits.
    ~SkinDownload();
    SkinDownload(const SkinDownload&) = delete;
    SkinDownload& operator=(const SkinDownload&) = delete;

    void navigationRequested(const std::string& url);
    bool running() const { return transfer_ != nullptr || install_ != nullptr; }
    // Stops a running download; nothing of it stays and nothing changes. An install that has
    // begun goes on to its end.
    void cancel();

private:
    struct Install;

    void refuse(const std::string& fileName, const std::string& problem);
    void arrived(const std::string& fileName, const std::string& problem);
    void installed();

    SkinDownloadHost& host_;
    HttpDownloadLimits limits_;
    std::unique_ptr<HttpDownload> transfer_;
    std::unique_ptr<Install> install_;
    std::string url_;
};

} // namespace sorvane
