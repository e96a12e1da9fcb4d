#include "app/level_printer.h"
#include "host/form1.h"
#include "host/settings_store.h"
#include "meters/meter_settings.h"
#include "platform/meter_name.h"
#include "platform/program_folder.h"
#include "platform/pulse_connection.h"
#include "platform/single_instance.h"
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
#include <vector>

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

// What the command line asks of this run of the meter.
struct CommandLine {
    std::optional<sorvane::SoundSource> source;
    std::string name;
    sorvane::MeterChoice meter;
    bool printLevels = false;
};

// Answers --help, --version and --list-sources as desktop programs do, and takes the source
// to meter and the meter's name. Returns the exit status when the program should end here.
std::optional<int> parseCommandLine(int& argc, char**& argv, CommandLine& line) {
    gboolean version = FALSE;
    gboolean list = FALSE;
    gboolean printLevels = FALSE;
    gchar* sourceText = nullptr;
    gchar* typeText = nullptr;
    gchar* referenceText = nullptr;
    gchar* nameText = nullptr;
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
         "LUFS) until interrupted, then the integrated loudness; the meter is the stored one "
         "unless --meter or --reference says otherwise",
         nullptr},
        {"name", 0, 0, G_OPTION_ARG_STRING, &nameText,
         "Run the meter called NAME, with settings and a place of its own (vu-NAME.ini)", "NAME"},
        {"list-sources", 0, 0, G_OPTION_ARG_NONE, &list,
         "List the sources the sound server offers now and exit", nullptr},
        {"version", 0, 0, G_OPTION_ARG_NONE, &version, "Show the version and exit", nullptr},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};
    GOptionContext* context = g_option_context_new(nullptr);
    g_option_context_set_summary(
        context, "A stereo VU meter for the desktop: two analog gauges that follow what the "
                 "computer plays.\nDouble-click to size 2x, right-click for options.");
    g_option_context_set_description(
        context,
        "One meter runs per name: starting it again brings the running one to the front, shows\n"
        "it if it was minimized, ends its Click-Thru and meters the --source given, if any.\n"
        "\"Start with the desktop\" in the options writes the meter's autostart entry, with the\n"
        "options it was started with, to $XDG_CONFIG_HOME/autostart (~/.config/autostart).\n\n"
        "Settings and skins are kept in $XDG_DATA_HOME/sorvane (~/.local/share/sorvane)"
        " when installed,\nbeside the executable when run from a build or portable "
        "folder.\n");
    g_option_context_add_main_entries(context, entries, nullptr);
    GError* error = nullptr;
    const bool parsed = g_option_context_parse(context, &argc, &argv, &error);
    g_option_context_free(context);
    const std::string given = sourceText != nullptr ? sourceText : "";
    const bool sourceGiven = sourceText != nullptr;
    const bool nameGiven = nameText != nullptr;
    line.name = nameGiven ? nameText : "";
    g_free(sourceText);
    const bool meterTaken = parsed && takeMeterChoice(typeText, referenceText, line.meter);
    g_free(typeText);
    g_free(referenceText);
    line.printLevels = printLevels;
    g_free(nameText);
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
        line.source = sorvane::parseSoundSource(given);
        if (!line.source) {
            std::fprintf(stderr,
                         "sorvane: unknown source '%s' (default, output:NAME, input:NAME or "
                         "app:NAME)\nTry 'sorvane --list-sources' for what there is.\n",
                         given.c_str());
            return kUsageError;
        }
    }
    if (nameGiven) {
        if (const std::string problem = sorvane::meterNameProblem(line.name); !problem.empty()) {
            std::fprintf(stderr,
                         "sorvane: cannot name a meter '%s': %s (a name has at most %zu bytes, "
                         "no '/', '\\' or control characters)\n",
                         line.name.c_str(), problem.c_str(), sorvane::kMeterNameMaxBytes);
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

// A later start of this meter, whose command line was checked by that start before it came.
int handOver(sorvane::Form1& form, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int argc = static_cast<int>(copies.size());
    char** args = argv.data();
    CommandLine line;
    if (const auto status = parseCommandLine(argc, args, line)) {
        return *status;
    }
    form.comeForward(line.source);
    return EXIT_SUCCESS;
}

} // namespace

int main(int argc, char** argv) {
    // The whole command line, as a later start hands it over; parsing takes the options out.
    std::vector<char*> given(argv, argv + argc + 1);
    const int givenCount = argc;
    CommandLine line;
    if (const auto status = parseCommandLine(argc, argv, line)) {
        return *status;
    }
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const std::filesystem::path programFolder = sorvane::programFolder(
        executablePath(argv[0]),
        dataHome != nullptr ? std::optional<std::string>(dataHome) : std::nullopt,
        g_get_home_dir());
    if (line.printLevels) {
        // The meter the window would show, so that a script reads what the user sees.
        const sorvane::MeterSettings stored =
            sorvane::storedMeterSettings(sorvane::settingsFile(programFolder, line.name));
        return sorvane::printLevels(line.source.value_or(sorvane::SoundSource{}),
                                    sorvane::chosenFor(stored, line.meter));
    }
    // Before the toolkit starts, so that a start of a meter already running ends at once.
    sorvane::SingleInstance instance(
        sorvane::meterApplicationId(programFolder.string(), line.name));
    if (instance.claim(givenCount, given.data()) == sorvane::SingleInstance::Role::HandedOver) {
        return instance.handOverStatus();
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
    const sorvane::RunFolder folder = sorvane::prepareRunFolder(programFolder, standInParent());
    // Begun before the toolkit builds the window, which takes about as long on the other core.
    sorvane::StartupFiles startupFiles(folder.path / "skins",
                                       folder.kept ? sorvane::StartupWrites::Everything
                                                   : sorvane::StartupWrites::DefaultSkinOnly);
    Gtk::Main kit(argc, argv);
    sorvane::Form1 form(folder, startupFiles,
                        {executablePath(argv[0]), line.name, line.source, line.meter});
    form.load();
    form.show();
    instance.onHandOver(
        [&form](const std::vector<std::string>& arguments) { return handOver(form, arguments); });
    Gtk::Main::run();
    return 0;
}
