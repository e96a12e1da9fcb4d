#pragma once

// Drives the real program under the test environment's X server: a fresh program folder with
// a copy of the executable, start, window look-ups with xdotool, close through the window
// manager.

#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace sorvane::testing {

namespace fs = std::filesystem;

inline std::string run(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            output += buffer;
        }
        ::pclose(pipe);
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) {
        output.pop_back();
    }
    return output;
}

// The xdotool words that put the pointer at (x, y). A synchronous move waits until the pointer
// has left where it was, so a move to where it already is would wait out xdotool's 15 s.
inline std::string pointerTo(int x, int y) {
    const std::string at = run("xdotool getmouselocation --shell") + "\n";
    const bool there = at.rfind("X=" + std::to_string(x) + "\n", 0) == 0 &&
                       at.find("\nY=" + std::to_string(y) + "\n") != std::string::npos;
    return (there ? "mousemove " : "mousemove --sync ") + std::to_string(x) + " " +
           std::to_string(y);
}

// The ids of the windows xdotool's search finds with these criteria, in its order. A search
// walks the whole window tree, and a window dropped meanwhile (the toolkit makes and drops
// windows of its own) ends it with an X error, having found nothing: that search is made again.
inline std::vector<std::string> searchWindows(const std::string& criteria) {
    std::vector<std::string> found;
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::istringstream lines(run("xdotool search " + criteria + " 2>&1"));
        bool failed = false;
        found.clear();
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
                found.push_back(line);
            } else if (line.rfind("X Error", 0) == 0) {
                failed = true;
            }
        }
        if (!failed) {
            break;
        }
    }
    return found;
}

// How many times longer every wait lasts: the sanitizer build runs the program several times
// slower, and scripts/test-asan says so in SORVANE_TEST_WAIT_SCALE.
inline double waitScale() {
    static const double scale = [] {
        const char* text = std::getenv("SORVANE_TEST_WAIT_SCALE");
        const double value = text != nullptr ? std::atof(text) : 1;
        return value >= 1 ? value : 1.0;
    }();
    return scale;
}

inline bool waitFor(const std::function<bool()>& done, double seconds = 30) {
    const auto limit =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * waitScale());
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// The window manager's word on a window: "Normal", "Iconic", or "" for a withdrawn window.
inline std::string wmState(const std::string& window) {
    const std::string state = run("xprop -id " + window + " WM_STATE");
    if (state.find("Iconic") != std::string::npos) {
        return "Iconic";
    }
    return state.find("Normal") != std::string::npos ? "Normal" : "";
}

// Minimizes a window as a user would and waits until it is. Asked again while it is not
// minimized: a compositor busy with a window that has only just shown may let the first
// request go.
inline bool minimizeWindow(const std::string& window) {
    return waitFor(
        [&] {
            run("timeout 5 xdotool windowminimize --sync " + window);
            return waitFor([&] { return wmState(window) == "Iconic"; }, 2);
        },
        20);
}

inline std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Where a window's client area lies on the screen, as xwininfo reports it; -1 where unknown.
inline Geometry geometryOf(const std::string& window) {
    const std::string text = run("xwininfo -id " + window + " 2>/dev/null");
    auto field = [&text](const std::string& name) {
        const auto at = text.find(name);
        return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + name.size());
    };
    return {field("Absolute upper-left X:"), field("Absolute upper-left Y:"), field("Width:"),
            field("Height:")};
}

// The desktop tests/env/run started: "openbox" on Xvfb, or "mutter" or "kwin", Wayland
// compositors whose XWayland serves the X clients.
inline std::string desktop() {
    const char* name = std::getenv("SORVANE_DESKTOP");
    return name != nullptr && *name != '\0' ? name : "openbox";
}

// Under XWayland the X server holds no picture of the screen (the compositor makes it, out of
// X's reach); only each window's own picture can be read.
inline bool screenReadable() {
    return desktop() == "openbox";
}

inline constexpr const char* kScreenUnreadable =
    "the Wayland compositor's picture of the screen cannot be read through X";

inline std::vector<unsigned char> importPixels(const std::string& window, int x, int y, int width,
                                               int height) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    const std::string command = "import -window " + window + " -crop " + std::to_string(width) +
                                "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
                                std::to_string(y) + " -depth 8 rgb:- 2>/dev/null";
    // Read as bytes: black pixels are zeros, which text reading would cut off.
    std::vector<unsigned char> pixels;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        unsigned char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            pixels.insert(pixels.end(), buffer, buffer + n);
        }
        ::pclose(pipe);
    }
    return pixels;
}

