#pragma once

#include <array>

namespace pelmo {

// sin(2π·turn) read from a table of one period in 4096 steps, between which it interpolates along
// a straight line: within 3e-7 of std::sin (a hundredth of a 16-bit sample's step) at a fraction of
// its cost, which the synthesiser pays for every sample of every sine note.
class SineTable {
public:
    static constexpr int STEPS = 4096;

    SineTable();

    // Any turn from 0 on; whole turns wrap.
    double at(double turn) const {
        const double x = turn * STEPS;
        const int i = static_cast<int>(x);
        const double f = x - i;
        const int k = i & (STEPS - 1);
        return values_[k] + (values_[k + 1] - values_[k]) * f;
    }

private:
    std::array<double, STEPS + 1> values_;  // the last repeats the first, so k + 1 needs no wrap
};

// The one table, made before main.
extern const SineTable SINE_TABLE;

inline double sineOfTurn(double turn) {
    return SINE_TABLE.at(turn);
}

}  // namespace pelmo
