// When the screen changes, seen from outside the program: grabs a region of the screen (the
// root window, so what the compositor put there) through shared memory about every
// millisecond for a while, and prints each grab that differs from the one before it.
//
//   bench_screen_watch X Y W H SECONDS
//
// Prints `change_ns=T after_ns=P pixels=N` lines at the end (nothing is written while it
// watches): T is the CLOCK_MONOTONIC time at which the changed grab had arrived, P when the
// grab before it had arrived, so the change reached the screen between P and T; N is how many
// pixels differ. Two last lines give the number of grabs and their mean interval.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

namespace {

long long monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct Change {
    long long at;
    long long after;
    long pixels;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: bench_screen_watch X Y W H SECONDS\n");
        return 2;
    }
    const int x = std::atoi(argv[1]);
    const int y = std::atoi(argv[2]);
    const int w = std::atoi(argv[3]);
    const int h = std::atoi(argv[4]);
    const long long duration = static_cast<long long>(std::atof(argv[5]) * 1e9);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr || !XShmQueryExtension(display)) {
        std::fprintf(stderr, "bench_screen_watch: no X display with shared memory images\n");
        return 2;
    }
    const int screen = DefaultScreen(display);
    XShmSegmentInfo segment{};
    XImage* image =
        XShmCreateImage(display, DefaultVisual(display, screen),
                        static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, nullptr,
                        &segment, static_cast<unsigned>(w), static_cast<unsigned>(h));
    if (image == nullptr || image->bits_per_pixel != 32) {
        std::fprintf(stderr, "bench_screen_watch: cannot make a shared image of 32-bit pixels\n");
        return 2;
    }
    const std::size_t bytes =
        static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(h);
    segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    segment.readOnly = False;
    XShmAttach(display, &segment);
    XSync(display, False);
    // Marked for removal now, so that it goes with this process however that ends.
    shmctl(segment.shmid, IPC_RMID, nullptr);

    const Window root = DefaultRootWindow(display);
    std::vector<char> previous(bytes);
    XShmGetImage(display, root, image, x, y, AllPlanes);
    std::memcpy(previous.data(), image->data, bytes);
    std::vector<Change> changes;
    changes.reserve(100000);
    const long long start = monotonicNs();
    long long last = start;
    long grabs = 0;
    while (last - start < duration) {
        std::this_thread::sleep_for(std::chrono::microseconds(700));
        XShmGetImage(display, root, image, x, y, AllPlanes);
        const long long now = monotonicNs();
        ++grabs;
        if (std::memcmp(previous.data(), image->data, bytes) != 0) {
            long differing = 0;
            for (int row = 0; row < h; ++row) {
                const auto* a = reinterpret_cast<const unsigned*>(previous.data() +
                                                                  row * image->bytes_per_line);
                const auto* b =
                    reinterpret_cast<const unsigned*>(image->data + row * image->bytes_per_line);
                for (int column = 0; column < w; ++column) {
                    differing += a[column] != b[column] ? 1 : 0;
                }
            }
            if (changes.size() < changes.capacity()) {
                changes.push_back({now, last, differing});
            }
            std::memcpy(previous.data(), image->data, bytes);
        }
        last = now;
    }
    XShmDetach(display, &segment);
    XDestroyImage(image);
    shmdt(segment.shmaddr);
    XCloseDisplay(display);
    for (const Change& change : changes) {
        std::printf("change_ns=%lld after_ns=%lld pixels=%ld\n", change.at, change.after,
                    change.pixels);
    }
    std::printf("grabs=%ld\ngrab_interval_ms=%.3f\n", grabs,
                grabs > 0 ? static_cast<double>(last - start) / 1e6 / static_cast<double>(grabs)
                          : 0.0);
    return 0;
}
