// The scalar built-in functions and the arithmetic operators: results, types, the messages of
// their checks, the substitutes of check mode, and the routines behind them.

#include "ExpressionBuilders.h"
#include "MultiVarTableTestSupport.h"

#include "calc/BuiltinSemantics.h"
#include "calc/MultiVarTable.h"
#include "calc/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace expr;

namespace {
using Fun1 = CCalcFun1;
using Fun2 = CCalcFun2;
using Fun3 = CCalcFun3;

// The tree is held by a shared_ptr because a vector built from a braced list copies its elements,
// which a unique_ptr would not allow.
struct Case {
    std::shared_ptr<CCalcExpression> tree;
    std::string expected;
};

// Takes ownership of a raw tree from the builders, so a case can be written as one nested
// expression with its expected text.
Case C(CCalcExpression* tree, std::string expected) { return {Tree(tree), std::move(expected)}; }

// Subject 2's input (MakeSubjectInput): x is 20 in its record, 100 in "globals"; Period is the
// int 2 and TreatmentNumber the int 7; only is the string "s2".
class BuiltinFunctions : public ::testing::Test {
protected:
    // The framework makes a new fixture for each test, so the tables are filled afresh and a test
    // cannot see what an earlier one did to them.
    void SetUp() override { tableset_test::MakeSubjectInput(tables); }

    // Evaluates without running the check first, which is why trees that the check would refuse
    // can be passed as well. The comparison is on display text, so reals match to the digits
    // shown: the square root of 2 is expected as 1.4142135623731, 15 digits with the trailing zero
    // dropped.
    void ExpectResults(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            // The cases share one expectation line, so the text of the expression is what tells
            // them apart in a failure message.
            SCOPED_TRACE(c.tree->GetText());
            EXPECT_EQ(ResultText(*c.tree, tables), c.expected);
        }
    }

    // Gives the unformatted double, for results that the display text cannot pin down, such as
    // not-a-number or an exact difference. It takes ownership of the tree, so a tree passed here
    // must not be used again.
    double Real(CCalcExpression* tree)
    {
        Tree owned(tree);
        return owned->EvaluateReal(tables);
    }

    // Serves both as the source of the variables and as the carrier of check mode, which
    // CCheckModeScope switches on through it.
    CMultiVarTable tables;
};
} // namespace

