#include "model/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <cstdlib>

#include "platform/core/NumberText.h"

namespace pelmo {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

namespace {

constexpr int MAX_DECIMALS = 20;
constexpr int MAX_SHORTEST_DIGITS = 17;
// Below 1e21 an amount has at most 21 integer digits; the leading zeros of a fraction are at most
// the decimals and one more (anything smaller rounds to zero first); then a spare digit for a carry.
constexpr std::size_t DIGITS_ROOM = 1 + 21 + MAX_DECIMALS + 1 + MAX_SHORTEST_DIGITS;

}  // namespace

std::size_t NumberFormat::decimalInto(double amount, int decimals, Buffer& out) {
    if (decimals < 0) decimals = 0;
    if (decimals > MAX_DECIMALS) decimals = MAX_DECIMALS;
    if (!std::isfinite(amount) || std::fabs(amount) >= 1e21) {
        std::string s = shortestNumber(amount);  // rare: exponent form, NaN, infinity
        const std::size_t n = std::min(s.size(), out.size());
        std::copy_n(s.data(), n, out.data());
        return n;
    }
    const bool negative = std::signbit(amount);
    const double magnitude = std::fabs(amount);
    // Shortest round-trip digits and exponent: magnitude = d.ddd × 10^exponent.
    char digits[DIGITS_ROOM];
    std::size_t nd = 0;
    int exponent = 0;
    if (magnitude != 0) nd = shortestDigits(magnitude, digits, exponent);
    // Below a tenth of the last place shown, an amount rounds to zero whatever its digits: laying
    // out the leading zeros of 1e-320 would take 320 characters.
    if (magnitude == 0 || exponent < -(decimals + 1)) {
        nd = 0;
        digits[nd++] = '0';
        exponent = 0;
    }
    // Lay the digits out around the point with at least one integer digit.
    int point = exponent + 1;
    if (point <= 0) {
        const std::size_t shift = static_cast<std::size_t>(1 - point);
        std::memmove(digits + shift, digits, nd);
        std::fill_n(digits, shift, '0');
        nd += shift;
        point = 1;
    }
    const std::size_t keep = static_cast<std::size_t>(point + decimals);
    while (nd < keep) digits[nd++] = '0';
    // "A half rounding up": toward +infinity, so a tie rounds the magnitude up only when positive.
    bool up = false;
    if (nd > keep) {
        bool moreAfterFive = false;
        for (std::size_t i = keep + 1; i < nd; ++i)
            if (digits[i] != '0') moreAfterFive = true;
        up = digits[keep] > '5' || (digits[keep] == '5' && (!negative || moreAfterFive));
    }
    char kept[DIGITS_ROOM];
    std::size_t nk = 0;
    if (up) kept[nk++] = '0';  // room for a carry out of the first digit
    std::copy_n(digits, keep, kept + nk);
    nk += keep;
    if (up) {
        std::size_t i = nk;
        while (i-- > 0 && kept[i] == '9') kept[i] = '0';
        ++kept[i];
        if (kept[0] == '1') ++point;  // the carry reached the spare digit
    }
    const char* k = kept;
    if (up && kept[0] == '0') {
        ++k;
        --nk;
    }
    std::size_t n = 0;
    bool allZero = true;
    for (std::size_t i = 0; i < nk; ++i)
        if (k[i] != '0') allZero = false;
    if (negative && !allZero) out[n++] = '-';
    for (int i = 0; i < point; ++i) out[n++] = k[i];
    if (decimals > 0) {
        out[n++] = '.';
        for (std::size_t i = static_cast<std::size_t>(point); i < nk; ++i) out[n++] = k[i];
    }
    return n;
}

std::size_t NumberFormat::groupInto(std::string_view text, char* out, std::size_t room) {
    std::size_t n = 0;
    // A comma after a digit followed by a run of digits whose length is a positive multiple of three.
    for (std::size_t i = 0; i < text.size() && n < room; ++i) {
        out[n++] = text[i];
        if (!isDigit(text[i])) continue;
        std::size_t run = 0;
        while (i + 1 + run < text.size() && isDigit(text[i + 1 + run])) ++run;
        if (run > 0 && run % 3 == 0 && n < room) out[n++] = ',';
    }
    return n;
}

std::string_view NumberFormat::formatInto(double amount, int decimals, Buffer& out) {
    Buffer plain;
    std::size_t n = decimalInto(amount, decimals, plain);
    return std::string_view(out.data(), groupInto(std::string_view(plain.data(), n), out.data(), out.size()));
}

std::string NumberFormat::group(std::string_view text) {
    // At most one comma for every digit but the first of each run of four.
    std::string out(text.size() + text.size() / 3 + 1, '\0');
    out.resize(groupInto(text, out.data(), out.size()));
    return out;
}

std::string NumberFormat::pieces(double amount) {
    Buffer b;
    return std::string(formatInto(amount, 0, b));
}

std::string NumberFormat::rate(double amount) {
    Buffer b;
    return std::string(formatInto(amount, 1, b));
}

std::string NumberFormat::count(std::int64_t value) {
    return group(std::to_string(value));
}

}  // namespace pelmo
