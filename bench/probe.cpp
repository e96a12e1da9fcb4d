// The benchmark's probe inside the real program, loaded with LD_PRELOAD by bench/run. It
// reads what the program counts itself (the page's statistics, found by their exported C
// name) and watches the program at library calls it already makes:
// - the window timers' GLib sources (named "window timer"): every tick re-arms its source;
// - gdk_window_end_draw_frame: GTK ends every repaint of a window on screen with it, once per
//   repaint, after the view's canvases were painted into the window;
// - the first such repaint after each onset the page counted (a level above zero after a
//   level of zero), so the lag from a level to the screen splits into the program's part and
//   the X server's and compositor's part.
// Nothing is written while the program runs: SIGWINCH appends one line of counters to the file
// named by SORVANE_BENCH_PROBE; a window program sent SIGWINCH without the probe ignores it.
// In a build that does not export the statistics the page's figures are left out (page=0).

#include "page/page_statistics.h"

#include <gdk/gdk.h>

#include <dlfcn.h>
#include <glib-unix.h>
#include <signal.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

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

SorvanePageStatistics* pageStatistics() {
    using Fn = SorvanePageStatistics* (*)();
    static const auto find = reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, "sorvane_page_statistics"));
    return find != nullptr ? find() : nullptr;
}

constexpr std::size_t kRing = sizeof(SorvanePageStatistics::onsetNanoseconds) /
                              sizeof(SorvanePageStatistics::onsetNanoseconds[0]);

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

// ---- repaints (main thread only) --------------------------------------------------------
long repaints = 0;
std::uint64_t onsetsSeen = 0;
// Per slot of the page's onset ring: when the first repaint after that onset ended.
std::array<gint64, kRing> onsetRepaintNs{};
bool signalInstalled = false;

void appendLine(const std::string& line) {
    if (FILE* out = std::fopen(outputFile, "a")) {
        std::fputs(line.c_str(), out);
        std::fputc('\n', out);
        std::fclose(out);
    }
}

void appendList(std::string& line, const char* key, const std::array<gint64, kRing>& values,
                std::uint64_t count) {
    line += ' ';
    line += key;
    line += '=';
    const std::uint64_t first = count > kRing ? count - kRing : 0;
    for (std::uint64_t i = first; i < count; ++i) {
        // Appended, not joined to a temporary: GCC 12 takes that for an overlapping copy.
        if (i != first) {
            line += ',';
        }
        line += std::to_string(values[i % kRing]);
    }
}

gboolean snapshot(gpointer) {
    std::string line = "snapshot mono_ns=" + std::to_string(monotonicNs());
    long ticks = 0;
    for (const TimerSlot& slot : timers) {
        // The metering timer is the one window timer that re-arms faster than every 50 ms.
        if (slot.source.load() != nullptr && slot.minStep.load() < 50000) {
            ticks += slot.arms.load();
        }
    }
    line += " ticks=" + std::to_string(ticks);
    line += " view_repaints=" + std::to_string(repaints);
    const SorvanePageStatistics* statistics = pageStatistics();
    if (statistics == nullptr) {
        appendLine(line + " page=0");
        return G_SOURCE_CONTINUE;
    }
    line += " page=1";
    line += " page_frames_left=" + std::to_string(statistics->frames[0]);
    line += " page_frames_right=" + std::to_string(statistics->frames[1]);
    line += " page_draw_ns=" + std::to_string(statistics->drawNanoseconds);
    line += " level_pokes=" + std::to_string(statistics->levelPokes);
    line += " sound_pokes=" + std::to_string(statistics->soundPokes);
    line += " onsets=" + std::to_string(statistics->onsets);
    std::array<gint64, kRing> onsetNs{};
    std::memcpy(onsetNs.data(), statistics->onsetNanoseconds, sizeof statistics->onsetNanoseconds);
    appendList(line, "onsets_ns", onsetNs, statistics->onsets);
    // Repaints are matched up to the onsets the last repaint saw; a newer onset has none yet.
    std::array<gint64, kRing> repaintNs = onsetRepaintNs;
    for (std::uint64_t i = onsetsSeen; i < statistics->onsets; ++i) {
        repaintNs[i % kRing] = 0;
    }
    appendList(line, "onset_repaints_ns", repaintNs, statistics->onsets);
    appendLine(line);
    return G_SOURCE_CONTINUE;
}

__attribute__((constructor)) void start() {
    if (const char* file = std::getenv("SORVANE_BENCH_PROBE")) {
        std::snprintf(outputFile, sizeof outputFile, "%s", file);
    }
    // Whatever the program starts must not carry the probe.
    unsetenv("LD_PRELOAD");
    unsetenv("SORVANE_BENCH_PROBE");
}

} // namespace

extern "C" {

void gdk_window_end_draw_frame(GdkWindow* window, GdkDrawingContext* context) {
    static const auto real =
        next<void (*)(GdkWindow*, GdkDrawingContext*)>("gdk_window_end_draw_frame");
    real(window, context);
    if (!probing()) {
        return;
    }
    ++repaints;
    if (const SorvanePageStatistics* statistics = pageStatistics()) {
        const gint64 now = monotonicNs();
        for (; onsetsSeen < statistics->onsets; ++onsetsSeen) {
            onsetRepaintNs[onsetsSeen % kRing] = now;
        }
    }
    // Installed here, on the main thread, once the program is drawing: the benchmark asks for
    // snapshots only after the first frame is on screen.
    if (!signalInstalled) {
        signalInstalled = true;
        g_unix_signal_add(SIGWINCH, snapshot, nullptr);
    }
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
