#pragma once

#include <cstdint>

namespace pelmo {

// The two clocks the game reads: wall time and time since the process started, in milliseconds.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double nowMs() const = 0;      // since 1970
    virtual double processMs() const = 0;  // since the process (or the virtual clock) started
};

// The real clocks of the machine.
class SystemClock final : public Clock {
public:
    SystemClock();
    double nowMs() const override;
    double processMs() const override;

private:
    std::int64_t startNs_;
};

// Clocks that move only when told to; the headless backend and tests drive time with it.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(double wallStartMs = 0) : wall_(wallStartMs) {}
    double nowMs() const override { return wall_; }
    double processMs() const override { return process_; }
    void advance(double ms) {
        wall_ += ms;
        process_ += ms;
    }
    void setWall(double ms) { wall_ = ms; }

private:
    double wall_;
    double process_ = 0;
};

}  // namespace pelmo
