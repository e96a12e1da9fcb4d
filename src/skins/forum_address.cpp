/*
 * Decides which addresses count as skin downloads from the forum and which file names may become
 * archives on disk. The host from forumHost feeds the page address, the attachment test and the
 * address check. The name cut out by attachmentFileName then goes to skinArchiveNameProblem, which
 * normalizes its ending and derives the skin path before judging them. The two checks return a
 * reason, or an empty string for acceptance. No state is kept between calls.
 */
#include "skins/forum_address.h"

#include "platform/ini_file.h"
#include "skins/skin_installer.h"

#include <gio/gio.h>

#include <algorithm>
#include <string_view>

namespace sorvane {

namespace {

constexpr std::string_view kAttachmentPath = "/forums/viewthread.php?action=attachment";
constexpr std::string_view kFileNameKey = "fname=";
constexpr std::string_view kArchiveEnding = ".zip";
constexpr std::string_view kInstalledEnding = "installed.zip";
// The longest file name Linux file systems take.
constexpr std::size_t kLongestName = 255;

// Changes ASCII letters only, whatever the locale, so UTF-8 bytes and the length stay as they
// were.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(g_ascii_tolower(c)); });
    return out;
}

bool endsWith(std::string_view text, std::string_view ending) {
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the ending.
    return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

// The host without its port; an IPv6 address loses its brackets.
std::string hostName(const std::string& host) {
    if (!host.empty() && host.front() == '[') {
        // "[::1]:8080" gives "::1"; without a closing bracket, everything after the first one is
        // taken.
        const auto close = host.find(']');
        return host.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    // A single colon starts a port, so "localhost:8080" gives "localhost". Two or more mean a bare
    // IPv6 address such as "::1", kept whole.
    const auto colon = host.find(':');
    return colon != std::string::npos && host.find(':', colon + 1) == std::string::npos
               ? host.substr(0, colon)
               : host;
}

} // namespace

std::string forumHost(const std::filesystem::path& settingsFile) {
    const std::string stored = ReadINI("Download", "Forum", settingsFile);
    return stored.empty() ? kDefaultForumHost : stored;
}

bool isLoopbackHost(const std::string& host) {
    const std::string name = hostName(host);
    if (lower(name) == "localhost") {
        return true;
    }
    // Parses literal addresses only and looks nothing up: a name other than localhost yields null
    // and counts as remote.
    GInetAddress* address = g_inet_address_new_from_string(name.c_str());
    const bool loopback = address != nullptr && g_inet_address_get_is_loopback(address);
    if (address != nullptr) {
        g_object_unref(address);
    }
    return loopback;
}

std::string forumSkinPage(const std::string& host) {
    return std::string(isLoopbackHost(host) ? "http://" : "https://") + host +
           "/forums/forumdisplay.php?fid=23";
}

bool isAttachmentAddress(const std::string& url, const std::string& host) {
    // Only recognizes a download; whether it may be fetched is for attachmentAddressProblem to
    // decide.
    return url.find(host + std::string(kAttachmentPath)) != std::string::npos;
}

std::string attachmentFileName(const std::string& url) {
    const auto at = url.find(kFileNameKey);
    if (at != std::string::npos) {
        return url.substr(at + kFileNameKey.size());
    }
    // The length test keeps substr from throwing on an address shorter than five characters.
    return url.size() > 5 ? url.substr(5) : std::string();
}

std::string attachmentAddressProblem(const std::string& url, const std::string& host) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr || g_uri_get_host(uri) == nullptr) {
        if (uri != nullptr) {
            g_uri_unref(uri);
        }
        return "the address cannot be read";
    }
    const std::string scheme = lower(g_uri_get_scheme(uri));
    std::string authority = g_uri_get_host(uri);
    // GLib returns an IPv6 host without brackets; they go back on so that it compares equal to a
    // host written as "[::1]:8080".
    if (authority.find(':') != std::string::npos) {
        authority = "[" + authority + "]";
    }
    if (g_uri_get_port(uri) != -1) {
        // Not ":" + a temporary: GCC 12 takes that for an overlapping copy (-Wrestrict).
        authority.append(":").append(std::to_string(g_uri_get_port(uri)));
    }
    const bool hasUser = g_uri_get_userinfo(uri) != nullptr;
    // The URI owns its strings, so scheme, authority and the user flag are taken before this
    // release.
    g_uri_unref(uri);
    if (hasUser || lower(authority) != lower(host)) {
        return "the address is not on the forum's host " + host;
    }
    if (scheme != "https" && !(scheme == "http" && isLoopbackHost(host))) {
        return "the address is not an https address";
    }
    return "";
}

std::string skinArchiveNameProblem(const std::string& name) {
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) {
        return "the file name \"" + name + "\" contains a folder separator";
    }
    if (name.find("..") != std::string::npos) {
        return "the file name \"" + name + "\" contains \"..\"";
    }
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and pass
    // for control characters.
    const bool control = std::any_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
    if (control || !g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) {
        // Not repeated: the name could carry terminal control sequences.
        return "the file name contains control characters or is not text";
    }
    if (name.size() > kLongestName) {
        return "the file name is longer than " + std::to_string(kLongestName) + " bytes";
    }
    if (!endsWith(lower(name), kArchiveEnding)) {
        return "the file \"" + name + "\" is not a ZIP archive (its name does not end in .zip)";
    }
    if (endsWith(lower(name), kInstalledEnding)) {
        return "the file name \"" + name + "\" ends like an installed archive";
    }
    if (skinPathOfArchive(skinArchiveFileName(name)) == "\\") {
        return "the file name \"" + name + "\" names no skin";
    }
    // Past this the installer could unpack the skin but never mark it installed, and would
    // unpack it again over the skin's settings at every start.
    const std::string skinPath = skinPathOfArchive(skinArchiveFileName(name));
    // Subtracting 1 drops the trailing backslash. With the 14 bytes of "_Installed.zip", a skin
    // name may have at most 241 bytes.
    if (skinPath.size() - 1 + kInstalledArchiveEnding.size() > kLongestName) {
        return "the file name is too long for the installed archive's name (at most " +
               std::to_string(kLongestName - kInstalledArchiveEnding.size()) +
               " bytes without \".zip\")";
    }
    return "";
}

std::string skinArchiveFileName(const std::string& name) {
    if (name.size() < kArchiveEnding.size()) {
        return name;
    }
    // Lowers the last four bytes, whatever they are: "Blue.ZIP" becomes "Blue.zip".
    const std::size_t stem = name.size() - kArchiveEnding.size();
    return name.substr(0, stem) + lower(name.substr(stem));
}

std::string skinPathOfArchive(const std::string& fileName) {
    // The result is never empty, which the length sum in skinArchiveNameProblem relies on.
    return archiveSkinName(fileName) + "\\";
}

} // namespace sorvane
