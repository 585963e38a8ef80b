/*
 * Checks GamePro's fixed tables of names, texts and prices, and the formula for the next device's
 * price. Lookups are static and answer a bad index with an empty text or a price of 0 instead of
 * failing. The table tests walk all floors and items to hold the data to its form, while the price
 * tests compare doubles exactly where the order of the multiplications shows in the last digits.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string_view>

#include "model/GamePro.h"
#include "platform/core/NumberText.h"

namespace pelmo {
namespace {

// Characters as a reader counts them (code points), not bytes.
std::size_t codePoints(std::string_view text) {
    std::size_t n = 0;
    // In UTF-8 the bytes after a character's first have the form 10xxxxxx, so skipping them counts
    // characters. A Korean syllable takes three bytes and counts once.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// The last good indexes are floor 12, floor item 2 and main item 3, so the numbers used here lie
// just past either end.
TEST(GamePro, LookupsOutsideTheirRangeAnswerEmpty) {
    EXPECT_EQ(GamePro::getFloorName(13), "");
    EXPECT_EQ(GamePro::getFloorName(-1), "");
    EXPECT_EQ(GamePro::getFloorNameShort(13), "");
    EXPECT_EQ(GamePro::getFloorItemName(0, 3), "");
    EXPECT_EQ(GamePro::getFloorItemName(-1, 0), "");
    EXPECT_EQ(GamePro::getFloorItemText(13, 0), "");
    EXPECT_EQ(GamePro::getFloorItemText(0, -1), "");
    EXPECT_EQ(GamePro::getFloorItemPrice(0, 3), 0);
    EXPECT_EQ(GamePro::getFloorItemPrice(13, 0), 0);
    EXPECT_EQ(GamePro::getMainItemName(4), "");
    EXPECT_EQ(GamePro::getMainItemText(-1), "");
    EXPECT_EQ(GamePro::getMainItemPrice(4), 0);
    EXPECT_EQ(GamePro::getSouchiPrice(13, 0), 0);
    EXPECT_EQ(GamePro::getSouchiPrice(-1, 5), 0);
}

TEST(GamePro, LookupsInsideTheRange) {
    EXPECT_EQ(GamePro::getFloorName(0), "밀크 초콜릿");
    EXPECT_EQ(GamePro::getFloorName(12), "카레 초콜릿");
    EXPECT_EQ(GamePro::getFloorNameShort(6), "밀크티");
    EXPECT_EQ(GamePro::getFloorItemName(7, 2), "트리니다드 모루가 스콜피온");
    EXPECT_EQ(GamePro::getFloorItemPrice(7, 0), 17777770);
    EXPECT_EQ(GamePro::getMainItemName(3), "골든 초코 딥 핑거");
    EXPECT_EQ(GamePro::getMainItemPrice(3), 5000000000.0);
}

TEST(GamePro, ItemPricesAreExactWholeNumbers) {
    // These prices lie above 2^53 (about 9.007e15), where doubles no longer hold every whole
    // number, so the digits are compared as text.
    EXPECT_EQ(shortestNumber(GamePro::getFloorItemPrice(12, 2)), "499200000000000000");
    EXPECT_EQ(shortestNumber(GamePro::getFloorItemPrice(11, 2)), "12480000000000000");
    EXPECT_EQ(shortestNumber(GamePro::getFloorItemPrice(12, 1)), "12480000000000000");
    for (int f = 0; f < GamePro::FLOOR_NUM_MAX; ++f) {
        for (int i = 0; i < GamePro::FLOOR_ITEM_MAX; ++i) {
            const double price = GamePro::getFloorItemPrice(f, i);
            EXPECT_GT(price, 0) << f << "/" << i;
            EXPECT_EQ(std::trunc(price), price) << f << "/" << i;
            // Within a floor each item must cost strictly more than the one before it.
            if (i > 0) {
                EXPECT_GT(price, GamePro::getFloorItemPrice(f, i - 1)) << f << "/" << i;
            }
        }
    }
}

TEST(GamePro, DescriptionsKeepTheirForm) {
    int withFullStop = 0;
    for (int f = 0; f < GamePro::FLOOR_NUM_MAX; ++f) {
        for (int i = 0; i < GamePro::FLOOR_ITEM_MAX; ++i) {
            const std::string_view text = GamePro::getFloorItemText(f, i);
            // The limits count characters; in bytes the Korean texts would be far longer.
            EXPECT_GE(codePoints(text), 7u) << text;
            EXPECT_LE(codePoints(text), 30u) << text;
            if (text.ends_with('.')) ++withFullStop;
        }
    }
    EXPECT_GT(withFullStop, 0);
    // There are 13 floors with 3 items each, 39 texts. The integer division gives 19, so at most
    // 18 may end with a full stop.
    EXPECT_LT(withFullStop, 39 / 2);  // some end with a full stop, most do not
    for (int i = 0; i < GamePro::MAIN_ITEM_MAX; ++i) {
        const std::string_view text = GamePro::getMainItemText(i);
        EXPECT_GE(codePoints(text), 21u) << text;
        EXPECT_LE(codePoints(text), 29u) << text;
    }
}

TEST(GamePro, DevicePriceIsARepeatedProduct) {
    // The base price is multiplied by 1.15 once for each device owned: 15 becomes 17.25 for the
    // second one on floor 0. On floor 1 five steps from 100 give 201.1357187499999; rounding
    // happens at each step, so a single power ends in other digits and fails the exact comparison.
    struct Case {
        int floor;
        int owned;
        double price;
    } cases[] = {
        {0, 0, 15},
        {0, 1, 17.25},
        {1, 5, 201.1357187499999},  // a power function gives 201.13571874999994
        {12, 0, 62400000000000.0},
        {0, -3, 15},  // a count below zero buys nothing more expensive
    };
    for (const Case& c : cases) EXPECT_EQ(GamePro::getSouchiPrice(c.floor, c.owned), c.price) << c.floor << " with " << c.owned;
    // 15 × 1.15^10 is about 60.683.
    EXPECT_NEAR(GamePro::getSouchiPrice(0, 10), 60.68, 0.005);
}

TEST(GamePro, DevicePriceStaysFiniteForHugeCounts) {
    // The product would overflow to infinity long before these counts; the price stops at DBL_MAX
    // instead.
    EXPECT_EQ(GamePro::getSouchiPrice(12, 100000), DBL_MAX);
    EXPECT_EQ(GamePro::getSouchiPrice(0, std::numeric_limits<std::int32_t>::max()), DBL_MAX);
    // Just below the edge the product is still an ordinary number.
    const double below = GamePro::getSouchiPrice(0, 5000);
    // 15 × 1.15^5000 is about 4.6e304. One more step still fits, so the next line expects a plain
    // multiplication by 1.15.
    EXPECT_TRUE(std::isfinite(below));
    EXPECT_EQ(GamePro::getSouchiPrice(0, 5001), below * 1.15 > DBL_MAX ? DBL_MAX : below * 1.15);
}

}  // namespace
}  // namespace pelmo
