/*
 * Prepares share text in two independent steps that keep no state: cutting blank ends, and turning
 * bytes into a form a query value can carry.
 */
#include "app/ShareText.h"

namespace pelmo {

std::string ShareText::trim(std::string_view text) {
    constexpr std::string_view ends = " \n\r";
    const std::size_t first = text.find_first_not_of(ends);
    // Empty or all-blank text ends here, since substr from npos would throw.
    if (first == std::string_view::npos) return "";
    const std::size_t last = text.find_last_not_of(ends);
    return std::string(text.substr(first, last - first + 1));
}

std::string ShareText::percentEncode(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        // Plain char may be signed, and a byte from 0x80 up would then give a negative index into
        // HEX. 0xC3 splits into 12 and 3, giving %C3.
        const auto b = static_cast<unsigned char>(ch);
        const bool keep =
            (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' || b == '~';
        if (keep) {
            out += ch;
            continue;
        }
        out += '%';
        out += HEX[b >> 4];
        out += HEX[b & 0xF];
    }
    return out;
}

}  // namespace pelmo
