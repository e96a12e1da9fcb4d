#include "platform/resource_writer.h"

#include "platform/atomic_file.h"

#include <gio/gio.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

extern "C" GResource* sorvane_get_resource(void);

namespace sorvane {

namespace {

// The bundle lies in the program's read-only data, where a resource read once (the first
// start writes the skins, several megabytes, out of it) would stay resident for the whole
// run. Its whole pages are let go; a later read pages them in again from the program file.
// Only a resource stored as it is lies there: a compressed one is read into a buffer of the
// heap, whose pages must not be touched.
void releaseBundlePages(GResource* bundle, const std::string& path, const void* data,
                        std::size_t size) {
    guint32 flags = 0;
    if (!g_resource_get_info(bundle, path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr, &flags,
                             nullptr) ||
        (flags & G_RESOURCE_FLAGS_COMPRESSED) != 0) {
        return;
    }
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + page - 1) / page * page;
    const std::uintptr_t end = (start + size) / page * page;
    if (end > first) {
        madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
    }
}

// The program's bundle, or null if it cannot be had. Naming it keeps the linker from dropping
// it: it registers itself when loaded, and nothing else names it. GLib makes the process's
// bundles at the first look-up on any thread, and a thread that asks for this one while
// another thread is making them is handed none (the toolkit makes them as it builds the first
// window, just when the start-up files thread reads its first skin). A look-up in the
// process's list waits for the making to end, so it comes first.
GResource* programBundle() {
    static GResource* const bundle = [] {
        g_resources_get_info("/sorvane/", G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr, nullptr, nullptr);
        return sorvane_get_resource();
    }();
    return bundle;
}

// Hands the named resource's bytes, where the bundle keeps them, to use; false when the
// program does not carry it.
template <typename Use> bool withResource(std::string_view name, Use&& use) {
    GResource* const bundle = programBundle();
    if (bundle == nullptr) {
        return false;
    }
    const std::string path = "/sorvane/" + std::string(name);
    GBytes* bytes =
        g_resource_lookup_data(bundle, path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (bytes == nullptr) {
        return false;
    }
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    use(std::string_view(data, size));
    releaseBundlePages(bundle, path, data, size);
    g_bytes_unref(bytes);
    return true;
}

} // namespace

std::optional<std::string> loadResource(std::string_view name) {
    std::optional<std::string> content;
    withResource(name, [&](std::string_view bytes) { content.emplace(bytes); });
    return content;
}

bool readResource(std::string_view name, const std::function<void(std::string_view)>& use) {
    return withResource(name, use);
}

bool writeResource(const std::filesystem::path& file, std::string_view name) {
    // Written straight from where the bundle keeps it: a copy of the skins (megabytes) would
    // cost as much again in fresh memory.
    bool written = false;
    if (!withResource(name, [&](std::string_view bytes) { written = !replaceFile(file, bytes); })) {
        std::fprintf(stderr, "sorvane: warning: resource %.*s is missing from the program\n",
                     static_cast<int>(name.size()), name.data());
        return false;
    }
    if (written) {
        return true;
    }
    std::fprintf(stderr, "sorvane: warning: cannot write %s\n", file.c_str());
    return false;
}

} // namespace sorvane