// The mod cases fix the sign and the fraction: the result follows the dividend, so -7 mod 3 is -7
// + 2*3 = -1, and 7 mod 2.5 is 7 - 2*2.5 = 2. The second argument of the rounding functions is a
// step: 17 with step 5 is 3.4 steps, rounded to 3, giving 15. A step of 0 leaves the number as it
// is.
TEST_F(BuiltinFunctions, NumericFunctionsGiveTheCataloguedResults)
{
    // Rounding down goes to the multiple below, so -2.5 gives -3 and 2.5 gives 2, while rounding
    // up takes -2.5 to -2. The case that rounds power(2, 3) down guards exactness: a result a hair
    // under 8 would still display as 8 but would round down to 7. In x + x the first operand is
    // the innermost 20 and the second, one level out, is 100, hence 120.
    ExpectResults({
        C(F1(Fun1::kAbs, N(-3)), "3"),
        C(F1(Fun1::kAbs, N(0)), "0"),
        C(F1(Fun1::kAbs, N(2.5)), "2.5"),
        C(F0(CCalcFun0::kPi), "3.14159265358979"),
        C(F1(Fun1::kAtan, N(1)), "0.785398163397448"),
        C(F1(Fun1::kCos, N(0)), "1"),
        C(F1(Fun1::kSin, N(0)), "0"),
        C(F1(Fun1::kExp, N(1)), "2.71828182845905"),
        C(F1(Fun1::kLn, N(1)), "0"),
        C(F1(Fun1::kLog, N(1000)), "3"),
        C(F1(Fun1::kSqrt, N(2)), "1.4142135623731"),
        C(F1(Fun1::kRandomPoisson, N(0)), "0"),
        // the operators; a leading minus is 0 - x
        C(F2(Fun2::kAdd, N(2), N(3)), "5"),
        C(F2(Fun2::kSubtract, N(0), N(4)), "-4"),
        C(F2(Fun2::kMultiply, N(2.5), N(4)), "10"),
        C(F2(Fun2::kDivide, N(1), N(4)), "0.25"),
        C(F2(Fun2::kDivide, N(1), N(0)), "inf"),
        C(F2(Fun2::kDivide, N(-1), N(0)), "-inf"),
        C(F2(Fun2::kMax, N(2), N(3)), "3"),
        C(F2(Fun2::kMin, N(2), N(3)), "2"),
        C(F2(Fun2::kMod, N(-7), N(3)), "-1"),
        C(F2(Fun2::kMod, N(7), N(2.5)), "2"),
        // round, rounddown and roundup: halves away from zero, toward zero, away from zero
        C(F2(Fun2::kRound, N(2.5), N(1)), "3"),
        C(F2(Fun2::kRound, N(-2.5), N(1)), "-3"),
        C(F2(Fun2::kRound, N(17), N(5)), "15"),
        C(F2(Fun2::kRound, N(0.125), N(0.01)), "0.13"),
        C(F2(Fun2::kRoundDown, N(-2.5), N(1)), "-3"),
        C(F2(Fun2::kRoundDown, N(2.5), N(1)), "2"),
        C(F2(Fun2::kRoundUp, N(-2.5), N(1)), "-2"),
        C(F2(Fun2::kRoundUp, N(11), N(5)), "15"),
        C(F2(Fun2::kRound, N(7.3), N(0)), "7.3"),
        C(F2(Fun2::kRoundDown, N(7.3), N(0)), "7.3"),
        C(F2(Fun2::kRoundUp, N(7.3), N(0)), "7.3"),
        // power: 0 to any power is 0; negative bases keep their sign for odd exponents and
        // odd roots
        C(F2(Fun2::kPower, N(0), N(0)), "0"),
        C(F2(Fun2::kPower, N(2), N(3)), "8"),
        C(F2(Fun2::kRoundDown, F2(Fun2::kPower, N(2), N(3)), N(1)), "8"),
        C(F2(Fun2::kPower, N(-2), N(3)), "-8"),
        C(F2(Fun2::kPower, N(-8), F2(Fun2::kDivide, N(1), N(3))), "-2"),
        C(F2(Fun2::kPower, N(-2), N(2)), "4"),
        C(F2(Fun2::kPower, N(-2), N(-3)), "-0.125"),
        C(F2(Fun2::kPower, N(-4), N(0.5)), "2"),
        C(F2(Fun2::kPower, N(-4), N(0)), "1"),
        C(F2(Fun2::kPower, N(10), N(-2)), "0.01"),
        // variables of int and real type in arithmetic
        C(F2(Fun2::kMultiply, V("Period"), N(2)), "4"),
        C(F2(Fun2::kAdd, V("x"), V("x", 1)), "120"),
        C(F2(Fun2::kAdd, V("Period"), V("TreatmentNumber")), "9"),
    });
    // Not-a-number is unequal to itself, so these cases need isnan and cannot be compared with an
    // expected value.
    EXPECT_TRUE(std::isnan(Real(F1(Fun1::kSqrt, N(-1)))));
    EXPECT_TRUE(std::isnan(Real(F2(Fun2::kDivide, N(0), N(0)))));
    EXPECT_TRUE(std::isnan(Real(F2(Fun2::kMod, N(5), N(0)))));
    // Outside check mode the logarithm of zero stays minus infinity; the substitute 0 belongs to
    // check mode.
    EXPECT_EQ(Real(F1(Fun1::kLn, N(0))), -HUGE_VAL);
}

