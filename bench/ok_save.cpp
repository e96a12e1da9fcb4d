// Times the file work of the options dialog's OK: one whole-file rewrite per key, as single
// writes do, against each file written once. bench_ok_save [a folder on the disk to measure].
#include "platform/ini_file.h"
#include "skins/option_files.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;
using namespace sorvane;

// An optional argument names the folder, so that the disk of interest is the one measured. The
// file system calls here are the throwing kind: a missing source file or a folder that can't be
// made ends the program before anything is timed.
int main(int argc, char** argv) {
    const fs::path folder = argc > 1 ? argv[1] : "/tmp/okbench-files";
    fs::create_directories(folder);
    const fs::path vu = folder / "vu.ini";
    const fs::path user = folder / "user.ini";
    // Copied over at each start, so the skin's settings always begin from the same contents; the
    // four series below then share the one copy.
    fs::copy_file(SORVANE_SOURCE_DIR "/resources/skins/Brivex/user.ini", user,
                  fs::copy_options::overwrite_existing);
    // every: each option changes from one save to the next; else only one does.
    const auto run = [&](bool perKey, int round, bool every) {
        // Made anew on each call, so changes don't pile up from round to round. With 30 rounds,
        // vibrate starts at 10 in round 0 and reaches 39 in round 29.
        Options options;
        options.vibrate = 10 + round % 100;
        // Odd rounds flip the on/off options and take one off the numbers; even rounds keep the
        // defaults.
        if (every && round % 2 == 1) {
            for (const OptionKey& key : optionKeys()) {
                setOptionValue(options, key.setting,
                               key.flag != nullptr ? !optionValue(options, key.setting)
                                                   : optionValue(options, key.setting) - 1);
            }
        }
        // Started only now, so that preparing the options isn't counted.
        const auto start = std::chrono::steady_clock::now();
        if (perKey) {
            writeini("Startup", "Skin", "Brivex\\", vu);
            writeini("OptionsPosition", "Top", "200", vu);
            writeini("OptionsPosition", "Left", "100", vu);
            for (const OptionKey& key : optionKeys()) {
                // Such an option has no file to be written to.
                if (key.file == OptionFile::None) {
                    continue;
                }
                writeini(key.section, key.key, std::to_string(optionValue(options, key.setting)),
                         key.file == OptionFile::Settings ? vu : user);
            }
        } else {
            // Opening both documents counts towards the time, as does each save.
            IniDocument ini(vu);
            ini.write("Startup", "Skin", "Brivex\\");
            ini.write("OptionsPosition", "Top", "200");
            ini.write("OptionsPosition", "Left", "100");
            writeOptions(ini, OptionFile::Settings, options);
            ini.save();
            IniDocument skin(user);
            writeOptions(skin, OptionFile::Skin, options);
            skin.save();
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };
    for (const bool every : {false, true}) {
        for (const bool perKey : {true, false}) {
            std::vector<double> times;
            for (int round = 0; round < 30; ++round) {
                times.push_back(run(perKey, round, every));
            }
            // Sorting puts the extremes at the ends; of 30 times, index 15 is the upper of the
            // middle two.
            std::sort(times.begin(), times.end());
            std::printf("%s, %s: min %.1f ms, median %.1f ms, max %.1f ms (30 saves)\n",
                        every ? "every option changed" : "one option changed",
                        perKey ? "one write per key" : "one write per file", times.front(),
                        times[times.size() / 2], times.back());
        }
    }
}