// The screen's pixels in a rectangle, as 8-bit RGB triples; empty where it cannot be taken.
// Where the screen cannot be read, the topmost managed window under the rectangle's top-left
// corner stands in for it: what the tests look at is a window's own drawing.
inline std::vector<unsigned char> screenPixels(int x, int y, int width, int height) {
    if (screenReadable()) {
        return importPixels("root", x, y, width, height);
    }
    std::istringstream stacking(run("xprop -root _NET_CLIENT_LIST_STACKING | cut -d'#' -f2"));
    std::vector<std::string> windows;
    for (std::string id; std::getline(stacking, id, ',');) {
        windows.push_back(id.substr(id.find_first_not_of(' ')));
    }
    for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
        const Geometry g = geometryOf(*window);
        if (x >= g.x && y >= g.y && x < g.x + g.width && y < g.y + g.height) {
            return importPixels(*window, x - g.x, y - g.y, width, height);
        }
    }
    return {};
}

// What a window shows in a rectangle of it (window coordinates): the screen where it can be
// read, else the window's own pixels, whichever window the manager has on top there.
inline std::vector<unsigned char> windowPixels(const std::string& window, int x, int y, int width,
                                               int height) {
    if (!screenReadable()) {
        return importPixels(window, x, y, width, height);
    }
    const Geometry at = geometryOf(window);
    return importPixels("root", at.x + x, at.y + y, width, height);
}

// Whether the window manager shows its frame around a window: it reports a frame, and where the
// manager leaves its last report standing once the frame is gone (mutter), the window still
// sits in the manager's frame window rather than on the root.
inline bool frameShown(const std::string& window) {
    const std::string extents = run("xprop -id " + window + " _NET_FRAME_EXTENTS");
    if (extents.find('=') == std::string::npos || extents.find("0, 0, 0, 0") != std::string::npos) {
        return false;
    }
    return desktop() != "mutter" ||
           run("xwininfo -tree -id " + window + " | grep 'Parent window id'")
                   .find("(the root window)") == std::string::npos;
}

// Pixels that differ clearly between two pictures of the same area; anti-aliasing and the
// odd dithered pixel stay below the threshold.
inline int differingPixels(const std::vector<unsigned char>& a,
                           const std::vector<unsigned char>& b) {
    int count = 0;
    for (std::size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3) {
        int distance = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            distance += std::abs(int(a[i + k]) - int(b[i + k]));
        }
        count += distance > 60 ? 1 : 0;
    }
    return count;
}

