/*
 * Checks the text shortestNumber gives for each double in a table, from zero to the largest finite
 * value, infinity and NaN.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <limits>

#include "platform/core/NumberText.h"

namespace pelmo {
namespace {

// The rows fix where the form changes: 1e20 is written out in full but 1e21 takes an exponent, and
// 0.000001 stays plain while 1e-7 does not.
TEST(ShortestNumber, PlainAndExponentForms) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {17.25, "17.25"},
        {640, "640"},
        {-3, "-3"},
        {0.1, "0.1"},
        {201.1357187499999, "201.1357187499999"},
        {1e20, "100000000000000000000"},
        {1e21, "1e+21"},
        {1.2345678e25, "1.2345678e+25"},
        {DBL_MAX, "1.7976931348623157e+308"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {0.000001, "0.000001"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(shortestNumber(c.value), c.text) << c.text;
}

}  // namespace
}  // namespace pelmo
