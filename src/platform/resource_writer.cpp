#include "platform/resource_writer.h"

#include "platform/atomic_file.h"

#include <gio/gio.h>

#include <cstdio>

extern "C" GResource* sorvane_get_resource(void);

namespace sorvane {

std::optional<std::string> loadResource(std::string_view name) {
    // Referencing the bundle keeps the linker from dropping it: it registers itself when
    // loaded, and nothing else names it.
    static GResource* const bundle = sorvane_get_resource();
    const std::string path = "/sorvane/" + std::string(name);
    GBytes* bytes = g_resource_lookup_data(bundle, path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE,
                                           nullptr);
    if (bytes == nullptr) {
        return std::nullopt;
    }
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string content(data, size);
    g_bytes_unref(bytes);
    return content;
}

bool writeResource(const std::filesystem::path& file, std::string_view name) {
    const auto content = loadResource(name);
    if (!content) {
        std::fprintf(stderr, "sorvane: warning: resource %.*s is missing from the program\n",
                     static_cast<int>(name.size()), name.data());
        return false;
    }
    if (!replaceFile(file, *content)) {
        return true;
    }
    std::fprintf(stderr, "sorvane: warning: cannot write %s\n", file.c_str());
    return false;
}

} // namespace sorvane
