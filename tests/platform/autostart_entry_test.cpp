// The autostart entry: its Exec line as the session reads it back, and what it keeps of the
// desktop entry it is made from.

#include "platform/autostart_entry.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvane {
namespace {

// Checks the autostart entry in two ways: against exact expected text, and by a round trip in
// which commandOf reads a generated entry back through GLib's key file and shell parsers. The
// round trip compares whole argument lists, so an argument that is split, dropped or altered fails
// the test. The template gives the entry tests the same starting text, with an Exec line to be
// replaced and other keys to be kept.
constexpr const char* kTemplate = "[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Sorvane\n"
                                  "Name[de]=Sorvane\n"
                                  "Exec=sorvane\n"
                                  "Icon=sorvane\n"
                                  "StartupWMClass=Sorvane\n";

// The command a desktop runs for the entry's Exec: the string value unescaped, field codes
// expanded ("%%" is a percent sign) and the arguments split as the Desktop Entry rules say,
// which is what GLib does for a launch.
std::vector<std::string> commandOf(const std::string& entry) {
    GKeyFile* file = g_key_file_new();
    std::vector<std::string> command;
    // A failed load, a missing Exec or a failed split leaves the list empty, which cannot equal
    // any command the round trip expects.
    if (g_key_file_load_from_data(file, entry.data(), entry.size(), G_KEY_FILE_NONE, nullptr)) {
        // This read removes the key file's own layer of escapes before the shell split removes the
        // quoting. An argument a\b is quoted with two backslashes, so the file needs four: this
        // call leaves two and the split leaves one.
        gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
        std::string expanded;
        // Copies the first percent sign of a pair and steps over the second, so 100%% becomes
        // 100%. A single percent sign passes through unchanged.
        for (const char* c = exec; c != nullptr && *c != '\0'; ++c) {
            expanded += *c;
            if (c[0] == '%' && c[1] == '%') {
                ++c;
            }
        }
        g_free(exec);
        gchar** argv = nullptr;
        if (g_shell_parse_argv(expanded.c_str(), nullptr, &argv, nullptr)) {
            for (gchar** arg = argv; *arg != nullptr; ++arg) {
                command.emplace_back(*arg);
            }
            g_strfreev(argv);
        }
    }
    g_key_file_free(file);
    return command;
}

TEST(AutostartEntry, ArgumentsAreQuotedOnlyWhereTheyMustBe) {
    struct Case {
        const char* argument;
        const char* quoted;
    };
    // A percent sign is doubled but needs no quotes by itself, while an empty argument needs a
    // quoted pair or it would vanish in the split.
    const Case cases[] = {
        {"/usr/bin/sorvane", "/usr/bin/sorvane"},
        {"--name=mic", "--name=mic"},
        {"--source=output:alsa_output.pci-0000_00_1f.3.analog-stereo",
         "--source=output:alsa_output.pci-0000_00_1f.3.analog-stereo"},
        {"--name=my mic", "\"--name=my mic\""},
        {"--name=it's", "\"--name=it's\""},
        {"--name=\"q\"", "\"--name=\\\"q\\\"\""},
        {"--name=$HOME`x`", "\"--name=\\$HOME\\`x\\`\""},
        {"--name=a\\b", "\"--name=a\\\\b\""},
        {"--name=100%", "--name=100%%"},
        {"", "\"\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quoteExecArgument(c.argument), c.quoted) << c.argument;
    }
}

TEST(AutostartEntry, TheSessionRunsExactlyTheCommandGiven) {
    // Covers a space in the program path as well as in an argument, and a # after a space, which
    // would start a comment if left unquoted.
    const std::vector<std::vector<std::string>> commands = {
        {"/usr/bin/sorvane"},
        {"/home/me/My Programs/sorvane", "--name=mic"},
        {"/opt/sorvane", "--name=Podcast \"live\" $1 `x` 100% a\\b #2 (usb) ;&|<>*?~",
         "--source=input:alsa_input.usb-mic"},
    };
    for (const auto& command : commands) {
        EXPECT_EQ(commandOf(autostartEntryText(kTemplate, command, "")), command)
            << execValue(command);
    }
}

TEST(AutostartEntry, KeepsTheTemplateAndNamesANamedMeter) {
    const std::string plain = autostartEntryText(kTemplate, {"/usr/bin/sorvane"}, "");
    EXPECT_NE(plain.find("Name=Sorvane\n"), std::string::npos) << plain;
    EXPECT_NE(plain.find("Icon=sorvane\n"), std::string::npos) << plain;
    EXPECT_NE(plain.find("StartupWMClass=Sorvane\n"), std::string::npos) << plain;
    // The newline in the pattern makes the match fail if anything follows the program path.
    EXPECT_NE(plain.find("Exec=/usr/bin/sorvane\n"), std::string::npos) << plain;

    const std::string named =
        autostartEntryText(kTemplate, {"/usr/bin/sorvane", "--name=mic"}, "mic");
    EXPECT_NE(named.find("Name=Sorvane (mic)\n"), std::string::npos) << named;
    EXPECT_NE(named.find("Exec=/usr/bin/sorvane --name=mic\n"), std::string::npos) << named;

    // The first text does not parse as a key file; the second parses but has no Desktop Entry
    // group. Both must give an empty string.
    EXPECT_EQ(autostartEntryText("not a desktop entry", {"/usr/bin/sorvane"}, ""), "");
    EXPECT_EQ(autostartEntryText("[Other]\nKey=1\n", {"/usr/bin/sorvane"}, ""), "");
}

TEST(AutostartEntry, OneFilePerMeterInTheAutostartFolder) {
    EXPECT_EQ(autostartEntryFile("/home/me/.config", ""),
              "/home/me/.config/autostart/org.sorvane.Sorvane.desktop");
    EXPECT_EQ(autostartEntryFile("/home/me/.config", "mic"),
              "/home/me/.config/autostart/org.sorvane.Sorvane-mic.desktop");
}

} // namespace
} // namespace sorvane
