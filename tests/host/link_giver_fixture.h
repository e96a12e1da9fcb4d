#pragma once

// The real meter given links by this test process, which plays the other program: it owns the
// clipboard and is the drag source, so it keeps answering the X server while the pointer and
// keys go to the meter.

#include "program_fixture.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

namespace sorvane::testing {

class LinkGiverTest : public ProgramTest {
protected:
    static void SetUpTestSuite() { displayed_ = gtk_init_check(nullptr, nullptr); }

    static bool displayed() { return std::getenv("SORVANE_ENV") != nullptr && displayed_; }

    // Starts the meter and waits for its gauges.
    void startMeter() {
        start();
        ASSERT_TRUE(waitForMeter()) << log();
        ASSERT_TRUE(waitForPageLoaded()) << log();
        meter_ = window("Sorvane - Brivex");
        geometry_ = geometryOf(meter_);
        ASSERT_GT(geometry_.width, 300);
    }

    // Lets this process answer the X server for a while.
    static void pump(double seconds) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        do {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < until);
    }

    // Runs a command while this process keeps answering the X server.
    static void runAnswering(const std::string& command) {
        auto done = std::async(std::launch::async, [command] { return run(command); });
        while (done.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
        }
        done.get();
    }

    static inline bool displayed_ = false;
    std::string meter_;
    Geometry geometry_;
};

} // namespace sorvane::testing