// Positions count from 1, and a result of 0 from pos means not found. An empty search text is
// found at the start position as long as that is at most one past the end: in "abc" position 4
// gives 4, position 5 gives 0. The counting functions return 0 for an empty search text, and
// replaceall leaves the text unchanged.
TEST_F(BuiltinFunctions, TextFunctionsGiveTheCataloguedResults)
{
    // The code of a character is that of a signed byte, so 0xE9, which is 233, gives 233 - 256 =
    // -23, and -1 stands for the empty text. In the other direction the number is rounded first,
    // 0.6 to 1, and results outside 1 to 255 give an empty text. Matches do not overlap and are
    // taken from the left: "aaaa" holds "aa" twice, and replacing "aa" in "aaa" gives "ba".
    // Replaced text is not searched again, or X to XX would not end.
    ExpectResults({
        C(F1(Fun1::kLen, S("abc")), "3"),
        C(F1(Fun1::kLen, S("")), "0"),
        C(F1(Fun1::kUpper, S("ab1-z")), "AB1-Z"),
        C(F1(Fun1::kLower, S("AB1-Z")), "ab1-z"),
        // letters of the code page beyond ASCII: e acute, s caron, y diaeresis; the
        // multiplication and division signs and sharp s have no partner
        C(F1(Fun1::kUpper, S("\xE9\x9A\xFF\xF7\xDF")), "\xC9\x8A\x9F\xF7\xDF"),
        C(F1(Fun1::kLower, S("\xC9\x8A\x9F\xD7")), "\xE9\x9A\xFF\xD7"),
        C(F1(Fun1::kTrim, S(" \t a b \r\n\v\f")), "a b"),
        C(F1(Fun1::kTrim, S("  ")), ""),
        C(F1(Fun1::kCode, S("A")), "65"),
        C(F1(Fun1::kCode, S("")), "-1"),
        C(F1(Fun1::kCode, S("\xE9")), "-23"),
        C(F1(Fun1::kChar, N(65.4)), "A"),
        C(F1(Fun1::kChar, N(0)), ""),
        C(F1(Fun1::kChar, N(256)), ""),
        C(F1(Fun1::kChar, N(0.6)), "\x01"),
        C(F1(Fun1::kChar, N(255)), "\xFF"),
        // addition of two texts concatenates; a text and a number add as numbers
        C(F2(Fun2::kAdd, S("ab"), S("cd")), "abcd"),
        C(F2(Fun2::kAdd, V("only"), S("!")), "s2!"),
        C(F2(Fun2::kFormat, N(3.14159), N(0.01)), "3.14"),
        C(F2(Fun2::kFormat, N(2), N(1)), "2"),
        C(F2(Fun2::kFormat, N(2.26), N(0.1)), "2.3"),
        C(F2(Fun2::kStringToNumber, S("12x"), N(5)), "5"),
        C(F2(Fun2::kStringToNumber, S("12x"), nullptr), "0"),
        C(F2(Fun2::kStringToNumber, S("1.5e2"), N(5)), "150"),
        C(F2(Fun2::kStringToNumber, S(" 1"), N(5)), "5"),
        C(F2(Fun2::kCountStringSubstrings, S("aaaa"), S("aa")), "2"),
        C(F2(Fun2::kCountStringSubstrings, S("abc"), S("")), "0"),
        C(F2(Fun2::kCountStringSubwords, S("a cat, cats"), S("cat")), "1"),
        C(F2(Fun2::kCountStringSubwords, S("cat_cat"), S("cat")), "2"),
        C(F2(Fun2::kCountStringSubwords, S("x"), S("")), "0"),
        C(F2(Fun2::kCountStringLetters, S("Hello, World 42"), S("aazAAZ")), "10"),
        C(F2(Fun2::kCountStringLetters, S("a-b-c"), S("-")), "2"),
        // mid and pos round their positions half up
        C(F3(Fun3::kMid, S("abcdef"), N(0), N(2)), "ab"),
        C(F3(Fun3::kMid, S("abcdef"), N(2.5), N(2)), "cd"),
        C(F3(Fun3::kMid, S("abcdef"), N(5), N(10)), "ef"),
        C(F3(Fun3::kMid, S("abcdef"), N(3), N(-1)), ""),
        C(F3(Fun3::kMid, S("abc"), N(5), N(1)), ""),
        C(F3(Fun3::kMid, S("abc"), N(4), N(1)), ""),
        C(F3(Fun3::kPos, S("abcabc"), S("c"), N(4)), "6"),
        C(F3(Fun3::kPos, S("abcabc"), S("c"), N(3.4)), "3"),
        C(F3(Fun3::kPos, S("abc"), S("x"), N(1)), "0"),
        C(F3(Fun3::kPos, S("abc"), S(""), N(2)), "2"),
        C(F3(Fun3::kPos, S("abc"), S("a"), N(-3)), "1"),
        C(F3(Fun3::kPos, S("abc"), S(""), N(4)), "4"),
        C(F3(Fun3::kPos, S("abc"), S(""), N(5)), "0"),
        // occurrences between separators: "xabx ab" has ab between two letters and ab after a
        // blank at the end
        C(F3(Fun3::kCountWithNonSeparators, S("xabx ab"), S("ab"), S(" ,")), "1"),
        C(F3(Fun3::kCountWithSeparators, S("xabx ab"), S("ab"), S(" ,")), "1"),
        C(F3(Fun3::kCountWithSeparators, S("ab,ab ab"), S("ab"), S(" ,")), "3"),
        C(F3(Fun3::kCountWithNonSeparators, S("abab"), S("ab"), S(" ")), "2"),
        C(F3(Fun3::kCountWithSeparators, S("a"), S(""), S(" ")), "0"),
        C(F3(Fun3::kReplaceAll, S("aXbXc"), S("X"), S("XX")), "aXXbXXc"),
        C(F3(Fun3::kReplaceAll, S("aaa"), S("aa"), S("b")), "ba"),
        C(F3(Fun3::kReplaceAll, S("abc"), S(""), S("Z")), "abc"),
        // stringinsert and stringdelete truncate their positions
        C(F3(Fun3::kStringInsert, S("abc"), N(1), S("X")), "Xabc"),
        C(F3(Fun3::kStringInsert, S("abc"), N(9), S("X")), "abcX"),
        C(F3(Fun3::kStringInsert, S("abc"), N(2.9), S("X")), "aXbc"),
        C(F3(Fun3::kStringInsert, S("abc"), N(-5), S("X")), "Xabc"),
        C(F3(Fun3::kStringDelete, S("abcdef"), N(2), N(2)), "adef"),
        C(F3(Fun3::kStringDelete, S("abc"), N(5), N(1)), "abc"),
        C(F3(Fun3::kStringDelete, S("abc"), N(2), N(99)), "a"),
        C(F3(Fun3::kStringDelete, S("abc"), N(0), N(1)), "bc"),
        C(F3(Fun3::kStringDelete, S("abc"), N(1), N(-1)), "abc"),
        // int variables as positions
        C(F3(Fun3::kMid, V("only"), V("Period"), N(1)), "2"),
    });
}

