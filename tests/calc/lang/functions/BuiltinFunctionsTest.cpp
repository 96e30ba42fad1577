// The scalar built-in functions and the arithmetic operators: results, types, the messages of
// their checks, the substitutes of check mode, and the routines behind them.

#include "calc/ExpressionTestSupport.h"
#include "calc/MultiVarTableTestSupport.h"

#include "calc/lang/BuiltinSemantics.h"
#include "calc/lang/functions/CalcFunctions.h"
#include "calc/lang/terminals/CalcTerminals.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace expr_test;

namespace {
// Subject 2's input (MakeSubjectInput): x is 20 in its record and 100 in "globals"; Period is
// the int 2 and TreatmentNumber the int 7; only is the string "s2".
class BuiltinFunctions : public ::testing::Test {
protected:
    void SetUp() override { tableset_test::MakeSubjectInput(tables); }

    // Returns -1 when the text does not parse. The callers that expect not-a-number or a clock
    // reading of at least 0 then fail instead of passing by accident.
    double Real(const std::string& text)
    {
        const Tree tree = Parse(text);
        return tree ? tree->EvaluateReal(tables) : -1;
    }

    CMultiVarTable tables;
};
}  // namespace

TEST_F(BuiltinFunctions, NumericFunctionsGiveTheCataloguedResults)
{
    // Results are compared as text with 15 significant digits and no trailing zeros, which is why
    // sqrt(2) ends in 731. rounddown goes to the next lower multiple and roundup to the next
    // higher one, also below zero: -2.5 gives -3 and -2. round(17, 5) takes 3.4 steps as 3 and
    // gives 15. A step of 0 returns the value unchanged. mod keeps the sign of its first argument,
    // so mod(-7, 3) is -1. rounddown(power(2, 3), 1) would show 7 if power fell even slightly
    // short of 8.
    ExpectResults(
        tables,
        {
            {"abs(-3)", "3"},
            {"abs(0)", "0"},
            {"abs(2.5)", "2.5"},
            {"pi()", "3.14159265358979"},
            {"atan(1)", "0.785398163397448"},
            {"cos(0)", "1"},
            {"sin(0)", "0"},
            {"exp(1)", "2.71828182845905"},
            {"ln(1)", "0"},
            {"ln(0)", "-inf"},
            {"log(1000)", "3"},
            {"sqrt(2)", "1.4142135623731"},
            {"randompoisson(0)", "0"},
            // the operators
            {"2 + 3", "5"},
            {"-4", "-4"},
            {"2.5 * 4", "10"},
            {"1 / 4", "0.25"},
            {"1 / 0", "inf"},
            {"-1 / 0", "-inf"},
            {"max(2, 3)", "3"},
            {"min(2, 3)", "2"},
            {"mod(-7, 3)", "-1"},
            {"mod(7, 2.5)", "2"},
            // round, rounddown and roundup: halves away from zero, toward zero, away from zero
            {"round(2.5, 1)", "3"},
            {"round(-2.5, 1)", "-3"},
            {"round(17, 5)", "15"},
            {"round(0.125, 0.01)", "0.13"},
            {"rounddown(-2.5, 1)", "-3"},
            {"rounddown(2.5, 1)", "2"},
            {"roundup(-2.5, 1)", "-2"},
            {"roundup(11, 5)", "15"},
            {"round(7.3, 0)", "7.3"},
            {"rounddown(7.3, 0)", "7.3"},
            {"roundup(7.3, 0)", "7.3"},
            // power: 0 to any power is 0; negative bases keep their sign for odd exponents and
            // odd roots
            {"power(0, 0)", "0"},
            {"power(2, 3)", "8"},
            {"rounddown(power(2, 3), 1)", "8"},
            {"power(-2, 3)", "-8"},
            {"power(-8, 1/3)", "-2"},
            {"power(-2, 2)", "4"},
            {"power(-2, -3)", "-0.125"},
            {"power(-4, 0.5)", "2"},
            {"power(-4, 0)", "1"},
            {"power(10, -2)", "0.01"},
            // variables of int and real type
            {"Period * 2", "4"},
            {"x + :x", "120"},
            {"Period + TreatmentNumber", "9"},
        });
    // These three are tested with isnan, because not-a-number compares unequal even to itself.
    EXPECT_TRUE(std::isnan(Real("sqrt(-1)")));
    EXPECT_TRUE(std::isnan(Real("0 / 0")));
    EXPECT_TRUE(std::isnan(Real("mod(5, 0)")));
}

