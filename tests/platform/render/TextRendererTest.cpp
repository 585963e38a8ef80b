#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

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
    std::vector<std::uint8_t> coverage;
    TextStyle ringed;
    ringed.outline = 2;
    EXPECT_NE(text->renderCoverage(coverage, "a", ringed, 1, 10, 10).error().find("outline"), std::string::npos);
    TextStyle style;
    EXPECT_NE(text->render("a", style, 1, 0, 10).error().find("outside 1..8192"), std::string::npos);
    TextStyle tiny = style;
    tiny.size = 0;
    EXPECT_NE(text->render("a", tiny, 1, 10, 10).error().find("not positive"), std::string::npos);
    EXPECT_NE(text->render(std::string("a\0b", 3), style, 1, 10, 10).error().find("NUL"), std::string::npos);
}

// A counter going up is set from the glyphs drawn for its first values: no glyph is drawn again,
// no line drawn whole.
TEST_F(TextRendererTest, ACounterGoingUpDrawsNoGlyphAgain) {
    TextStyle style{34, 0x3b2314, true, TextAlign::Right};
    style.shrink = true;
    render("1,234,567,890조각", style, 436, 46);
    const int drawn = text->glyphsDrawn();
    EXPECT_GT(drawn, 0);
    std::vector<std::uint8_t> coverage;
    for (int i = 0; i < 200; ++i) {
        char amount[32];
        std::snprintf(amount, sizeof amount, "%d,%03d조각", 52 + i / 50, (287 + 19 * i) % 1000);
        ASSERT_TRUE(text->renderCoverage(coverage, amount, style, 1, 436, 46));
    }
    EXPECT_EQ(text->glyphsDrawn(), drawn);
    EXPECT_EQ(text->linesDrawnWhole(), 0);
    EXPECT_EQ(text->keptGlyphs(), drawn);
}

// With the font files' pages given back, texts come out as before, new sizes and new glyphs too.
TEST_F(TextRendererTest, DrawsTheSameOnceTheFontsPagesAreGivenBack) {
    TextStyle style{30, 0x3b2314, false, TextAlign::Left};
    TextStyle bigger{41, 0x000000, true, TextAlign::Center};
    std::vector<std::uint8_t> before, bigBefore, after, bigAfter;
    ASSERT_TRUE(text->renderCoverage(before, "52,287조각", style, 1, 300, 40));
    ASSERT_TRUE(text->renderCoverage(bigBefore, "공장 Level 9", bigger, 1, 400, 60));
    // Another renderer draws one of them, gives the pages back, then draws a new size and new
    // glyphs from what it maps again.
    auto fresh = TextRenderer::create();
    ASSERT_TRUE(fresh) << fresh.error();
    ASSERT_TRUE(fresh.value()->renderCoverage(after, "52,287조각", style, 1, 300, 40));
    EXPECT_GT(fresh.value()->releaseFontPages(), 0);
    ASSERT_TRUE(fresh.value()->renderCoverage(bigAfter, "공장 Level 9", bigger, 1, 400, 60));
    EXPECT_EQ(bigAfter, bigBefore);
    ASSERT_TRUE(fresh.value()->renderCoverage(after, "98,765조각", style, 1, 300, 40));
    ASSERT_TRUE(text->renderCoverage(before, "98,765조각", style, 1, 300, 40));
    EXPECT_EQ(after, before);
}

// Lines put together from kept glyphs are SDL2_ttf's own lines, pixel for pixel: Hangul, digits and
// commas as the counters show them, punctuation, Latin pairs that kern, in both faces, with and
// without an outline ring, at the sizes the screens use, in every alignment, wrapped and shrunk.
TEST(TextRendererGlyphs, LinesPutTogetherAreSdlTtfsOwn) {
    const auto& fonts = FontLocator::hangul();
    ASSERT_TRUE(fonts) << fonts.error();
    auto fromGlyphs = TextRenderer::create(fonts.value(), true);
    auto whole = TextRenderer::create(fonts.value(), false);
    ASSERT_TRUE(fromGlyphs && whole);
    const char* texts[] = {
        "52,287조각",
        "+1,234,567.5조각/초",
        "우유:20개 · B12F",
        "잠깐 쉬는 중이에요",
        "AVATar Wo, To Ya. ffi fl",
        "1분 동안 화면을 만지지 않았어요.\n공장은 쉬지 않고 계속 돌아가요!",
        "어느 할머니가 우리 초콜릿을 먹고 첫사랑이 떠올랐다며 눈물을 글썽였다고...",
        "999,999,999,999,999,999,999조각",
    };
    int compared = 0;
    for (int size : {14, 18, 22, 26, 30, 34, 46})
        for (bool bold : {false, true})
            for (double outline : {0.0, 2.0, 3.0})
                for (TextAlign align : {TextAlign::Left, TextAlign::Center, TextAlign::Right}) {
                    TextStyle style{static_cast<double>(size), 0x3b2314, bold, align};
                    style.outline = outline;
                    style.outlineColor = 0xfff3de;
                    style.wrap = size == 22;
                    style.shrink = size == 34;
                    style.leading = 4;
                    for (const char* t : texts) {
                        SCOPED_TRACE(std::string(t) + " at " + std::to_string(size) + (bold ? " bold" : "") + " ring " +
                                     std::to_string(outline) + " align " + std::to_string(int(align)));
                        auto a = fromGlyphs.value()->render(t, style, 1, 520, 150);
                        auto b = whole.value()->render(t, style, 1, 520, 150);
                        ASSERT_TRUE(a && b);
                        ASSERT_TRUE(a.value().pixels == b.value().pixels);
                        if (outline == 0) {
                            std::vector<std::uint8_t> coverage;
                            ASSERT_TRUE(fromGlyphs.value()->renderCoverage(coverage, t, style, 1, 520, 150));
                            for (std::size_t i = 0; i < coverage.size(); ++i) ASSERT_EQ(coverage[i], b.value().pixels[i * 4 + 3]);
                        }
                        ++compared;
                    }
                }
    EXPECT_EQ(fromGlyphs.value()->linesDrawnWhole(), 0) << "lines that could not be put together from glyphs";
    EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace pelmo
