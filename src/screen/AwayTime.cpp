#include "screen/AwayTime.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pelmo {

namespace {

// A larger unit and, when it is not whole, the next one below it.
std::string twoUnits(std::int64_t big, const char* bigUnit, std::int64_t small, const char* smallUnit) {
    std::string s = std::to_string(big) + bigUnit;
    if (small > 0) s += " " + std::to_string(small) + smallUnit;
    return s;
}

}  // namespace

std::string AwayTime::duration(double ms) {
    // Past a hundred years the count of days stops mattering; held there, it stays an integer.
    constexpr double MOST_MS = 100.0 * 365 * 24 * 3600 * 1000;
    const double held = std::isfinite(ms) && ms > 0 ? std::min(ms, MOST_MS) : 0;
    const auto s = static_cast<std::int64_t>(held / 1000);
    if (s < 60) return std::to_string(s) + "초";
    const std::int64_t m = s / 60;
    if (m < 60) return std::to_string(m) + "분";
    const std::int64_t h = m / 60;
    if (h < 24) return twoUnits(h, "시간", m % 60, "분");
    return twoUnits(h / 24, "일", h % 24, "시간");
}

std::string AwayTime::line(double awayMs, double limitMs) {
    std::string s = duration(awayMs) + " 자리 비움";
    if (std::isfinite(awayMs) && awayMs > limitMs) s += " · 최대 " + duration(limitMs);
    return s;
}

}  // namespace pelmo
