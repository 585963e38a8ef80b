#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelmo {

class Browser;
class Random;

// Small helpers shared by the screens: a random integer in a closed range, trimming of message
// ends, percent-encoding for addresses, and opening an address in the system browser.
class MyUtil {
public:
    MyUtil() = delete;

    // ⌊r × (high − low + 1)⌋ + low for r uniform in [0, 1): every integer from low to high alike.
    // A range with high below low answers low.
    static std::int32_t xGetRandom(Random& random, std::int32_t low, std::int32_t high);
    // Drops the leading and trailing runs of spaces, line feeds and carriage returns; tabs stay.
    static std::string trim(std::string_view text);
    // Percent-encodes the UTF-8 bytes of `text` for a query value: ASCII letters, digits and the
    // unreserved marks - . _ ~ stay, every other byte becomes %XX (a line feed %0A, a space %20).
    static std::string percentEncode(std::string_view text);
    // Opens the address in the system browser; whether it could (a refusal or a failure to start
    // the browser: false). Most callers ignore it, as nobody can act on it.
    static bool webOpen(Browser& browser, const std::string& address);
};

}  // namespace pelmo
