#include "platform/resource_writer.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <thread>

namespace {

// GLib makes the process's bundles at the first look-up, one after the other, holding its lock.
// A bundle added here comes first, and lies out of line, so GLib copies it: the copy runs into
// a closed page, and the fault holds the making there until the reader on the other thread has
// either read or stopped to wait.
struct HeldMaking {
    char* closedPage = nullptr;
    long pageSize = 0;
    std::atomic<pid_t> reader{0};
    std::atomic<bool> readerDone{false};
    sem_t entered;
};

HeldMaking held;

// Whether the thread is asleep (in a lock's wait); read with plain system calls, as a signal
// handler may.
bool sleeping(pid_t thread) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(thread));
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) {
        return false;
    }
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) {
        return false;
    }
    text[n] = '\0';
    const char* end = std::strrchr(text, ')');
    return end != nullptr && end[1] == ' ' && end[2] == 'S';
}

void onClosedPage(int, siginfo_t* info, void*) {
    char* at = static_cast<char*>(info->si_addr);
    if (at < held.closedPage || at >= held.closedPage + held.pageSize) {
        // Any other fault is the program's own: it ends the process as it would have.
        ::signal(SIGSEGV, SIG_DFL);
        return;
    }
    ::sem_post(&held.entered);
    // Bounded, should the reader never get going at all.
    for (int turn = 0; turn < 5000; ++turn) {
        const pid_t reader = held.reader.load();
        if (held.readerDone.load() || (reader != 0 && sleeping(reader))) {
            break;
        }
        const timespec pause{0, 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    ::mprotect(held.closedPage, static_cast<std::size_t>(held.pageSize), PROT_READ);
}

// In a process of its own, where nothing has made the bundles yet: one thread starts the
// making, another reads a resource meanwhile.
int readWhileTheBundlesAreMade() {
    held.pageSize = ::sysconf(_SC_PAGESIZE);
    auto* pages = static_cast<char*>(::mmap(nullptr, 2 * held.pageSize, PROT_READ | PROT_WRITE,
                                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    held.closedPage = pages + held.pageSize;
    ::mprotect(held.closedPage, static_cast<std::size_t>(held.pageSize), PROT_NONE);
    ::sem_init(&held.entered, 0, 0);
    struct sigaction action {};
    action.sa_sigaction = &onClosedPage;
    action.sa_flags = SA_SIGINFO;
    ::sigaction(SIGSEGV, &action, nullptr);

    // Off by one byte from the alignment GLib wants, so that it takes a copy.
    static GStaticResource unusable{reinterpret_cast<const guint8*>(pages + 1),
                                    static_cast<gsize>(2 * held.pageSize - 1), nullptr, nullptr,
                                    nullptr};
    g_static_resource_init(&unusable);

    std::thread maker([] {
        g_resources_get_info("/nothing", G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr, nullptr, nullptr);
    });
    std::optional<std::string> help;
    std::thread reader([&help] {
        while (::sem_wait(&held.entered) != 0) {
        }
        held.reader = ::gettid();
        help = sorvane::loadResource("HELP.HTML");
        held.readerDone = true;
    });
    maker.join();
    reader.join();
    return help && !help->empty() ? 0 : 1;
}

TEST(ResourceBundleTest, ReadsOnAnotherThreadWhileTheToolkitMakesTheBundles) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(readWhileTheBundlesAreMade()), ::testing::ExitedWithCode(0), "");
}

} // namespace
