/*
 * Turns amounts into display text with grouped thousands, such as "1,234.6". decimalText works on
 * the shortest decimal digits of the value instead of its binary form: it places the point, cuts
 * at the wanted length and rounds the cut digits by hand. group then adds commas to any text
 * holding digit runs. pieces and rate chain the two, while count groups an integer's text
 * directly.
 */
#include "app/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/core/NumberText.h"

namespace pelmo {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// For 1234.56 at one decimal the digits are "123456" and point is 4, so "12345" is kept, "6" is
// dropped, and the result is "1234.6". Because the digits are the shortest form, 1.005 at two
// decimals counts as a true tie and gives "1.01".
std::string NumberFormat::decimalText(double amount, int decimals) {
    if (decimals < 0) decimals = 0;
    // Below 1e21 the digit string stays short and point fits an int; NaN, infinity and larger
    // values skip the layout.
    if (!std::isfinite(amount) || std::fabs(amount) >= 1e21) return shortestNumber(amount);

    const bool negative = std::signbit(amount);
    const double magnitude = std::fabs(amount);
    // Shortest round-trip digits and exponent: magnitude = d.ddd × 10^exponent.
    std::string digits = "0";
    int exponent = 0;
    if (magnitude != 0) {
        char buf[64];
        auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
        std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
        const std::size_t e = sci.find('e');
        digits.clear();
        for (std::size_t i = 0; i < e; ++i)
            if (sci[i] != '.') digits += sci[i];
        exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
    }

    // Lay the digits out around the point with at least one integer digit.
    int point = exponent + 1;
    if (point <= 0) {
        // 0.05 has digits "5" and point -1, so two zeros go in front: "005" with point 1 reads as
        // 0.05.
        digits.insert(0, static_cast<std::size_t>(1 - point), '0');
        point = 1;
    }
    const std::size_t keep = static_cast<std::size_t>(point + decimals);
    if (digits.size() < keep) digits.append(keep - digits.size(), '0');
    std::string kept = digits.substr(0, keep);
    std::string_view dropped = std::string_view(digits).substr(keep);

    // "A half rounding up": toward +infinity, so a tie rounds the magnitude up only when positive.
    bool up = false;
    if (!dropped.empty()) {
        const bool moreAfterFive = dropped.find_first_not_of('0', 1) != std::string_view::npos;
        // So 2.5 becomes "3" at no decimals, but -2.5 becomes "-2".
        up = dropped[0] > '5' || (dropped[0] == '5' && (!negative || moreAfterFive));
    }
    if (up) {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') kept[static_cast<std::size_t>(i--)] = '0';
        if (i >= 0) {
            ++kept[static_cast<std::size_t>(i)];
        } else {
            // All nines carried over: 9.96 at one decimal goes from "99" to "100" with point 2,
            // hence "10.0".
            kept.insert(0, 1, '1');
            ++point;
        }
    }

    std::string out;
    // The sign is decided after rounding, so -0.04 at one decimal reads "0.0", not "-0.0".
    if (negative && kept.find_first_not_of('0') != std::string::npos) out += '-';
    out += kept.substr(0, static_cast<std::size_t>(point));
    if (decimals > 0) {
        out += '.';
        out += kept.substr(static_cast<std::size_t>(point));
    }
    return out;
}

std::string NumberFormat::group(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 3);
    // Length of the digit run that begins just after each position, filled from the right.
    std::size_t runAfter = 0;
    std::string marks(text.size(), 0);
    for (std::size_t i = text.size(); i-- > 0;) {
        // A comma follows a digit that has a positive multiple of three digits after it in its
        // run: in "1234567" those are 1 and 4. A sign or point resets the run, so "-123" gets
        // none.
        if (isDigit(text[i]) && runAfter > 0 && runAfter % 3 == 0) marks[i] = 1;
        runAfter = isDigit(text[i]) ? runAfter + 1 : 0;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (marks[i]) out += ',';
    }
    return out;
}

std::string NumberFormat::pieces(double amount) { return group(decimalText(amount, 0)); }

std::string NumberFormat::rate(double amount) { return group(decimalText(amount, 1)); }

std::string NumberFormat::count(std::int64_t value) { return group(std::to_string(value)); }

}  // namespace pelmo
