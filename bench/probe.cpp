// The benchmark's probe inside the real program, loaded with LD_PRELOAD by bench/run. The
// program has no instrumentation of its own, so the probe watches it at the library calls it
// already makes:
// - the window timers' GLib sources (named "window timer"): every tick re-arms its source;
// - webkit_web_view_evaluate_javascript: every batch of host operations, with the values of
//   VU poked in it, and the time until the page has run it;
// - the view's creation: a user script of our own that times every frame of the renderer and
//   each of its layers, and counters of the view's repaints in this process.
// Nothing is written while the program runs: SIGWINCH appends one line of counters to the file
// named by SORVANE_BENCH_PROBE (the page's part arrives a moment later, after the page answered).
// SIGWINCH because JavaScriptCore claims SIGUSR1 in this process, and a window program that
// is sent SIGWINCH without the probe ignores it.

#include <webkit2/webkit2.h>

#include <dlfcn.h>
#include <glib-unix.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Plain storage: it is filled by the library constructor, which may run before the dynamic
// initialisation of this file's objects.
char outputFile[4096];

bool probing() {
    return outputFile[0] != '\0';
}

gint64 monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<gint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

template <typename Fn> Fn next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// ---- window timers ----------------------------------------------------------------------
// The ready-time hook runs on every thread of the process for every source, so the timer
// table is a few atomics and the common case is a handful of pointer compares.
struct TimerSlot {
    std::atomic<GSource*> source{nullptr};
    std::atomic<gint64> lastReady{0};
    std::atomic<gint64> minStep{G_MAXINT64};
    std::atomic<long> arms{0};
};
std::array<TimerSlot, 8> timers;

// ---- host batches -----------------------------------------------------------------------
// Main thread only (the view's calls and their completions).
long batches = 0;
long vuPokes = 0;
long vuNonZero = 0;
gint64 lastNonZeroNs = 0;
std::vector<gint64> onsets;
std::vector<double> roundTripsMs;
long repaints = 0;
long offscreenDraws = 0;
WebKitWebView* probedView = nullptr;

// Gaps shorter than this are the signal's own dips, not a new tone.
constexpr gint64 kOnsetGapNs = 300 * 1000000LL;

bool nonZeroLevel(const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] >= '1' && text[i] <= '9') {
            return true;
        }
    }
    return false;
}

void notePokes(const char* script) {
    static const char kVu[] = "[\"value\",\"VU\",\"";
    for (const char* at = std::strstr(script, kVu); at != nullptr; at = std::strstr(at + 1, kVu)) {
        const char* value = at + sizeof kVu - 1;
        const char* end = std::strchr(value, '"');
        if (end == nullptr) {
            break;
        }
        ++vuPokes;
        if (nonZeroLevel(value, static_cast<std::size_t>(end - value))) {
            const gint64 now = monotonicNs();
            ++vuNonZero;
            if (lastNonZeroNs == 0 || now - lastNonZeroNs > kOnsetGapNs) {
                onsets.push_back(now);
            }
            lastNonZeroNs = now;
        }
    }
}

struct PendingBatch {
    GAsyncReadyCallback callback;
    gpointer data;
    gint64 sentNs;
};

void batchDone(GObject* view, GAsyncResult* result, gpointer data) {
    auto* pending = static_cast<PendingBatch*>(data);
    if (roundTripsMs.size() < 100000) {
        roundTripsMs.push_back(static_cast<double>(monotonicNs() - pending->sentNs) / 1e6);
    }
    if (pending->callback != nullptr) {
        pending->callback(view, result, pending->data);
    }
    delete pending;
}

