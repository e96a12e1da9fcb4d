/*
 * Fetches one address into a file as a chain of asynchronous libsoup and GIO calls on the main
 * loop. After start, sent judges the answer and either sends again for a redirect or begins
 * reading; readNext and gotBytes then alternate until the body ends and complete checks the file
 * and gives it its name. The steps share one State, kept alive by the reference that each pending
 * call carries. Failure and success both go through finish, whose flag lets done run at most once;
 * the destructor sets the same flag, so late callbacks only clean up.
 */
#include "platform/http_download.h"

#include "platform/atomic_file.h"
#include "platform/soup_calls.h"

#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace sorvane {

namespace fs = std::filesystem;

namespace {

constexpr gsize kChunkBytes = 64 * 1024;
constexpr const char* kUserAgent = "Sorvane";

// Rounds down to whole units of 1024 * 1024 bytes: 67108864 reads "64 MB", and a limit below one
// unit reads "0 MB".
std::string megabytes(std::uint64_t bytes) {
    return std::to_string(bytes / (1024 * 1024)) + " MB";
}

// Whole seconds are written as such, the rest in milliseconds: 60000 gives "60 seconds", 1000 "1
// second", 1500 "1500 ms".
std::string secondsText(std::chrono::milliseconds limit) {
    const auto count = limit.count();
    if (count % 1000 == 0) {
        return std::to_string(count / 1000) + (count == 1000 ? " second" : " seconds");
    }
    return std::to_string(count) + " ms";
}

} // namespace

struct HttpDownload::State {
    std::string url;
    fs::path target;
    HttpDownloadLimits limits;
    Progress progress;
    Check check;
    Done done;

    // Bound before the first soup object exists.
    const SoupCalls* soup = nullptr;
    SoupSession* session = nullptr;
    SoupMessage* message = nullptr;
    GInputStream* body = nullptr;
    // Made together with the state, so the destructor can cancel even when start never ran.
    GCancellable* cancellable = g_cancellable_new();
    // Id of the pending timer, 0 when there is none; release relies on that to remove it only
    // once.
    guint deadline = 0;
    // Tells failureOf that the cancellation came from the deadline.
    bool timedOut = false;
    bool finished = false;
    int redirects = 0;
    // Hidden and without the archive ending, so that nothing takes it for a skin archive
    // while it grows; after a crash the next write into the folder clears it away.
    std::optional<PendingFile> part;
    std::uint64_t received = 0;
    // Stays empty when the server announces no length; complete then has nothing to compare with.
    std::optional<std::uint64_t> total;

    ~State() {
        release();
        g_clear_object(&body);
        g_clear_object(&message);
        g_clear_object(&session);
        g_object_unref(cancellable);
    }

    // Stops the clock and drops the unfinished file; the soup objects stay until the last
    // callback that may still refer to them has run.
    void release() {
        if (deadline != 0) {
            g_source_remove(deadline);
            deadline = 0;
        }
        part.reset();
    }
};