TEST_F(BuiltinFunctions, TextFunctionsGiveTheCataloguedResults)
{
    // code() gives the character as a signed byte: E9 is 233, and 233 - 256 is -23. char() rounds,
    // so 65.4 gives "A" and 0.6 gives the character 1; 0 and 256 give no text. Searches go from
    // left to right without overlap, so "aaaa" holds "aa" twice and "aaa" becomes "ba". The start
    // and the end of a text satisfy both separator functions: all three "ab" in "ab,ab ab" count
    // as separated, both in "abab" as unseparated. stringtonumber wants the whole text to be a
    // number; a leading blank already gives the substitute.
    ExpectResults(tables,
                  {
                      {R"(len("abc"))", "3"},
                      {R"(len(""))", "0"},
                      {R"(upper("ab1-z"))", "AB1-Z"},
                      {R"(lower("AB1-Z"))", "ab1-z"},
                      // letters of the code page beyond ASCII: e acute, s caron, y diaeresis; the
                      // multiplication and division signs and sharp s have no partner
                      {"upper(\"\xE9\x9A\xFF\xF7\xDF\")", "\xC9\x8A\x9F\xF7\xDF"},
                      {"lower(\"\xC9\x8A\x9F\xD7\")", "\xE9\x9A\xFF\xD7"},
                      {R"(trim(" \t a b \r\n"))", "a b"},
                      {R"(trim("  "))", ""},
                      {R"(code("A"))", "65"},
                      {R"(code(""))", "-1"},
                      {"code(\"\xE9\")", "-23"},
                      {"char(65.4)", "A"},
                      {"char(0)", ""},
                      {"char(256)", ""},
                      {"char(0.6)", "\x01"},
                      {"char(255)", "\xFF"},
                      // addition of two texts concatenates
                      {R"("ab" + "cd")", "abcd"},
                      {R"(only + "!")", "s2!"},
                      {"format(3.14159, 0.01)", "3.14"},
                      {"format(2, 1)", "2"},
                      {"format(2.26, 0.1)", "2.3"},
                      {R"(stringtonumber("12x", 5))", "5"},
                      {R"(stringtonumber("12x"))", "0"},
                      {R"(stringtonumber("1.5e2", 5))", "150"},
                      {R"(stringtonumber(" 1", 5))", "5"},
                      {R"(countstringsubstrings("aaaa", "aa"))", "2"},
                      {R"(countstringsubstrings("abc", ""))", "0"},
                      {R"(countstringsubwords("a cat, cats", "cat"))", "1"},
                      {R"(countstringsubwords("cat_cat", "cat"))", "2"},
                      {R"(countstringsubwords("x", ""))", "0"},
                      {R"(countstringletters("Hello, World 42", "aazAAZ"))", "10"},
                      {R"(countstringletters("a-b-c", "-"))", "2"},
                      // mid and pos round their positions half up
                      {R"(mid("abcdef", 0, 2))", "ab"},
                      {R"(mid("abcdef", 2.5, 2))", "cd"},
                      {R"(mid("abcdef", 5, 10))", "ef"},
                      {R"(mid("abcdef", 3, -1))", ""},
                      {R"(mid("abc", 5, 1))", ""},
                      {R"(mid("abc", 4, 1))", ""},
                      {R"(pos("abcabc", "c", 4))", "6"},
                      {R"(pos("abcabc", "c", 3.4))", "3"},
                      {R"(pos("abc", "x", 1))", "0"},
                      {R"(pos("abc", "", 2))", "2"},
                      {R"(pos("abc", "a", -3))", "1"},
                      {R"(pos("abc", "", 4))", "4"},
                      {R"(pos("abc", "", 5))", "0"},
                      // occurrences between separators: in "xabx ab", ab stands between two letters
                      // and after a blank at the end
                      {R"(countstringsubstringwithnonseparators("xabx ab", "ab", " ,"))", "1"},
                      {R"(countstringsubstringwithseparators("xabx ab", "ab", " ,"))", "1"},
                      {R"(countstringsubstringwithseparators("ab,ab ab", "ab", " ,"))", "3"},
                      {R"(countstringsubstringwithnonseparators("abab", "ab", " "))", "2"},
                      {R"(countstringsubstringwithseparators("a", "", " "))", "0"},
                      {R"(replaceall("aXbXc", "X", "XX"))", "aXXbXXc"},
                      {R"(replaceall("aaa", "aa", "b"))", "ba"},
                      {R"(replaceall("abc", "", "Z"))", "abc"},
                      // stringinsert and stringdelete truncate their positions
                      {R"(stringinsert("abc", 1, "X"))", "Xabc"},
                      {R"(stringinsert("abc", 9, "X"))", "abcX"},
                      {R"(stringinsert("abc", 2.9, "X"))", "aXbc"},
                      {R"(stringinsert("abc", -5, "X"))", "Xabc"},
                      {R"(stringdelete("abcdef", 2, 2))", "adef"},
                      {R"(stringdelete("abc", 5, 1))", "abc"},
                      {R"(stringdelete("abc", 2, 99))", "a"},
                      {R"(stringdelete("abc", 0, 1))", "bc"},
                      {R"(stringdelete("abc", 1, -1))", "abc"},
                      // an int variable as position
                      {"mid(only, Period, 1)", "2"},
                  });
    // Calls the routine directly to show that vertical tabs and form feeds are trimmed like
    // blanks.
    EXPECT_EQ(StringTrim("\v\fa\v\f"), "a");
}

