/*
 * Runs the meter without a window: a sound source feeds its samples to a set of meters, and a GLib
 * main loop prints their readings until a signal ends it. The timer and signal callbacks share one
 * run record by pointer, so that record must outlive their registration. Failing to reach the
 * sound server ends the run before anything is registered.
 */
#include "app/level_printer.h"

#include "audio/audio_meter_information.h"
#include "meters/level_line.h"
#include "meters/standard_meters.h"
#include "platform/pulse_connection.h"

#include <glib-unix.h>
#include <glib.h>

#include <chrono>
#include <csignal>
#include <cstdio>

namespace sorvane {
namespace {

constexpr unsigned kLineIntervalMs = 100;

struct PrintRun {
    StandardMeters& meters;
    std::chrono::steady_clock::time_point start;
    GMainLoop* loop;
};

void printLine(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    // Lines go to pipes and scripts read them as they come.
    std::fflush(stdout);
}

// Time comes from the steady clock, not from counting calls, so a tick that fires 50 ms late
// prints 0.15 s rather than 0.10 s and no error builds up.
gboolean onLineDue(gpointer data) {
    auto& run = *static_cast<PrintRun*>(data);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - run.start;
    printLine(levelLine(elapsed.count(), run.meters.read()));
    return G_SOURCE_CONTINUE;
}

// GLib calls this from the main loop, not in signal context. Returning G_SOURCE_CONTINUE keeps the
// source installed, so its id is still valid for g_source_remove after the loop.
gboolean onStopSignal(gpointer data) {
    g_main_loop_quit(static_cast<PrintRun*>(data)->loop);
    return G_SOURCE_CONTINUE;
}

} // namespace

int printLevels(const SoundSource& sourceToMeter, const MeterSettings& meter) {
    auto connection = PulseConnection::shared();
    if (!connection->waitForFirstAttempt(kSoundServerFirstWait)) {
        std::fprintf(stderr, "sorvane: cannot reach the sound server\n");
        return 1;
    }
    clsIAudioMeterInformation source(sourceToMeter);
    if (!source.bound()) {
        std::fprintf(stderr, "sorvane: warning: the sound server offers no output to meter; "
                             "printing silence until stopped\n");
    }
    StandardMeters meters(meter.type, meter.referenceDbfs, meter.alignmentDbfs);
    source.addSampleListener(meters);

    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    PrintRun run{meters, std::chrono::steady_clock::now(), loop};
    printLine(levelLineHeader(meter.type));
    const guint timer = g_timeout_add(kLineIntervalMs, onLineDue, &run);
    const guint interrupt = g_unix_signal_add(SIGINT, onStopSignal, &run);
    const guint terminate = g_unix_signal_add(SIGTERM, onStopSignal, &run);
    g_main_loop_run(loop);
    g_source_remove(terminate);
    g_source_remove(interrupt);
    g_source_remove(timer);
    g_main_loop_unref(loop);

    // The meters are declared after the source and so destroyed first; detaching them here keeps
    // the source from holding a listener that is gone.
    source.removeSampleListener(meters);
    printLine(integratedLine(meters.read().integratedLufs));
    return 0;
}

} // namespace sorvane
