#pragma once

#include "platform/http_download.h"
#include "skins/skin_download_host.h"

#include <memory>
#include <string>

namespace sorvane {

// What the meter does with a navigation request after its page has loaded (a link dropped on
// it or pasted into it): a skin attachment of the forum is downloaded into the skins folder,
// installed and made the current skin; anything else only refreshes the skin lists. The
// download runs on the main loop, one at a time; the meter goes on meanwhile.
class SkinDownload {
public:
    explicit SkinDownload(SkinDownloadHost& host, HttpDownloadLimits limits = {});

    void navigationRequested(const std::string& url);
    bool running() const { return transfer_ != nullptr; }
    // Stops a running download; nothing of it stays and nothing changes.
    void cancel();

private:
    void refuse(const std::string& fileName, const std::string& problem);
    void arrived(const std::string& fileName, const std::string& problem);

    SkinDownloadHost& host_;
    HttpDownloadLimits limits_;
    std::unique_ptr<HttpDownload> transfer_;
    std::string url_;
};

} // namespace sorvane
