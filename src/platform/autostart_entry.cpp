/*
 * Makes and removes the desktop entry that starts the program with the session. Writing takes the
 * installed desktop entry as template, or the built-in resource when no data folder holds one,
 * gives it a new Exec and, for a named meter, a longer Name, and hands the text to replaceFile.
 * The Exec value passes two layers in a fixed order: the quoting of each argument here, then
 * GLib's key file escaping. Nothing is kept between calls, and a failed write or removal ends as a
 * warning and false.
 */
#include "platform/autostart_entry.h"

#include "platform/atomic_file.h"
#include "platform/resource_writer.h"

#include <glib.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

namespace sorvane {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDesktopEntryId = "org.sorvane.Sorvane";
constexpr const char* kGroup = "Desktop Entry";

// '%' is not in the list: it has to be doubled but needs no quotes, so 50% becomes 50%% and stays
// bare.
bool reserved(char c) {
    return std::string_view(" \t\n\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos;
}

// The desktop entry the package installed, where the data folders hold one.
std::optional<std::string> installedDesktopEntry() {
    // The user's own folder comes first, so an entry there wins over a system one. GLib owns these
    // strings and the null-terminated list, so nothing is freed.
    std::vector<fs::path> folders{g_get_user_data_dir()};
    for (const gchar* const* dir = g_get_system_data_dirs(); *dir != nullptr; ++dir) {
        folders.emplace_back(*dir);
    }
    for (const fs::path& folder : folders) {
        std::ifstream in(folder / "applications" / (std::string(kDesktopEntryId) + ".desktop"),
                         std::ios::binary);
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            return text.str();
        }
    }
    return std::nullopt;
}

} // namespace

// An empty argument is written as a pair of quotes, or it would vanish from the command. The four
// escaped characters are all reserved too, so a backslash is added only when the result is quoted:
// a$b% becomes "a\$b%%".
std::string quoteExecArgument(std::string_view argument) {
    bool quote = argument.empty();
    std::string inner;
    for (const char c : argument) {
        quote = quote || reserved(c);
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            inner += '\\';
        }
        inner += c;
        if (c == '%') {
            inner += '%';
        }
    }
    return quote ? '"' + inner + '"' : inner;
}

std::string execValue(const std::vector<std::string>& command) {
    std::string value;
    for (const std::string& argument : command) {
        // This can stand as the test for the first argument because quoteExecArgument never
        // returns empty text.
        if (!value.empty()) {
            value += ' ';
        }
        value += quoteExecArgument(argument);
    }
    return value;
}

std::string autostartEntryText(const std::string& templateText,
                               const std::vector<std::string>& command, std::string_view name) {
    GKeyFile* entry = g_key_file_new();
    std::string text;
    if (g_key_file_load_from_data(
            entry, templateText.data(), templateText.size(),
            static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS),
            nullptr) &&
        g_key_file_has_group(entry, kGroup)) {
        // Set as a string, the value gets the key file's own escaping (a backslash doubled)
        // over the Exec quoting.
        g_key_file_set_string(entry, kGroup, "Exec", execValue(command).c_str());
        // With the name "left", a template called Sorvane shows as "Sorvane (left)".
        if (!name.empty()) {
            gchar* shown = g_key_file_get_string(entry, kGroup, "Name", nullptr);
            const std::string named =
                std::string(shown != nullptr ? shown : "Sorvane") + " (" + std::string(name) + ")";
            g_free(shown);
            g_key_file_set_string(entry, kGroup, "Name", named.c_str());
        }
        gsize length = 0;
        gchar* data = g_key_file_to_data(entry, &length, nullptr);
        text.assign(data, length);
        g_free(data);
    }
    g_key_file_free(entry);
    return text;
}

fs::path autostartEntryFile(const fs::path& configHome, std::string_view name) {
    std::string file = kDesktopEntryId;
    if (!name.empty()) {
        file += "-" + std::string(name);
    }
    return configHome / "autostart" / (file + ".desktop");
}

bool writeAutostartEntry(const fs::path& file, const std::vector<std::string>& command,
                         std::string_view name) {
    std::optional<std::string> source = installedDesktopEntry();
    if (!source) {
        source = loadResource("DESKTOP_ENTRY");
    }
    // A missing source and a template that is no desktop entry both end as empty text, so one test
    // covers them.
    const std::string text = source ? autostartEntryText(*source, command, name) : "";
    if (text.empty()) {
        std::fprintf(stderr,
                     "sorvane: warning: no desktop entry to make the autostart entry %s "
                     "from\n",
                     file.c_str());
        return false;
    }
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (!error) {
        error = replaceFile(file, text);
    }
    if (error) {
        std::fprintf(stderr, "sorvane: warning: cannot write the autostart entry %s: %s\n",
                     file.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

bool removeAutostartEntry(const fs::path& file) {
    std::error_code error;
    // A file that is already gone sets no error, so removing an absent entry succeeds.
    fs::remove(file, error);
    if (error) {
        std::fprintf(stderr, "sorvane: warning: cannot remove the autostart entry %s: %s\n",
                     file.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

} // namespace sorvane