// Converting a double to an integer type that cannot hold it is undefined in C++, so the routines
// have to limit their positions and lengths before the conversion.
TEST_F(BuiltinFunctions, PositionsBeyondEveryIntegerAreClamped)
{
    const double huge = 1e300;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 4294967297 is 2^32 + 1. Cut to 32 bits it would become 1, a valid position and a valid
    // character code, so these values expose a conversion that wraps.
    for (double v : {huge, -huge, inf, -inf, nan, 4294967297.0, -4294967297.0}) {
        SCOPED_TRACE(v);
        // A comparison with not-a-number is false, so nan is expected to behave like the values
        // that are far too low.
        const bool high = v > 0;
        // A start that is too high lies behind the text and gives nothing; one that is too low
        // becomes 1, and the length 2 then gives "ab".
        EXPECT_EQ(StringMid("abc", v, 2), high ? "" : "ab");
        EXPECT_EQ(StringMid("abc", 1, v), high ? "abc" : "");
        // 0 means not found, which a start behind the text leads to; a start that is too low
        // searches from the first character.
        EXPECT_EQ(StringPos("abc", "a", v), high ? 0.0 : 1.0);
        EXPECT_EQ(StringInsert("abc", v, "X"), high ? "abcX" : "Xabc");
        // The two deletions clamp different arguments: here the start, where a low value removes
        // the "a", and in the next line the length, where a high value removes everything from
        // position 2 on.
        EXPECT_EQ(StringDelete("abc", v, 1), high ? "abc" : "bc");
        EXPECT_EQ(StringDelete("abc", 2, v), high ? "a" : "abc");
        EXPECT_EQ(StringFromCode(v), "");
    }
    // The same limits hold for numbers that come in through the parser and the evaluator.
    EXPECT_EQ(ResultText(R"(mid("abc", 1.0e300, 1.0e300))", tables), "");
    EXPECT_EQ(ResultText(R"(stringinsert("abc", -1.0e300, "X"))", tables), "Xabc");
}

TEST_F(BuiltinFunctions, ResultTypes)
{
    const struct {
        const char* text;
        int32_t type;
    } cases[] = {
        {"gettime()", kTypeReal},
        {R"(len("a"))", kTypeReal},
        {R"(code("a"))", kTypeReal},
        {R"(trim("a"))", kTypeString},
        {"char(65)", kTypeString},
        {R"("a" + "b")", kTypeString},
        {"only + only", kTypeString},
        {"only + 1", kTypeReal},
        {"Period + Period", kTypeReal},
        {"format(1, 1)", kTypeString},
        {R"(stringtonumber("1"))", kTypeReal},
        {R"(mid("a", 1, 1))", kTypeString},
        {R"(pos("a", "a", 1))", kTypeReal},
        {R"(countstringsubstringwithseparators("a", "a", " "))", kTypeReal},
        {R"(stringdelete("a", 1, 1))", kTypeString},
    };
    // Asks for the type of the parsed text. Addition has the type string only when both operands
    // are strings: "only + 1" counts as real although the check would refuse it, and two ints also
    // add up to a real.
    for (const auto& c : cases)
        EXPECT_EQ(TypeOfText(c.text, tables), c.type) << c.text;

    // Codes outside the catalogue have no type and evaluate to a value without type.
    const Tree unknown[] = {
        Tree(new CCalcFun0(1, 4)), Tree(new CCalcFun1(1, 15, new CCalcNumber(1, 1))),
        Tree(new CCalcFun2(1, 16, new CCalcNumber(1, 1), new CCalcNumber(1, 1))),
        Tree(new CCalcFun3(1, 7, new CCalcString(1, "a"), new CCalcNumber(1, 1),
                           new CCalcNumber(1, 1)))};
    for (const Tree& tree : unknown) {
        EXPECT_EQ(tree->GetType(tables), kTypeNone) << tree->GetText();
        // Starts as a real, so that an Evaluate that left the receiver untouched would not pass as
        // a value without type.
        CValue receiver(kTypeReal);
        tree->Evaluate(tables, receiver);
        EXPECT_EQ(receiver.GetType(), kTypeNone) << tree->GetText();
    }
}

