// Leak reports a sanitizer build cannot settle on its own.

#include "page_fixture.h"

// Fontconfig keeps its caches (the fonts pango and cairo hold for the life of the process
// among them) partly as offsets rather than pointers, so a leak checker cannot follow them
// and reports what is still in use.
extern "C" const char* __lsan_default_suppressions() {
    return sorvane::testing::kLeakSuppressions;
}

// Those are expected: no table of them at the end of every run.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
