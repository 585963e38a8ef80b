/*
 * Checks two scans over CSS text: clampNumbers, which rewrites numbers past a limit, and
 * selectors, which reduces each selector to the shape of its last part and the steps before it.
 * Both tests walk a table of inputs, some of which break off inside a string, comment, block or
 * bracket, where the scan must still end. A failing row prints its CSS, and the walk goes on to
 * the next one.
 */
#include "platform/web/CssText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmo {
namespace {

// The limit is on the magnitude, so a huge negative length becomes -10000em, while the plus of
// +200000px is lost in the rewriting. A value over by a fraction is cut too (10000.5px gives
// 10000px), and 1e999, too large for a double, still ends at the limit. A number within it keeps
// its spelling: 1e3px does not turn into 1000px.
TEST(CssText, NumbersBeyondTheLimitAreClampedAndNothingElseChanges) {
    struct Case {
        const char* css;
        const char* clamped;
    } cases[] = {
        {"p { font-size: 1000000px }", "p { font-size: 10000px }"},
        {"margin:-99999999999999999999999em", "margin:-10000em"},
        {"width: +200000px; height: 10000.5px", "width: 10000px; height: 10000px"},
        {"width: 1e30px", "width: 10000px"},
        {"width: 1e999px", "width: 10000px"},
        {"line-height: 123456; z-index: 99999", "line-height: 10000; z-index: 10000"},
        {"width: 100000%", "width: 10000%"},
        {"@media (max-width: 100000px) { p { color: red } }", "@media (max-width: 10000px) { p { color: red } }"},
        {"a{b:1000000px}c{d:2000000pt}", "a{b:10000px}c{d:10000pt}"},
        // Within the limit, or no number at all: as written.
        {"width: 1e3px; margin: .5em -2px; line-height: 1.25", "width: 1e3px; margin: .5em -2px; line-height: 1.25"},
        {"width: 10000px; padding: -10000px", "width: 10000px; padding: -10000px"},
        {"color: #100000; background: #999999999", "color: #100000; background: #999999999"},
        {".c1000000 h1, #x2000000 { }", ".c1000000 h1, #x2000000 { }"},
        {"content: \"1000000px\"; quotes: '9999999' '1'", "content: \"1000000px\"; quotes: '9999999' '1'"},
        {"/* width: 1000000px */ a { }", "/* width: 1000000px */ a { }"},
        {"background: url(img/1000000.png) url( 'x/2000000.png' )", "background: url(img/1000000.png) url( 'x/2000000.png' )"},
        {"font-family: a\\31 000000, b-1000000", "font-family: a\\31 000000, b-1000000"},
        {"unicode-range: U+0025-00FF", "unicode-range: U+0025-00FF"},
        // Cut short anywhere, it still ends.
        {"a { content: \"1000000", "a { content: \"1000000"},
        {"/* 1000000", "/* 1000000"},
        {"width: 1000000", "width: 10000"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CssText::clampNumbers(c.css, 10'000), c.clamped) << c.css;
}

TEST(CssText, SelectorsAreShapedByTheirLastPartAndTheirSearchingSteps) {
    // Holds the fields to compare, with a defaulted == that checks them all at once. boxes comes
    // last and defaults to 0, so rows without generated boxes can leave it out.
    struct Shape {
        std::string tag, firstClass;
        // Steps that may have to search through several elements: a space counts in descendants, ~
        // in siblings. As > and + each look at a single element, "div > P + a ~ B.x.y:hover" gives
        // 0 and 1, with the tag lowered to b and only the first class, x, kept.
        int descendants, siblings;
        unsigned boxes = 0;
        bool operator==(const Shape&) const = default;
    };
    struct Case {
        const char* css;
        std::vector<Shape> shapes;
    } cases[] = {
        {"p { margin: 0 }", {{"p", "", 0, 0}}},
        {"ul ul ul { list-style-type: square }", {{"ul", "", 2, 0}}},
        {"div > P + a ~ B.x.y:hover {}", {{"b", "x", 0, 1}}},
        {".a .b, #m   SPAN.c\n{} x{}", {{"", "b", 1, 0}, {"span", "c", 1, 0}, {"x", "", 0, 0}}},
        {"a  >  b c{}", {{"c", "", 1, 0}}},
        {"* .k {} :root {}", {{"", "k", 1, 0}, {"", "", 0, 0}}},
        // Brackets, strings and comments are no steps.
        {"a:not(.b .c) [title='x y, z'] d{}", {{"d", "", 2, 0}}},
        {"a/* , b */c{} e,f{}", {{"c", "", 1, 0}, {"e", "", 0, 0}, {"f", "", 0, 0}}},
        // Rules inside @media count; other at-rules and what is inside their blocks do not.
        {"@import url(x.css); @media screen { x div div div { color: red } } @font-face { src: url(a) } y { }",
         {{"div", "", 3, 0}, {"y", "", 0, 0}}},
        {"@media print { @media screen { q r {} } } s{}", {{"r", "", 1, 0}, {"s", "", 0, 0}}},
        {"a { b: c } } } d { }", {{"a", "", 0, 0}, {"d", "", 0, 0}}},
        // The boxes of ::before and ::after (or the old single colon), in the last part only.
        {"p::before, *:AFTER, q:before:after {} a::after b {} c:before-x {}",
         {{"p", "", 0, 0, SelectorShape::BEFORE},
          {"", "", 0, 0, SelectorShape::AFTER},
          {"q", "", 0, 0, SelectorShape::BEFORE | SelectorShape::AFTER},
          {"b", "", 1, 0},
          {"c", "", 0, 0}}},
        // Cut short: what came before counts, and the scan ends.
        {"a b { color: red", {{"b", "", 1, 0}}},
        {"@media screen { a b {", {{"b", "", 1, 0}}},
        {"a[x", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<Shape> got;
        for (const SelectorShape& s : CssText::selectors(c.css)) got.push_back({s.tag, s.firstClass, s.descendants, s.siblings, s.boxes});
        EXPECT_EQ(got.size(), c.shapes.size()) << c.css;
        // With differing counts, indexing c.shapes by the positions of got could run past its end,
        // so this row stops here and the others still run.
        if (got.size() != c.shapes.size()) continue;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i], c.shapes[i]) << c.css << " #" << i << ": " << got[i].tag << "." << got[i].firstClass << " "
                                           << got[i].descendants << "/" << got[i].siblings << " boxes " << got[i].boxes;
        }
    }
}

}  // namespace
}  // namespace pelmo
