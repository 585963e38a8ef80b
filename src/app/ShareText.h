#pragma once

#include <string>
#include <string_view>

namespace pelmo {

// The share's text handling: trimming the player's message and percent-encoding it into the
// share pages' addresses.
class ShareText {
public:
    ShareText() = delete;

    // Drops the leading and trailing runs of spaces, line feeds and carriage returns; tabs stay.
    static std::string trim(std::string_view text);
    // Percent-encodes the UTF-8 bytes of `text` for a query value: ASCII letters, digits and the
    // unreserved marks - . _ ~ stay, every other byte becomes %XX (a line feed %0A, a space %20).
    static std::string percentEncode(std::string_view text);
};

}  // namespace pelmo