// Where two pictures of the same area, width pixels wide, differ clearly, for a failure's
// message: the bounding box of those pixels and their count.
inline std::string changedBox(const std::vector<unsigned char>& a,
                              const std::vector<unsigned char>& b, int width) {
    int x0 = width;
    int y0 = INT_MAX;
    int x1 = -1;
    int y1 = -1;
    for (std::size_t i = 0; width > 0 && i + 2 < a.size() && i + 2 < b.size(); i += 3) {
        const std::vector<unsigned char> one(a.begin() + i, a.begin() + i + 3);
        const std::vector<unsigned char> other(b.begin() + i, b.begin() + i + 3);
        if (differingPixels(one, other) == 0) {
            continue;
        }
        const int x = static_cast<int>(i / 3) % width;
        const int y = static_cast<int>(i / 3) / width;
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    if (x1 < 0) {
        return "no pixel changed";
    }
    return std::to_string(differingPixels(a, b)) + " pixels changed within x " +
           std::to_string(x0) + ".." + std::to_string(x1) + ", y " + std::to_string(y0) + ".." +
           std::to_string(y1);
}

inline std::string geometryText(const Geometry& g) {
    return std::to_string(g.width) + "x" + std::to_string(g.height) + "+" + std::to_string(g.x) +
           "+" + std::to_string(g.y);
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("sorvane-program-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        folder_ = root_ / "program";
        fs::create_directories(folder_);
        fs::copy_file(SORVANE_BINARY, folder_ / "sorvane");
        // A desktop of its own: a web-page handler that only records what it was asked to open.
        const fs::path data = root_ / "data";
        fs::create_directories(data / "applications");
        std::ofstream(data / "applications" / "recorder.desktop")
            << "[Desktop Entry]\nType=Application\nName=Recorder\nMimeType=text/html;\n"
            << "Exec=sh -c 'echo \"$1\" >> " << (root_ / "opened").string() << "' sh %u\n";
        std::ofstream(data / "applications" / "mimeapps.list")
            << "[Default Applications]\ntext/html=recorder.desktop\n";
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
    }

    void TearDown() override {
        stop();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    void start(const std::vector<std::string>& arguments = {}) {
        const std::string exe = (folder_ / "sorvane").string();
        const std::string log = (root_ / "program.log").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> argv;
        for (const std::string& word : launcher_) {
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        argv.push_back(const_cast<char*>(exe.c_str()));
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        // The test itself may be told to use X (GDK_BACKEND); the program is started as a
        // desktop session starts it, and must choose X by itself where Wayland runs.
        std::vector<char*> environment;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            if (std::string_view(*variable).substr(0, 12) != "GDK_BACKEND=") {
                environment.push_back(*variable);
            }
        }
        environment.push_back(nullptr);
        ASSERT_EQ(posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environment.data()),
                  0);
        posix_spawn_file_actions_destroy(&actions);
    }

    // Every visible top-level window with exactly this title (the options dialog shares the
    // meter's).
    static std::vector<std::string> windows(const std::string& title) {
        return searchWindows("--onlyvisible --name '^" + title + "$'");
    }

    // A visible window with this title other than except (the options dialog shares the
    // meter's title), waited for up to ten seconds; "" if none came.
    static std::string otherWindow(const std::string& title, const std::string& except) {
        std::string found;
        waitFor(
            [&] {
                for (const std::string& id : windows(title)) {
                    if (id != except) {
                        found = id;
                    }
                }
                return !found.empty();
            },
            10);
        return found;
    }

    // The X window id of a top-level window with exactly this title, or "".
    static std::string window(const std::string& title) {
        const std::vector<std::string> ids = windows(title);
        return ids.empty() ? "" : ids.front();
    }

    // The first-start tip's window, as first found ("" if none came). A look-up by title sees
    // only a viewable window, which the tip is not for a moment while the manager frames it,
    // so callers keep this id instead of looking again.
    static std::string waitForTip() {
        std::string tip;
        waitFor([&tip] { return !(tip = window("Sorvane")).empty(); });
        return tip;
    }

    // Answers the first-start tip with the keyboard, as a user would, and waits for the meter,
    // which comes only once the tip is answered. The answer is given again, to the tip as now
    // found or else as first found, until the meter shows; an answered tip is destroyed, so
    // no key reaches anything else.
    bool answerFirstStartTip() {
        std::string tip = waitForTip();
        if (tip.empty()) {
            return false;
        }
        return waitFor([&tip] {
            if (const std::string now = window("Sorvane"); !now.empty()) {
                tip = now;
            }
            // Bounded: activating a window that is not mapped waits for ever.
            run("timeout 3 xdotool windowactivate --sync " + tip +
                " key --clearmodifiers Return 2>/dev/null");
            return waitFor([] { return !window("Sorvane - Brivex").empty(); }, 3);
        });
    }

    // False at once when the program ends first, saying how it ended: a crash at start leaves
    // an empty log, which otherwise reads as a start that never showed.
    bool waitForMeter() {
        std::string ended;
        const bool shown = waitFor([this, &ended] {
            if (!window("Sorvane - Brivex").empty()) {
                return true;
            }
            ended = howItEnded();
            return !ended.empty();
        });
        if (!ended.empty()) {
            std::fprintf(stderr, "the meter ended before it showed: %s\n", ended.c_str());
        }
        return shown && ended.empty();
    }

    // How the program ended, without reaping it; empty while it runs.
    std::string howItEnded() const {
        siginfo_t info{};
        if (pid_ <= 0 || ::waitid(P_PID, static_cast<id_t>(pid_), &info,
                                  WEXITED | WNOHANG | WNOWAIT) != 0 ||
            info.si_pid != pid_) {
            return {};
        }
        return info.si_code == CLD_EXITED ? "exit status " + std::to_string(info.si_status)
                                          : "signal " + std::to_string(info.si_status);
    }

    // The page loads before the meter shows; that it did shows in its first frame on the
    // screen: the meter's area is no longer one flat color.
    bool waitForPageLoaded() {
        return waitFor([] {
            const std::string meter = window("Sorvane - Brivex");
            if (meter.empty()) {
                return false;
            }
            const Geometry g = geometryOf(meter);
            const std::vector<unsigned char> pixels = importPixels(meter, 0, 0, g.width, g.height);
            if (pixels.size() < 3) {
                return false;
            }
            const std::vector<unsigned char> flat = [&pixels] {
                std::vector<unsigned char> fill(pixels.size());
                for (std::size_t i = 0; i < fill.size(); ++i) {
                    fill[i] = pixels[i % 3];
                }
                return fill;
            }();
            return differingPixels(pixels, flat) * 10 > g.width * g.height;
        });
    }

    // Asks the window manager to close the meter, as a user would, and waits for the exit.
    int close() {
        run("wmctrl -c 'Sorvane - Brivex'");
        return waitExit();
    }

    int waitExit(double seconds = 20) {
        int status = -1;
        const bool exited = waitFor(
            [this, &status] { return pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_; },
            seconds);
        if (!exited) {
            return -1;
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    std::string log() const { return readFile(root_ / "program.log"); }
    std::string opened() const { return readFile(root_ / "opened"); }

    // Where the next start puts the meter, as a saved position; a saved position also means
    // no first-start tip.
    void placeMeter(int left, int top) {
        writeini("Position", "Left", std::to_string(left), folder_ / "vu.ini");
        writeini("Position", "Top", std::to_string(top), folder_ / "vu.ini");
    }

    fs::path root_;
    fs::path folder_;
    // A command the program is started through, its words before the program's; the program
    // takes its place in the process.
    std::vector<std::string> launcher_;
    pid_t pid_ = -1;
};

} // namespace sorvane::testing
