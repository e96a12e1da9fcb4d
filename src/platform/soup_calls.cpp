/*
 * Binds the HTTP library's functions at run time and hands them out as one table of pointers. The
 * first soupCalls() runs load(), which opens the library and looks up each name with bind(). The
 * outcome, good or bad, stays in a static, so every later call answers from it without touching
 * the library again.
 */
#include "platform/soup_calls.h"

#include <dlfcn.h>

namespace sorvane {

namespace {

// The library's own name for this interface version: the one the headers describe.
constexpr const char* kLibrary = "libsoup-3.0.so.0";

struct Loaded {
    SoupCalls calls{};
    std::string problem;
    bool ok = false;
};

// Fn is deduced from the field, so the address takes the type the header declares for it. Only the
// first name found missing is put into problem; a later miss keeps that text.
template <typename Fn> bool bind(void* library, const char* name, Fn& call, std::string& problem) {
    call = reinterpret_cast<Fn>(dlsym(library, name));
    if (call == nullptr && problem.empty()) {
        problem = std::string(kLibrary) + " has no " + name;
    }
    return call != nullptr;
}

Loaded load() {
    Loaded loaded;
    // Never unloaded: its types stay registered with GLib for the rest of the run.
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr) {
        // dlerror() may return null, and building a std::string from null is undefined, so the
        // library's name stands in.
        const char* reason = dlerror();
        loaded.problem = std::string("the download library cannot be loaded: ") +
                         (reason != nullptr ? reason : kLibrary);
        return loaded;
    }
    SoupCalls& c = loaded.calls;
    std::string& p = loaded.problem;
    // A single & does not short-circuit: every bind() runs and every pointer is assigned even
    // after a miss, and ok is true only when all were found.
    loaded.ok =
        bind(library, "soup_session_new_with_options", c.sessionNewWithOptions, p) &
        bind(library, "soup_session_remove_feature_by_type", c.sessionRemoveFeatureByType, p) &
        bind(library, "soup_session_send_async", c.sessionSendAsync, p) &
        bind(library, "soup_session_send_finish", c.sessionSendFinish, p) &
        bind(library, "soup_content_decoder_get_type", c.contentDecoderType, p) &
        bind(library, "soup_message_new_from_uri", c.messageNewFromUri, p) &
        bind(library, "soup_message_set_flags", c.messageSetFlags, p) &
        bind(library, "soup_message_get_uri", c.messageGetUri, p) &
        bind(library, "soup_message_get_status", c.messageGetStatus, p) &
        bind(library, "soup_message_get_reason_phrase", c.messageGetReasonPhrase, p) &
        bind(library, "soup_message_get_response_headers", c.messageGetResponseHeaders, p) &
        bind(library, "soup_message_headers_get_one", c.headersGetOne, p) &
        bind(library, "soup_message_headers_get_encoding", c.headersGetEncoding, p) &
        bind(library, "soup_message_headers_get_content_length", c.headersGetContentLength, p);
    return loaded;
}

} // namespace

const SoupCalls* soupCalls(std::string& problem) {
    // Main loop only, as every download is; a failed load is not tried again.
    static const Loaded loaded = load();
    if (!loaded.ok) {
        problem = loaded.problem;
        return nullptr;
    }
    return &loaded.calls;
}

} // namespace sorvane
