#pragma once

#include <cmath>
#include <cstdint>
#include <random>

namespace pelmo {

// Uniform random numbers in [0, 1).
class Random {
public:
    virtual ~Random() = default;
    virtual double next() = 0;

    // ⌊r × (high − low + 1)⌋ + low for r = next(): every integer from low to high alike.
    // A range with high below low answers low.
    std::int32_t between(std::int32_t low, std::int32_t high) {
        if (high < low) return low;
        const double span = static_cast<double>(high) - static_cast<double>(low) + 1;
        const double picked = std::floor(next() * span) + static_cast<double>(low);
        // Some generate_canonical versions can answer 1 itself; keep the answer inside the range.
        if (picked > static_cast<double>(high)) return high;
        return static_cast<std::int32_t>(picked);
    }
};

// A seeded Mersenne twister; tests seed it for repeatable runs.
class SeededRandom final : public Random {
public:
    explicit SeededRandom(std::uint64_t seed = std::random_device{}()) : engine_(seed) {}
    double next() override { return std::generate_canonical<double, 53>(engine_); }

private:
    std::mt19937_64 engine_;
};

}  // namespace pelmo
