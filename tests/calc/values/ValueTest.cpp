/*
 * Tests the calculator values: conversion on assignment, comparison, distance, display and file
 * texts, cloning, type names and the archived form. Most tests walk a table of cases whose values
 * come from one-line builders, and failure messages are made by Describe. The archive tests use a
 * fixture that turns bytes back into a value or into the cause of the failure. Type codes run
 * through everything: 1 real, 2 int, 3 string, 4 boolean, 5 colour, and several tables depend on
 * that order. A plain CValue carries such a code without a payload, which lets the tests tell
 * decisions made by code from decisions made by content.
 */
#include "calc/CalcRecordTest.h"
#include "calc/values/Value.h"
#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {
using V = std::shared_ptr<CValue>;

// The builders return a new object on every call, so a test that changes the value in one table
// row cannot disturb another row.
V R(double v) { return std::make_shared<CValueReal>(v); }
V I(int32_t v) { return std::make_shared<CValueInt>(v); }
V S(const std::string& v) { return std::make_shared<CValueString>(v); }
V B(bool v) { return std::make_shared<CValueBoolean>(v); }
V C(int32_t v) { return std::make_shared<CValueColor>(v); }
// Builds the base class with a chosen type code. Plain(kTypeInt) reports the same type as I(2) but
// has no number behind it, so the two can behave differently.
V Plain(int32_t code) { return std::make_shared<CValue>(code); }

// NaN is unequal to everything, itself included, so a row with NaN on both sides still expects
// IsEqual and IsSame to be false.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Describes a value for failure messages: type code and file text.
std::string Describe(const CValue& v)
{
    // The file text puts strings in quotes, so S("1") shows as 3:"1" and I(1) as 2:1. A plain
    // value shows its code and nothing after the colon.
    return std::to_string(v.GetType()) + ":" + v.GetFileText();
}

// Adds the reading direction to the record tests. Both helpers are static and keep no state, so
// one test can load many records in turn.
class ValueRecords : public CalcRecordTest {
protected:
    // The class of the result comes from the record, not from the caller, and the caller owns the
    // object. Errors leave as exceptions.
    static std::unique_ptr<CValue> Load(const Bytes& b)
    {
        // The stream is declared before the archive because the archive works through a pointer to
        // it. Locals are destroyed in reverse order, so the stream outlives the archive, also when
        // loading throws.
        CMemoryStream stream(b);
        CVersionArchive ar(&stream, CArchive::load, 0);
        return std::unique_ptr<CValue>(LoadObjectAs<CValue>(ar));
    }

    // Gives the cause of a failed load, or -1 if the load went through, which makes a comparison
    // with an expected cause fail. Exceptions of another type are not caught and reach the test.
    static int CauseOf(const Bytes& b)
    {
        try {
            Load(b);
        } catch (const CArchiveException& e) {
            return e.m_cause;
        }
        return -1;
    }
};
}  // namespace

