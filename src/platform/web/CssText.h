#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// One CSS selector as far as the cost of matching it goes: what its last part asks of an element,
// and how many of its steps make litehtml search (over ancestors for ' ', earlier siblings for '~').
struct SelectorShape {
    static constexpr unsigned BEFORE = 1, AFTER = 2;

    std::string tag;         // in lower case; empty for any
    std::string firstClass;  // the first class its last part names; empty for none
    int descendants = 0;
    int siblings = 0;
    unsigned boxes = 0;  // the boxes it makes: BEFORE for ::before, AFTER for ::after
};

// CSS text read before litehtml reads it: its numbers clamped, its selectors' shapes taken.
class CssText {
public:
    // `css` with every number of a magnitude above `limit` written as the limit, sign and unit
    // kept. Comments, strings, url(...), names and hashes (h1, .c100, #100000) stay as they are.
    static std::string clampNumbers(std::string_view css, double limit);
    // The selectors of the style rules of `css`, those inside @media too; other at-rules are skipped.
    static std::vector<SelectorShape> selectors(std::string_view css);
};

}  // namespace pelmo
