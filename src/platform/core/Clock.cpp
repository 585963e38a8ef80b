/*
 * Reads wall time from the system clock, which can jump when it is set, and process time from the
 * steady clock, which never runs backwards.
 */
#include "platform/core/Clock.h"

#include <chrono>

namespace pelmo {

static std::int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

SystemClock::SystemClock() : startNs_(steadyNs()) {}

double SystemClock::nowMs() const {
    auto t = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(t).count());
}

double SystemClock::processMs() const {
    // Integer division drops part milliseconds: 1,999,999 ns gives 1.
    return static_cast<double>((steadyNs() - startNs_) / 1000000);
}

}  // namespace pelmo