TEST_F(BuiltinFunctions, ChecksNameTheFunctionAndTheArgument)
{
    // Each row expects a single message. The first faulty argument ends the check: in mid(nosuch,
    // "x", "y") the other two arguments have wrong types as well, but only the unknown variable is
    // reported.
    const std::vector<TextCase> cases = {
        {R"("ab" + 1)", "First argument of addition has wrong type"},
        {R"(1 + "ab")", "Second argument of addition has wrong type"},
        {R"("ab" + "cd")", "ok"},
        {"Period + x", "ok"},
        {"1 - TRUE", "Second argument of subtraction has wrong type"},
        {"1 / TRUE", "Second argument of division has wrong type"},
        {R"("a" * 2)", "First argument of multiplication has wrong type"},
        {R"(abs("a"))", "Argument of abs(x) has wrong type"},
        {"len(1)", "Argument of len(str) has wrong type"},
        {"code(1)", "Argument of code(str) has wrong type"},
        {R"(char("a"))", "Argument of char(str) has wrong type"},
        {"randompoisson(Period)", "ok"},
        {R"(format("a", 1))", "First argument of format(str, str) has wrong type"},
        {R"(round(1, "a"))", "Second argument of round(x, y) has wrong type"},
        {R"(stringtonumber("1"))", "ok"},
        {"stringtonumber(1, 1)", "First argument of stringtonumber(str, x) has wrong type"},
        {R"(stringtonumber("1", "x"))", "Second argument of stringtonumber(str, x) has wrong type"},
        {R"(countstringsubstrings("a", 1))",
         "Second argument of countstringsubstrings(str, substr) has wrong type"},
        {R"(countstringletters(1, "a"))",
         "First argument of countstringletters(str, letters) has wrong type"},
        {"mid(1, 1, 1)", "First argument of mid(str, start, len) has wrong type"},
        {R"(mid("a", "b", 1))", "Second argument of mid(str, start, len) has wrong type"},
        {R"(pos("a", 1, 1))", "Second argument of pos(str, substr, start) has wrong type"},
        {R"(pos("a", "b", "c"))", "Third argument of pos(str, substr, start) has wrong type"},
        {R"(countstringsubstringwithnonseparators("a", "b", 1))",
         "Third argument of countstringsubstringwithnonseparators(str, substr, separator) has "
         "wrong type"},
        {R"(replaceall("a", "b", 1))",
         "Third argument of replaceall(str, strfrom, strto) has wrong type"},
        {R"(stringinsert("a", 1, 2))",
         "Third argument of stringinsert(str, at, strtoinsert) has wrong type"},
        {R"(stringdelete("a", 1, "2"))",
         "Third argument of stringdelete(str, at, len) has wrong type"},
        {"stringinsert(only, Period, only)", "ok"},
        // an argument's own failure stops the check with its message only
        {R"("ab" + nosuch)", "Unknown variable: nosuch"},
        {R"(mid(nosuch, "x", "y"))", "Unknown variable: nosuch"},
    };
    ExpectChecks(tables, cases);

    // Trees of damaged records: a missing argument has no type; a missing second argument is
    // named.
    const Tree missingArgument(new CCalcFun1(1, CCalcFun1::kAbs, nullptr));
    const Tree missingSecond(new CCalcFun2(1, CCalcFun2::kMax, new CCalcNumber(1, 1), nullptr));
    const Tree missingThird(
        new CCalcFun3(1, CCalcFun3::kMid, new CCalcString(1, "a"), new CCalcNumber(1, 1), nullptr));
    EXPECT_EQ(CheckText(*missingArgument, tables), "Argument of abs(x) has wrong type");
    // A function of two arguments has a message of its own for the missing second one, whereas the
    // function of three reports its missing third argument as one of wrong type.
    EXPECT_EQ(CheckText(*missingSecond, tables), "Missing second argument of max(x, y)");
    EXPECT_EQ(CheckText(*missingThird, tables),
              "Third argument of mid(str, start, len) has wrong type");
}

