/*
 * Formats doubles in two steps: shortestDigits() takes the digits and exponent out of to_chars'
 * scientific form, and shortestNumber() places the point, zeros and sign around them.
 */
#include "platform/core/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace pelmo {

std::size_t shortestDigits(double value, char* digits, int& exponent) {
    char sci[64];
    // Without a precision, to_chars writes the fewest digits that read back exactly: 1234.5
    // becomes "1.2345e+03", so digits 12345 and exponent 3.
    auto res = std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific);
    std::size_t n = 0;
    const char* p = sci;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p != '.') digits[n++] = *p;
    exponent = 0;
    // from_chars rejects a leading plus, so it is skipped; a minus is left for it to read.
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, exponent);
    return n;
}

std::string shortestNumber(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Catches negative zero too, which prints without a sign.
    if (value == 0) return "0";
    const bool negative = std::signbit(value);
    char buf[32];
    int exponent = 0;
    const std::string digits(buf, shortestDigits(value, buf, exponent));
    std::string out;
    if (negative) out += '-';
    const int n = static_cast<int>(digits.size());
    if (exponent >= 21 || exponent < -6) {
        out += digits[0];
        if (n > 1) {
            out += '.';
            out.append(digits, 1, std::string::npos);
        }
        out += exponent >= 0 ? "e+" : "e-";
        out += std::to_string(std::abs(exponent));
    } else if (exponent >= n - 1) {
        // A whole number, padded with zeros: 1500 has digits 15 and exponent 3, so two zeros
        // follow.
        out += digits;
        out.append(static_cast<std::size_t>(exponent - (n - 1)), '0');
    } else if (exponent >= 0) {
        // The point falls inside the digits: 12345 with exponent 3 gives "1234.5".
        out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
        out += '.';
        out.append(digits, static_cast<std::size_t>(exponent + 1), std::string::npos);
    } else {
        out += "0.";
        // 0.00025 has digits 25 and exponent -4, so three zeros come first.
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    }
    return out;
}

}  // namespace pelmo