// Assign changes the receiver in place and the receiver keeps its own type. A source that cannot
// be converted leaves the old payload and raises no error, so the start values are picked to make
// a wrong conversion visible.
TEST(Value, AssignConvertsByTheTypesOfReceiverAndSource)
{
    struct Case {
        V receiver;
        V source;
        V expected;
    };
    // For example, a real 9.5 takes an int 3 as 3.0 but stays 9.5 when given the string "x". A
    // number becomes a boolean by testing for non-zero, so 2.7, -1 and even NaN give true. A
    // boolean becomes the colour 1 or 0.
    const Case cases[] = {
        // real receiver
        {R(9.5), R(2.7), R(2.7)},
        {R(9.5), I(3), R(3.0)},
        {R(9.5), S("x"), R(9.5)},
        {R(9.5), B(true), R(1.0)},
        {R(9.5), B(false), R(0.0)},
        {R(9.5), C(0x123456), R(9.5)},
        // int receiver: a real never converts to an int
        {I(9), R(2.7), I(9)},
        {I(9), I(-3), I(-3)},
        {I(9), S("4"), I(9)},
        {I(9), B(true), I(1)},
        {I(9), B(false), I(0)},
        {I(9), C(0x123456), I(9)},
        // string receiver: display texts; a colour never converts to a string
        {S("old"), R(0.1), S("0.1")},
        {S("old"), R(-0.0), S("0")},
        {S("old"), I(-5), S("-5")},
        {S("old"), S("a\tb"), S("a\tb")},
        {S("old"), B(true), S("TRUE")},
        {S("old"), B(false), S("FALSE")},
        {S("old"), C(0x123456), S("old")},
        // boolean receiver
        {B(false), R(2.7), B(true)},
        {B(true), R(0.0), B(false)},
        {B(false), R(kNaN), B(true)},
        {B(false), I(-1), B(true)},
        {B(true), I(0), B(false)},
        {B(false), S("TRUE"), B(false)},
        {B(false), B(true), B(true)},
        {B(false), C(1), B(false)},
        // colour receiver: a real or a string leaves the colour unchanged
        {C(0x123456), R(2.7), C(0x123456)},
        {C(0x123456), I(0x8000FF), C(0x8000FF)},
        {C(0x123456), S("rgb255(1,2,3)"), C(0x123456)},
        {C(0x123456), B(true), C(1)},
        {C(0x123456), B(false), C(0)},
        {C(0x123456), C(0x0000FF), C(0x0000FF)},
        // a plain value that only learnt a type has no payload to give
        {R(9.5), Plain(kTypeReal), R(9.5)},
        {S("old"), Plain(kTypeInt), S("old")},
    };
    for (const auto& c : cases) {
        // Taken before Assign, because afterwards the receiver no longer holds the value it
        // started with and the message could not show it.
        std::string before = Describe(*c.receiver);
        c.receiver->Assign(*c.source);
        EXPECT_EQ(c.receiver->GetType(), c.expected->GetType());
        // IsSame compares type and payload without converting, so an int 3 left in a real receiver
        // would not pass for 3.0.
        EXPECT_TRUE(c.receiver->IsSame(*c.expected))
            << before << " <- " << Describe(*c.source) << " gave " << Describe(*c.receiver)
            << ", wanted " << Describe(*c.expected);
    }
}

TEST(Value, PlainValueLearnsTheTypeOnly)
{
    // Assigning to the base class copies the type code alone. The object cannot turn into a
    // CValueString, so its text stays empty and As finds no string in it.
    CValue receiver;
    EXPECT_EQ(receiver.GetType(), kTypeNone);
    receiver.Assign(CValueString("abc"));
    EXPECT_EQ(receiver.GetType(), kTypeString);
    EXPECT_EQ(receiver.GetText(), "");
    EXPECT_EQ(receiver.As<CValueString>(), nullptr);
    EXPECT_TRUE(receiver.CanAssignFrom(CValueString()));
    // A CValueString would accept an int, but the plain value that learnt the string code refuses
    // one.
    EXPECT_FALSE(receiver.CanAssignFrom(CValueInt()));
    // Reset clears payloads, not types: the learnt code survives it.
    receiver.Reset();
    EXPECT_EQ(receiver.GetType(), kTypeString);
}

