/*
 * Checks the conversions between numbers and text: writing reals in general form or with decimals
 * taken from a step, reading them strictly, reading a leading integer and splitting a list of
 * integers. Most tests run a table through one function. Output variables start with a value that
 * shows whether the function wrote to them. The last test repeats some conversions under a locale
 * with a decimal comma, which must change nothing.
 */
#include "core/text/NumberText.h"

#include "CommaLocale.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace {
const double kInf = std::numeric_limits<double>::infinity();
}  // namespace

TEST(NumberText, NumberToString)
{
    struct Case {
        double value;
        const char* text;
    };
    // Fifteen significant digits are written, and negative zero loses its sign. 999999999999999
    // has 15 digits and stays whole, while 1e15 has 16 and takes the exponent form.
    const Case cases[] = {
        {0.1, "0.1"},
        {1e20, "1e+20"},
        {-0.0, "0"},
        {0.0, "0"},
        {1.0 / 3.0, "0.333333333333333"},
        {-2.5, "-2.5"},
        {100, "100"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346e+15"},
        {1e-5, "1e-05"},
        {0.0001, "0.0001"},
        {kInf, "inf"},
        {-kInf, "-inf"},
        {999999999999999.0, "999999999999999"},
        {-999999999999999.0, "-999999999999999"},
        {1e15, "1e+15"},
        {-1e15, "-1e+15"},
        {9007199254740993.0, "9.00719925474099e+15"},
        {-7, "-7"},
        {std::nan(""), "nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberToString(c.value), c.text) << c.text;
    // Whole numbers take a short way: the same text as the general format's.
    for (double x = 1; x < 1e17; x = x * 3 + 1)
        for (const double v : {x, -x, x - 1, x + 1, x / 2}) {
            // The values run from 1 through 4, 13, 40 and so on, each with its negative, both
            // neighbours and its half, so wholes and fractions are covered on both sides of 1e15.
            // None is negative zero, where to_chars would write -0.
            char expected[kNumberTextSize];
            char* end = std::to_chars(expected, expected + sizeof expected, v,
                                      std::chars_format::general, 15)
                            .ptr;
            // to_chars adds no terminating zero, so the text is cut at the end pointer it
            // returned.
            EXPECT_EQ(NumberToString(v), std::string(expected, size_t(end - expected))) << v;
        }
}

TEST(NumberText, FormatRealWithStep)
{
    struct Case {
        double value, step;
        const char* text;
    };
    const Case cases[] = {
        {-0.0, 0.1, "0.0"},
        {3.14159, 0.01, "3.14"},
        {2.5, 1, "2"},  // the C library rounds a tie to even
        {3.5, 5, "4"},
        {3.14159, 0, "3"},
        {3.14159, 0.5, "3.1"},
        {3.14159, 0.25, "3.1"},
        {1234.5678, 0.001, "1234.568"},
        {-1.25, 0.1, "-1.2"},
        {1.005, 0.01, "1.00"},  // 1.005 is stored a little below
        {7.0, -0.01, "7"},      // only steps between 0 and 1 add decimals
        {1.0, 3e-16, "1.0000000000000000"},
        {1.0, 1e-15, "1.000000000000000"},
        {1.0, 2e-16, "1"},  // below the smallest step that counts
        {1.0, std::nan(""), "1"},
    };
    for (const auto& c : cases) {
        // The old content shows that the function replaces the string and does not append to it.
        std::string text = "old";
        FormatRealWithStep(text, c.value, c.step);
        EXPECT_EQ(text, c.text) << c.value << " step " << c.step;
    }
}

TEST(NumberText, StringToRealAcceptsTheStrictForm)
{
    struct Case {
        const char* text;
        double value;
    };
    // Missing parts count as zero, so even an empty text is accepted. Too large a number becomes
    // infinity and too small a one zero, both still reported as success.
    const Case cases[] = {
        {"", 0.0},
        {"+", 0.0},
        {".", 0.0},
        {".e", 0.0},
        {"5.", 5.0},
        {".5", 0.5},
        {"-.5", -0.5},
        {"+7", 7.0},
        {"12E", 12.0},  // a bare exponent mark adds nothing
        {"12e-", 12.0},
        {"1E3", 1000.0},
        {"1.5e+2", 150.0},
        {"1.5e-3", 0.0015},  // read exactly, not with a rounded power of ten
        {"1e-05", 1e-05},
        {"1e-1", 0.1},
        {"0.1", 0.1},
        {"00042", 42.0},
        {"123456789012345678", 123456789012345678.0},
        {"0.1000000000000000055511151231257827", 0.1},
        {"4.9e-324", 4.9e-324},
        {"1e400", kInf},
        {"-1e400", -kInf},
        {"1e99999999999999999999", kInf},
        {"0.000001e-400", 0.0},
        {"0e400", 0.0},  // zero stays zero however large the exponent
    };
    for (const auto& c : cases) {
        // Several rows expect 0, so the variable starts at 99 to show that it was really written.
        double value = 99;
        EXPECT_TRUE(StringToReal(c.text, value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    double value = 99;
    EXPECT_TRUE(StringToReal("-", value));
    EXPECT_EQ(value, 0.0);
    // Negative zero equals 0.0 in a comparison, so the sign needs its own check.
    EXPECT_TRUE(std::signbit(value));
    // 400 nines exceed the largest double, about 1.8e308, without any exponent in the text.
    EXPECT_TRUE(StringToReal(std::string(400, '9'), value));
    EXPECT_EQ(value, kInf);
    // This is 1e-401, far below the smallest double of about 4.9e-324, so it ends as zero.
    EXPECT_TRUE(StringToReal("0." + std::string(400, '0') + "1", value));
    EXPECT_EQ(value, 0.0);
}

TEST(NumberText, StringToRealRejectsEverythingElse)
{
    // An exponent needs a digit or point before it, so e5 fails although .e passes. The last text
    // is built with its length, since a plain literal would end at the zero character and leave a
    // valid 1.
    const std::string cases[] = {
        "1.2.3", "1e2e3", "1,5",   " 1",  "1 ",   "1e2.5", "--1", "1-", "+-1",
        "e5",    "-e5",   "1e+-2", "abc", "0x10", "inf",   "nan", "1d", std::string("1\0", 2),
    };
    for (const auto& text : cases) {
        double value = 99;
        EXPECT_FALSE(StringToReal(text, value)) << text;
        EXPECT_EQ(value, 99) << text;
    }
}

TEST(NumberText, ReadLeadingIntegerAsPercentD)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // White space before the number is skipped and text after it ignored, but a sign must touch
    // its digits. The smallest int is written as a difference because 2147483648 does not fit an
    // int literal.
    const Case cases[] = {
        {"42", true, 42},
        {"  7", true, 7},
        {"\t\n5", true, 5},
        {"12abc", true, 12},
        {"3,5", true, 3},
        {"-8", true, -8},
        {"+9", true, 9},
        {"0", true, 0},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"99999999999999999999", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"abc", false, 0},
        {"- 5", false, 0},
        {"+", false, 0},
    };
    for (const auto& c : cases) {
        int value = -1;
        EXPECT_EQ(ReadLeadingInteger(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -1) << c.text;
    }
}

TEST(NumberText, SplitNumbers)
{
    struct Case {
        const char* text;
        char separator;
        bool ok;
        std::vector<std::int32_t> numbers;
    };
    // Pieces are read like leading integers, so a blank before and letters after a number do no
    // harm. An empty piece is refused unless it follows the last separator.
    const Case cases[] = {
        {"", '-', true, {}},
        {"2024-03-07", '-', true, {2024, 3, 7}},
        {"12:30", ':', true, {12, 30}},
        {"12:", ':', true, {12}},  // a trailing separator adds nothing
        {" 1: 2x", ':', true, {1, 2}},
        {"1::2", ':', false, {}},
        {":1", ':', false, {}},
        {"a", ':', false, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::int32_t> numbers = {99};
        EXPECT_EQ(SplitNumbers(c.text, c.separator, numbers), c.ok) << c.text;
        // What the vector holds after a refusal is left open, so callers should not rely on it.
        if (c.ok) {
            EXPECT_EQ(numbers, c.numbers) << c.text;
        }
    }
}

TEST(NumberText, IndependentOfTheProcessLocale)
{
    CCommaLocale comma;
    // Without an active comma locale the checks below would pass and prove nothing, so the test
    // stops here.
    ASSERT_TRUE(comma.IsActive()) << CCommaLocale::kMissingMessage;
    EXPECT_EQ(NumberToString(2.5), "2.5");
    EXPECT_EQ(NumberToString(1.0 / 3.0), "0.333333333333333");
    std::string text;
    FormatRealWithStep(text, 2.25, 0.01);
    EXPECT_EQ(text, "2.25");
    double value = 0;
    EXPECT_TRUE(StringToReal("2.5e-1", value));
    EXPECT_EQ(value, 0.25);
    EXPECT_FALSE(StringToReal("2,5", value));
}
