#pragma once

#include <string>

namespace pelmo {

// A number as the shortest text that reads back as the same 64-bit float, in plain decimals from
// 1e-6 up to below 1e21 and in exponent form ("1e+21", "1.5e-8") outside that; "NaN", "Infinity",
// "-Infinity" for the rest. This is the form the game's texts and the scripted runner print.
std::string shortestNumber(double value);

}  // namespace pelmo
