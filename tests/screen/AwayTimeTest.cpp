/*
 * Pins the Korean text for an absence in milliseconds: the duration itself, and the line that adds
 * the limit once the absence exceeds it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "screen/AwayTime.h"

namespace pelmo {
namespace {

// A zero lower unit is dropped, and negative, NaN or infinite input reads 0초. For example,
// 7'500'000 ms is 125 minutes, so 2시간 5분.
TEST(AwayTime, WholeUnitsCutDownWithTheNextOneBelow) {
    struct Case {
        double ms;
        const char* text;
    } cases[] = {
        {0, "0초"},
        {999, "0초"},
        {59'999, "59초"},
        {60'000, "1분"},
        {3'599'999, "59분"},
        {3'600'000, "1시간"},
        {7'500'000, "2시간 5분"},
        {86'399'999, "23시간 59분"},
        {86'400'000, "1일"},
        {3 * 86'400'000.0 + 4 * 3'600'000.0 + 59'000, "3일 4시간"},
        {-5'000, "0초"},
        {std::nan(""), "0초"},
        {std::numeric_limits<double>::infinity(), "0초"},
        {1e300, "36500일"},
    };
    for (const Case& c : cases) EXPECT_EQ(AwayTime::duration(c.ms), c.text) << c.ms;
}

TEST(AwayTime, TheLineNamesTheLimitOnlyWhenTheTimeWentPastIt) {
    constexpr double LIMIT = 1'800'000;
    EXPECT_EQ(AwayTime::line(600'000, LIMIT), "10분 자리 비움");
    EXPECT_EQ(AwayTime::line(LIMIT, LIMIT), "30분 자리 비움");
    // One millisecond over adds the limit, though both durations still read 30분.
    EXPECT_EQ(AwayTime::line(LIMIT + 1, LIMIT), "30분 자리 비움 · 최대 30분");
    EXPECT_EQ(AwayTime::line(7'200'000, LIMIT), "2시간 자리 비움 · 최대 30분");
    EXPECT_EQ(AwayTime::line(std::nan(""), LIMIT), "0초 자리 비움");
}

}  // namespace
}  // namespace pelmo