// The texts are cached on first use, so every change to the payload has to drop them. Each value
// is asked for a text before it is changed, since a stale cache could not show up otherwise.
TEST(Value, AssignInvalidatesTheCachedText)
{
    CValueInt i(5);
    EXPECT_EQ(i.GetText(), "5");
    i.Assign(CValueInt(7));
    EXPECT_EQ(i.GetText(), "7");
    // Assigning a value to itself must leave the payload as it was.
    i.Assign(i);
    EXPECT_EQ(i.GetText(), "7");
    i.Reset();
    EXPECT_EQ(i.GetText(), "0");
    i.SetValue(-12);
    EXPECT_EQ(i.GetFileText(), "-12");

    CValueString s("a");
    EXPECT_EQ(s.GetFileText(), "\"a\"");
    // The int arrives as its display text, 4, and the file text then adds the quotes. Both texts
    // have to follow the change, not just the one asked for last.
    s.Assign(CValueInt(4));
    EXPECT_EQ(s.GetFileText(), "\"4\"");
    // With a string, self-assignment would lose the text if the receiver were cleared before the
    // source is read.
    s.Assign(s);
    EXPECT_EQ(s.GetText(), "4");
    EXPECT_EQ(s.GetFileText(), "\"4\"");
    s.SetValue("b\\");
    // The string holds b and one backslash. The file text doubles the backslash and adds quotes,
    // which gives five characters.
    EXPECT_EQ(s.GetFileText(), "\"b\\\\\"");
    s.Reset();
    EXPECT_EQ(s.GetFileText(), "\"\"");

    // The lowest byte of a colour is red and the next one green, so 0xFF is pure red and 0xFF00
    // pure green.
    CValueColor c(0xFF);
    EXPECT_EQ(c.GetText(), "rgb255(255,0,0)");
    c.Assign(CValueInt(0xFF00));
    EXPECT_EQ(c.GetText(), "rgb255(0,255,0)");

    CValueBoolean b(true);
    EXPECT_EQ(b.GetText(), "TRUE");
    b.Assign(CValueReal(0.0));
    EXPECT_EQ(b.GetText(), "FALSE");

    CValueReal r(1.5);
    EXPECT_EQ(r.GetText(), "1.5");
    r.SetValue(2.25);
    EXPECT_EQ(r.GetText(), "2.25");
}

// CanAssignFrom is narrower than what Assign carries out. Assign turns a real into a boolean and
// an int into a colour, yet a boolean receiver answers false for a real here, and a colour
// receiver accepts nothing but a colour.
TEST(Value, CanAssignFromFollowsTheReceiverTable)
{
    // The order follows the type codes, so the element at index i has code i + 1. The table's rows
    // and columns and the numbers in the failure message rely on this.
    const V all[] = {R(0), I(0), S(""), B(false), C(0)};
    // Rows: receiver real, int, string, boolean, colour; columns: source in the same order.
    const bool accepts[5][5] = {
        {true, true, false, true, false},   {false, true, false, true, false},
        {true, true, true, true, false},    {false, true, false, true, false},
        {false, false, false, false, true},
    };
    for (int r = 0; r < 5; ++r)
        for (int s = 0; s < 5; ++s)
            EXPECT_EQ(all[r]->CanAssignFrom(*all[s]), accepts[r][s])
                << "receiver " << r + 1 << ", source " << s + 1;
    // The type code decides, also for a plain value.
    EXPECT_TRUE(R(0)->CanAssignFrom(*Plain(kTypeInt)));
    // Code 0 means no type, and a real does not accept it.
    EXPECT_FALSE(R(0)->CanAssignFrom(*Plain(kTypeNone)));
}

