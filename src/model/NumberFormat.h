#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelmo {

// The grouped number the screens show: an amount written as decimal text, then a comma after every
// digit that a run of digits of a positive multiple of three follows. From 1e21 on the text is the
// exponent form, grouped unchanged ("1.2,345,678e+25"). Units follow without a space.
class NumberFormat {
public:
    NumberFormat() = delete;

    static constexpr std::string_view UNIT_PIECES = "조각";
    static constexpr std::string_view UNIT_RATE = "조각/초";
    static constexpr std::string_view UNIT_TIMES = "회";
    static constexpr std::string_view UNIT_DEVICES = "개";

    // Room for any grouped amount (the largest double in exponent form is 26 characters).
    using Buffer = std::array<char, 160>;
    // The grouped text of `amount` with `decimals` decimals written into `out`, without allocating:
    // the per-frame texts use it.
    static std::string_view formatInto(double amount, int decimals, Buffer& out);

    // Pieces: rounded to a whole number, a half rounding up, then grouped.
    static std::string pieces(double amount);
    // Per-second rates: exactly one decimal, a half rounding up, then grouped.
    static std::string rate(double amount);
    // Counts: the integer, grouped.
    static std::string count(std::int64_t value);

    // The comma rule alone, applied to any text.
    static std::string group(std::string_view text);

private:
    // The amount as decimal text with `decimals` places (0 or more), a half rounding up. The rounding
    // works on the shortest digits that read back as the amount, so 0.35 gives 0.4 as a reader
    // expects. From 1e21 on, and for NaN and infinities, the shortest round-trip text.
    static std::size_t decimalInto(double amount, int decimals, Buffer& out);
    // The comma rule into `out` (at most `room` characters); the length written.
    static std::size_t groupInto(std::string_view text, char* out, std::size_t room);
};

}  // namespace pelmo
