#include <gtest/gtest.h>

#include <algorithm>

#include "platform/render/TextRenderer.h"

namespace pelmo {
namespace {

// Where a rendered text put ink.
struct Ink {
    int count = 0;
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};

Ink inkOf(const RgbaImage& img) {
    Ink ink;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.at(x, y)[3] > 100) {
                ++ink.count;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

class TextRendererTest : public testing::Test {
protected:
    void SetUp() override {
        auto made = TextRenderer::create();
        ASSERT_TRUE(made) << made.error();
        text = std::move(made.value());
    }
    RgbaImage render(const std::string& s, const TextStyle& style, int w = 300, int h = 120, double scale = 1) {
        auto img = text->render(s, style, scale, w, h);
        EXPECT_TRUE(img) << img.error();
        return img ? img.value() : RgbaImage();
    }
    std::unique_ptr<TextRenderer> text;
};

TEST_F(TextRendererTest, DrawsHangulInTheStyleColour) {
    TextStyle style;
    style.size = 22;
    style.color = 0x3b2314;
    RgbaImage img = render("1,234조각", style);
    ASSERT_EQ(img.width, 300);
    ASSERT_EQ(img.height, 120);
    Ink ink = inkOf(img);
    ASSERT_GT(ink.count, 50);
    EXPECT_LT(ink.bottom, 40);  // one line of 22 px at the top
    // Straight alpha: every pixel, edge or not, carries the text's own colour.
    for (int y = ink.top; y <= ink.bottom; ++y)
        for (int x = ink.left; x <= ink.right; ++x) {
            const std::uint8_t* p = img.at(x, y);
            if (p[3] == 0) continue;
            ASSERT_EQ(p[0], 0x3b);
            ASSERT_EQ(p[1], 0x23);
            ASSERT_EQ(p[2], 0x14);
        }
}

TEST_F(TextRendererTest, AlignsWithinTheBox) {
    struct Case {
        TextAlign align;
        int minLeft, maxRight;
    };
    // "조각" at 22 px is about 45 px wide in a 300 px box.
    const Case cases[] = {{TextAlign::Left, 0, 80}, {TextAlign::Center, 110, 190}, {TextAlign::Right, 220, 299}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        TextStyle style;
        style.align = c.align;
        Ink ink = inkOf(render("조각", style));
        ASSERT_GT(ink.count, 0);
        EXPECT_GE(ink.left, c.minLeft);
        EXPECT_LE(ink.right, c.maxRight);
        if (c.align == TextAlign::Center) {
            EXPECT_NEAR((ink.left + ink.right) / 2.0, 150, 6);
        }
        if (c.align == TextAlign::Right) {
            EXPECT_GE(ink.right, 290);
        }
    }
}

TEST_F(TextRendererTest, BreaksLinesAtNewlinesAndWrapsAtTheBoxWidth) {
    TextStyle style;
    const Ink one = inkOf(render("초콜릿 공장", style));
    const Ink two = inkOf(render("초콜릿\n공장", style));
    EXPECT_GT(two.bottom, one.bottom + 15);
    EXPECT_LT(two.right, one.right);

    TextStyle spaced = style;
    spaced.leading = 10;
    const Ink led = inkOf(render("초콜릿\n공장", spaced));
    EXPECT_NEAR(led.bottom - two.bottom, 10, 1);

    const std::string longText = "오늘도 초콜릿 공장은 쉬지 않고 돌아갑니다";
    const Ink unwrapped = inkOf(render(longText, style, 150));
    TextStyle wrapping = style;
    wrapping.wrap = true;
    const Ink wrapped = inkOf(render(longText, wrapping, 150));
    EXPECT_LT(unwrapped.bottom, 30);  // one line, cut off at the box's right edge
    EXPECT_GT(wrapped.bottom, 60);    // three or more lines
    EXPECT_LE(wrapped.right, 149);

    // A word wider than the box breaks between characters instead of overflowing.
    const Ink word = inkOf(render("가나다라마바사아자차카타파하", wrapping, 60));
    EXPECT_GT(word.bottom, 60);
}

TEST_F(TextRendererTest, ScalesWithTheTargetAndOpensEachFontOnce) {
    TextStyle style;
    const Ink base = inkOf(render("조각", style));
    const Ink twice = inkOf(render("조각", style, 300, 120, 2));
    EXPECT_NEAR(twice.right - twice.left, 2 * (base.right - base.left), 4);
    EXPECT_EQ(text->openFonts(), 2);  // 22 and 44 px

    render("조각", style);
    EXPECT_EQ(text->openFonts(), 2);
    TextStyle bold = style;
    bold.bold = true;
    const Ink heavy = inkOf(render("조각", bold));
    EXPECT_EQ(text->openFonts(), 3);
    EXPECT_GT(heavy.count, base.count);
}

TEST_F(TextRendererTest, KeepsABoundedNumberOfFontsClosingTheOneUsedLongestAgo) {
    // A window dragged through many sizes asks for a font at every step.
    TextStyle style;
    const Ink first = inkOf(render("조각", style));
    for (int i = 1; i <= TextRenderer::MAX_OPEN_FONTS + 10; ++i) {
        render("조각", style, 300, 120, 1 + i / 22.0);
        render("조각", style);  // the size in steady use stays open throughout
        ASSERT_LE(text->openFonts(), TextRenderer::MAX_OPEN_FONTS);
    }
    EXPECT_EQ(text->openFonts(), TextRenderer::MAX_OPEN_FONTS);
    // The fonts closed on the way are opened again when asked for, and draw the same.
    const Ink again = inkOf(render("조각", style, 300, 120, 1 + 1 / 22.0));
    EXPECT_GT(again.count, first.count);
    EXPECT_EQ(inkOf(render("조각", style)).count, first.count);
}

TEST_F(TextRendererTest, BadInputAnswersAnError) {
    TextStyle style;
    EXPECT_NE(text->render("a", style, 1, 0, 10).error().find("outside 1..8192"), std::string::npos);
    TextStyle tiny = style;
    tiny.size = 0;
    EXPECT_NE(text->render("a", tiny, 1, 10, 10).error().find("not positive"), std::string::npos);
    EXPECT_NE(text->render(std::string("a\0b", 3), style, 1, 10, 10).error().find("NUL"), std::string::npos);
}

}  // namespace
}  // namespace pelmo
