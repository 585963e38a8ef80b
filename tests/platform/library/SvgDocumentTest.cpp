/*
 * Feeds SVG text to SvgDocument and checks the size it reads from the root element and the text it
 * makes when palette values replace {{name}} placeholders. Both calls return a result holding
 * either a value or an error, so the tests look at ok() before they rely on either. Refusals are
 * checked by their message, which has to name what is wrong.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/library/SvgDocument.h"

namespace pelmo {
namespace {

struct SizeCase {
    const char* root;  // the <svg ...> start tag's attributes
    // An empty optional means the size must come back without that side, which is not the same as
    // a side of 0.
    std::optional<double> width, height;
};

TEST(LibrarySvgDocument, NaturalSizeFromTheRootElement) {
    // Absolute units convert at 96 to the inch: 72pt, 1in, 25.4mm and 2.54cm are one inch each.
    // With only width='300', the height is 300 * 50 / 100 = 150.
    const SizeCase cases[] = {
        {"width='200' height='120'", 200, 120},
        {"width='200px' height='12.5px' viewBox='0 0 10 10'", 200, 12.5},
        {"width='72pt' height='1in'", 96, 96},
        {"width='25.4mm' height='2.54cm'", 96, 96},
        {"viewBox='0 0 560 400'", 560, 400},
        {"viewBox='-10,-10,30,20'", 30, 20},
        {"width='300' viewBox='0 0 100 50'", 300, 150},  // the other side keeps the viewBox's proportions
        {"height='100%' viewBox='0 0 64 32'", 64, 32},   // relative units say nothing about the size
        {"width='10em'", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto size = SvgDocument::naturalSize(std::string("<svg xmlns='http://www.w3.org/2000/svg' ") + c.root + "><rect/></svg>");
        ASSERT_TRUE(size.ok()) << c.root << ": " << size.error();
        // Compared exactly, so a unit conversion that lands a rounding error away from 96 fails.
        EXPECT_EQ(size.value().width, c.width) << c.root;
        EXPECT_EQ(size.value().height, c.height) << c.root;
    }
}

TEST(LibrarySvgDocument, RejectsWhatIsNotAnSvgDocument) {
    auto broken = SvgDocument::naturalSize("<svg>\n<g>\n</svg>");
    ASSERT_FALSE(broken.ok());
    EXPECT_NE(broken.error().find("not well-formed XML at line 3"), std::string::npos) << broken.error();
    auto html = SvgDocument::naturalSize("<html width='3' height='3'/>");
    ASSERT_FALSE(html.ok());
    EXPECT_EQ(html.error(), "has <html> as its root, not <svg>");
    // A prefixed root passes because svg: is bound to the SVG namespace.
    EXPECT_TRUE(SvgDocument::naturalSize("<svg:svg xmlns:svg='http://www.w3.org/2000/svg' width='1' height='1'/>").ok());
}

TEST(LibrarySvgDocument, FillsEveryPlaceholderFromThePalette) {
    auto filled = SvgDocument::fillPalette("<rect fill='{{a}}' stroke='{{b}}'/><circle fill='{{a}}'/>",
                                           {{"a", "#f2b33d"}, {"b", "#3b2314"}, {"unused", "1"}});
    ASSERT_TRUE(filled.ok()) << filled.error();
    EXPECT_EQ(filled.value(), "<rect fill='#f2b33d' stroke='#3b2314'/><circle fill='#f2b33d'/>");

    // {{b}} occurs twice but is named once, and {{a}} is left out because it has a value.
    auto missing = SvgDocument::fillPalette("{{a}} {{b}} {{c}} {{b}}", {{"a", "1"}});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "needs {{b}}, {{c}} but the palette has no value for them");
    auto none = SvgDocument::fillPalette("<rect fill='{{a}}'/>", {});
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), "has placeholders {{a}} but the picture gives no palette");
    auto open = SvgDocument::fillPalette("<rect fill='{{a}}' stroke='{{b'/>", {{"a", "1"}});
    ASSERT_FALSE(open.ok());
    EXPECT_EQ(open.error(), "has \"{{\" without a closing \"}}\"");
    // Without placeholders an empty palette is no error, and single braces are plain text.
    EXPECT_EQ(SvgDocument::fillPalette("plain {single} braces", {}).value(), "plain {single} braces");
}

}  // namespace
}  // namespace pelmo
