// Start-up time as the user sees it: launches a program and watches a region of the screen
// until the program's window shows a drawn frame there.
//
//   bench_first_frame X Y W H TIMEOUT_S PIDFILE LOGFILE -- PROGRAM ARGS...
//
// The region is grabbed once before the launch; after it, every 10 ms. The first grab in which
// any pixel differs is "something appeared" (first_change_ms); the first in which at least a
// quarter of the region differs is the first drawn frame (first_frame_ms): the meter's window
// is see-through until its page paints the gauges, so only the gauges change that much of it.
// Times are from just before the launch. The results are printed as soon as they are known;
// then this waits for the program to end (the caller ends it by the PID it finds in PIDFILE).

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::vector<unsigned long> grab(Display* display, int x, int y, int w, int h) {
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return pixels;
    }
    pixels.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int row = 0; row < h; ++row) {
        for (int column = 0; column < w; ++column) {
            pixels.push_back(XGetPixel(image, column, row));
        }
    }
    XDestroyImage(image);
    return pixels;
}

long long epochMs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 10 || std::strcmp(argv[8], "--") != 0) {
        std::fprintf(stderr,
                     "usage: bench_first_frame X Y W H TIMEOUT_S PIDFILE LOGFILE -- PROGRAM...\n");
        return 2;
    }
    const int x = std::atoi(argv[1]);
    const int y = std::atoi(argv[2]);
    const int w = std::atoi(argv[3]);
    const int h = std::atoi(argv[4]);
    const double timeout = std::atof(argv[5]);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "bench_first_frame: no X display\n");
        return 2;
    }
    const std::vector<unsigned long> before = grab(display, x, y, w, h);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, argv[7], O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const long long launchEpochMs = epochMs();
    const auto launch = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, argv[9], &actions, nullptr, argv + 9, environ) != 0) {
        std::fprintf(stderr, "bench_first_frame: cannot start %s\n", argv[9]);
        return 2;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ofstream(argv[6]) << child << "\n";
    std::printf("launch_epoch_ms=%lld\n", launchEpochMs);
    std::fflush(stdout);

    const auto sinceLaunchMs = [&launch] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - launch)
            .count();
    };
    const std::size_t quarter = before.size() / 4;
    bool changed = false;
    bool framed = false;
    while (sinceLaunchMs() < timeout * 1000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::vector<unsigned long> now = grab(display, x, y, w, h);
        if (now.size() != before.size()) {
            continue;
        }
        std::size_t differing = 0;
        for (std::size_t i = 0; i < now.size(); ++i) {
            differing += now[i] != before[i] ? 1 : 0;
        }
        const double at = sinceLaunchMs();
        if (!changed && differing > 0) {
            changed = true;
            std::printf("first_change_ms=%.0f\n", at);
        }
        if (differing >= quarter) {
            std::printf("first_frame_ms=%.0f\n", at);
            framed = true;
            break;
        }
        std::fflush(stdout);
    }
    if (!framed) {
        std::printf("first_frame_ms=timeout\n");
    }
    std::fflush(stdout);
    XCloseDisplay(display);
    int status = 0;
    waitpid(child, &status, 0);
    return 0;
}