// Converting a double to an integer type that cannot hold it is undefined in C++, so the routines
// have to limit the value before the conversion. They are called directly here, without a tree.
TEST_F(BuiltinFunctions, PositionsBeyondEveryIntegerAreClamped)
{
    const double huge = 1e300;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 4294967297 is 2^32 + 1. Cut to 32 bits it would become 1, a valid position, and mid would
    // return "ab" where an empty text is expected.
    for (double v : {huge, -huge, inf, -inf, nan, 4294967297.0, -4294967297.0}) {
        SCOPED_TRACE(v);
        // Comparisons with not-a-number are false, so it falls on the low side and is expected to
        // act like a hugely negative position or length.
        const bool high = v > 0;
        EXPECT_EQ(StringMid("abc", v, 2), high ? "" : "ab");
        EXPECT_EQ(StringMid("abc", 1, v), high ? "abc" : "");
        // A start limited to the low end still searches the whole text and finds "a" at 1; one
        // beyond the end finds nothing.
        EXPECT_EQ(StringPos("abc", "a", v), high ? 0.0 : 1.0);
        EXPECT_EQ(StringInsert("abc", v, "X"), high ? "abcX" : "Xabc");
        // A low position becomes 1 and the length of 1 still counts, so the first letter is
        // deleted.
        EXPECT_EQ(StringDelete("abc", v, 1), high ? "abc" : "bc");
        // As a length, a high value deletes the rest from position 2 on, and a low one deletes
        // nothing.
        EXPECT_EQ(StringDelete("abc", 2, v), high ? "a" : "abc");
        // Neither side is clamped to a valid code here: anything out of range gives the empty
        // text. A wrapped 4294967297 would show up as the character with code 1.
        EXPECT_EQ(StringFromCode(v), "");
    }
}