// Values of different types are unordered and unequal: a real 1.0 and an int 1 give false for all
// five questions. Callers therefore cannot conclude from a false IsLess that IsGreaterOrEqual is
// true. NaN behaves in the same way.
TEST(Value, Comparisons)
{
    struct Case {
        V left;
        V right;
        // The order of the flags matters when adding a row: equal, greater or equal, less or
        // equal, greater, less.
        bool eq, ge, le, gt, lt;
    };
    // Strings compare byte by byte as unsigned values, so "B" (66) comes before "a" (97), and
    // "\xE9" (233) after "z" (122), where signed bytes would give -23. Colours know equality but
    // no order: two equal colours still answer false to both "or equal" questions.
    const Case cases[] = {
        {R(1.0), I(1), false, false, false, false, false},
        {I(1), R(1.0), false, false, false, false, false},
        {R(1.0), R(2.0), false, false, true, false, true},
        {R(2.0), R(2.0), true, true, true, false, false},
        {R(-0.0), R(0.0), true, true, true, false, false},
        {R(kNaN), R(kNaN), false, false, false, false, false},
        {R(kNaN), R(1.0), false, false, false, false, false},
        {I(-1), I(1), false, false, true, false, true},
        {I(INT_MAX), I(INT_MIN), false, true, false, true, false},
        {I(4), I(4), true, true, true, false, false},
        {S("abc"), S("abd"), false, false, true, false, true},
        {S("B"), S("a"), false, false, true, false, true},
        {S("ab"), S("abc"), false, false, true, false, true},
        {S("\xE9"), S("z"), false, true, false, true, false},
        {S("abc"), S("abc"), true, true, true, false, false},
        {S(""), S(""), true, true, true, false, false},
        {S("1"), I(1), false, false, false, false, false},
        {B(false), B(true), false, false, true, false, true},
        {B(true), B(true), true, true, true, false, false},
        {B(true), I(1), false, false, false, false, false},
        {C(1), C(1), true, false, false, false, false},
        {C(1), C(2), false, false, false, false, false},
        {C(2), C(1), false, false, false, false, false},
        {C(1), I(1), false, false, false, false, false},
        {I(1), C(1), false, false, false, false, false},
        {Plain(kTypeReal), R(1.0), false, false, false, false, false},
        {R(1.0), Plain(kTypeReal), false, false, false, false, false},
    };
    for (const auto& c : cases) {
        const CValue& l = *c.left;
        const CValue& r = *c.right;
        std::string what = Describe(l) + " vs " + Describe(r);
        // The left value decides how to compare, so mixed pairs such as int with colour are listed
        // in both directions.
        EXPECT_EQ(l.IsEqual(r), c.eq) << what;
        EXPECT_EQ(l.IsGreaterOrEqual(r), c.ge) << what;
        EXPECT_EQ(l.IsLessOrEqual(r), c.le) << what;
        EXPECT_EQ(l.IsGreater(r), c.gt) << what;
        EXPECT_EQ(l.IsLess(r), c.lt) << what;
    }
}

