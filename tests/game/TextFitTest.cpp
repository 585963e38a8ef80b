/*
 * Checks that the longest money, rate and count texts are drawn whole inside their boxes on the
 * game and shop screens. The first two tests start a screen through GameHarness, pair its live
 * text fields with extreme strings as Case entries and hand them to expectAllFit. That renders
 * each string in its field's own style into a picture of the box's size; inkOf then measures where
 * anything was drawn and whole judges the edges by alignment. The last test renders with shrinking
 * off, to show that the boxes really are too small for the full size.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/Main.h"
#include "game/floors/Floor.h"
#include "game/GameScene.h"
#include "model/GamePro.h"
#include "model/NumberFormat.h"
#include "platform/display/TextField.h"
#include "platform/render/TextRenderer.h"
#include "support/GameHarness.h"

namespace pelmo {
namespace {

using test::GameHarness;

// The ink of a drawn text: the columns and rows where any coverage lies.
struct Ink {
    int left = -1, right = -1, top = -1, bottom = -1;
};

// Alpha of 8 or less counts as empty, so the faintest edge pixels do not make a text look cut.
// Rows are scanned downwards: top is set once, at the first inked row, while bottom is overwritten
// until the last. A blank picture leaves all four at -1.
Ink inkOf(const RgbaImage& img) {
    Ink ink;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.at(x, y)[3] > 8) {
                if (ink.left < 0 || x < ink.left) ink.left = x;
                if (x > ink.right) ink.right = x;
                if (ink.top < 0) ink.top = y;
                ink.bottom = y;
            }
    return ink;
}

// Drawn whole: a text cut by its box leaves ink in the column where the box cuts it, the last one
// for a text set from the left, the first for one set from the right, either for a centred one.
bool whole(const Ink& ink, const RgbaImage& img, TextAlign align) {
    // A blank picture is a failure, so a text that vanished cannot pass as one that fits.
    if (ink.top < 0) return false;
    // In a picture 200 pixels wide, ink in column 0 is a left cut and ink in column 199 a right
    // cut. A text that merely touches such an edge fails as well.
    const bool leftCut = ink.left == 0, rightCut = ink.right == img.width - 1;
    switch (align) {
        case TextAlign::Left: return !rightCut;
        case TextAlign::Right: return !leftCut;
        case TextAlign::Center: return !leftCut && !rightCut;
    }
    return false;
}

// The field is borrowed from the running harness, which must outlive the call to expectAllFit.
struct Case {
    std::string what;
    TextField* field;
    std::string text;
};

// A fatal assertion needs a function returning void, so a wrong path is only recorded here and
// null is returned; expectAllFit then stops at that case.
TextField* field(GameHarness& h, const std::string& path) {
    auto* f = dynamic_cast<TextField*>(h.find(path));
    EXPECT_NE(f, nullptr) << path;
    return f;
}

void expectAllFit(const std::vector<Case>& cases) {
    auto renderer = TextRenderer::create();
    ASSERT_TRUE(renderer) << renderer.error();
    // The stage's own scale and a desktop window twice its size.
    for (double scale : {1.0, 2.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what + " \"" + c.text + "\" at scale " + std::to_string(scale));
            const TextField* field = c.field;
            ASSERT_NE(field, nullptr);
            EXPECT_TRUE(field->textStyle().shrink);
            // The cast drops the fraction: a box 150.5 wide gives 150 pixels at scale 1 and 301 at
            // scale 2.
            const int w = static_cast<int>(field->boxWidth * scale), hgt = static_cast<int>(field->boxHeight * scale);
            auto img = renderer.value()->render(c.text, field->textStyle(), scale, w, hgt);
            ASSERT_TRUE(img) << img.error();
            const Ink ink = inkOf(img.value());
            EXPECT_TRUE(whole(ink, img.value(), field->textStyle().align)) << "ink " << ink.left << ".." << ink.right << " x " << ink.top
                                                                           << ".." << ink.bottom << " in a box of " << w << " x " << hgt;
        }
    }
}

const std::string kEighteen = NumberFormat::pieces(999'999'999'999'999'900.0) + std::string(NumberFormat::UNIT_PIECES);
// Just below 1e21, so the value has 21 digits before the decimal point.
const std::string kWidestGrouped = NumberFormat::pieces(9.999999999999999e20) + std::string(NumberFormat::UNIT_PIECES);
const std::string kExponent = NumberFormat::pieces(std::numeric_limits<double>::max()) + std::string(NumberFormat::UNIT_PIECES);
const std::string kWidestRate = NumberFormat::rate(9.999999999999999e20) + std::string(NumberFormat::UNIT_RATE);

TEST(TextFit, TheWidestAmountsAndPricesOfTheGameScreenStayInsideTheirBoxes) {
    test::Progress p;
    p.open = IntArray(13, 1);
    GameHarness h(p.options());
    GameScene& s = h.startedGame();
    const std::string count = NumberFormat::count(std::numeric_limits<std::int32_t>::max());
    std::vector<Case> cases;
    for (const std::string& amount : {kEighteen, kWidestGrouped, kExponent}) {
        cases.push_back({"info_bar/_in/money_text", field(h, "@scene/info_bar/_in/money_text"), amount});
        cases.push_back({"floor_pop/price_text", field(h, "@scene/floor_pop/price_text"), amount});
        // The result popup's field takes the number without its unit. The constants end in
        // UNIT_PIECES, so cutting exactly its size in bytes leaves the bare number, even if the
        // unit is not ASCII.
        cases.push_back({"result_pop/totalMoney_text", field(h, "@scene/result_pop/totalMoney_text"),
                         amount.substr(0, amount.size() - NumberFormat::UNIT_PIECES.size())});
        cases.push_back({"result_pop/bonusMoney_text", field(h, "@scene/result_pop/bonusMoney_text"),
                         "= " + amount.substr(0, amount.size() - NumberFormat::UNIT_PIECES.size())});
    }
    cases.push_back({"info_bar/_in/mps_text", field(h, "@scene/info_bar/_in/mps_text"), kWidestRate});
    cases.push_back({"floor_pop/seisan_text", field(h, "@scene/floor_pop/seisan_text"), kWidestRate});
    cases.push_back({"floor_pop/lv_text", field(h, "@scene/floor_pop/lv_text"), count + std::string(NumberFormat::UNIT_DEVICES)});
    cases.push_back({"result_pop/culc_text", field(h, "@scene/result_pop/culc_text"),
                     "= " + NumberFormat::rate(9.999999999999999e20) + " ÷ 10,000 × " + count + " × " + count});
    cases.push_back({"result_pop/cnt_text", field(h, "@scene/result_pop/cnt_text"), count});
    // The floors' own lines: the longest floor name with the widest count, and the widest rate.
    for (std::int32_t f = 0; f < 13; ++f)
        cases.push_back({"floor " + std::to_string(f) + " info_text1",
                         &s.floorArray[static_cast<std::size_t>(f)]->require<TextField>("info_text1"),
                         std::string(s.gamePro.getFloorNameShort(f)) + ":" + count + std::string(NumberFormat::UNIT_DEVICES)});
    cases.push_back({"floor 0 info_text2", &s.floorArray[0]->require<TextField>("info_text2"), kWidestRate});
    expectAllFit(cases);
}

TEST(TextFit, TheShopsPricesStayInsideTheirBoxes) {
    test::Progress p;
    p.open = IntArray(13, 1);
    GameHarness h(p.options());
    h.startedShop();
    std::vector<Case> cases;
    for (const std::string& amount : {kEighteen, kWidestGrouped, kExponent}) {
        cases.push_back({"item_pop/price_text", field(h, "@scene/item_pop/price_text"), amount});
        cases.push_back({"mainItem_pop/price_text", field(h, "@scene/mainItem_pop/price_text"), amount});
    }
    expectAllFit(cases);
}

// Without shrinking the same boxes cut these texts: the fitting above is what keeps them whole.
TEST(TextFit, TheWidestAmountWouldBeCutAtItsFullSize) {
    GameHarness h(test::Progress().options());
    h.startedGame();
    auto* field = dynamic_cast<TextField*>(h.find("@scene/info_bar/_in/money_text"));
    ASSERT_NE(field, nullptr);
    // A copy, so that switching shrink off leaves the live field's style as it was.
    TextStyle full = field->textStyle();
    full.shrink = false;
    auto renderer = TextRenderer::create();
    ASSERT_TRUE(renderer) << renderer.error();
    auto img = renderer.value()->render(kExponent, full, 1, static_cast<int>(field->boxWidth), static_cast<int>(field->boxHeight));
    ASSERT_TRUE(img) << img.error();
    EXPECT_FALSE(whole(inkOf(img.value()), img.value(), full.align));
}

}  // namespace
}  // namespace pelmo