TEST_F(BuiltinFunctions, AFailedCheckReportsTheLineOfTheCall)
{
    // The call on line 3, after two line breaks.
    CurrentSourceLine() = -1;
    EXPECT_EQ(CheckText("\r\n\r\n\"ab\" + 1", tables), "First argument of addition has wrong type");
    // The line number is state outside the tree, so it is read right after the check. It was set
    // to -1 before, so the 3 can only come from this call, and each "\r\n" must have counted as
    // one line break.
    EXPECT_EQ(CurrentSourceLine(), 3);
}

TEST_F(BuiltinFunctions, CheckModeAvoidsDomainErrors)
{
    // The scope object stays alive to the end of the test, so all rows below are evaluated in
    // check mode.
    CCheckModeScope checkMode(tables);
    // A zero divisor behaves as if it were 1: 5 / 0 gives 5, 0 / 0 gives 0 and mod(5.5, 0) gives
    // 0.5. ln(0) and log(0) give 0, which is also their value for 1. Arguments within the domain
    // are calculated as usual.
    ExpectResults(tables, {
                              {"5 / 0", "5"},
                              {"0 / 0", "0"},
                              {"5 / 2", "2.5"},
                              {"mod(5.5, 0)", "0.5"},
                              {"mod(7, 4)", "3"},
                              {"ln(0)", "0"},
                              {"log(0)", "0"},
                              {"log(100)", "2"},
                          });
}