// Types come from the tree and the tables without evaluating. Addition is the case that depends on
// its operands: two texts give a text, while a text with a number, or two ints, give a real.
TEST_F(BuiltinFunctions, ResultTypes)
{
    // Shared ownership for the same reason as in Case: the braced list below is copied into the
    // vector.
    struct TypeCase {
        std::shared_ptr<CCalcExpression> tree;
        int32_t type;
    };
    // The bare numbers 4, 15, 16 and 7 are function codes outside the catalogue for their number
    // of arguments; GetType must answer kTypeNone for them.
    const std::vector<TypeCase> cases = {
        {Tree(F0(CCalcFun0::kGettime)), kTypeReal},
        {Tree(F0(4)), kTypeNone},
        {Tree(F1(Fun1::kLen, S("a"))), kTypeReal},
        {Tree(F1(Fun1::kCode, S("a"))), kTypeReal},
        {Tree(F1(Fun1::kTrim, S("a"))), kTypeString},
        {Tree(F1(Fun1::kChar, N(65))), kTypeString},
        {Tree(F1(15, N(1))), kTypeNone},
        {Tree(F2(Fun2::kAdd, S("a"), S("b"))), kTypeString},
        {Tree(F2(Fun2::kAdd, V("only"), N(1))), kTypeReal},
        {Tree(F2(Fun2::kAdd, V("Period"), V("Period"))), kTypeReal},
        {Tree(F2(Fun2::kFormat, N(1), N(1))), kTypeString},
        {Tree(F2(Fun2::kStringToNumber, S("1"), nullptr)), kTypeReal},
        {Tree(F2(16, N(1), N(1))), kTypeNone},
        {Tree(F3(Fun3::kMid, S("a"), N(1), N(1))), kTypeString},
        {Tree(F3(Fun3::kPos, S("a"), S("a"), N(1))), kTypeReal},
        {Tree(F3(Fun3::kCountWithSeparators, S("a"), S("a"), S(" "))), kTypeReal},
        {Tree(F3(Fun3::kStringDelete, S("a"), N(1), N(1))), kTypeString},
        {Tree(F3(7, S("a"), N(1), N(1))), kTypeNone},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.tree->GetText());
        EXPECT_EQ(c.tree->GetType(tables), c.type);
    }
    // A code outside the catalogue evaluates to a value without type.
    CValue receiver(kTypeReal);
    // The receiver starts as a real, so finding it without type afterwards shows that Evaluate
    // replaced the type and did not just leave the receiver alone. The temporary tree lives until
    // the end of this statement.
    Tree(F2(16, N(1), N(1)))->Evaluate(tables, receiver);
    EXPECT_EQ(receiver.GetType(), kTypeNone);
}