// ---- the page's side --------------------------------------------------------------------
// Wraps the renderer once the page's own scripts have run (they define FPSMeter inline, so it
// exists at DOMContentLoaded). The gauges created during the page's script draw before the
// wrap; those first frames are not counted.
const char* kPageProbe = R"JS(
(function () {
    "use strict";
    var probe = { frames: [0, 0], sum: 0, samples: [], layers: {}, firstFrame: 0, firstFace: 0 };
    function faceReady() {
        return typeof imgGauge === "object" && imgGauge.complete && imgGauge.naturalWidth > 0;
    }
    document.addEventListener("DOMContentLoaded", function () {
        if (typeof FPSMeter !== "function") {
            return;
        }
        var proto = FPSMeter.prototype;
        Object.getOwnPropertyNames(proto).forEach(function (name) {
            var inner = proto[name];
            if (name === "draw" || !/^draw/.test(name) || typeof inner !== "function") {
                return;
            }
            proto[name] = function () {
                var start = performance.now();
                try {
                    return inner.apply(this, arguments);
                } finally {
                    var layer = probe.layers[name] || (probe.layers[name] = [0, 0]);
                    layer[0]++;
                    layer[1] += performance.now() - start;
                }
            };
        });
        var draw = proto.draw;
        proto.draw = function () {
            var start = performance.now();
            try {
                return draw.apply(this, arguments);
            } finally {
                var ms = performance.now() - start;
                probe.frames[this.fpsMeterisRight ? 1 : 0]++;
                probe.sum += ms;
                if (probe.samples.length < 100000) {
                    probe.samples.push(ms);
                }
                if (!probe.firstFrame) {
                    probe.firstFrame = Date.now();
                }
                if (!probe.firstFace && faceReady()) {
                    probe.firstFace = Date.now();
                }
            }
        };
    });
    function quantile(sorted, q) {
        return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] : 0;
    }
    Object.defineProperty(window, "__benchProbeSnapshot", { value: function () {
        var sorted = probe.samples.slice().sort(function (a, b) { return a - b; });
        var text = "page_frames_left=" + probe.frames[0] + " page_frames_right=" + probe.frames[1] +
            " page_draw_ms_sum=" + probe.sum.toFixed(3) +
            " page_draw_ms_median=" + quantile(sorted, 0.5).toFixed(3) +
            " page_draw_ms_p95=" + quantile(sorted, 0.95).toFixed(3) +
            " page_draw_samples=" + sorted.length +
            " page_first_frame_epoch_ms=" + probe.firstFrame +
            " page_first_face_epoch_ms=" + probe.firstFace +
            " page_canvas=" + (document.getElementById("FPSCanvas") || {}).width + "x" +
            (document.getElementById("FPSCanvas") || {}).height;
        Object.keys(probe.layers).sort().forEach(function (name) {
            text += " layer_" + name + "=" + probe.layers[name][0] + ":" + probe.layers[name][1].toFixed(3);
        });
        probe.samples = [];
        return text;
    } });
})();
)JS";

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double quantile95(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * 95 / 100)];
}

using EvaluateFn = void (*)(WebKitWebView*, const char*, gssize, const char*, const char*,
                            GCancellable*, GAsyncReadyCallback, gpointer);

void appendLine(const std::string& line) {
    if (FILE* out = std::fopen(outputFile, "a")) {
        std::fputs(line.c_str(), out);
        std::fputc('\n', out);
        std::fclose(out);
    }
}

gboolean snapshot(gpointer) {
    std::string line = "snapshot mono_ns=" + std::to_string(monotonicNs());
    long ticks = 0;
    for (const TimerSlot& slot : timers) {
        // Timer1 is the one window timer that re-arms faster than every 50 ms.
        if (slot.source.load() != nullptr && slot.minStep.load() < 50000) {
            ticks += slot.arms.load();
        }
    }
    line += " ticks=" + std::to_string(ticks);
    line += " batches=" + std::to_string(batches);
    line += " vu_pokes=" + std::to_string(vuPokes);
    line += " vu_nonzero=" + std::to_string(vuNonZero);
    line += " view_repaints=" + std::to_string(repaints);
    line += " view_offscreen_draws=" + std::to_string(offscreenDraws);
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, " batch_rtt_ms_median=%.3f batch_rtt_ms_p95=%.3f",
                  median(roundTripsMs), quantile95(roundTripsMs));
    line += numbers;
    roundTripsMs.clear();
    line += " onsets_ns=";
    for (std::size_t i = 0; i < onsets.size(); ++i) {
        line += (i == 0 ? "" : ",") + std::to_string(onsets[i]);
    }
    onsets.clear();
    if (probedView == nullptr) {
        appendLine(line);
        return G_SOURCE_CONTINUE;
    }
    static const auto evaluate = next<EvaluateFn>("webkit_web_view_evaluate_javascript");
    evaluate(
        probedView, "__benchProbeSnapshot()", -1, nullptr, nullptr, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer data) {
            auto* text = static_cast<std::string*>(data);
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
            if (value != nullptr) {
                gchar* page = jsc_value_to_string(value);
                *text += " ";
                *text += page;
                g_free(page);
                g_object_unref(value);
            } else {
                *text += " page_error=1";
            }
            g_clear_error(&error);
            appendLine(*text);
            delete text;
        },
        new std::string(line));
    return G_SOURCE_CONTINUE;
}

// bench/experiment tries a change of the page without touching the program: the script in
// SORVANE_BENCH_PAGE_PATCH runs at document start before the probe's, so what it replaces at
// DOMContentLoaded is what the probe then times.
char pagePatch[4096];

void addPagePatch(WebKitUserContentManager* content) {
    gchar* source = nullptr;
    if (pagePatch[0] == '\0' || !g_file_get_contents(pagePatch, &source, nullptr, nullptr)) {
        return;
    }
    WebKitUserScript* script =
        webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    g_free(source);
}

// bench/experiment can also try another hardware acceleration policy than the program's:
// SORVANE_BENCH_ACCELERATION=always, never or on-demand replaces the program's choice; and
// SORVANE_BENCH_CACHE_MODEL=viewer gives the view the document-viewer cache model.
char accelerationPolicy[32];
bool viewerCacheModel = false;

