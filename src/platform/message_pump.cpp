#include "platform/message_pump.h"

#include <glib.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

namespace sorvane {

void processPendingMessages() {
    // Bounded, so a source that is always ready (an idle animation) cannot starve the caller.
    GMainContext* context = g_main_context_default();
    for (int i = 0; i < 1000 && g_main_context_pending(context); ++i) {
        g_main_context_iteration(context, FALSE);
    }
}

long millisecondClock() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const long millis = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000);
    return millis + 1000L * local.tm_sec + 60000L * local.tm_min + 3600000L * local.tm_hour;
}

void pumpWait(double ms) {
    const long start = millisecondClock();
    // Whole seconds, halves to even, like the rest of the program's rounding.
    const double limitSeconds = std::nearbyint(ms / 1000.0 + 1.0);
    const std::time_t deadline = std::time(nullptr) + static_cast<std::time_t>(limitSeconds);
    while (static_cast<double>(millisecondClock() - start) < ms && std::time(nullptr) <= deadline) {
        processPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace sorvane
