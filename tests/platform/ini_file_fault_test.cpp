// Settings files under the faults a desktop deals out: the program killed in the middle of a
// save, and a disk that fills up. Each save leaves the old file or the new one, whole.

#include "platform/atomic_file.h"
#include "platform/ini_file.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>

namespace sorvane {
namespace {

std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int temporariesIn(const std::filesystem::path& folder) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        count += temporaryFileOwner(entry.path().filename().string()).has_value();
    }
    return count;
}

// A value long enough that writing it takes more than one system call's worth of time.
std::string version(char mark) {
    return std::string(20000, mark);
}

// Starts a process that saves the two versions in turn (save(n) for n = 0, 1, ...) and kills it
// after a random moment.
void killWhileSaving(std::mt19937& random, const std::function<void(unsigned)>& save) {
    std::uniform_int_distribution<int> delayUs(0, 15000);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (unsigned n = 0;; ++n) {
            save(n);
        }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST(IniFileFaultTest, AKillInTheMiddleOfSavesLeavesTheOldOrTheNewFile) {
    testing::TempFolder folder;
    for (const char* name : {"vu.ini", "user.ini"}) {
        const auto file = folder.path() / name;
        writeini("Position", "Left", "400", file);
        writeini("Saved", "Value", version('a'), file);
        std::mt19937 random(20261213);
        int caughtMidSave = 0;
        for (int round = 0; round < 200; ++round) {
            killWhileSaving(random, [&file](unsigned n) {
                writeini("Saved", "Value", version(n % 2 == 0 ? 'b' : 'a'), file);
            });

            const std::string value = ReadINI("Saved", "Value", file);
            ASSERT_TRUE(value == version('a').substr(0, kIniValueMax) ||
                        value == version('b').substr(0, kIniValueMax))
                << name << ", round " << round;
            ASSERT_EQ(ReadINI("Position", "Left", file), "400") << name << ", round " << round;
            const std::string text = contentOf(file);
            ASSERT_TRUE(text.find(version('a')) != std::string::npos ||
                        text.find(version('b')) != std::string::npos)
                << name << ", round " << round << ": the file holds neither version whole";
            // A killed save leaves its temporary file: proof that the kill came mid-save. The
            // next save clears it.
            caughtMidSave += temporariesIn(folder.path()) > 0;
            writeini("Position", "Round", std::to_string(round), file);
            ASSERT_EQ(temporariesIn(folder.path()), 0) << name << ", round " << round;
            ASSERT_EQ(ReadINI("Position", "Round", file), std::to_string(round));
        }
        EXPECT_GT(caughtMidSave, 20) << name;
    }
}

// The options' save: many keys of two files at once, each file replaced once. Killed at any
// moment, each file holds every key of the old save or every key of the new one, and what the
// save does not own (a comment, another section) stays.
TEST(IniFileFaultTest, AKillDuringASaveOfManyKeysLeavesEachFileOldOrNew) {
    testing::TempFolder folder;
    const std::filesystem::path files[] = {folder.path() / "vu.ini", folder.path() / "user.ini"};
    constexpr int kKeys = 27;
    const auto save = [&files](char mark) {
        for (const auto& file : files) {
            IniDocument document(file);
            for (int key = 0; key < kKeys; ++key) {
                document.write("Section" + std::to_string(key / 5), "Key" + std::to_string(key),
                               std::string(700, mark));
            }
            document.save();
        }
    };
    for (const auto& file : files) {
        writeini("Own", "Kept", "400", file);
    }
    save('a');
    std::mt19937 random(20261214);
    int caughtMidSave = 0;
    for (int round = 0; round < 200; ++round) {
        killWhileSaving(random, [&save](unsigned n) { save(n % 2 == 0 ? 'b' : 'a'); });

        caughtMidSave += temporariesIn(folder.path()) > 0;
        for (const auto& file : files) {
            const IniDocument document(file);
            const std::string first = document.read("Section0", "Key0");
            ASSERT_TRUE(first == std::string(kIniValueMax, 'a') ||
                        first == std::string(kIniValueMax, 'b'))
                << file << ", round " << round;
            for (int key = 1; key < kKeys; ++key) {
                ASSERT_EQ(
                    document.read("Section" + std::to_string(key / 5), "Key" + std::to_string(key)),
                    first)
                    << file << ", round " << round << ": a mix of two saves";
            }
            ASSERT_EQ(document.read("Own", "Kept"), "400") << file << ", round " << round;
        }
    }
    EXPECT_GT(caughtMidSave, 20);
}

TEST(IniFileFaultTest, AFullDiskWarnsOnceAndKeepsTheOldFile) {
    testing::TempFolder folder;
    const auto file = folder.path() / "vu.ini";
    writeini("Position", "Left", "400", file);
    const std::string before = contentOf(file);

    int errors[2];
    ASSERT_EQ(::pipe(errors), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // No room beyond 4 KB: the save fails part-way, as on a full disk.
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::dup2(errors[1], STDERR_FILENO);
        writeini("Position", "Left", version('x'), file);
        ::_exit(0);
    }
    ::close(errors[1]);
    std::string warnings;
    char buffer[512];
    for (ssize_t n; (n = ::read(errors[0], buffer, sizeof buffer)) > 0;) {
        warnings.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(errors[0]);
    int status = 0;
    ::waitpid(child, &status, 0);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save must not end it";
    EXPECT_EQ(contentOf(file), before);
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
    EXPECT_NE(warnings.find("warning"), std::string::npos) << warnings;
    // Nothing of the failed save is left beside the file.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

} // namespace
} // namespace sorvane