__attribute__((constructor)) void start() {
    if (const char* policy = std::getenv("SORVANE_BENCH_ACCELERATION")) {
        std::snprintf(accelerationPolicy, sizeof accelerationPolicy, "%s", policy);
    }
    unsetenv("SORVANE_BENCH_ACCELERATION");
    if (const char* model = std::getenv("SORVANE_BENCH_CACHE_MODEL")) {
        viewerCacheModel = std::strcmp(model, "viewer") == 0;
    }
    unsetenv("SORVANE_BENCH_CACHE_MODEL");
    if (const char* file = std::getenv("SORVANE_BENCH_PAGE_PATCH")) {
        std::snprintf(pagePatch, sizeof pagePatch, "%s", file);
    }
    unsetenv("SORVANE_BENCH_PAGE_PATCH");
    if (const char* file = std::getenv("SORVANE_BENCH_PROBE")) {
        std::snprintf(outputFile, sizeof outputFile, "%s", file);
    }
    // The web processes inherit the environment; the probe belongs in this process only.
    unsetenv("LD_PRELOAD");
    unsetenv("SORVANE_BENCH_PROBE");
}

} // namespace

extern "C" {

GtkWidget* webkit_web_view_new_with_user_content_manager(WebKitUserContentManager* content) {
    static const auto real = next<GtkWidget* (*)(WebKitUserContentManager*)>(
        "webkit_web_view_new_with_user_content_manager");
    if (viewerCacheModel) {
        webkit_web_context_set_cache_model(webkit_web_context_get_default(),
                                           WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    }
    if (probing() && probedView == nullptr) {
        addPagePatch(content);
        WebKitUserScript* script =
            webkit_user_script_new(kPageProbe, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }
    GtkWidget* view = real(content);
    if (probing() && probedView == nullptr) {
        probedView = WEBKIT_WEB_VIEW(view);
        // Draws into an image surface are the host's off-screen renderings of the view (its
        // input shape); only the others reach the screen.
        g_signal_connect_after(view, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer) {
                                   if (cairo_surface_get_type(cairo_get_target(cr)) ==
                                       CAIRO_SURFACE_TYPE_IMAGE) {
                                       ++offscreenDraws;
                                   } else {
                                       ++repaints;
                                   }
                                   return FALSE;
                               }),
                               nullptr);
        g_unix_signal_add(SIGWINCH, snapshot, nullptr);
    }
    return view;
}

void webkit_web_view_evaluate_javascript(WebKitWebView* view, const char* script, gssize length,
                                         const char* world, const char* sourceUri,
                                         GCancellable* cancellable, GAsyncReadyCallback callback,
                                         gpointer data) {
    static const auto real = next<EvaluateFn>("webkit_web_view_evaluate_javascript");
    if (!probing() || view != probedView || script == nullptr) {
        real(view, script, length, world, sourceUri, cancellable, callback, data);
        return;
    }
    ++batches;
    notePokes(script);
    auto* pending = new PendingBatch{callback, data, monotonicNs()};
    real(view, script, length, world, sourceUri, cancellable, batchDone, pending);
}

void webkit_settings_set_hardware_acceleration_policy(WebKitSettings* settings,
                                                      WebKitHardwareAccelerationPolicy policy) {
    static const auto real = next<void (*)(WebKitSettings*, WebKitHardwareAccelerationPolicy)>(
        "webkit_settings_set_hardware_acceleration_policy");
    if (std::strcmp(accelerationPolicy, "always") == 0) {
        policy = WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
    } else if (std::strcmp(accelerationPolicy, "never") == 0) {
        policy = WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
    } else if (std::strcmp(accelerationPolicy, "on-demand") == 0) {
        policy = WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND;
    }
    real(settings, policy);
}

void g_source_set_name(GSource* source, const char* name) {
    static const auto real = next<void (*)(GSource*, const char*)>("g_source_set_name");
    real(source, name);
    if (name == nullptr || std::strcmp(name, "window timer") != 0) {
        return;
    }
    for (TimerSlot& slot : timers) {
        GSource* expected = nullptr;
        if (slot.source.compare_exchange_strong(expected, source) || expected == source) {
            // A new timer at the address of a destroyed one starts its counts afresh.
            slot.lastReady.store(0);
            slot.minStep.store(G_MAXINT64);
            slot.arms.store(0);
            break;
        }
    }
}

void g_source_set_ready_time(GSource* source, gint64 readyTime) {
    static const auto real = next<void (*)(GSource*, gint64)>("g_source_set_ready_time");
    real(source, readyTime);
    for (TimerSlot& slot : timers) {
        GSource* known = slot.source.load(std::memory_order_relaxed);
        if (known == nullptr) {
            return;
        }
        if (known != source) {
            continue;
        }
        // A destroyed timer's address may come back as some other source.
        const char* name = g_source_get_name(source);
        if (name == nullptr || std::strcmp(name, "window timer") != 0) {
            return;
        }
        const gint64 previous = slot.lastReady.exchange(readyTime);
        if (previous != 0 && readyTime > previous && readyTime - previous < slot.minStep.load()) {
            slot.minStep.store(readyTime - previous);
        }
        slot.arms.fetch_add(1);
        return;
    }
}

} // extern "C"
