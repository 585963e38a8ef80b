/*
 * Checks how between() turns a draw from next() into an integer, first with scripted draws that
 * pin exact results at the edges, then with a seeded generator whose results must stay in range
 * and reach both ends.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <set>

#include "platform/core/Random.h"

namespace pelmo {
namespace {

// Answers the values it was given, in order.
class ScriptedRandom final : public Random {
public:
    explicit ScriptedRandom(std::deque<double> values) : values_(std::move(values)) {}
    double next() override {
        // front() on an empty deque is undefined, so a script needs a value for every draw; the
        // one-value scripts below allow between() a single draw.
        const double v = values_.front();
        values_.pop_front();
        return v;
    }

private:
    std::deque<double> values_;
};

TEST(Random, BetweenCoversTheClosedRange) {
    struct Case {
        double r;
        std::int32_t low, high, expected;
    } cases[] = {
        {0.0, 1, 1000, 1},    {0.9995, 1, 1000, 1000}, {0.5, 0, 9, 5},
        {0.0999999, 0, 9, 0}, {0.1, 0, 9, 1},          {1 - 0x1p-53, 0, 2147483646, 2147483646},
        {1.0, 1, 6, 6},                        // some generate_canonical versions can answer 1 itself
        {0.7, 5, 5, 5},       {0.7, 5, 3, 5},  // an empty range answers its low end
    };
    // With 0 to 9, each result owns a tenth of the draws: 0.0999999 still gives 0, 0.1 gives 1.
    for (const Case& c : cases) {
        ScriptedRandom random({c.r});
        EXPECT_EQ(random.between(c.low, c.high), c.expected) << c.r << " in " << c.low << ".." << c.high;
    }
    SeededRandom seeded(7);
    std::set<std::int32_t> seen;
    for (int i = 0; i < 300; ++i) {
        const std::int32_t v = seeded.between(1, 3);
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
}  // namespace pelmo
