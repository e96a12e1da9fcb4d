/*
 * Hands an address to the desktop's default handler through GIO, and turns GIO's error into a
 * warning and a false result.
 */
#include "platform/uri_opener.h"

#include <gio/gio.h>

#include <cstdio>

namespace sorvane {

bool openUri(const std::string& uri) {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
        return true;
    }
    std::fprintf(stderr, "sorvane: warning: cannot open %s: %s\n", uri.c_str(),
                 error != nullptr ? error->message : "no handler");
    g_clear_error(&error);
    return false;
}

} // namespace sorvane
