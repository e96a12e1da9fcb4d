#include "app/level_printer.h"
#include "host/form1.h"
#include "meters/meter_settings.h"
#include "platform/program_folder.h"
#include "platform/pulse_connection.h"
#include "platform/sound_source.h"

#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace {

constexpr int kUsageError = 2;
constexpr int kNoDisplay = 1;
constexpr int kNoSoundServer = 1;

std::filesystem::path executablePath(const char* argv0) {
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        exe = std::filesystem::absolute(argv0, error);
    }
    return exe;
}

// Every source the server offers now, one a line, the default first.
int listSources() {
    // One line of its own says what went wrong, rather than the meter's warnings.
    sorvane::PulseConnection::silenceWarnings();
    auto connection = sorvane::PulseConnection::shared();
    if (!connection->waitForFirstAttempt(sorvane::kSoundServerFirstWait)) {
        std::fprintf(stderr, "sorvane: cannot reach the sound server\n");
        return kNoSoundServer;
    }
    for (const auto& choice : sorvane::soundSourceChoices(connection->inventory())) {
        std::printf("%s\t%s\n", sorvane::soundSourceText(choice.source).c_str(),
                    choice.description.c_str());
    }
    return EXIT_SUCCESS;
}

// Takes --meter and --reference; false, with the reason on standard error, for a value that
// names nothing.
bool takeMeterChoice(const gchar* typeText, const gchar* referenceText,
                     sorvane::MeterChoice& choice) {
    if (typeText != nullptr) {
        choice.type = sorvane::meterTypeFromOption(typeText);
        if (!choice.type) {
            std::fprintf(stderr,
                         "sorvane: unknown meter '%s' (skin, vu, ppm-bbc, ppm-ebu, ppm-din, "
                         "ppm-nordic, k20, k14 or k12)\n",
                         typeText);
            return false;
        }
    }
    if (referenceText != nullptr) {
        choice.zeroDbfs = sorvane::parseReferenceDbfs(referenceText);
        if (!choice.zeroDbfs) {
            std::fprintf(stderr, "sorvane: the reference '%s' is not a level in dBFS\n",
                         referenceText);
            return false;
        }
    }
    return true;
}

// Answers --help, --version and --list-sources as desktop programs do, and takes the source
// and meter for this run. Returns the exit status when the program should end here.
std::optional<int> parseCommandLine(int& argc, char**& argv,
                                    std::optional<sorvane::SoundSource>& source,
                                    sorvane::MeterChoice& meter, bool& printLevelsOnly) {
    gboolean version = FALSE;
    gboolean list = FALSE;
    gboolean printLevels = FALSE;
    gchar* sourceText = nullptr;
    gchar* typeText = nullptr;
    gchar* referenceText = nullptr;
    GOptionEntry entries[] = {
        {"source", 0, 0, G_OPTION_ARG_STRING, &sourceText,
         "Meter SPEC for this run, without saving it: default, output:NAME, input:NAME or "
         "app:NAME",
         "SPEC"},
        {"meter", 0, 0, G_OPTION_ARG_STRING, &typeText,
         "Needles of this TYPE: skin (the skin's own), vu, ppm-bbc, ppm-ebu, ppm-din, "
         "ppm-nordic, k20, k14 or k12",
         "TYPE"},
        {"reference", 0, 0, G_OPTION_ARG_STRING, &referenceText,
         "The level that reads 0 on the chosen meter: the VU reference, or a PPM's alignment "
         "level (-30 to -8; K meters keep their own zero)",
         "DBFS"},
        {"print-levels", 0, 0, G_OPTION_ARG_NONE, &printLevels,
         "Meter without a window: print ten lines a second (time, then per channel the "
         "reading and the true peak in dBTP, then the momentary and short-term loudness in "
         "LUFS) until interrupted, then the integrated loudness",
         nullptr},
        {"list-sources", 0, 0, G_OPTION_ARG_NONE, &list,
         "List the sources the sound server offers now and exit", nullptr},
        {"version", 0, 0, G_OPTION_ARG_NONE, &version, "Show the version and exit", nullptr},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};
    GOptionContext* context = g_option_context_new(nullptr);
    g_option_context_set_summary(
        context, "A stereo VU meter for the desktop: two analog gauges that follow what the "
                 "computer plays.\nDouble-click to size 2x, right-click for options.");
    g_option_context_set_description(
        context, "Settings and skins are kept in $XDG_DATA_HOME/sorvane (~/.local/share/sorvane)"
                 " when installed,\nbeside the executable when run from a build or portable "
                 "folder.\n");
    g_option_context_add_main_entries(context, entries, nullptr);
    GError* error = nullptr;
    const bool parsed = g_option_context_parse(context, &argc, &argv, &error);
    g_option_context_free(context);
    const std::string given = sourceText != nullptr ? sourceText : "";
    const bool sourceGiven = sourceText != nullptr;
    g_free(sourceText);
    const bool meterTaken = parsed && takeMeterChoice(typeText, referenceText, meter);
    g_free(typeText);
    g_free(referenceText);
    printLevelsOnly = printLevels;
    if (!parsed) {
        std::fprintf(stderr, "sorvane: %s\nTry 'sorvane --help' for more information.\n",
                     error->message);
        g_error_free(error);
        return kUsageError;
    }
    if (!meterTaken) {
        return kUsageError;
    }
    if (version) {
        std::printf("sorvane %s\n", SORVANE_VERSION);
        return EXIT_SUCCESS;
    }
    if (list) {
        return listSources();
    }
    if (sourceGiven) {
        source = sorvane::parseSoundSource(given);
        if (!source) {
            std::fprintf(stderr,
                         "sorvane: unknown source '%s' (default, output:NAME, input:NAME or "
                         "app:NAME)\nTry 'sorvane --list-sources' for what there is.\n",
                         given.c_str());
            return kUsageError;
        }
    }
    if (argc > 1) {
        std::fprintf(stderr,
                     "sorvane: unexpected argument '%s'\nTry 'sorvane --help' for more "
                     "information.\n",
                     argv[1]);
        return kUsageError;
    }
    return std::nullopt;
}

