#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace pelmo::test {

// One "KEY: N kB" line of /proc/self/status ("RssAnon", "RssFile", "RssShmem", ...), in MiB; 0
// when there is none.
inline double procStatusMiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string want = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(want, 0) == 0) return std::atof(line.c_str() + want.size()) / 1024;
    return 0;
}

}  // namespace pelmo::test
