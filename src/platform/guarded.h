#pragma once

#include <glibmm/error.h>

#include <cstdio>
#include <exception>

namespace sorvane {

// Runs one step that must not take the program down: a step that throws is reported as one
// warning line naming it, and the caller goes on. False when it threw.
template <typename Step> bool guarded(const char* name, Step&& step) {
    try {
        step();
        return true;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sorvane: warning: %s stopped: %s\n", name, error.what());
    } catch (const Glib::Exception& error) {
        std::fprintf(stderr, "sorvane: warning: %s stopped: %s\n", name, error.what().c_str());
    } catch (...) {
        std::fprintf(stderr, "sorvane: warning: %s stopped\n", name);
    }
    return false;
}

} // namespace sorvane
