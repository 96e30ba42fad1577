/*
 * Tests which texts count as variable names and how a packed colour is written as an rgb text. The
 * name test also parses each accepted text, which ties the identifier rule to the parser: a name
 * that one accepts and the other reads differently fails.
 */
#include "calc/CalcExpression.h"
#include "calc/CalcParser.h"
#include "calc/ExpressionTexts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

TEST(ExpressionTexts, IsValidIdentifierAcceptsWhatReadsBackAsAName)
{
    // Case matters for reserved words: "do" is refused, "Do" passes. The last text needs its
    // explicit length, or the string would end at the zero byte and become the valid "x".
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"x", true},          {"Profit", true},     {"_a1", true},     {"a_B_9", true},
        {"true", true},       {"Do", true},         {"int", true},     {"sum", true},
        {"abs", true},        {"optionswitch", true},
        {"", false},          {"1x", false},        {"x y", false},    {"x-y", false},
        {"[x", false},        {"^x", false},        {"`x", false},     {"{x", false},
        {"~x", false},        {"\x7f", false},      {"\xe4x", false},  {"x\xe4", false},
        {"do", false},        {"select", false},    {"clientreplace", false},
        {"real", false},      {"string", false},    {"TRUE", false},   {"FALSE", false},
        {std::string("x\0y", 3), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidIdentifier(c.text), c.valid) << c.text;
    // Every accepted name is read back as the variable of that name.
    for (const auto& c : cases) {
        if (!c.valid)
            continue;
        const std::unique_ptr<CCalcExpression> e(ParseExpression(c.text));
        ASSERT_NE(e, nullptr) << c.text;
        EXPECT_EQ(e->GetText(), c.text);
    }
}

// Red is the lowest byte: in 0x00804000 it is 0, green is 64 / 256 = 0.25 and blue 128 / 256 =
// 0.50. A full byte is 255 / 256 = 0.996, shown as 1.00.
TEST(ExpressionTexts, FormatColorRgbDividesEachByteBy256)
{
    EXPECT_EQ(FormatColorRgb(0), "rgb(0.00,0.00,0.00)");
    EXPECT_EQ(FormatColorRgb(0x00FFFFFF), "rgb(1.00,1.00,1.00)");
    EXPECT_EQ(FormatColorRgb(0x00000080), "rgb(0.50,0.00,0.00)");
    EXPECT_EQ(FormatColorRgb(0x00804000), "rgb(0.00,0.25,0.50)");
    EXPECT_EQ(FormatColorRgb(int32_t(0xFF0000FF)), "rgb(1.00,0.00,0.00)");  // high byte ignored
}
