#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/sound/SineTable.h"

namespace pelmo {
namespace {

// Checked against std::sin over a dense sweep of turns that falls between the table's steps, and
// past the first turn, where whole turns wrap.
TEST(SineTable, IsStdSinToWithinThreeTenMillionths) {
    double worst = 0;
    for (int i = 0; i < 1'000'003; ++i) {
        const double turn = i * (3.0 / 1'000'003);
        worst = std::max(worst, std::abs(sineOfTurn(turn) - std::sin(2 * std::numbers::pi * turn)));
    }
    EXPECT_LT(worst, 3e-7);
    // Exact where the table holds its values.
    EXPECT_EQ(sineOfTurn(0), 0.0);
    EXPECT_EQ(sineOfTurn(0.25), 1.0);
    EXPECT_EQ(sineOfTurn(0.75), -1.0);
}

}  // namespace
}  // namespace pelmo