// Here the expected text of a case is the message of the check, or "ok". The arguments are checked
// before their types are compared with what the function needs: in mid(nosuch, "x", "y") the
// second argument is wrong too, but just the unknown variable is reported. A missing second
// argument passes for stringtonumber, which has a default of 0, but has a message of its own for
// max.
TEST_F(BuiltinFunctions, ChecksNameTheFunctionAndTheArgument)
{
    // When addition mixes a text and a number, the text is the operand blamed, whichever side it
    // stands on. A truth value does not count as a number, so dividing by one is refused.
    const std::vector<Case> cases = {
        C(F2(Fun2::kAdd, S("ab"), N(1)), "First argument of addition has wrong type"),
        C(F2(Fun2::kAdd, N(1), S("ab")), "Second argument of addition has wrong type"),
        C(F2(Fun2::kAdd, S("ab"), S("cd")), "ok"),
        C(F2(Fun2::kAdd, V("Period"), V("x")), "ok"),
        C(F2(Fun2::kDivide, N(1), True()), "Second argument of division has wrong type"),
        C(F1(Fun1::kAbs, S("a")), "Argument of abs(x) has wrong type"),
        C(F1(Fun1::kLen, N(1)), "Argument of len(str) has wrong type"),
        C(F1(Fun1::kCode, N(1)), "Argument of code(str) has wrong type"),
        C(F1(Fun1::kChar, S("a")), "Argument of char(str) has wrong type"),
        C(F1(Fun1::kRandomPoisson, V("Period")), "ok"),
        C(F2(Fun2::kMax, N(1), nullptr), "Missing second argument of max(x, y)"),
        C(F2(Fun2::kFormat, S("a"), N(1)), "First argument of format(str, str) has wrong type"),
        C(F2(Fun2::kStringToNumber, S("1"), nullptr), "ok"),
        C(F2(Fun2::kStringToNumber, N(1), N(1)),
          "First argument of stringtonumber(str, x) has wrong type"),
        C(F2(Fun2::kStringToNumber, S("1"), S("x")),
          "Second argument of stringtonumber(str, x) has wrong type"),
        C(F2(Fun2::kCountStringSubstrings, S("a"), N(1)),
          "Second argument of countstringsubstrings(str, substr) has wrong type"),
        C(F2(Fun2::kCountStringLetters, N(1), S("a")),
          "First argument of countstringletters(str, letters) has wrong type"),
        C(F3(Fun3::kMid, N(1), N(1), N(1)), "First argument of mid(str, start, len) has wrong type"),
        C(F3(Fun3::kMid, S("a"), S("b"), N(1)),
          "Second argument of mid(str, start, len) has wrong type"),
        C(F3(Fun3::kPos, S("a"), N(1), N(1)),
          "Second argument of pos(str, substr, start) has wrong type"),
        C(F3(Fun3::kPos, S("a"), S("b"), S("c")),
          "Third argument of pos(str, substr, start) has wrong type"),
        C(F3(Fun3::kCountWithNonSeparators, S("a"), S("b"), N(1)),
          "Third argument of countstringsubstringwithnonseparators(str, substr, separator) has "
          "wrong type"),
        C(F3(Fun3::kReplaceAll, S("a"), S("b"), N(1)),
          "Third argument of replaceall(str, strfrom, strto) has wrong type"),
        C(F3(Fun3::kStringInsert, S("a"), N(1), N(2)),
          "Third argument of stringinsert(str, at, strtoinsert) has wrong type"),
        C(F3(Fun3::kStringDelete, S("a"), N(1), S("2")),
          "Third argument of stringdelete(str, at, len) has wrong type"),
        C(F3(Fun3::kStringInsert, V("only"), V("Period"), V("only")), "ok"),
        // an argument's own failure stops the check with its message only
        C(F2(Fun2::kAdd, S("ab"), V("nosuch")), "Unknown variable: nosuch"),
        C(F3(Fun3::kMid, V("nosuch"), S("x"), S("y")), "Unknown variable: nosuch"),
        // missing arguments of a damaged tree have no type
        C(F1(Fun1::kAbs, nullptr), "Argument of abs(x) has wrong type"),
        C(F3(Fun3::kMid, S("a"), nullptr, N(1)),
          "Second argument of mid(str, start, len) has wrong type"),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree->GetText());
        // CheckText joins several messages with " / ", so an exact match also proves that no
        // second message followed the first.
        EXPECT_EQ(CheckText(*c.tree, tables), c.expected);
    }
}

TEST_F(BuiltinFunctions, AFailedCheckReportsTheLineOfTheCall)
{
    // The call on line 7 holds an argument from line 3 that passes.
    Tree tree(OnLine(7, F2(Fun2::kAdd, OnLine(3, S("ab")), N(1))));
    // Set to a value that no line of the tree has, so that the 7 found below must come from this
    // check and not from an earlier one.
    CurrentSourceLine() = -1;
    EXPECT_EQ(CheckText(*tree, tables), "First argument of addition has wrong type");
    EXPECT_EQ(CurrentSourceLine(), 7);
}