namespace {

using StatePtr = std::shared_ptr<HttpDownload::State>;

// Every pending callback owns one reference, so the state outlives a cancelled download
// until the soup objects have let go of it.
gpointer hold(const StatePtr& state) {
    // A C callback gets one raw pointer, so the reference travels in a heap copy. Each hold needs
    // exactly one take, or the state leaks.
    return new StatePtr(state);
}

// Frees the holder, so data must not be used again. Callbacks call this first, before any early
// return.
StatePtr take(gpointer data) {
    auto* held = static_cast<StatePtr*>(data);
    StatePtr state = std::move(*held);
    delete held;
    return state;
}

void finish(const StatePtr& s, const std::string& problem) {
    if (s->finished) {
        return;
    }
    s->finished = true;
    // Moved out and called last: done may destroy the download, while the caller's own reference
    // keeps the state alive. Clearing the other handlers frees what they captured.
    HttpDownload::Done done = std::move(s->done);
    s->progress = nullptr;
    s->check = nullptr;
    s->release();
    if (done) {
        done(problem);
    }
}

// Takes ownership of error, which may be null. The timeout is tested first, since the error itself
// would only speak of a cancelled operation.
std::string failureOf(const HttpDownload::State& s, GError* error) {
    std::string text;
    if (s.timedOut) {
        text = "the download took longer than " + secondsText(s.limits.timeLimit);
    } else {
        text = std::string("the connection failed: ") +
               (error != nullptr ? error->message : "no answer");
    }
    g_clear_error(&error);
    return text;
}

void send(const StatePtr& s);
void readNext(const StatePtr& s);

void complete(const StatePtr& s) {
    // A connection can end early without a read error: 900 bytes of an announced 1000 fail here.
    if (s->total && s->received != *s->total) {
        finish(s, "the download was cut short");
        return;
    }
    if (const std::error_code error = s->part->finish()) {
        finish(s, "cannot write the file: " + error.message());
        return;
    }
    // Runs before commit, so a rejected file never takes the target's name and an earlier target
    // stays as it was.
    if (s->check) {
        if (const std::string problem = s->check(s->part->path()); !problem.empty()) {
            finish(s, problem);
            return;
        }
    }
    if (const std::error_code error = s->part->commit(s->target.filename())) {
        finish(s, "cannot save " + s->target.string() + ": " + error.message());
        return;
    }
    finish(s, "");
}

void gotBytes(GObject* source, GAsyncResult* result, gpointer data) {
    const StatePtr s = take(data);
    GError* error = nullptr;
    GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    // The result had to be collected even for an ended download; here it is only freed.
    if (s->finished) {
        g_clear_error(&error);
        if (bytes != nullptr) {
            g_bytes_unref(bytes);
        }
        return;
    }
    if (bytes == nullptr) {
        finish(s, failureOf(*s, error));
        return;
    }
    gsize size = 0;
    const auto* chunk = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // An empty block marks the end of the body, whereas an error gives a null pointer.
    if (size == 0) {
        g_bytes_unref(bytes);
        complete(s);
        return;
    }
    // Tested before writing, so the file never grows past the cap even when no size was announced.
    // With a cap of 100 and 90 received, a block of 10 still fits and 11 does not.
    if (s->received + size > s->limits.maxBytes) {
        g_bytes_unref(bytes);
        finish(s, "the file is larger than " + megabytes(s->limits.maxBytes));
        return;
    }
    const std::error_code written = s->part->write(std::string_view(chunk, size));
    // chunk points into bytes, so the block can be released only after the write.
    g_bytes_unref(bytes);
    if (written) {
        finish(s, "cannot write the file: " + written.message());
        return;
    }
    s->received += size;
    if (s->progress) {
        s->progress(s->received, s->total);
    }
    // The progress handler may have dropped the download.
    if (!s->finished) {
        readNext(s);
    }
}

// Called only once the previous block is dealt with, so a single read is pending at a time.
void readNext(const StatePtr& s) {
    g_input_stream_read_bytes_async(s->body, kChunkBytes, G_PRIORITY_DEFAULT, s->cancellable,
                                    gotBytes, hold(s));
}

// Resolves location against the current address, so a bare path keeps the host. The text belongs
// to the old message's headers and must be parsed before that message is dropped.
void redirect(const StatePtr& s, const char* location) {
    GUri* next = g_uri_parse_relative(s->soup->messageGetUri(s->message), location,
                                      G_URI_FLAGS_NONE, nullptr);
    if (next == nullptr) {
        finish(s, "the server redirected to an address that cannot be read");
        return;
    }
    if (g_ascii_strcasecmp(g_uri_get_scheme(next), "https") != 0) {
        g_uri_unref(next);
        finish(s, "the server redirected to an address that is not https");
        return;
    }
    // Counts before comparing: with a limit of 5, the fifth redirect is followed and the sixth
    // fails.
    if (++s->redirects > s->limits.maxRedirects) {
        g_uri_unref(next);
        finish(s, "the server redirected more than " + std::to_string(s->limits.maxRedirects) +
                      " times");
        return;
    }
    // The state holds one body and one message, so the old pair goes before the next request. The
    // deadline is not restarted; it covers the whole chain.
    g_clear_object(&s->body);
    g_clear_object(&s->message);
    s->message = s->soup->messageNewFromUri("GET", next);
    g_uri_unref(next);
    send(s);
}

void sent(GObject* source, GAsyncResult* result, gpointer data) {
    const StatePtr s = take(data);
    GError* error = nullptr;
    GInputStream* stream =
        s->soup->sessionSendFinish(reinterpret_cast<SoupSession*>(source), result, &error);
    if (s->finished) {
        g_clear_error(&error);
        g_clear_object(&stream);
        return;
    }
    if (stream == nullptr) {
        finish(s, failureOf(*s, error));
        return;
    }
    s->body = stream;
    const guint status = s->soup->messageGetStatus(s->message);
    SoupMessageHeaders* headers = s->soup->messageGetResponseHeaders(s->message);
    const char* location = s->soup->headersGetOne(headers, "Location");
    // A redirection status without a Location falls through and is reported as a failed answer.
    if (SOUP_STATUS_IS_REDIRECTION(status) && location != nullptr) {
        redirect(s, location);
        return;
    }
    if (!SOUP_STATUS_IS_SUCCESSFUL(status)) {
        const char* reason = s->soup->messageGetReasonPhrase(s->message);
        finish(s, "the server answered " + std::to_string(status) +
                      (reason != nullptr && *reason != '\0' ? std::string(" ") + reason : ""));
        return;
    }
    // Only this encoding gives a size up front; one over the cap is refused before any file
    // exists.
    if (s->soup->headersGetEncoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
        s->total = static_cast<std::uint64_t>(s->soup->headersGetContentLength(headers));
        if (*s->total > s->limits.maxBytes) {
            finish(s, "the file is larger than " + megabytes(s->limits.maxBytes));
            return;
        }
    }
    // Created only for a successful answer, so redirects and errors leave the disk alone. It lies
    // in the target's folder, and commit needs just the file name.
    s->part.emplace(PendingFile::create(s->target.parent_path(), "download"));
    if (!*s->part) {
        finish(s, "cannot write in " + s->target.parent_path().string() + ": " +
                      s->part->error().message());
        return;
    }
    if (s->progress) {
        s->progress(0, s->total);
    }
    if (!s->finished) {
        readNext(s);
    }
}

void send(const StatePtr& s) {
    // Without this flag libsoup would follow redirects itself, past the https test and the count
    // in redirect. Every message passes through here, so each one gets it.
    s->soup->messageSetFlags(s->message, SOUP_MESSAGE_NO_REDIRECT);
    s->soup->sessionSendAsync(s->session, s->message, G_PRIORITY_DEFAULT, s->cancellable, sent,
                              hold(s));
}

// An ending found while starting is reported from the loop, as every other ending is.
void finishFromLoop(const StatePtr& s, std::string problem) {
    using Pending = std::pair<StatePtr, std::string>;
    // The destroy function frees the pair whether or not the callback ran. If the download is
    // destroyed first, finish sees the flag and stays silent.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        +[](gpointer data) -> gboolean {
            auto* pending = static_cast<Pending*>(data);
            finish(pending->first, pending->second);
            return G_SOURCE_REMOVE;
        },
        new Pending(s, std::move(problem)),
        +[](gpointer data) { delete static_cast<Pending*>(data); });
}

