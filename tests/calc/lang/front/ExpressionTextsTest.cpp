/*
 * Exercises the helpers that work on expression texts: checking names, formatting colours,
 * checking a text against a wanted type, evaluating a colour and collecting variables. Most tests
 * run a table of inputs with expected results, and tag failures with the input text. Where parse
 * errors matter, a message collector is created before the call and its whole content compared
 * afterwards, so an extra message fails the test as surely as a lost one.
 */
#include "calc/lang/CalcExpression.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/lang/front/ExpressionTexts.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

TEST(ExpressionTexts, IsValidIdentifierAcceptsWhatReadsBackAsAName)
{
    const struct {
        // Held as std::string rather than a char pointer, so that the entry with an embedded null
        // keeps all three of its characters instead of shrinking to the valid name "x".
        std::string text;
        bool valid;
    } cases[] = {
        {"x", true},
        {"Profit", true},
        {"_a1", true},
        {"a_B_9", true},
        {"true", true},
        {"Do", true},
        {"int", true},
        {"sum", true},
        {"abs", true},
        {"optionswitch", true},
        {"", false},
        {"1x", false},
        {"x y", false},
        {"x-y", false},
        {"[x", false},
        {"^x", false},
        {"`x", false},
        {"{x", false},
        {"~x", false},
        {"\x7f", false},
        {"\xe4x", false},
        {"x\xe4", false},
        {"do", false},
        {"select", false},
        {"clientreplace", false},
        {"real", false},
        {"string", false},
        {"TRUE", false},
        {"FALSE", false},
        {std::string("x\0y", 3), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidIdentifier(c.text), c.valid) << c.text;
    // Every accepted name is read back as the variable of that name.
    for (const auto& c : cases) {
        if (!c.valid)
            continue;
        const std::unique_ptr<CCalcExpression> e(ParseExpression(c.text));
        // Has to be a fatal check, since the next line dereferences the tree.
        ASSERT_NE(e, nullptr) << c.text;
        EXPECT_EQ(e->GetText(), c.text);
    }
}

TEST(ExpressionTexts, FormatColorRgbDividesEachByteBy256)
{
    EXPECT_EQ(FormatColorRgb(0), "rgb(0.00,0.00,0.00)");
    // 0xFF gives 255/256 = 0.996, which two decimals round to 1.00.
    EXPECT_EQ(FormatColorRgb(0x00FFFFFF), "rgb(1.00,1.00,1.00)");
    EXPECT_EQ(FormatColorRgb(0x00000080), "rgb(0.50,0.00,0.00)");
    // Red is the lowest byte: 0x00 gives 0.00, then green 0x40 = 64/256 = 0.25, then blue 0x80 =
    // 128/256 = 0.50.
    EXPECT_EQ(FormatColorRgb(0x00804000), "rgb(0.00,0.25,0.50)");
    EXPECT_EQ(FormatColorRgb(int32_t(0xFF0000FF)), "rgb(1.00,0.00,0.00)");  // high byte ignored
}

TEST(ExpressionTexts, CheckExpressionTextParsesChecksAndComparesTheType)
{
    CMultiVarTable tables;
    const struct {
        const char* text;
        int32_t wanted;
        bool checked;
        // Expected from the optional check; differs from the plain one only for the empty text.
        bool optional;
        const char* messages;
    } cases[] = {
        {"1.5", kTypeReal, true, true, ""},
        {"\"a\"", kTypeString, true, true, ""},
        {"1.5", kTypeInt, false, false, ""},  // a wanted int takes only an int
        {"\"a\"", kTypeReal, false, false, ""},
        {"", kTypeReal, false, true, ""},  // no expression, but an optional one may be empty
        {"x = 1;", kTypeReal, false, false, ""},
        {"1 +", kTypeReal, false, false, "syntax error: line 1 (or above)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        {
            // Scoped to end before the second check, which parses the same text again and would
            // repeat the syntax error.
            CMessageCollector collector;
            EXPECT_EQ(CheckExpressionText(c.text, c.wanted, tables), c.checked);
            EXPECT_EQ(collector.GetMessages(), c.messages);
        }
        CMessageCollector collector;
        EXPECT_EQ(CheckOptionalExpressionText(c.text, c.wanted, tables), c.optional);
    }
}

TEST(ExpressionTexts, EvaluateColorExpressionFallsBackToTheDefault)
{
    CMultiVarTable tables;
    CMessageCollector collector;
    EXPECT_EQ(EvaluateColorExpression("", tables, 0x123456), 0x123456);
    EXPECT_EQ(EvaluateColorExpression("rgb(", tables, 0x123456), 0x123456);
    // Two calls but one message: the empty text yields the default silently, and only the broken
    // one reports.
    EXPECT_EQ(collector.GetMessages(), "syntax error: line 1 (or above)");
    // A string has no colour to give: the colour value keeps its black.
    EXPECT_EQ(EvaluateColorExpression("\"red\"", tables, 0x123456), 0);
}

TEST(ExpressionTexts, CollectExpressionVariablesIgnoresTextsWithoutATree)
{
    CMultiVarTable collector;
    CMultiVarTable source;
    CMessageCollector messages;
    CollectExpressionVariables("", collector, source);
    CollectExpressionVariables("x +", collector, source);
    // Here collector is the table to be filled, while messages gathers the errors.
    EXPECT_EQ(collector.GetTableCount(), 0);
    EXPECT_EQ(messages.GetMessages(), "syntax error: line 1 (or above)");
}