// The expected results are those of a 1 put in place of the offending 0: 5 / 0 becomes 5 / 1 = 5,
// 5.5 mod 0 becomes 5.5 mod 1 = 0.5, and ln(0) becomes ln(1) = 0. The cases with valid arguments
// show that ordinary results do not change.
TEST_F(BuiltinFunctions, CheckModeAvoidsDomainErrors)
{
    const std::vector<Case> cases = {
        C(F2(Fun2::kDivide, N(5), N(0)), "5"),
        C(F2(Fun2::kDivide, N(0), N(0)), "0"),
        C(F2(Fun2::kDivide, N(5), N(2)), "2.5"),
        C(F2(Fun2::kMod, N(5.5), N(0)), "0.5"),
        C(F2(Fun2::kMod, N(7), N(4)), "3"),
        C(F1(Fun1::kLn, N(0)), "0"),
        C(F1(Fun1::kLog, N(0)), "0"),
        C(F1(Fun1::kLog, N(100)), "2"),
    };
    // Check mode has to be on while the trees are evaluated, so this object must stay in scope
    // until ExpectResults has returned.
    CCheckModeScope checkMode(tables);
    ExpectResults(cases);
}

// A missing argument counts as 0 where a number is needed and as an empty text where a text is
// needed. So power(2, missing) is 2^0 = 1, and replaceall with an empty search text returns its
// input. "a" plus a missing argument is not an addition of two texts, so it is done in numbers and
// gives 0.
TEST_F(BuiltinFunctions, MissingArgumentsOfAnUncheckedTreeEvaluateToDefaults)
{
    ExpectResults({
        C(F1(Fun1::kAbs, nullptr), "0"),
        C(F1(Fun1::kUpper, nullptr), ""),
        C(F2(Fun2::kAdd, nullptr, nullptr), "0"),
        C(F2(Fun2::kAdd, S("a"), nullptr), "0"),
        C(F2(Fun2::kPower, N(2), nullptr), "1"),
        C(F3(Fun3::kMid, nullptr, nullptr, nullptr), ""),
        C(F3(Fun3::kReplaceAll, S("abc"), nullptr, nullptr), "abc"),
    });
}

TEST_F(BuiltinFunctions, ArgumentsAreEvaluatedInTheirWrittenOrder)
{
    // random() - random(): the first draw is the left operand.
    GetRandomGenerator().Seed(1);
    // Subtraction makes the order visible: evaluating the right operand first would turn the
    // result into second - first.
    const double difference =
        Real(F2(Fun2::kSubtract, F0(CCalcFun0::kRandom), F0(CCalcFun0::kRandom)));
    // The same seed again replays the two numbers that the tree has drawn, since the tree and
    // RandomUniform use the same generator.
    GetRandomGenerator().Seed(1);
    // The draws are separate statements because C++ leaves the order of evaluation of the two
    // operands of a minus open; RandomUniform() - RandomUniform() would not fix which comes first.
    const double first = RandomUniform();
    const double second = RandomUniform();
    GetRandomGenerator().Reset();
    EXPECT_EQ(difference, first - second);
}

// Equal readings are accepted, as two calls can fall into the same tick of the clock.
TEST_F(BuiltinFunctions, ClockReadingsDoNotGoBackwards)
{
    const double first = Real(F0(CCalcFun0::kGettime));
    const double second = Real(F0(CCalcFun0::kGettime));
    EXPECT_GE(first, 0.0);
    EXPECT_GE(second, first);
}

// The variables sit at different depths, directly as an argument, inside abs and inside an
// addition, so collecting must descend through nested calls.
TEST_F(BuiltinFunctions, ArgumentsCollectTheirVariables)
{
    CMultiVarTable collector;
    // Both tables must exist in the collector beforehand; the lookups below use the result of
    // FindTable without testing it.
    collector.AddTable(g_tableGlobals);
    collector.AddTable(g_tableSubjects);
    collector.SetContext2(g_tableGlobals, 0, g_tableSubjects, -1);
    Tree tree(F3(Fun3::kMid, V("only"), F1(Fun1::kAbs, V("Period")),
                 F2(Fun2::kAdd, V("x"), V("x", 1))));
    // The second argument supplies the variables as they are known, and the collector receives a
    // column in the table where each was found. x is used at two levels and must therefore appear
    // in both tables.
    tree->CollectVariables(collector, tables);
    EXPECT_GE(collector.FindTable(g_tableSubjects)->FindColumn("only"), 0);
    EXPECT_GE(collector.FindTable(g_tableSubjects)->FindColumn("x"), 0);
    EXPECT_GE(collector.FindTable(g_tableGlobals)->FindColumn("Period"), 0);
    EXPECT_GE(collector.FindTable(g_tableGlobals)->FindColumn("x"), 0);
}

