#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// What the web view shows of a page: its title and its visible text as blocks in reading order,
// each a paragraph of plain text or one link. Read with gumbo; links resolved against the page's
// address with curl's URL API.
struct HtmlPage {
    struct Block {
        std::string text;  // whitespace collapsed, never empty
        std::string link;  // the resolved http or https address; empty for plain text
        bool operator==(const Block&) const = default;
    };

    std::string title;
    std::vector<Block> blocks;

    // A page parsed from UTF-8 HTML fetched from `address`. Never fails: HTML has no invalid input.
    static HtmlPage parse(std::string_view html, const std::string& address);
    // `href` resolved against `base`; empty when it cannot be resolved or is not http or https
    // (javascript:, mailto: and the like stay plain text).
    static std::string resolve(const std::string& base, std::string_view href);
    // The blocks' texts, one a line.
    std::string text() const;
};

}  // namespace pelmo
