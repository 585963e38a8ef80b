#pragma once

#include <cstdint>
#include <random>

namespace pelmo {

// Uniform random numbers in [0, 1).
class Random {
public:
    virtual ~Random() = default;
    virtual double next() = 0;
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
