#pragma once

#include <cstddef>
#include <string>

namespace pelmo {

// A number as the shortest text that reads back as the same 64-bit float, in plain decimals from
// 1e-6 up to below 1e21 and in exponent form ("1e+21", "1.5e-8") outside that; "NaN", "Infinity",
// "-Infinity" for the rest. This is the form the game's texts and the scripted runner print.
std::string shortestNumber(double value);

// The shortest decimal digits that read back as |value| (finite, not zero), without a point, into
// `digits` (room for 17 at least), and the power of ten of the first: |value| = d.ddd × 10^exponent.
// Answers how many digits were written. Allocates nothing.
std::size_t shortestDigits(double value, char* digits, int& exponent);

}  // namespace pelmo
