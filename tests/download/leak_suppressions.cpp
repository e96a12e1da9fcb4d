// What a sanitizer build reports as leaked that is no leak: the font caches the toolkit keeps
// for the whole process (held partly as offsets, which a leak checker cannot follow) and
// GLib's own tables made while the libraries load. The downloads' own memory stays checked.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:_dl_init\n";
}

// GLib is built without frame pointers: only the slow unwinder sees the load that made them.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