// Where a run whose program folder cannot be written keeps its files: the user's runtime
// folder, which the session empties at logout, else the temporary folder.
std::filesystem::path standInParent() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    if (runtime != nullptr && std::filesystem::path(runtime).is_absolute() &&
        std::filesystem::is_directory(runtime, error)) {
        return runtime;
    }
    return g_get_tmp_dir();
}

} // namespace

int main(int argc, char** argv) {
    std::optional<sorvane::SoundSource> source;
    sorvane::MeterChoice meter;
    bool printLevelsOnly = false;
    if (const auto status = parseCommandLine(argc, argv, source, meter, printLevelsOnly)) {
        return *status;
    }
    if (printLevelsOnly) {
        return sorvane::printLevels(source.value_or(sorvane::SoundSource{}),
                                    sorvane::chosenFor({}, meter));
    }
    // Wayland gives clients no global position and no keep-above; XWayland does.
    setenv("GDK_BACKEND", "x11", 1);
    // Nothing here draws with OpenGL; without this the toolkit loads a GL driver just to pick
    // visuals, which costs the meter more memory than everything else it keeps.
    setenv("GDK_GL", "disable", 0);
    if (!gtk_init_check(&argc, &argv)) {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') {
            std::fprintf(stderr, "sorvane: no X display (DISPLAY is not set); the meter needs "
                                 "an X11 session, or XWayland under Wayland\n");
        } else {
            std::fprintf(stderr, "sorvane: cannot open the X display '%s'\n", display);
        }
        return kNoDisplay;
    }
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const sorvane::RunFolder folder = sorvane::prepareRunFolder(
        sorvane::programFolder(executablePath(argv[0]),
                               dataHome != nullptr ? std::optional<std::string>(dataHome)
                                                   : std::nullopt,
                               g_get_home_dir()),
        standInParent());
    // Begun before the toolkit builds the window, which takes about as long on the other core.
    sorvane::StartupFiles startupFiles(folder.path / "skins",
                                       folder.kept ? sorvane::StartupWrites::Everything
                                                   : sorvane::StartupWrites::DefaultSkinOnly);
    Gtk::Main kit(argc, argv);
    sorvane::Form1 form(folder, startupFiles, source, meter);
    form.load();
    form.show();
    Gtk::Main::run();
    return 0;
}
