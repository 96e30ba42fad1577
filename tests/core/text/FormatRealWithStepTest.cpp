/*
 * Checks how the step passed to FormatRealWithStep decides the number of decimals, with one table
 * of value, step and expected text.
 */
#include "core/text/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(StepFormat, FormatRealWithStep)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        // A step above the limit and below 1 gives ceil(-log10(step)) decimals: 0.25 gives
        // ceil(0.602) = 1, so 1.25 becomes 1.2, the tie going to the even digit. The other steps
        // here give none.
        double value, step;
        const char* expected;
    } cases[] = {
        {-0.0, 0.1, "0.0"},
        {3.14159, 0.01, "3.14"},
        {2.5, 1, "2"},
        {3.5, 1, "4"},
        {1.25, 0.25, "1.2"},
        {7, 0.5, "7.0"},
        {7, 5, "7"},
        {7, 0, "7"},
        {1, 0.001, "1.000"},
        {-1.5, 0.1, "-1.5"},
        {-0.0, 1, "0"},
        {1234567.891, 0.01, "1234567.89"},
        {1, 1e-15, "1.000000000000000"},  // 15 decimals
        {1, 2.220446049250313e-16, "1"},  // not above the limit
        {1, 1e-300, "1"},                 // far below it
        {1, -0.1, "1"},
        {1, nan, "1"},
        {0.5, 0.99, "0.5"},  // ceil of a small positive number
    };
    for (const Case& c : cases) {
        std::string text;
        FormatRealWithStep(text, c.value, c.step);
        EXPECT_EQ(text, c.expected) << c.value << " step " << c.step;
    }
}