// The timer holds no reference; its raw pointer stays valid because release removes the source
// before the state dies. The id is zeroed because returning G_SOURCE_REMOVE already ends the
// source. The cancelled call then reports the failure through its own callback.
gboolean deadlinePassed(gpointer data) {
    auto* s = static_cast<HttpDownload::State*>(data);
    s->deadline = 0;
    s->timedOut = true;
    g_cancellable_cancel(s->cancellable);
    return G_SOURCE_REMOVE;
}

} // namespace

HttpDownload::HttpDownload(std::string url, fs::path target, HttpDownloadLimits limits)
    : state_(std::make_shared<State>()) {
    state_->url = std::move(url);
    state_->target = std::move(target);
    state_->limits = limits;
}

HttpDownload::~HttpDownload() {
    // Set before cancelling, so whatever the cancellation wakes finds the download ended. The soup
    // objects live on until the last pending callback gives up its reference.
    state_->finished = true;
    state_->progress = nullptr;
    state_->check = nullptr;
    state_->done = nullptr;
    g_cancellable_cancel(state_->cancellable);
    state_->release();
}

// Meant for one call per object, since nothing resets an earlier run. scheme points into uri and
// is used only before uri is released.
void HttpDownload::start(Progress progress, Check check, Done done) {
    const StatePtr& s = state_;
    s->progress = std::move(progress);
    s->check = std::move(check);
    s->done = std::move(done);
    GUri* uri = g_uri_parse(s->url.c_str(), GUriFlags(SOUP_HTTP_URI_FLAGS), nullptr);
    const char* scheme = uri != nullptr ? g_uri_get_scheme(uri) : nullptr;
    const bool https = scheme != nullptr && g_ascii_strcasecmp(scheme, "https") == 0;
    const bool http = scheme != nullptr && g_ascii_strcasecmp(scheme, "http") == 0;
    if (uri == nullptr || !(https || (http && s->limits.allowHttp))) {
        if (uri != nullptr) {
            g_uri_unref(uri);
        }
        finishFromLoop(s, "the address is not an https address");
        return;
    }
    std::string problem;
    // Has to come before any other use of s->soup; a null table ends the download with the problem
    // text.
    s->soup = soupCalls(problem);
    if (s->soup == nullptr) {
        g_uri_unref(uri);
        finishFromLoop(s, problem);
        return;
    }
    s->session = s->soup->sessionNewWithOptions("user-agent", kUserAgent, nullptr);
    // Archives gain nothing from transfer compression; without it the bytes counted against
    // the cap and the announced size are the bytes that land in the file.
    s->soup->sessionRemoveFeatureByType(s->session, s->soup->contentDecoderType());
    s->message = s->soup->messageNewFromUri("GET", uri);
    g_uri_unref(uri);
    s->deadline =
        g_timeout_add(static_cast<guint>(s->limits.timeLimit.count()), deadlinePassed, s.get());
    send(s);
}

} // namespace sorvane