// A negative base keeps its sign if the exponent is an odd whole number or the reciprocal of one:
// 1 / 0.2 = 5 is odd, so power(-32, 0.2) is -(32^0.2) = -2. Other exponents work on the absolute
// value. Whole exponents are compared exactly, roots with the tolerance of EXPECT_DOUBLE_EQ.
TEST(BuiltinRoutines, PowerOfNegativeBasesKeepsTheSignOfOddExponentsAndRoots)
{
    EXPECT_EQ(Power(-2, 3), -8);
    EXPECT_EQ(Power(-2, 1), -2);
    EXPECT_EQ(Power(-3, 2), 9);
    EXPECT_DOUBLE_EQ(Power(-32, 0.2), -2);    // fifth root
    // The reciprocal of the exponent is -3, odd as well, so the result is -(8^(-1/3)) = -0.5.
    EXPECT_DOUBLE_EQ(Power(-8, -1.0 / 3), -0.5);
    EXPECT_DOUBLE_EQ(Power(-2, 0.5), std::sqrt(2.0));  // no odd root: |x|^y
    // A zero base gives 0 even for a negative exponent, where std::pow would give infinity.
    EXPECT_EQ(Power(0, -1), 0);
    EXPECT_EQ(Power(2, 10), 1024);
    EXPECT_EQ(Power(1e10, 2), 1e20);
}

TEST(BuiltinRoutines, RoundFloatToDoubleKeepsSevenSignificantDigits)
{
    EXPECT_EQ(RoundFloatToDouble(0.0f), 0.0);
    EXPECT_DOUBLE_EQ(RoundFloatToDouble(0.1f), 0.1);
    EXPECT_DOUBLE_EQ(RoundFloatToDouble(123456.78f), 123456.8);
    EXPECT_DOUBLE_EQ(RoundFloatToDouble(-2.5e-5f), -2.5e-5);
    // plain widening keeps the float's binary error
    EXPECT_GT(std::fabs(double(0.1f) - 0.1), 1e-9);
}

TEST(BuiltinRoutines, NumberComparisonsByCode)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One row per entry of lefts and one column per comparison code, so the orders of both arrays
    // must stay in step. The last row prevents >= from being computed as the opposite of <: both
    // are false for not-a-number.
    const bool expected[][6] = {
        // <     <=     ==     !=    >=     >
        {true, true, false, true, false, false},   // 1 against 2
        {false, true, true, false, true, false},   // 2 against 2
        {false, false, false, true, false, false}, // not-a-number against 2
    };
    const double lefts[] = {1, 2, nan};
    for (int i = 0; i < 3; ++i)
        for (int code = 0; code < 6; ++code)
            EXPECT_EQ(CompareNumbers(code, lefts[i], 2), expected[i][code]) << i << " " << code;
    // Code 6 lies past the last column of the table and is expected to yield true for this pair.
    EXPECT_TRUE(CompareNumbers(6, 1, 2));
}

// Both functions return an index that counts from 0. FindEqualOption also returns 0 when nothing
// matches, so its result alone does not tell a miss from a match with the first option. Texts are
// compared with regard to case.
TEST(BuiltinRoutines, OptionSelection)
{
    EXPECT_EQ(FindNearestOption(2.4, {1, 2, 3}), 1);
    EXPECT_EQ(FindNearestOption(2.5, {1, 2, 3}), 1);  // the first of the two nearest
    EXPECT_EQ(FindNearestOption(-9, {1, 2, 3}), 0);
    // No distance from not-a-number can be compared, so the first option remains the choice.
    EXPECT_EQ(FindNearestOption(std::nan(""), {1, 2, 3}), 0);
    // A first option that is not a number must not hold its place: its distance would compare as
    // false against the later ones, and the exact match at index 1 would be missed.
    EXPECT_EQ(FindNearestOption(2, {std::nan(""), 2}), 1);
    EXPECT_EQ(FindEqualOption<std::string>("b", {"a", "b", "b"}), 1);
    EXPECT_EQ(FindEqualOption<std::string>("B", {"a", "b"}), 0);
}
