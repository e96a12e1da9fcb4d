// CPU and memory of a process and all its descendants over a window of time, from /proc.
//
//   bench_tree_usage SECONDS PID [NAME=PID...]
//
// Prints key=value lines: CPU as percent of one core for the whole tree, for the root process
// alone and for its descendants; the whole machine's busy CPU over the same window (so the
// load of other work shows); and the tree's RSS, PSS (also for the root alone) and private
// memory (USS: what no other process maps) at the end.
// Each NAME=PID is one more single process (the X server, the compositor, the sound server)
// whose CPU is reported on its own as cpu_NAME_percent and is not part of the tree's figure.
// The tree is looked up again every 250 ms, so a child that starts during the window is
// counted with all its CPU, and one that ends keeps what it had used when last seen.

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

struct ProcessTimes {
    std::string comm;
    long ppid = 0;
    long long ticks = 0; // utime + stime
};

bool readStat(long pid, ProcessTimes& out) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) {
        return false;
    }
    // The command name is in parentheses and may itself hold spaces and parentheses.
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) {
        return false;
    }
    out.comm = line.substr(open + 1, close - open - 1);
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    // Fields from 3 (state) on; utime and stime are fields 14 and 15.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 4) {
            out.ppid = std::atol(field.c_str());
        } else if (index == 14) {
            out.ticks = std::atoll(field.c_str());
        } else if (index == 15) {
            out.ticks += std::atoll(field.c_str());
        }
    }
    return true;
}

std::map<long, ProcessTimes> tree(long root) {
    std::map<long, ProcessTimes> all;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            ProcessTimes times;
            if (end != entry->d_name && *end == '\0' && readStat(pid, times)) {
                all[pid] = times;
            }
        }
        closedir(proc);
    }
    std::map<long, ProcessTimes> members;
    std::set<long> frontier{root};
    while (!frontier.empty()) {
        std::set<long> found;
        for (const auto& [pid, times] : all) {
            if (frontier.count(pid) != 0 && members.count(pid) == 0) {
                members[pid] = times;
            }
            if (frontier.count(times.ppid) != 0 && members.count(pid) == 0) {
                found.insert(pid);
            }
        }
        frontier = found;
    }
    return members;
}

long long machineBusyTicks() {
    std::ifstream in("/proc/stat");
    std::string cpu;
    long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0;
    in >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq;
    return user + nice + system + irq + softirq;
}

long memoryKb(long pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    const std::string prefix = key + ":";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return std::atol(line.c_str() + prefix.size());
        }
    }
    return 0;
}

std::string kind(long pid, long root) {
    return pid == root ? "program" : "children";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_tree_usage SECONDS PID [NAME=PID...]\n");
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    const long root = std::atol(argv[2]);
    const double hz = static_cast<double>(sysconf(_SC_CLK_TCK));
    std::map<std::string, long> extras;
    for (int i = 3; i < argc; ++i) {
        const std::string setting = argv[i];
        const auto equals = setting.find('=');
        if (equals != std::string::npos) {
            extras[setting.substr(0, equals)] = std::atol(setting.c_str() + equals + 1);
        }
    }
    const auto extraTicks = [&extras] {
        std::map<std::string, long long> ticks;
        for (const auto& [name, pid] : extras) {
            ProcessTimes times;
            ticks[name] = readStat(pid, times) ? times.ticks : 0;
        }
        return ticks;
    };

    std::map<long, long long> first;
    std::map<long, ProcessTimes> last;
    for (const auto& [pid, times] : tree(root)) {
        first[pid] = times.ticks;
        last[pid] = times;
    }
    const auto extrasStart = extraTicks();
    const long long busyStart = machineBusyTicks();
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        for (const auto& [pid, times] : tree(root)) {
            last[pid] = times;
        }
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long long busyEnd = machineBusyTicks();
    const auto extrasEnd = extraTicks();

    std::map<std::string, double> percent{{"program", 0}, {"children", 0}};
    double total = 0;
    for (const auto& [pid, times] : last) {
        const long long used = times.ticks - (first.count(pid) ? first[pid] : 0);
        const double share = 100.0 * static_cast<double>(used) / hz / elapsed;
        percent[kind(pid, root)] += share;
        total += share;
    }
    long rss = 0;
    long pss = 0;
    long uss = 0;
    int processes = 0;
    std::map<std::string, long> pssByKind{{"program", 0}, {"children", 0}};
    for (const auto& [pid, times] : tree(root)) {
        rss += memoryKb(pid, "Rss");
        uss += memoryKb(pid, "Private_Clean") + memoryKb(pid, "Private_Dirty");
        const long share = memoryKb(pid, "Pss");
        pss += share;
        pssByKind[kind(pid, root)] += share;
        ++processes;
    }
    std::printf("cpu_percent=%.2f\n", total);
    for (const auto& [name, share] : percent) {
        std::printf("cpu_%s_percent=%.2f\n", name.c_str(), share);
    }
    for (const auto& [name, ticks] : extrasEnd) {
        std::printf("cpu_%s_percent=%.2f\n", name.c_str(),
                    100.0 * static_cast<double>(ticks - extrasStart.at(name)) / hz / elapsed);
    }
    std::printf("machine_busy_percent=%.2f\n",
                100.0 * static_cast<double>(busyEnd - busyStart) / hz / elapsed);
    std::printf("elapsed_s=%.2f\n", elapsed);
    std::printf("processes=%d\n", processes);
    std::printf("rss_kb=%ld\n", rss);
    std::printf("pss_kb=%ld\n", pss);
    std::printf("uss_kb=%ld\n", uss);
    for (const auto& [name, share] : pssByKind) {
        std::printf("pss_%s_kb=%ld\n", name.c_str(), share);
    }
    return 0;
}