// IsSame is not symmetric when a plain value takes part. A plain int on the left compares type
// codes alone and matches I(2), while I(2) on the left wants a payload and rejects the plain one.
TEST(Value, IsSameNeedsTypeAndPayload)
{
    struct Case {
        V left;
        V right;
        bool same;
    };
    // Strings are compared over their full length, so an embedded zero byte counts: "a" and the
    // two-byte "a\0" differ. Zero and negative zero are the same real.
    const Case cases[] = {
        {R(1.0), R(1.0), true},
        {R(1.0), I(1), false},
        {R(-0.0), R(0.0), true},
        {R(kNaN), R(kNaN), false},
        {I(7), I(7), true},
        {I(7), I(8), false},
        {S("a"), S("a"), true},
        {S("a"), S("A"), false},
        {S("a"), S(std::string("a\0", 2)), false},
        {B(true), B(true), true},
        {B(true), I(1), false},
        {C(5), C(5), true},
        {C(5), I(5), false},
        {Plain(kTypeInt), Plain(kTypeInt), true},
        {Plain(kTypeInt), I(2), true},
        {I(2), Plain(kTypeInt), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.left->IsSame(*c.right), c.same)
            << Describe(*c.left) << " vs " << Describe(*c.right);
}

// x.IsCloser(a, b) asks whether b is strictly nearer to x than a is. With x 10, a 13 and b 8 the
// distances are 3 and 2, so the answer is true. A tie gives false, so a search that keeps its best
// value as a stays with the earlier one.
TEST(Value, IsCloserFindsTheNearerOfTwo)
{
    struct Case {
        V x;
        V a;
        V b;
        bool closer;
    };
    // From INT_MAX to INT_MIN the distance is 4294967295, which would overflow a 32-bit int.
    // Strings, booleans and colours are nearer when b equals x and a does not. The two rows with a
    // plain x differ in b alone: a string b is taken, an int b is not.
    const Case cases[] = {
        {I(10), I(13), I(8), true},
        {I(10), I(8), I(13), false},
        {I(10), I(8), I(12), false},  // tie
        // Distances beyond 32 bits are measured exactly.
        {I(0), I(1), I(INT_MIN), false},
        {I(INT_MAX), I(INT_MIN), I(0), true},
        {I(INT_MIN), I(INT_MAX), I(-1), true},
        {R(1.0), R(2.0), R(0.5), true},
        {R(1.0), R(0.5), R(2.0), false},
        {R(1.0), R(1.5), R(0.5), false},  // tie
        {R(1.0), R(kNaN), R(0.5), false},
        // An int and reals (the options of a layout are numbers) are measured as numbers.
        {I(2), R(5.0), R(2.0), true},
        {R(2.4), I(1), I(2), true},
        {S("a"), S("b"), S("a"), true},
        {S("a"), S("a"), S("b"), false},
        {S("a"), S("a"), S("a"), false},  // tie: the earlier stays
        {B(true), B(false), B(true), true},
        {B(true), B(true), B(false), false},
        {C(3), C(4), C(3), true},
        {C(3), C(3), C(4), false},
        // Values without a comparable payload are never nearer.
        {R(1.0), R(2.0), S("1"), false},
        {I(1), I(5), Plain(kTypeInt), false},
        {S("a"), S("b"), R(1.0), false},
        {Plain(kTypeString), S("b"), S("a"), true},
        {Plain(kTypeString), S("b"), I(1), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.x->IsCloser(*c.a, *c.b), c.closer)
            << "x " << Describe(*c.x) << ", a " << Describe(*c.a) << ", b " << Describe(*c.b);
}

// GetText is the text for display and GetFileText the one for files. They differ for strings,
// where the file text adds quotes and escapes.
TEST(Value, DisplayAndFileTexts)
{
    struct Case {
        V value;
        std::string text;
        std::string fileText;
    };
    // Reals are written with up to 15 significant digits, and negative zero loses its sign.
    // Colours use the low three bytes, red lowest, so 0x8000FF is 255, 0, 128, and the top byte of
    // -1 has no effect. Because backslashes are doubled, a backslash followed by t stays distinct
    // from a real tab in the file text.
    const Case cases[] = {
        {R(0.0), "0", "0"},
        {R(-0.0), "0", "0"},
        {R(2.5), "2.5", "2.5"},
        {R(0.1), "0.1", "0.1"},
        {R(-1.0 / 3.0), "-0.333333333333333", "-0.333333333333333"},
        {R(1e20), "1e+20", "1e+20"},
        {I(0), "0", "0"},
        {I(-42), "-42", "-42"},
        {I(INT_MIN), "-2147483648", "-2147483648"},
        {B(true), "TRUE", "TRUE"},
        {B(false), "FALSE", "FALSE"},
        {C(0), "rgb255(0,0,0)", "rgb255(0,0,0)"},
        {C(0x8000FF), "rgb255(255,0,128)", "rgb255(255,0,128)"},
        {C(-1), "rgb255(255,255,255)", "rgb255(255,255,255)"},
        {S(""), "", "\"\""},
        {S("abc"), "abc", "\"abc\""},
        {S("a\\b"), "a\\b", "\"a\\\\b\""},
        // A double quote inside the text is written as it is.
        {S("a\tb\"c"), "a\tb\"c", "\"a\\tb\"c\""},
        {S("x\ny\r\n"), "x\ny\r\n", "\"x\\ny\r\\n\""},
        {S("\\t"), "\\t", "\"\\\\t\""},
        {Plain(kTypeNone), "", ""},
        {Plain(kTypeReal), "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value->GetText(), c.text) << c.fileText;
        EXPECT_EQ(c.value->GetFileText(), c.fileText) << c.text;
        // Cached: asking again gives the same.
        EXPECT_EQ(c.value->GetText(), c.text);
    }
}

TEST(Value, ResetGivesTheDefaultOfTheType)
{
    const V values[] = {R(2.5), I(-3), S("abc"), B(true), C(0x8000FF)};
    const char* defaults[] = {"0", "0", "\"\"", "FALSE", "rgb255(0,0,0)"};
    for (int i = 0; i < 5; ++i) {
        // Refers to the same object as values[i], so it sees the effect of Reset.
        const CValue& v = *values[i];
        // Makes sure the start value is not the default already, or the checks after Reset would
        // prove nothing.
        EXPECT_NE(v.GetFileText(), defaults[i]);
        values[i]->Reset();
        EXPECT_EQ(v.GetType(), i + 1);
        EXPECT_EQ(v.GetFileText(), defaults[i]);
        // CreateValue hands over ownership of a raw pointer. A reset value has to equal a newly
        // created one of the same code.
        std::unique_ptr<CValue> fresh(CreateValue(i + 1));
        EXPECT_TRUE(v.IsSame(*fresh)) << i + 1;
    }
}

// Codes 1 to 5 have a class, a name and a default text. Any other code in the table gives a null
// pointer and empty texts, not an error, so callers have to check the pointer.
TEST(Value, CreateValueAndTypeNames)
{
    struct Case {
        int32_t code;
        const char* className;  // null: no value
        const char* name;
        const char* defaultText;
    };
    const Case cases[] = {
        {-1, nullptr, "", ""},
        {0, nullptr, "", ""},
        {1, "CValueReal", "real", "0"},
        {2, "CValueInt", "int", "0"},
        {3, "CValueString", "string", "\"\""},
        {4, "CValueBoolean", "boolean", "FALSE"},
        {5, "CValueColor", "color", "rgb255(0,0,0)"},
        {6, nullptr, "", ""},
        {7, nullptr, "", ""},
        {8, nullptr, "", ""},
        {INT_MAX, nullptr, "", ""},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CValue> v(CreateValue(c.code));
        if (c.className) {
            // Stops the test on null, because the next lines use the pointer.
            ASSERT_NE(v, nullptr) << c.code;
            EXPECT_STREQ(v->GetRuntimeClass()->m_lpszClassName, c.className);
            EXPECT_EQ(v->GetType(), c.code);
        } else {
            EXPECT_EQ(v, nullptr) << c.code;
        }
        EXPECT_EQ(GetTypeName(c.code), c.name) << c.code;
        EXPECT_EQ(GetDefaultValueText(c.code), c.defaultText) << c.code;
    }

    // There is one parser for lower case names and one for upper case. Neither accepts mixed case,
    // trailing spaces or abbreviations, and 0, the code for no type, reports a name that was not
    // recognised.
    struct NameCase {
        const char* text;
        int32_t lower;
        int32_t upper;
    };
    const NameCase names[] = {
        {"real", 1, 0}, {"int", 2, 0},    {"string", 3, 0}, {"boolean", 4, 0}, {"color", 5, 0},
        {"REAL", 0, 1}, {"INT", 0, 2},    {"STRING", 0, 3}, {"BOOLEAN", 0, 4}, {"COLOR", 0, 5},
        {"Real", 0, 0}, {"colour", 0, 0}, {"", 0, 0},       {"real ", 0, 0},   {"bool", 0, 0},
    };
    for (const auto& n : names) {
        EXPECT_EQ(ParseTypeName(n.text), n.lower) << n.text;
        EXPECT_EQ(ParseTypeNameUpper(n.text), n.upper) << n.text;
    }
}

// An int may stand where a real is wanted, but not the reverse; otherwise the codes must be equal.
// This is stricter than CanAssignFrom, where a real also accepts a boolean.
TEST(Value, IsAssignableTypeIsTheLanguagesTypeRule)
{
    // The range goes past both ends, so codes -1, 0 and 9 are tried too. They match nothing, not
    // even themselves. Codes 6 to 8 match themselves although CreateValue makes no value for them.
    for (int32_t wanted = -1; wanted <= 9; ++wanted) {
        for (int32_t given = -1; given <= 9; ++given) {
            bool expected = (wanted == 1 && (given == 1 || given == 2)) ||
                            (wanted >= 2 && wanted <= 8 && given == wanted);
            EXPECT_EQ(IsAssignableType(wanted, given), expected)
                << "wanted " << wanted << ", given " << given;
        }
    }
}

TEST(Value, CompareRealsIsThreeWay)
{
    EXPECT_EQ(CompareReals(1.0, 2.0), -1);
    EXPECT_EQ(CompareReals(2.0, 1.0), 1);
    EXPECT_EQ(CompareReals(2.0, 2.0), 0);
    EXPECT_EQ(CompareReals(-0.0, 0.0), 0);
    // With NaN neither "less" nor "greater" holds and the result is 0, so a 0 does not prove that
    // the two numbers are equal. IsEqual answers false for the same pair.
    EXPECT_EQ(CompareReals(kNaN, 1.0), 0);
    EXPECT_EQ(CompareReals(-HUGE_VAL, HUGE_VAL), -1);
}

TEST(Value, CloneIsIndependentWithTextCache)
{
    const V values[] = {R(2.5), I(-3), S("a\tb"), B(true), C(0x8000FF), Plain(kTypeColor)};
    for (const auto& v : values) {
        // Both texts are read before cloning, so the original has its cache filled when the copy
        // is made.
        std::string text = v->GetText();
        std::string fileText = v->GetFileText();
        std::unique_ptr<CValue> copy(v->Clone());
        ASSERT_NE(copy.get(), v.get());
        // The copy has to be of the same class, not merely of the same type code. The plain colour
        // in the list must stay a plain CValue.
        EXPECT_EQ(copy->GetRuntimeClass(), v->GetRuntimeClass());
        EXPECT_EQ(copy->GetType(), v->GetType());
        EXPECT_TRUE(copy->IsSame(*v));
        EXPECT_EQ(copy->GetText(), text);
        EXPECT_EQ(copy->GetFileText(), fileText);
        std::unique_ptr<EEXObject> bare(v->CloneWithoutChildren());
        EXPECT_EQ(bare->GetRuntimeClass(), v->GetRuntimeClass());
        // Changing the copy leaves the original alone.
        copy->Reset();
        EXPECT_EQ(v->GetText(), text);
        EXPECT_EQ(v->GetFileText(), fileText);
    }

    CValueReal r(4.5);
    // The copy constructor has to give an independent value as well: changing the copy to 1 leaves
    // 4.5 in the original.
    CValueReal copied(r);
    copied.SetValue(1.0);
    EXPECT_EQ(r.GetValue(), 4.5);
    EXPECT_EQ(copied.GetText(), "1");
}

// Pins the archived bytes so that stored records stay readable. After the class name come the type
// code in four bytes, low byte first, and then the payload; a plain value ends after the code.
TEST_F(ValueRecords, StoredFormsAreByteExact)
{
    struct Case {
        V value;
        Bytes record;
    };
    // 2.5 is 0x4004000000000000, so its last two bytes are 0x04 and 0x40. Negative zero keeps its
    // sign bit in the record although its text is 0. A boolean takes four bytes and a short string
    // one length byte.
    const Case cases[] = {
        {R(2.5), Record("CValueReal", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x40})},
        {R(-0.0), Record("CValueReal", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80})},
        {I(-2), Record("CValueInt", {2, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF})},
        {S("ab"), Record("CValueString", {3, 0, 0, 0, 2, 'a', 'b'})},
        {S(""), Record("CValueString", {3, 0, 0, 0, 0})},
        {B(true), Record("CValueBoolean", {4, 0, 0, 0, 1, 0, 0, 0})},
        {B(false), Record("CValueBoolean", {4, 0, 0, 0, 0, 0, 0, 0})},
        {C(0x8000FF), Record("CValueColor", {5, 0, 0, 0, 0xFF, 0x00, 0x80, 0x00})},
        {Plain(kTypeNone), Record("CValue", {0, 0, 0, 0})},
        {Plain(kTypeString), Record("CValue", {3, 0, 0, 0})},
    };
    for (const auto& c : cases) {
        c.value->GetText();  // the text cache is not stored
        EXPECT_EQ(StoreRecord(*c.value), c.record) << Describe(*c.value);
        // Loads the expected bytes, not the ones just stored, so an error made alike in storing
        // and loading cannot cancel itself out.
        auto loaded = Load(c.record);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetRuntimeClass(), c.value->GetRuntimeClass());
        EXPECT_EQ(loaded->GetType(), c.value->GetType());
        EXPECT_TRUE(loaded->IsSame(*c.value)) << Describe(*c.value);
        EXPECT_EQ(loaded->GetFileText(), c.value->GetFileText());
    }

    // A long string uses the archive string's longer length form.
    std::string text(300, 'x');
    // 0xFF announces a two-byte length, low byte first: 0x012C is 300.
    Bytes fields = {3, 0, 0, 0, 0xFF, 0x2C, 0x01};
    fields.insert(fields.end(), text.begin(), text.end());
    EXPECT_EQ(StoreRecord(CValueString(text)), Record("CValueString", fields));
}