TEST_F(BuiltinFunctions, MissingArgumentsOfAnUncheckedTreeEvaluateToDefaults)
{
    const auto number = [](double v) { return new CCalcNumber(1, v); };
    const auto text = [](const char* s) { return new CCalcString(1, s); };
    // A missing number counts as 0 and a missing text as empty, so power(2, missing) is 2 to the
    // power 0, which is 1. An addition with only one text operand is not a concatenation and gives
    // 0. replaceall with an empty search text leaves "abc" unchanged.
    const struct {
        Tree tree;
        const char* expected;
    } cases[] = {
        {Tree(new CCalcFun1(1, CCalcFun1::kAbs, nullptr)), "0"},
        {Tree(new CCalcFun1(1, CCalcFun1::kUpper, nullptr)), ""},
        {Tree(new CCalcFun2(1, CCalcFun2::kAdd, nullptr, nullptr)), "0"},
        {Tree(new CCalcFun2(1, CCalcFun2::kAdd, text("a"), nullptr)), "0"},
        {Tree(new CCalcFun2(1, CCalcFun2::kPower, number(2), nullptr)), "1"},
        {Tree(new CCalcFun3(1, CCalcFun3::kMid, nullptr, nullptr, nullptr)), ""},
        {Tree(new CCalcFun3(1, CCalcFun3::kReplaceAll, text("abc"), nullptr, nullptr)), "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResultText(*c.tree, tables), c.expected) << c.tree->GetText();
}

TEST_F(BuiltinFunctions, ArgumentsAreEvaluatedInTheirWrittenOrder)
{
    // random() - random(): the first draw is the left operand.
    GetRandomGenerator().Seed(1);
    // C++ does not fix the order in which the operands of a subtraction are evaluated, so the
    // evaluator has to draw the left one first by itself. Swapped draws would turn the sign of the
    // difference.
    const double difference = Real("random() - random()");
    // Seeding with the same number restarts the sequence, so the two direct draws repeat the ones
    // that the expression used.
    GetRandomGenerator().Seed(1);
    const double first = RandomUniform();
    const double second = RandomUniform();
    GetRandomGenerator().Reset();
    EXPECT_EQ(difference, first - second);
}

TEST_F(BuiltinFunctions, ClockReadingsDoNotGoBackwards)
{
    const double first = Real("gettime()");
    const double second = Real("gettime()");
    EXPECT_GE(first, 0.0);
    // Two quick readings may be equal, so the test asks for not less instead of greater.
    EXPECT_GE(second, first);
}

TEST_F(BuiltinFunctions, ArgumentsCollectTheirVariables)
{
    // The walk goes through nested calls and operators. The name x appears under both tables: the
    // plain x belongs to the subject's record and :x to "globals", which matches the sum 20 + 100
    // in the numeric cases.
    EXPECT_EQ(CollectedText("mid(only, abs(Period), x + :x)", tables),
              "globals: Period x; subjects: only x");
}

TEST(BuiltinRoutines, PowerOfNegativeBasesKeepsTheSignOfOddExponentsAndRoots)
{
    EXPECT_EQ(Power(-2, 3), -8);
    EXPECT_EQ(Power(-2, 1), -2);
    EXPECT_EQ(Power(-3, 2), 9);
    // The exponent is treated as a root when its reciprocal is an odd integer: 1 / 0.2 is 5, and
    // the fifth root of -32 is -2. Roots are compared with EXPECT_DOUBLE_EQ, since 0.2 and 1/3
    // have no exact binary form.
    EXPECT_DOUBLE_EQ(Power(-32, 0.2), -2);  // fifth root
    // The reciprocal is -3, also odd, so the sign is kept: the cube root of -8 is -2, and its
    // inverse is -0.5.
    EXPECT_DOUBLE_EQ(Power(-8, -1.0 / 3), -0.5);
    EXPECT_DOUBLE_EQ(Power(-2, 0.5), std::sqrt(2.0));  // no odd root: |x|^y
    // A base of 0 gives 0 for a negative exponent too, where a plain division would give infinity.
    EXPECT_EQ(Power(0, -1), 0);
    EXPECT_EQ(Power(2, 10), 1024);
    EXPECT_EQ(Power(1e10, 2), 1e20);
}

TEST(BuiltinRoutines, RoundFloatToDoubleKeepsSevenSignificantDigits)
{
    EXPECT_EQ(RoundFloatToDouble(0.0f), 0.0);
    EXPECT_DOUBLE_EQ(RoundFloatToDouble(0.1f), 0.1);
    // The float nearest to 123456.78 is 123456.78125; seven significant digits leave 123456.8.
    EXPECT_DOUBLE_EQ(RoundFloatToDouble(123456.78f), 123456.8);
    EXPECT_DOUBLE_EQ(RoundFloatToDouble(-2.5e-5f), -2.5e-5);
    // plain widening keeps the float's binary error
    EXPECT_GT(std::fabs(double(0.1f) - 0.1), 1e-9);
}

TEST(BuiltinRoutines, NumberComparisonsByCode)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One row for each left operand and one column for each code from 0 to 5. Not-a-number makes
    // every comparison false except "!=", so ">=" must not be computed as the negation of "<".
    const bool expected[][6] = {
        // <     <=     ==     !=    >=     >
        {true, true, false, true, false, false},    // 1 against 2
        {false, true, true, false, true, false},    // 2 against 2
        {false, false, false, true, false, false},  // not-a-number against 2
    };
    const double lefts[] = {1, 2, nan};
    for (int i = 0; i < 3; ++i)
        for (int code = 0; code < 6; ++code)
            EXPECT_EQ(CompareNumbers(code, lefts[i], 2), expected[i][code]) << i << " " << code;
    // The code 6 lies outside the six comparisons and gives true here.
    EXPECT_TRUE(CompareNumbers(6, 1, 2));
}

TEST(BuiltinRoutines, OptionSelection)
{
    // The result is an index that counts from 0: 2.4 is 0.4 away from 2, which stands at index 1.
    EXPECT_EQ(FindNearestOption(2.4, {1, 2, 3}), 1);
    EXPECT_EQ(FindNearestOption(2.5, {1, 2, 3}), 1);  // the first of the two nearest
    EXPECT_EQ(FindNearestOption(-9, {1, 2, 3}), 0);
    // No distance to not-a-number compares as smaller, so the search stays at its first option. In
    // the next line the option itself is not-a-number and must not block the exact match behind
    // it.
    EXPECT_EQ(FindNearestOption(std::nan(""), {1, 2, 3}), 0);
    EXPECT_EQ(FindNearestOption(2, {std::nan(""), 2}), 1);
    EXPECT_EQ(FindEqualOption<std::string>("b", {"a", "b", "b"}), 1);
    // Without a match the result is 0, the same as for a match with the first option, so the index
    // alone does not tell the two apart. Upper and lower case are different texts here.
    EXPECT_EQ(FindEqualOption<std::string>("B", {"a", "b"}), 0);
}
