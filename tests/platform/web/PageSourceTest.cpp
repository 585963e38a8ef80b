/*
 * Checks the bounds put on a page before litehtml lays it out. PageSource::prepare refuses a page
 * for its size, its shape or the work it would take, and otherwise holds its text with the CSS
 * numbers clamped. Stylesheets that come later go through admitStylesheet, which draws on what the
 * page has left of its budgets. layoutProblem works on the document litehtml has built, because
 * tables can come from CSS as well as from markup. The tests share one loaded default stylesheet.
 */
#include "platform/web/PageSource.h"

#include <gtest/gtest.h>
#include <litehtml/litehtml.h>

#include <memory>
#include <string>

#include "Pages.h"
#include "platform/web/PageContainer.h"
#include "platform/web/PageLimits.h"
#include "platform/web/PageStyle.h"

namespace pelmo {
namespace {

using test::repeated;
using L = PageLimits;

// Loads the default stylesheet on first use and hands out the same object afterwards, for its
// selectors and for its litehtml context. If loading fails, the throw leaves the static unset, so
// the next call tries again.
const std::shared_ptr<PageStyle>& style() {
    static const std::shared_ptr<PageStyle> s = [] {
        auto loaded = PageStyle::load(PELMO_ASSET_DIR);
        if (!loaded) throw std::runtime_error(loaded.error());
        return loaded.value();
    }();
    return s;
}

// The default stylesheet's selectors count against the page as well: 200 nested ul elements with
// no CSS of their own are refused for matching.
Result<PageSource> prepare(const std::string& html) {
    return PageSource::prepare(html, style()->selectors());
}

// `open` and the matching `close` nested `levels` deep around `inner`.
std::string nest(const std::string& open, const std::string& close, int levels, const std::string& inner = "글") {
    return repeated(open, levels) + inner + repeated(close, levels);
}

// A page past several bounds is refused for the one checked first, and the rows pin that order:
// 100,000 nested divs are far too deep but are reported by their bytes, and 6,000 pairs of p and
// div, 48,000 bytes, by their start tags.
TEST(PageSource, PagesAtTheirBoundsLoadAndPastThemAreRefusedWithTheReason) {
    // html and body are two levels and with head and title four elements, before the page's own.
    const int underBody = L::MAX_DEPTH - 2;
    // With a depth limit of 256, underBody is 254. Seventy nested tables reach 280 levels, since
    // the parser adds a tbody to the table, row and cell. For the largest source, the title and p
    // tag take 19 bytes, so MAX_SOURCE_BYTES - 18 letters make one byte too many, 65537.
    struct Case {
        const char* what;
        // Elements the parser supplies are counted: 300 tables written with two start tags each
        // hold four elements each, 1,200 in all, from only 601 start tags.
        std::string html;
        const char* refusal;  // null: it loads
    } cases[] = {
        {"the deepest page", test::nestedPage("<div>", underBody), nullptr},
        {"a level deeper", test::nestedPage("<div>", underBody + 1), "deeper than 256 levels"},
        {"closed as deep", nest("<span>", "</span>", underBody + 1), "deeper than 256 levels"},
        {"tables, whose rows and cells are levels too", nest("<table><tr><td>", "</td></tr></table>", 70), "deeper than 256"},
        {"20,000 nested divs", test::nestedPage("<div>", 20'000), "bytes long"},
        {"100,000 nested divs", test::nestedPage("<div>", 100'000), "bytes long"},
        {"30,000 nested tables", test::nestedPage("<table><tr><td>", 30'000), "bytes long"},
        {"12,000 start tags within the size", test::nestedPage("<p><div>", 6'000), "start tags"},
        {"the most elements", test::flatPage(L::MAX_ELEMENTS - 4), nullptr},
        {"one element more", test::flatPage(L::MAX_ELEMENTS - 3), "more than 1024 elements"},
        {"implied elements count", "<title>t</title>" + repeated("<table><td>칸</table>", 300), "more than 1024 elements"},
        {"start tags past the elements", test::flatPage(L::MAX_ELEMENTS), "more than 1024 start tags"},
        {"the largest source", "<title>t</title><p>" + std::string(L::MAX_SOURCE_BYTES - 19, 'a'), nullptr},
        {"a byte more", "<title>t</title><p>" + std::string(L::MAX_SOURCE_BYTES - 18, 'a'), "65537 bytes long"},
        {"the most attributes",
         [] {
             std::string a = "<div";
             for (int i = 0; i < L::MAX_ATTRIBUTES; ++i) a += " a" + std::to_string(i);
             return a + ">";
         }(),
         nullptr},
        {"an attribute more",
         [] {
             std::string a = "<div";
             // Runs from a0 to a256, one past the limit. The names differ because an HTML parser
             // drops a repeated attribute, which would leave a count of one.
             for (int i = 0; i <= L::MAX_ATTRIBUTES; ++i) a += " a" + std::to_string(i) + "=\"x\"";
             return a + ">";
         }(),
         "more than 256 attributes"},
        {"words in a quoted value are one attribute", "<div title=\"" + repeated("a b=c ", 2'000) + "\">", nullptr},
        // Formatting elements left open are opened again in every later paragraph: few tags,
        // gumbo's tree and time grow as their product.
        {"formatting elements left open",
         [] {
             std::string b = "<title>t</title><div>";
             // The value differs on each b because an HTML parser keeps no more than three
             // identical formatting elements to reopen.
             for (int i = 0; i < 300; ++i) b += "<b a=" + std::to_string(i) + ">";
             // Closing the div leaves the 300 b elements waiting to be reopened, and the text of
             // each of the 600 paragraphs reopens them: 180,000 elements from 902 start tags, so
             // the start tag limit alone would let the page through.
             return b + "</div>" + repeated("<p>x</p>", 600);
         }(),
         "parsing it takes more than"},
        {"text deep down", test::nestedPage("<div>", 200) + repeated(" 말", 2'000), "styling it takes"},
        {"as much text shallow", "<title>t</title>" + repeated(" 말", 2'000), nullptr},
        // Every element given a ::before and an ::after box is three to style.
        {"boxes before and after every element", "<style>*::before, *::after { content: 'x' }</style>" + test::flatPage(600),
         "styling it takes"},
        {"the same elements without them", "<style>* { color: red }</style>" + test::flatPage(600), nullptr},
        // litehtml matches `x div div div` by trying every three of an element's ancestors.
        {"a searching selector deep", "<style>x div div div { color: red }</style>" + test::nestedPage("<div>", 150),
         "matching its selectors"},
        {"the same selector shallow", "<style>x div div div { color: red }</style>" + test::nestedPage("<div>", 30), nullptr},
        {"the default stylesheet's ul ul ul, deep", test::nestedPage("<ul>", 200), "matching its selectors"},
        {"many rules on many elements",
         "<style>" +
             [] {
                 std::string css;
                 // No paragraph has a class, yet 1,000 rules against 600 paragraphs are some
                 // 600,000 pairs to try, so the cost does not depend on a rule matching.
                 for (int i = 0; i < 1'000; ++i) css += ".c" + std::to_string(i) + "{color:red}";
                 return css;
             }() +
             "</style>" + test::flatPage(600),
         "matching its selectors"},
        {"CSS past its size", "<style>/*" + std::string(L::MAX_STYLE_BYTES, 'x') + "*/</style>", "CSS is"},
        {"inline CSS counts", "<title>t</title>" + repeated("<p style=\"/*" + std::string(100, ' ') + "*/\">p</p>", 400), "CSS is"},
        {"a table grid too large", "<title>t</title><table>" + repeated("<tr><td colspan=1000>칸</td></tr>", 5) + "</table>", "cells"},
        {"rows spanned", "<title>t</title><table>" + repeated("<tr><td rowspan=9 colspan=100>칸</td></tr>", 30) + "</table>", "cells"},
        {"a spanned table within", "<title>t</title><table>" + repeated("<tr><td colspan=400>칸</td></tr>", 10) + "</table>", nullptr},
        {"a colspan past int", "<title>t</title><table><tr><td colspan=99999999999999999999>칸</td></tr></table>", "cells"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto page = prepare(c.html);
        if (!c.refusal) {
            EXPECT_TRUE(page) << page.error();
            continue;
        }
        // ASSERT leaves the whole test, so a page wrongly accepted also ends the rows after it.
        ASSERT_FALSE(page);
        EXPECT_NE(page.error().find(c.refusal), std::string::npos) << page.error();
    }
}

// A rewritten value goes back in double quotes whatever quoting it had, with quotes inside it
// escaped, or the attribute would end early. In an HTML style element & is plain text and stays,
// while a style inside svg has its character references decoded, so &#57;9999999px is clamped as
// 99999999px.
TEST(PageSource, TheNumbersOfItsCssAreClampedWhereverLitehtmlReadsThem) {
    struct Case {
        const char* html;
        const char* wanted;  // in the prepared text
    } cases[] = {
        {R"(<p style="font-size:1000000px">가</p>)", R"(<p style="font-size:10000px">가</p>)"},
        {R"(<p style='margin: -99999999px "a"'>가</p>)", R"(<p style="margin: -10000px &quot;a&quot;">가</p>)"},
        {R"(<p style=width:99999999px>가</p>)", R"(<p style="width:10000px">가</p>)"},
        // Character references are decoded first, as gumbo reads them for litehtml.
        {R"(<p style="font-size:&#49;000000px">가</p>)", R"(<p style="font-size:10000px">가</p>)"},
        {R"(<style>p { width: 99999999px } a::after { content: "&" }</style>)",
         R"(<style>p { width: 10000px } a::after { content: "&" }</style>)"},
        {R"(<svg><style>p { width: &#57;9999999px }</style></svg>)", R"(<svg><style>p { width: 10000px }</style></svg>)"},
        {R"(<img src="a.png" width="99999999" height=1e30 hspace=-77777777>)",
         R"(<img src="a.png" width="10000" height="10000" hspace="-10000">)"},
        {R"(<table cellspacing=100000 cellpadding='200000' border=300000>)",
         R"(<table cellspacing="10000" cellpadding="10000" border="10000">)"},
        {R"(<ol start=2000000000><li value="-2000000000">a</ol>)", R"(<ol start="10000"><li value="-10000">a</ol>)"},
        // Attributes that are no lengths keep their numbers.
        {R"(<a title="1000000px" href="/p?n=9999999">a</a>)", R"(<a title="1000000px" href="/p?n=9999999">a</a>)"},
    };
    for (const Case& c : cases) {
        auto page = prepare(c.html);
        ASSERT_TRUE(page) << c.html << ": " << page.error();
        EXPECT_EQ(page.value().text(), c.wanted) << c.html;
    }
    // A page of the usual kind passes through as it came.
    const std::string plain = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>광고</title>
<style>body { margin: 0 } .card { width: 300px; font-size: 1.5em }</style></head>
<body><div class="card" style="padding: 4px 8px"><img src="/img/a.png" width="112" height="112"><p>초콜릿</p></div></body></html>)";
    auto page = prepare(plain);
    ASSERT_TRUE(page) << page.error();
    // Equal byte for byte, doctype and line breaks included, so prepare cannot simply write the
    // page out anew from its parsed tree.
    EXPECT_EQ(page.value().text(), plain);
}

// admitStylesheet returns the clamped sheet if it fits and an empty string if it does not.
// Admitted sheets are charged to the page, so the order of these calls matters.
TEST(PageSource, StylesheetsThatComeLaterTakeWhatIsLeftOfTheBudgets) {
    auto prepared = prepare(test::nestedPage("<div class=\"d\">", 40));
    ASSERT_TRUE(prepared) << prepared.error();
    PageSource& page = prepared.value();
    EXPECT_EQ(page.admitStylesheet("p { width: 1000000px }"), "p { width: 10000px }");
    // Searching three steps up a chain of 40 for every div: past the tries left, so not applied.
    EXPECT_EQ(page.admitStylesheet("x div div div div { color: red }"), "");
    const double tries = page.selectorTries();
    EXPECT_EQ(page.admitStylesheet(".d { color: blue }"), ".d { color: blue }");
    EXPECT_GT(page.selectorTries(), tries);
    // Past the bytes left.
    EXPECT_EQ(page.admitStylesheet("/*" + std::string(L::MAX_STYLE_BYTES, ' ') + "*/"), "");
    const std::size_t bytes = page.styleBytes();
    // Fills the budget to its last byte, after which a single space is one too many.
    EXPECT_EQ(page.admitStylesheet(std::string(L::MAX_STYLE_BYTES - bytes, ' ')), std::string(L::MAX_STYLE_BYTES - bytes, ' '));
    EXPECT_EQ(page.admitStylesheet(" "), "");

    // Boxes before and after each of 600 paragraphs would take the styling past its steps.
    auto wide = prepare(test::flatPage(600));
    ASSERT_TRUE(wide) << wide.error();
    const long steps = wide.value().styleSteps();
    EXPECT_EQ(wide.value().admitStylesheet("*::before, *::after { content: 'x' }"), "");
    // A refused sheet must leave the count as it was, or later sheets would pay for rules never
    // applied. The title rule then fits, as it adds one box to one element.
    EXPECT_EQ(wide.value().styleSteps(), steps);
    EXPECT_EQ(wide.value().admitStylesheet("title::after { content: 'x' }"), "title::after { content: 'x' }");
    EXPECT_GT(wide.value().styleSteps(), steps);
}

TEST(PageSource, TablesInTablesAreTooCostlyToLayOutWhateverMadeThem) {
    struct Case {
        const char* what;
        std::string html;
        // Depth and content both weigh: a flat table of 900 cells passes, while 900 paragraphs
        // inside three nested tables do not.
        bool problem;
    } cases[] = {
        {"four tables deep", nest("<table><tr><td>", "</td></tr></table>", 4), false},
        {"ten tables deep", nest("<table><tr><td>", "</td></tr></table>", 10), true},
        {"ten made by CSS", "<style>.t { display: table }</style>" + nest("<div class=\"t\">", "</div>", 10), true},
        {"ten inline tables", "<style>.t { display: inline-table }</style>" + nest("<span class=\"t\">", "</span>", 10), true},
        {"a wide table, not deep", "<table>" + repeated("<tr>" + repeated("<td>칸</td>", 30) + "</tr>", 30) + "</table>", false},
        {"much inside three tables", nest("<table><tr><td>", "</td></tr></table>", 3, repeated("<p>글</p>", 900)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto page = prepare("<title>표</title>" + c.html);
        ASSERT_TRUE(page) << page.error();
        // Declared before the document and so destroyed after it: litehtml's document keeps this
        // pointer and releases its fonts through the container.
        PageContainer container;
        container.startPage("http://content.test/");
        container.setViewport(480, 400);
        auto document = litehtml::document::createFromUTF8(page.value().text().c_str(), &container, &style()->context());
        ASSERT_TRUE(document->root());
        const std::string problem = PageSource::layoutProblem(*document->root());
        EXPECT_EQ(!problem.empty(), c.problem) << problem;
        if (c.problem) {
            EXPECT_NE(problem.find("laying it out takes"), std::string::npos) << problem;
        }
    }
}

}  // namespace
}  // namespace pelmo
