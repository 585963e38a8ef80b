#pragma once

// What the desktop benchmarks read of their own process, the game's and the bare presenter's alike.
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace bench {

// The environment variable through which a process that starts another says when it did.
constexpr const char* SPAWNED_AT = "BENCH_SPAWNED_AT_NS";

// CPU of every thread of this process so far, user and system.
inline double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

inline long long monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

// Milliseconds since the process was started: from the moment its starter wrote in SPAWNED_AT, or
// else from the kernel's start time, which counts in clock ticks (10 ms).
inline double msSinceStart() {
    if (const char* at = std::getenv(SPAWNED_AT)) return (monotonicNs() - std::atoll(at)) / 1e6;
    std::ifstream stat("/proc/self/stat");
    const std::string all((std::istreambuf_iterator<char>(stat)), {});
    // Field 22 is the start time; the fields are counted after the command's closing parenthesis.
    std::size_t at = all.rfind(')') + 2;
    for (int field = 3; field < 22 && at != std::string::npos; ++field) at = all.find(' ', at) + 1;
    const double startTicks = std::atof(all.c_str() + at);
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    return (boot.tv_sec + boot.tv_nsec / 1e9) * 1000 - startTicks * 1000.0 / sysconf(_SC_CLK_TCK);
}

}  // namespace bench
