#pragma once

#include <filesystem>
#include <string>

namespace sorvane {

// The skin forum's own host, where skins are published; the settings file may name another
// ([Download] Forum), with its port when it has one.
inline constexpr const char* kDefaultForumHost = "forum.sorvane.org";

// The forum host as it appears in addresses: the settings file's, or the default.
std::string forumHost(const std::filesystem::path& settingsFile);

// Whether a host (with or without its port) is this machine: the only place where a forum may
// be reached without https.
bool isLoopbackHost(const std::string& host);

// The forum's page that lists the skins.
std::string forumSkinPage(const std::string& host);

// Whether a navigation goes to an attachment of the forum: the host followed by the
// attachment path, found anywhere in the address, case included.
bool isAttachmentAddress(const std::string& url, const std::string& host);

// Everything after the first "fname=" as it stands (no decoding); an address without one
// yields the address from its sixth character on.
std::string attachmentFileName(const std::string& url);

// Why an attachment address may not be fetched ("" when it may): it must really lie on the
// forum host, not merely mention it, and use https unless the forum is on this machine.
std::string attachmentAddressProblem(const std::string& url, const std::string& host);

// Why a file name taken from the internet may not become a skin archive in the skins folder
// ("" when it may): it must be one plain name, at most 255 bytes of text without control
// characters, ending in ".zip" in any case, naming a skin folder the installer would make and
// whose installed archive's name (the skin folder's + "_Installed.zip") fits in 255 bytes too.
std::string skinArchiveNameProblem(const std::string& name);

// The name the archive is saved under: its ending in the lower case the installer looks for.
std::string skinArchiveFileName(const std::string& name);

// The skin path the settings file stores for an archive: its name without its final ".zip"
// and a backslash after it, the skin folder the installer names first.
std::string skinPathOfArchive(const std::string& fileName);

} // namespace sorvane
