#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <limits>

#include "model/NumberFormat.h"

namespace pelmo {
namespace {

TEST(NumberFormat, PiecesRoundToWholeAndGroup) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {100, "100"},
        {15000, "15,000"},
        {1234567, "1,234,567"},
        {1234567.5, "1,234,568"},
        {0.5, "1"},
        {0.49999999999999994, "0"},
        {999.5, "1,000"},
        {201.1357187499999, "201"},
        {1e-8, "0"},
        {999999999999999868928.0, "999,999,999,999,999,900,000"},  // the last double below 1e21, by its shortest digits
        {1e21, "1e+21"},
        {1.2345678e25, "1.2,345,678e+25"},
        {DBL_MAX, "1.7,976,931,348,623,157e+308"},
        {-2.5, "-2"},  // a half rounds toward +infinity
        {-2.6, "-3"},
        {-0.4, "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberFormat::pieces(c.value), c.text) << c.text;
}

TEST(NumberFormat, RatesHaveExactlyOneDecimal) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "0.0"},
        {0.6, "0.6"},
        {0.05, "0.1"},
        {0.04, "0.0"},
        {0.25, "0.3"},  // an exact binary half, which round-half-even would send down
        {0.35, "0.4"},  // held as 0.34999…, read as the 0.35 a player sees
        {0.6 + 0.1 * 3, "0.9"},
        {0.96, "1.0"},
        {10, "10.0"},
        {999.95, "1,000.0"},
        {1234567.5, "1,234,567.5"},
        {1199998.8, "1,199,998.8"},
        {1e-8, "0.0"},
        {1e21, "1e+21"},
        {1.2345678e25, "1.2,345,678e+25"},
        {DBL_MAX, "1.7,976,931,348,623,157e+308"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberFormat::rate(c.value), c.text) << c.text;
}

// Every double, however small or large, fits the buffer: a tiny amount once laid out its hundreds
// of leading zeros past the end of it. Whatever lies below the last shown place reads as zero.
TEST(NumberFormat, ExtremeAmountsStayInsideTheBuffer) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double subnormal = std::numeric_limits<double>::denorm_min();
    struct Case {
        double value;
        const char* pieces;
        const char* rate;
    } cases[] = {
        {subnormal, "0", "0.0"},
        {-subnormal, "0", "0.0"},
        {1e-320, "0", "0.0"},
        {1e-95, "0", "0.0"},
        {1e-96, "0", "0.0"},
        {DBL_MIN, "0", "0.0"},
        {-DBL_MIN, "0", "0.0"},
        {-0.0, "0", "0.0"},
        {0.05, "0", "0.1"},   // the smallest amount a rate shows
        {0.049999999999999996, "0", "0.0"},
        {0.009, "0", "0.0"},  // the first amount whose digits start past the shown place
        {0.5, "1", "0.5"},
        {DBL_MAX, "1.7,976,931,348,623,157e+308", "1.7,976,931,348,623,157e+308"},
        {-DBL_MAX, "-1.7,976,931,348,623,157e+308", "-1.7,976,931,348,623,157e+308"},
        {inf, "Infinity", "Infinity"},
        {-inf, "-Infinity", "-Infinity"},
        {nan, "NaN", "NaN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(NumberFormat::pieces(c.value), c.pieces);
        EXPECT_EQ(NumberFormat::rate(c.value), c.rate);
    }
    // The most decimals the formatter lays out, for the numbers with the longest texts.
    NumberFormat::Buffer out;
    EXPECT_EQ(NumberFormat::formatInto(1e-320, 20, out), "0.00,000,000,000,000,000,000");
    EXPECT_EQ(NumberFormat::formatInto(5e-21, 20, out), "0.00,000,000,000,000,000,001");
    EXPECT_EQ(NumberFormat::formatInto(-999999999999999868928.0, 20, out),
              "-999,999,999,999,999,900,000.00,000,000,000,000,000,000");
    EXPECT_EQ(NumberFormat::formatInto(1.5, 99, out), "1.50,000,000,000,000,000,000") << "decimals are held at 20";
    EXPECT_EQ(NumberFormat::formatInto(1.5, -3, out), "2");
}

TEST(NumberFormat, CountsAreGroupedIntegers) {
    struct Case {
        std::int64_t value;
        const char* text;
    } cases[] = {
        {0, "0"},          {999, "999"}, {1000, "1,000"}, {100000, "100,000"}, {std::numeric_limits<std::int32_t>::max(), "2,147,483,647"},
        {-1234, "-1,234"},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberFormat::count(c.value), c.text) << c.text;
}

TEST(NumberFormat, CommaRuleCountsEveryDigitRunToItsEnd) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"12", "12"},
        {"123", "123"},
        {"1234", "1,234"},
        {"1234567.5", "1,234,567.5"},
        {"0.1234", "0.1,234"},  // the rule knows no decimal point: only runs and their ends
        {"abc1234def56789", "abc1,234def56,789"},
        {"1.2345678e+25", "1.2,345,678e+25"},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberFormat::group(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace pelmo