TEST_F(ValueRecords, LoadingReplacesPayloadAndText)
{
    // Serialize is called on an existing object here, so the bytes hold just the fields, without a
    // class name. Asking for the text first fills the cache that loading has to drop.
    CValueInt v(5);
    EXPECT_EQ(v.GetText(), "5");
    CMemoryStream stream(Bytes{2, 0, 0, 0, 9, 0, 0, 0});
    CVersionArchive ar(&stream, CArchive::load, 0);
    v.Serialize(ar);
    EXPECT_EQ(v.GetValue(), 9);
    EXPECT_EQ(v.GetText(), "9");

    // Any non-zero stored boolean is true.
    auto b = Load(Record("CValueBoolean", {4, 0, 0, 0, 7, 0, 0, 0}));
    EXPECT_EQ(b->GetText(), "TRUE");
    // The stored 7 is not kept: writing the value again gives 1.
    EXPECT_EQ(StoreRecord(*b), Record("CValueBoolean", {4, 0, 0, 0, 1, 0, 0, 0}));
}

// Each kind of damage has its own report: endOfFile for missing bytes, genericException for an
// absurd length, badSchema for a type code that does not fit the class, and badClass for an object
// that is not a value.
TEST_F(ValueRecords, DamagedStreamsEndInArchiveErrors)
{
    // Cut inside the payload.
    EXPECT_EQ(CauseOf(Record("CValueReal", {1, 0, 0, 0, 0, 0, 0, 0})),
              CArchiveException::endOfFile);
    // Ends after two of the four bytes of the type code, before any payload.
    EXPECT_EQ(CauseOf(Record("CValueInt", {2, 0})), CArchiveException::endOfFile);
    EXPECT_EQ(CauseOf(Record("CValueString", {3, 0, 0, 0, 5, 'a', 'b'})),
              CArchiveException::endOfFile);
    EXPECT_EQ(CauseOf(Record("CValueColor", {5, 0, 0, 0})), CArchiveException::endOfFile);
    // A string length far beyond any document.
    EXPECT_EQ(
        CauseOf(Record("CValueString", {3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})),
        CArchiveException::genericException);

    // A payload class with another class's type code: refused, not read as that type.
    const Bytes wrongCodes[] = {
        Record("CValueReal", {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
        Record("CValueString", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
        Record("CValueInt", {0, 0, 0, 0, 1, 0, 0, 0}),
        Record("CValueColor", {2, 0, 0, 0, 1, 0, 0, 0}),
        Record("CValueBoolean", {6, 0, 0, 0, 1, 0, 0, 0}),
    };
    // These records have enough bytes for the payload of their class, so the load cannot fail for
    // lack of data and the type code must be what stops it.
    for (const auto& b : wrongCodes) {
        try {
            Load(b);
            ADD_FAILURE() << "loaded";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::badSchema);
        }
    }

    // A class name that is no value class.
    EXPECT_THROW(Load(Record("CValueFloat", {1, 0, 0, 0})), CInvalidArgException);
    // EEXObject is a class the loader can find, but it is no CValue, so the cause differs from
    // that of an unknown name.
    EXPECT_EQ(CauseOf(Record("EEXObject", {})), CArchiveException::badClass);
}
