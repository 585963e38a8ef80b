#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace pelmo {

class Clock;

// One-shot and repeating timers on the process clock, fired on the game thread by poll().
// A timer that fell due several times since the last poll fires once per period, in time order.
class Timers {
public:
    using Id = std::int32_t;

    explicit Timers(const Clock& clock) : clock_(clock) {}

    Id startOnce(double delayMs, std::function<void()> fn) { return add(delayMs, false, std::move(fn)); }
    Id startRepeating(double periodMs, std::function<void()> fn) { return add(periodMs, true, std::move(fn)); }
    void stop(Id id);
    bool running(Id id) const;
    // Fires every timer due at or before the clock's current process time. Returns how many fired.
    int poll();
    // The earliest due time of a running timer, or a negative number when none runs.
    double nextDue() const;

private:
    struct Entry {
        Id id;
        double due;
        double period;
        bool repeat;
        std::function<void()> fn;
    };
    Id add(double ms, bool repeat, std::function<void()> fn);

    const Clock& clock_;
    std::vector<Entry> entries_;
    Id nextId_ = 1;
};

}  // namespace pelmo
