/*
 * Tests the nodes of the expression tree: the bytes they are stored as, the text they print, their
 * copies, the visitor overload they call and how literals evaluate. Small builder functions return
 * raw pointers that nest into trees, and an owning pointer in the test takes the root. StoredCases
 * pairs such builders with expected records assembled field by field, and the round trip, clone
 * and visitor tests all walk that one table. The text tests instead compare GetText with written
 * strings, which also show what the numeric function codes mean.
 */
#include "calc/CalcRecordTest.h"
#include "calc/lang/CalcVisitors.h"
#include "calc/lang/VarTableExpression.h"
#include "calc/lang/colors/CalcColorFunctions.h"
#include "calc/lang/functions/CalcFunctions.h"
#include "calc/lang/logic/CalcLogic.h"
#include "calc/lang/tablefunctions/CalcTableFunction.h"
#include "calc/lang/terminals/CalcTerminals.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/Value.h"
#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
using Node = std::shared_ptr<CCalcExpression>;

// ---- building trees as the parser does ---------------------------------------------------------

CCalcExpression* Num(double v, int32_t line = 1) { return new CCalcNumber(line, v); }
CCalcExpression* Text(const std::string& s, int32_t line = 1) { return new CCalcString(line, s); }
CCalcExpression* Var(const std::string& name, int32_t line = 1) { return new CCalcVar(line, name); }
// For CCalcFun2 the codes 0 to 3 are the infix operators + - * /, in that order. Other codes print
// as calls, for example 4 as max(x, 2). The raw operands become children of the new node, so an
// operand must not be used in two trees.
CCalcExpression* Add(CCalcExpression* a, CCalcExpression* b) { return new CCalcFun2(1, 0, a, b); }
CCalcExpression* Sub(CCalcExpression* a, CCalcExpression* b) { return new CCalcFun2(1, 1, a, b); }
CCalcExpression* Mul(CCalcExpression* a, CCalcExpression* b) { return new CCalcFun2(1, 2, a, b); }
CCalcExpression* Div(CCalcExpression* a, CCalcExpression* b) { return new CCalcFun2(1, 3, a, b); }
CCalcExpression* And(CCalcExpression* a, CCalcExpression* b)
{
    return new CCalcBoolFun2(1, CCalcBoolFun2::kAnd, a, b);
}
CCalcExpression* Or(CCalcExpression* a, CCalcExpression* b)
{
    return new CCalcBoolFun2(1, CCalcBoolFun2::kOr, a, b);
}
// The codes 0 to 5 print as <, <=, ==, !=, >= and >, in that order. A code of 6 has no operator
// and prints a placeholder.
CCalcExpression* Cmp(int32_t code, CCalcExpression* a, CCalcExpression* b)
{
    return new CCalcFunCmp(1, code, a, b);
}
// The kinds run against the usual C++ reading: 0 is TRUE and 1 is FALSE.
CCalcExpression* Bool(int32_t kind) { return new CCalcBoolFun0(1, kind); }
// The codes used in the tests include 0 for white, 1 for black, 2 for red and 7 for magenta; 8 has
// no name.
CCalcExpression* Colour(int32_t code) { return new CCalcColorFunction0(1, code); }

// A reference built from the inside out, as the parser applies a prefix: each character of
// prefix, read from the right, is ":" (AddLevel) or "\" (SetOutermostLevel).
CCalcVar* Prefixed(const std::string& prefix, CCalcVar* reference)
{
    // For the prefix "::\:" the rightmost ":" makes the level 1, then "\" sets it to -1, and the
    // two remaining ":" leave it at -1. The text is therefore "\x".
    for (auto c = prefix.rbegin(); c != prefix.rend(); ++c) {
        if (*c == ':')
            reference->AddLevel();
        else
            reference->SetOutermostLevel();
    }
    // The same pointer comes back, still owned by nobody, so that the call can stand inside a Node
    // or as an operand.
    return reference;
}

// A table function as the parser builds it: the call first, then given its table (the
// current table when name is empty).
CCalcExpression* TableCall(int32_t code, CCalcExpression* condition, CCalcExpression* argument1,
                           CCalcExpression* argument2 = nullptr, const std::string& name = "")
{
    auto* designation = name.empty() ? new CVarTableExpression(1)
                                     : new CVarTableExpression(name, 1, 1, int32_t(name.size()));
    // The outer constructor does not add a level to the tree. The stored form of such a call is a
    // single CCalcGFun holding the inner call's code, condition and arguments together with the
    // designation.
    return new CCalcGFun(1, designation, new CCalcGFun(1, code, condition, argument1, argument2));
}

// Needs at least one pair, because the list's constructor takes the first one and pairs[0] is read
// without a test. The list takes the expressions over in the order given, which is also the order
// in which they print.
COptionValueList* Pairs(std::vector<std::pair<CCalcExpression*, CCalcExpression*>> pairs)
{
    auto* list = new COptionValueList(pairs[0].first, pairs[0].second);
    for (size_t i = 1; i < pairs.size(); ++i)
        list->Append(pairs[i].first, pairs[i].second);
    return list;
}

// ---- the stored forms, written from the formats -----------------------------------------------

const Bytes kDouble0 = {0, 0, 0, 0, 0, 0, 0, 0};
// These constants are written out as bytes instead of being converted from a double at run time,
// so an expected record cannot repeat a mistake made by the code that stores numbers.
const Bytes kDouble0_5 = {0, 0, 0, 0, 0, 0, 0xE0, 0x3F};
const Bytes kDouble1 = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
const Bytes kDouble2 = {0, 0, 0, 0, 0, 0, 0x00, 0x40};
const Bytes kDouble2_5 = {0, 0, 0, 0, 0, 0, 0x04, 0x40};
// Stands in a record wherever a child is absent, such as the second argument of stringtonumber
// when only one was written. It takes the place of a whole nested record, so the fields after it
// keep their order.
const Bytes kNull = {1};

// The line comes before the value. Calls inside a larger record must pass the line of the child
// itself, which may differ from that of its parent.
Bytes NumberRecord(int32_t line, const Bytes& value)
{
    return Record("CCalcNumber", Concat({I32(line), value}));
}
// The string is stored unescaped: the test case a"b goes in as three characters, and the backslash
// appears only in the printed text.
Bytes StringRecord(const std::string& s) { return Record("CCalcString", Concat({I32(1), Str(s)})); }
// The field between the line and the name is the level, fixed at 0 here. References with a prefix
// are written out in full in the table: 1 for ":" and -1 for "\".
Bytes VarRecord(const std::string& name, int32_t line = 1)
{
    return Record("CCalcVar", Concat({I32(line), I32(0), Str(name)}));
}
// A designation of a named table on line 1, the name in columns 1 to its length.
Bytes NamedTableRecord(const std::string& name)
{
    // Only the name and the last number vary. The last number is the end column, 8 for "subjects",
    // and has to agree with the columns TableCall gives the designation.
    return Record("CVarTableExpression",
                  Concat({I32(CVarTableExpression::kStoredFormMarker), I32(1), Str(name), kNull,
                          kNull, kNull, kNull, I32(1), I32(1), I32(int32_t(name.size()))}));
}
Bytes CodeRecord(const std::string& cls, int32_t code)
{
    return Record(cls, Concat({I32(1), I32(code)}));
}

// Holds a function instead of a tree because several tests walk the table, and each of them takes
// ownership of the nodes it builds and destroys them.
struct StoredCase {
    std::function<CCalcExpression*()> build;
    // The complete expected record, with the records of the children nested inside it.
    Bytes record;
};

// Every node class with its record. The builders make a fresh tree on each call.
std::vector<StoredCase> StoredCases()
{
    // The line comes first in each row's record, then the code or level where the class has one,
    // then its own data and the child records. CCalcIF, for instance, has no code, so its three
    // children follow the line directly. These bytes describe the stored format, so a row that
    // stops matching means that records written earlier would be read differently.
    return {
        {[] { return new CCalcExpression; }, Record("CCalcExpression", I32(0))},
        {[] { return Num(2.5, 3); }, NumberRecord(3, kDouble2_5)},
        {[] { return Text("a\"b"); }, StringRecord("a\"b")},
        {[] { return Prefixed(":", new CCalcVar(2, "x")); },
         Record("CCalcVar", Concat({I32(2), I32(1), Str("x")}))},
        {[] { return Prefixed("\\", new CCalcArrayVar(2, "x", Num(1.0, 2))); },
         Record("CCalcArrayVar", Concat({I32(2), I32(-1), Str("x"), NumberRecord(2, kDouble1)}))},
        {[] { return new CCalcFun0(4, 2); }, Record("CCalcFun0", Concat({I32(4), I32(2)}))},
        {[] { return new CCalcFun1(1, 8, Var("x")); },
         Record("CCalcFun1", Concat({I32(1), I32(8), VarRecord("x")}))},
        // stringtonumber written with one argument: the second is the null record
        {[] { return new CCalcFun2(1, 12, Text("7"), nullptr); },
         Record("CCalcFun2", Concat({I32(1), I32(12), StringRecord("7"), kNull}))},
        // a leading minus: 0 - y
        {[] { return new CCalcFun2(6, 1, Num(0, 6), Var("y", 6)); },
         Record("CCalcFun2",
                Concat({I32(6), I32(1), NumberRecord(6, kDouble0), VarRecord("y", 6)}))},
        // chains of operators, each left operand in the record of its operator (the
        // records are written and read in a loop): (x - y) + z, and (x + y) * z
        {[] {
             return new CCalcFun2(1, 0, new CCalcFun2(2, 1, Var("x", 2), Var("y", 2)), Var("z"));
         },
         Record("CCalcFun2", Concat({I32(1), I32(0),
                                     Record("CCalcFun2", Concat({I32(2), I32(1), VarRecord("x", 2),
                                                                 VarRecord("y", 2)})),
                                     VarRecord("z")}))},
        {[] { return new CCalcFun2(1, 2, new CCalcFun2(1, 0, Var("x"), Var("y")), Var("z")); },
         Record(
             "CCalcFun2",
             Concat({I32(1), I32(2),
                     Record("CCalcFun2", Concat({I32(1), I32(0), VarRecord("x"), VarRecord("y")})),
                     VarRecord("z")}))},
        {[] { return new CCalcFun3(1, 1, Text("abc"), Text("c"), Num(1)); },
         Record("CCalcFun3", Concat({I32(1), I32(1), StringRecord("abc"), StringRecord("c"),
                                     NumberRecord(1, kDouble1)}))},
        {[] { return Bool(1); }, CodeRecord("CCalcBoolFun0", 1)},
        {[] { return new CCalcBoolFun1(1, 0, Bool(0)); },
         Record("CCalcBoolFun1", Concat({I32(1), I32(0), CodeRecord("CCalcBoolFun0", 0)}))},
        {[] { return new CCalcBoolFun1R(1, 0, Var("Group")); },
         Record("CCalcBoolFun1R", Concat({I32(1), I32(0), VarRecord("Group")}))},
        {[] { return Or(Bool(0), Bool(1)); },
         Record("CCalcBoolFun2", Concat({I32(1), I32(1), CodeRecord("CCalcBoolFun0", 0),
                                         CodeRecord("CCalcBoolFun0", 1)}))},
        // a chain of and / or, each right operand in the record of its operator: x | y & z
        {[] { return Or(Var("x"), new CCalcBoolFun2(2, 0, Var("y"), Var("z"))); },
         Record("CCalcBoolFun2",
                Concat({I32(1), I32(1), VarRecord("x"),
                        Record("CCalcBoolFun2",
                               Concat({I32(2), I32(0), VarRecord("y"), VarRecord("z")}))}))},
        {[] { return Cmp(2, Var("x"), Num(1)); },
         Record("CCalcFunCmp",
                Concat({I32(1), I32(2), VarRecord("x"), NumberRecord(1, kDouble1)}))},
        {[] { return new CCalcIF(1, Bool(0), Num(1), Num(0)); },
         Record("CCalcIF", Concat({I32(1), CodeRecord("CCalcBoolFun0", 0),
                                   NumberRecord(1, kDouble1), NumberRecord(1, kDouble0)}))},
        {[] {
             // The list is stored by column and not by pair: a count and both options, then a
             // second count and both values. Since the count is written twice, a damaged record
             // can hold two that disagree, and DamagedRecordsAreRefused tries that.
             return new CCalcFunOptionSwitch(1, Var("x"),
                                             Pairs({{Num(1), Text("one")}, {Num(2), Text("two")}}));
         },
         Record("CCalcFunOptionSwitch",
                Concat({I32(1), VarRecord("x"),
                        Record("COptionValueList",
                               Concat({I32(2), NumberRecord(1, kDouble1), NumberRecord(1, kDouble2),
                                       I32(2), StringRecord("one"), StringRecord("two")}))}))},
        {[] {
             // The null record is the missing second argument. The 0 at the end is the cached
             // result type, which is still 0 because nothing has asked this fresh node for its
             // type.
             return TableCall(3, new CCalcBoolFun1R(1, 0, Var("Group")), Var("Profit"), nullptr,
                              "subjects");
         },
         Record("CCalcGFun",
                Concat({I32(1), I32(3), NamedTableRecord("subjects"),
                        Record("CCalcBoolFun1R", Concat({I32(1), I32(0), VarRecord("Group")})),
                        VarRecord("Profit"), kNull, I32(0)}))},
        {[] { return Colour(7); }, CodeRecord("CCalcColorFunction0", 7)},
        // mix written with two arguments: the third is the number 0.5 on the call's line
        {[] { return new CCalcColorFunction3(5, 4, Colour(0), Colour(1)); },
         Record("CCalcColorFunction3",
                Concat({I32(5), I32(4), CodeRecord("CCalcColorFunction0", 0),
                        CodeRecord("CCalcColorFunction0", 1), NumberRecord(5, kDouble0_5)}))},
        {[] { return new CCalcValueOfColor(1, 13, Colour(2)); },
         Record("CCalcValueOfColor",
                Concat({I32(1), I32(13), CodeRecord("CCalcColorFunction0", 2)}))},
    };
}

// Adds two ways of reading bytes to the record helpers of its base: Load for records expected to
// be good, and CauseOf for damaged ones.
class CalcNodeRecords : public CalcRecordTest {
protected:
    // The caller owns the result. A record that is refused comes out as a CArchiveException, which
    // Load lets pass.
    static std::unique_ptr<CCalcExpression> Load(const Bytes& b)
    {
        return LoadRecord<CCalcExpression>(b);
    }

    // Turns the outcome into a number that a table can hold: the cause of the archive exception,
    // or -1 when the record loads without one. An exception of another type is not caught here and
    // fails the test.
    static int CauseOf(const Bytes& b)
    {
        try {
            // The returned tree is a temporary and is freed at once, as only the outcome matters.
            Load(b);
        } catch (const CArchiveException& e) {
            return e.m_cause;
        }
        return -1;
    }
};
}  // namespace

TEST_F(CalcNodeRecords, EveryNodeClassStoresAndReadsItsRecord)
{
    // Each direction is checked against the fixed bytes. The node is loaded from c.record and not
    // from what StoreRecord has just produced, so an error made alike in storing and loading
    // cannot cancel itself out.
    for (const StoredCase& c : StoredCases()) {
        std::unique_ptr<CCalcExpression> node(c.build());
        const std::string cls = node->GetRuntimeClass()->m_lpszClassName;
        SCOPED_TRACE(cls);
        EXPECT_EQ(StoreRecord(*node), c.record);

        std::unique_ptr<CCalcExpression> loaded = Load(c.record);
        // Stops the test here, because the lines below dereference the pointer.
        ASSERT_TRUE(loaded);
        EXPECT_STREQ(loaded->GetRuntimeClass()->m_lpszClassName, cls.c_str());
        EXPECT_EQ(loaded->GetLine(), node->GetLine());
        EXPECT_EQ(loaded->GetText(), node->GetText());
        // Storing again catches what line and text do not reveal, such as the columns of a table
        // designation.
        EXPECT_EQ(StoreRecord(*loaded), c.record);
    }
}

TEST_F(CalcNodeRecords, DefaultNodesHaveLineZeroAndRoundTrip)
{
    // Classes are listed by name because the nodes are created from the name, with no constructor
    // arguments and so without children.
    const char* const classes[] = {
        "CCalcExpression",
        "CCalcNumber",
        "CCalcString",
        "CCalcVar",
        "CCalcArrayVar",
        "CCalcFun0",
        "CCalcFun1",
        "CCalcFun2",
        "CCalcFun3",
        "CCalcBoolFun0",
        "CCalcBoolFun1",
        "CCalcBoolFun1R",
        "CCalcBoolFun2",
        "CCalcFunCmp",
        "CCalcIF",
        "CCalcFunOptionSwitch",
        "CCalcGFun",
        "CCalcColorFunction0",
        "CCalcColorFunction3",
        "CCalcValueOfColor",
    };
    for (const char* cls : classes) {
        SCOPED_TRACE(cls);
        std::unique_ptr<EEXObject> created(CreateOrRegisterClass(cls, nullptr));
        // The cast gives null both when nothing was created and when the object is no expression,
        // so the single assertion below covers both cases. It ends the whole test, leaving the
        // later classes in the list untried.
        auto* node = dynamic_cast<CCalcExpression*>(created.get());
        ASSERT_TRUE(node);
        EXPECT_EQ(node->GetLine(), 0);
        // No children: printing and copying must not trip over them.
        node->GetText();
        // The copy is not compared with anything. Making it, and destroying it apart from its
        // source at the end of the pass, is what is being tried.
        std::unique_ptr<EEXObject> clone(node->Clone());
        const Bytes record = StoreRecord(*node);
        // There are no written bytes to compare with here, so this shows only that a default node
        // survives a round trip, not that its format is right. The format is covered by
        // StoredCases.
        EXPECT_EQ(StoreRecord(*Load(record)), record);
    }
}

// The cause tells the kinds of damage apart: badClass for a child of the wrong class, badSchema
// for a value or count outside its rules, and endOfFile for a record that stops early. The check
// after the loop tries the other side of the level bound: a level of exactly kMaxLevel loads, and
// its text is that many ":" followed by the one letter of the name.
TEST_F(CalcNodeRecords, DamagedRecordsAreRefused)
{
    struct Case {
        const char* what;
        Bytes record;
        int cause;
    };
    // A well-formed record of a class that is not an expression. The refusal therefore has to come
    // from the check of the child's class and not from bytes that cannot be read.
    const Bytes valueInt = Record("CValueInt", Concat({I32(2), I32(5)}));
    // The same wrong object gives two causes depending on its place. As a direct child, such as an
    // argument or an index, it is badClass; as an element of an option list it is badSchema, like
    // a null element or unequal counts.
    const Case cases[] = {
        {"argument of another class", Record("CCalcFun1", Concat({I32(1), I32(0), valueInt})),
         CArchiveException::badClass},
        {"index of another class",
         Record("CCalcArrayVar", Concat({I32(1), I32(0), Str("x"), valueInt})),
         CArchiveException::badClass},
        {"level above the bound",
         Record("CCalcVar", Concat({I32(1), I32(CCalcVar::kMaxLevel + 1), Str("x")})),
         CArchiveException::badSchema},
        {"level below -1", Record("CCalcVar", Concat({I32(1), I32(-2), Str("x")})),
         CArchiveException::badSchema},
        {"more options than values",
         Record("CCalcFunOptionSwitch",
                Concat({I32(1), kNull,
                        Record("COptionValueList",
                               Concat({I32(2), NumberRecord(1, kDouble1), NumberRecord(1, kDouble2),
                                       I32(1), StringRecord("one")}))})),
         CArchiveException::badSchema},
        {"option that is not an expression",
         Record("CCalcFunOptionSwitch",
                Concat({I32(1), kNull,
                        Record("COptionValueList",
                               Concat({I32(1), valueInt, I32(1), StringRecord("one")}))})),
         CArchiveException::badSchema},
        {"missing pair element",
         Record("CCalcFunOptionSwitch",
                Concat({I32(1), kNull,
                        Record("COptionValueList", Concat({I32(1), kNull, I32(1), kNull}))})),
         CArchiveException::badSchema},
        {"list of another class", Record("CCalcFunOptionSwitch", Concat({I32(1), kNull, valueInt})),
         CArchiveException::badClass},
        {"cached result type that is no type",
         Record("CCalcGFun", Concat({I32(1), I32(0), kNull, kNull, kNull, kNull, I32(6)})),
         CArchiveException::badSchema},
        {"designation of another class",
         Record("CCalcGFun", Concat({I32(1), I32(0), VarRecord("x"), kNull, kNull, kNull, I32(0)})),
         CArchiveException::badClass},
        {"right operand cut off",
         Record("CCalcFun2", Concat({I32(1), I32(0), NumberRecord(1, kDouble1)})),
         CArchiveException::endOfFile},
    };
    // A result of -1 here would mean that the damaged record was accepted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CauseOf(c.record), c.cause);
    }
    // The deepest level a parsed prefix can reach still reads.
    EXPECT_EQ(Load(Record("CCalcVar", Concat({I32(1), I32(CCalcVar::kMaxLevel), Str("x")})))
                  ->GetText()
                  .size(),
              size_t(CCalcVar::kMaxLevel) + 1);
}

TEST_F(CalcNodeRecords, ReadingReplacesTheChildrenHeldBefore)
{
    // Both objects start with children and a line that differ from the data read into them, so
    // anything left over from before would show in the line or the text.
    CCalcArrayVar reference(7, "old", Add(Var("i"), Num(1)));
    CCalcFun2 sum(7, 0, Var("a"), Var("b"));
    // Only the fields, without the Record wrapper that names the class, since LoadFields fills an
    // object that already exists.
    const Bytes referenceFields = Concat({I32(2), I32(0), Str("x"), NumberRecord(2, kDouble2)});
    // The code changes along with the operands: 0 becomes 2, so the text turns from a sum into the
    // product "c*1".
    const Bytes sumFields = Concat({I32(3), I32(2), VarRecord("c"), NumberRecord(1, kDouble1)});
    LoadFields(reference, referenceFields);
    LoadFields(sum, sumFields);
    EXPECT_EQ(reference.GetLine(), 2);
    EXPECT_EQ(reference.GetText(), "x[2]");
    EXPECT_EQ(sum.GetLine(), 3);
    EXPECT_EQ(sum.GetText(), "c*1");
}

TEST_F(CalcNodeRecords, ClonesAreDeepAndOutliveNothing)
{
    for (const StoredCase& c : StoredCases()) {
        std::unique_ptr<CCalcExpression> source(c.build());
        SCOPED_TRACE(source->GetRuntimeClass()->m_lpszClassName);
        // Taken before the clone exists, so that it can be compared with the text after the clone
        // has been destroyed.
        const std::string text = source->GetText();
        {
            std::unique_ptr<EEXObject> clone(source->Clone());
            // Must hold before the static_cast below, which does not check the class itself.
            ASSERT_EQ(clone->GetRuntimeClass(), source->GetRuntimeClass());
            EXPECT_EQ(static_cast<CCalcExpression&>(*clone).GetLine(), source->GetLine());
            EXPECT_EQ(StoreRecord(*clone), c.record);
        }
        // The clone is gone: the source must still have all of its own children.
        EXPECT_EQ(source->GetText(), text);
        // If the clone had shared a child with its source, destroying the clone would have freed
        // that child, and this walk over the source would reach it.
        EXPECT_EQ(StoreRecord(*source), c.record);
    }

    // The element has a line, a level, a name and an index that is itself a tree, so a copy that
    // forgets one of them is noticed.
    CCalcArrayVar element(4, "x", Add(Num(1), Num(1)));
    element.AddLevel();
    // Clone returns a pointer to a base class, so the cast restores the class known from element.
    std::unique_ptr<CCalcArrayVar> copy(static_cast<CCalcArrayVar*>(element.Clone()));
    EXPECT_EQ(copy->GetLine(), 4);
    EXPECT_EQ(copy->GetLevel(), 1);
    EXPECT_EQ(copy->GetName(), "x");
    ASSERT_TRUE(copy->GetIndexExpression());
    // Different addresses show that the index was copied and not shared. Equal text alone would
    // not prove it.
    EXPECT_NE(copy->GetIndexExpression(), element.GetIndexExpression());
    // The copy has to go first: the source is printed afterwards and needs an index of its own to
    // give ":x[1+1]".
    copy.reset();
    EXPECT_EQ(element.GetText(), ":x[1+1]");

    // The cached result type is stored, but a copy computes it again.
    const Bytes cached = Record("CCalcGFun", Concat({I32(1), I32(8), NamedTableRecord("t"), kNull,
                                                     VarRecord("s"), kNull, I32(kTypeString)}));
    // Loaded instead of built, because the record is a direct way to give a node a cached type
    // that is not 0.
    std::unique_ptr<CCalcExpression> find = Load(cached);
    // Loading alone keeps the cached type, so a difference found in the copy below comes from
    // Clone.
    EXPECT_EQ(StoreRecord(*find), cached);
    std::unique_ptr<EEXObject> findCopy(find->Clone());
    Bytes uncached = cached;
    // The cached type is the last four bytes of the record with the lowest byte first. Type codes
    // are small enough to fit in that byte, so clearing it makes the whole field 0, and the rest
    // of the record must stay the same.
    uncached[uncached.size() - 4] = 0;
    EXPECT_EQ(StoreRecord(*findCopy), uncached);
    EXPECT_NE(static_cast<CCalcGFun&>(*findCopy).GetDesignation(),
              static_cast<CCalcGFun&>(*find).GetDesignation());

    // The list is an object with its own Clone, so it is checked separately for sharing its
    // options or values with the copy.
    COptionValueList pairs(Num(1), Text("one"));
    std::unique_ptr<COptionValueList> pairsCopy(static_cast<COptionValueList*>(pairs.Clone()));
    EXPECT_NE(pairsCopy->GetOption(0), pairs.GetOption(0));
    EXPECT_NE(pairsCopy->GetValue(0), pairs.GetValue(0));
}

TEST(CalcNodeText, Literals)
{
    struct Case {
        // Owns its tree, which is freed together with the table at the end of the test.
        Node node;
        const char* text;
    };
    // Numbers print with at most 15 significant digits, so 1.0 / 3 ends after fifteen 3s, and
    // negative zero loses its sign. Strings print as they would be written in source: the quote,
    // backslash, newline, carriage return and tab each become a two-character escape.
    const Case cases[] = {
        {Node(Num(0.1)), "0.1"},
        {Node(Num(123456789)), "123456789"},
        {Node(Num(-0.0)), "0"},
        {Node(Num(1.0 / 3)), "0.333333333333333"},
        // exponents in the form the scanner reads: a decimal point, no leading zeros
        {Node(Num(1e-5)), "1.0e-5"},
        {Node(Num(1.5e-7)), "1.5e-7"},
        {Node(Num(1e20)), "1.0e+20"},
        {Node(Num(-2.5e100)), "-2.5e+100"},
        {Node(Text("abc")), "\"abc\""},
        {Node(Text("")), "\"\""},
        {Node(Text("say \"hi\"")), "\"say \\\"hi\\\"\""},
        {Node(Text("a\\b")), "\"a\\\\b\""},
        {Node(Text("one\ntwo\r\tthree")), "\"one\\ntwo\\r\\tthree\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.node->GetText(), c.text);
}

TEST(CalcNodeText, VariableReferences)
{
    struct Case {
        Node node;
        const char* text;
    };
    // Once "\" has been applied, ":" has no further effect, and "\" replaces any level counted
    // before it. That is why ":\", "\:" and "::\:" all print as a single "\". A prefix inside the
    // brackets belongs to the index and is independent of the one in front of the array.
    const Case cases[] = {
        {Node(Var("x")), "x"},
        {Node(Prefixed(":", new CCalcVar(1, "x"))), ":x"},
        {Node(Prefixed("::", new CCalcVar(1, "x"))), "::x"},
        {Node(Prefixed("\\", new CCalcVar(1, "x"))), "\\x"},
        {Node(Prefixed(":\\", new CCalcVar(1, "x"))), "\\x"},
        {Node(Prefixed("\\:", new CCalcVar(1, "x"))), "\\x"},
        {Node(Prefixed("::\\:", new CCalcVar(1, "x"))), "\\x"},
        // the index is part of the reference
        {Node(new CCalcArrayVar(1, "x", Add(Num(1), Num(1)))), "x[1+1]"},
        {Node(Prefixed(":", new CCalcArrayVar(1, "x", Var("i")))), ":x[i]"},
        {Node(Prefixed("\\", new CCalcArrayVar(1, "x", Prefixed(":", new CCalcVar(1, "i"))))),
         "\\x[:i]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.node->GetText(), c.text);

    // Read from the right, ":" first raises the level to 1 and "\" then replaces it with -1.
    const std::unique_ptr<CCalcVar> outer(Prefixed("\\:", new CCalcVar(1, "x")));
    EXPECT_EQ(outer->GetLevel(), -1);
    const std::unique_ptr<CCalcVar> two(Prefixed("::", new CCalcArrayVar(1, "x", Num(1))));
    EXPECT_EQ(two->GetLevel(), 2);
    // IsSimple depends on the kind of reference and not on its level: the array element is not
    // simple, while the plain variable is, even at the outermost level.
    EXPECT_FALSE(two->IsSimple());
    EXPECT_TRUE(outer->IsSimple());
}

// Every text here reads back as the same tree under the grammar's groupings: "&" "|" to the
// right, comparisons not chained, "-" tighter than "+", "/" tighter than "*", the others to the
// left.
TEST(CalcNodeText, InfixOperandsAreParenthesisedWhereTheGrammarWouldGroupOtherwise)
{
    // Functions instead of shared nodes, because each tree owns its leaves and every use needs a
    // new one.
    auto a = [] { return Var("a"); };
    auto b = [] { return Var("b"); };
    auto c = [] { return Var("c"); };
    auto d = [] { return Var("d"); };
    struct Case {
        Node node;
        const char* text;
    };
    // Parentheses appear only where reading the bare text would build another tree. As "-" binds
    // tighter than "+", (a-b)+c prints as a-b+c, but (a+b)-c keeps its parentheses, since a+b-c
    // reads as a+(b-c). The negative numbers follow the same idea: 0-1 prints as -1 and is wrapped
    // after "-", "*" or "/", though not after "+" or a comparison. 0-(-1) keeps its zero, because
    // the short form applies only to a number without a sign of its own.
    const Case cases[] = {
        // and, or
        {Node(And(a(), Or(b(), c()))), "a & b | c"},
        {Node(Or(And(a(), b()), c())), "(a & b) | c"},
        {Node(Or(a(), And(b(), c()))), "a | b & c"},
        {Node(And(Cmp(0, a(), b()), Cmp(4, c(), d()))), "a<b & c>=d"},
        // comparisons
        {Node(Cmp(0, a(), Add(b(), Num(1)))), "a<b+1"},
        {Node(Cmp(2, Cmp(0, a(), b()), c())), "(a<b)==c"},
        {Node(Cmp(3, a(), Cmp(5, b(), c()))), "a!=(b>c)"},
        {Node(Cmp(1, And(a(), b()), c())), "(a & b)<=c"},
        // + and -
        {Node(Add(Sub(a(), b()), c())), "a-b+c"},
        {Node(Sub(a(), Add(b(), c()))), "a-(b+c)"},
        {Node(Add(a(), Sub(b(), c()))), "a+b-c"},
        {Node(Sub(Add(a(), b()), c())), "(a+b)-c"},
        {Node(Sub(Sub(a(), b()), c())), "a-b-c"},
        {Node(Sub(a(), Sub(b(), c()))), "a-(b-c)"},
        {Node(Add(Add(a(), b()), c())), "a+b+c"},
        {Node(Add(a(), Add(b(), c()))), "a+(b+c)"},
        // * and /
        {Node(Mul(a(), Div(b(), c()))), "a*b/c"},
        {Node(Div(Mul(a(), b()), c())), "(a*b)/c"},
        {Node(Mul(Div(a(), b()), c())), "a/b*c"},
        {Node(Div(a(), Mul(b(), c()))), "a/(b*c)"},
        {Node(Div(a(), Div(b(), c()))), "a/(b/c)"},
        {Node(Mul(a(), Mul(b(), c()))), "a*(b*c)"},
        {Node(Mul(Add(a(), b()), Sub(c(), d()))), "(a+b)*(c-d)"},
        {Node(Add(Mul(a(), b()), Div(c(), d()))), "a*b+c/d"},
        // a leading minus is 0 - x: -a * b and (-a) * b
        {Node(Sub(Num(0), Mul(a(), b()))), "0-a*b"},
        {Node(Mul(Sub(Num(0), a()), b())), "(0-a)*b"},
        // 0 - a number is how the parser reads a negative number: printed as written
        {Node(Sub(Num(0), Num(1))), "-1"},
        {Node(Mul(a(), Sub(Num(0), Num(1)))), "a*(-1)"},
        {Node(Sub(Sub(Num(0), Num(1)), a())), "-1-a"},
        {Node(Sub(a(), Sub(Num(0), Num(1)))), "a-(-1)"},
        {Node(Cmp(2, a(), Sub(Num(0), Num(1)))), "a==-1"},
        {Node(Sub(Num(0), Num(-1))), "0-(-1)"},
        {Node(Sub(Num(1), Num(1))), "1-1"},
        // a negative number starts with a sign that reads like a subtraction
        {Node(Mul(Num(-1), a())), "(-1)*a"},
        {Node(Div(a(), Num(-2))), "a/(-2)"},
        {Node(Sub(a(), Num(-2))), "a-(-2)"},
        {Node(Add(a(), Num(-2))), "a+-2"},
        {Node(Sub(Num(-2), a())), "-2-a"},
        {Node(Cmp(0, a(), Num(-2))), "a<-2"},
        {Node(new CCalcFun1(1, 0, Num(-2))), "abs(-2)"},
        // functions and calls bind as atoms
        {Node(Mul(new CCalcFun2(1, 4, a(), Add(b(), c())), d())), "max(a, b+c)*d"},
        {Node(Sub(a(), new CCalcIF(1, Cmp(0, b(), c()), Num(1), Num(2)))), "a-if(b<c, 1, 2)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.node->GetText(), c.text);
}

TEST(CalcNodeText, Calls)
{
    struct Case {
        Node node;
        const char* text;
    };
    // A code outside a class's table must still print something. CCalcFun1, CCalcFun2, CCalcGFun
    // and CCalcValueOfColor print "unknown" with their arguments, CCalcColorFunction0 prints the
    // bare word, and CCalcFun0, the boolean nodes and the comparison print their class name
    // between question marks. An absent argument is left out together with its comma, so a table
    // function with nothing set prints as count(). A default filled in by the constructor does
    // print, as the 0.5 of mix shows.
    const Case cases[] = {
        {Node(new CCalcFun0(1, 0)), "pi()"},
        {Node(new CCalcFun0(1, 3)), "randomgauss()"},
        {Node(new CCalcFun0(1, 4)), "?CCalcFun0?"},
        {Node(new CCalcFun1(1, 8, Var("x"))), "sqrt(x)"},
        {Node(new CCalcFun1(1, 14, Num(65))), "char(65)"},
        {Node(new CCalcFun1(1, 15, Var("x"))), "unknown(x)"},
        {Node(new CCalcFun2(1, 4, Var("x"), Num(2))), "max(x, 2)"},
        {Node(new CCalcFun2(1, 11, Var("x"), Num(0.01))), "format(x, 0.01)"},
        {Node(new CCalcFun2(1, 12, Text("12x"), Num(5))), "stringtonumber(\"12x\", 5)"},
        {Node(new CCalcFun2(1, 12, Text("12"), nullptr)), "stringtonumber(\"12\")"},
        {Node(new CCalcFun2(1, 16, Var("x"), Var("y"))), "unknown(x, y)"},
        {Node(new CCalcFun3(1, 0, Text("abc"), Num(1), Num(2))), "mid(\"abc\", 1, 2)"},
        {Node(new CCalcFun3(1, 2, Var("s"), Var("t"), Var("p"))),
         "countstringsubstringwithnonseparators(s, t, p)"},
        {Node(Bool(0)), "TRUE"},
        {Node(Bool(1)), "FALSE"},
        {Node(Bool(2)), "?CCalcBoolFun0?"},
        {Node(new CCalcBoolFun1(1, 0, Cmp(2, Var("x"), Num(1)))), "not(x==1)"},
        {Node(new CCalcBoolFun1(1, 1, Var("x"))), "?CCalcBoolFun1?"},
        {Node(new CCalcBoolFun1R(1, 0, Var("Group"))), "same(Group)"},
        {Node(new CCalcBoolFun1R(1, 1, Var("Group"))), "?CCalcBoolFun1R?"},
        {Node(new CCalcBoolFun2(1, 2, Var("a"), Var("b"))), "?CCalcBoolFun2?"},
        {Node(Cmp(6, Var("a"), Var("b"))), "?CCalcFunCmp?"},
        {Node(new CCalcIF(1, Var("c"), Num(1), Text("a"))), "if(c, 1, \"a\")"},
        {Node(new CCalcFunOptionSwitch(
             1, Num(2.4),
             Pairs({{Num(1), Text("one")}, {Num(2), Text("two")}, {Num(3), Text("three")}}))),
         "optionswitch(2.4, 1, \"one\", 2, \"two\", 3, \"three\")"},
        // table functions: the expressions that are present, condition first, after the table
        {Node(TableCall(0, nullptr, nullptr)), "count()"},
        {Node(TableCall(0, Cmp(5, Var("x"), Num(0)), nullptr)), "count(x>0)"},
        {Node(TableCall(3, nullptr, Var("Profit"))), "sum(Profit)"},
        {Node(TableCall(3, new CCalcBoolFun1R(1, 0, Var("Group")), Var("Profit"))),
         "sum(same(Group), Profit)"},
        {Node(TableCall(9, nullptr, Var("x"), Var("y"))), "regressionslope(x, y)"},
        {Node(TableCall(9, Var("c"), Var("x"), Var("y"))), "regressionslope(c, x, y)"},
        {Node(TableCall(0, nullptr, nullptr, nullptr, "subjects")), "subjects.count()"},
        {Node(TableCall(8, Cmp(2, Var("Period"), Prefixed(":", new CCalcVar(1, "Period"))),
                        Var("Profit"), nullptr, "OLDsubjects")),
         "OLDsubjects.find(Period==:Period, Profit)"},
        {Node(TableCall(12, nullptr, Var("x"))), "unknown(x)"},
        {Node(Colour(0)), "white()"},
        {Node(Colour(7)), "magenta()"},
        {Node(Colour(8)), "unknown"},
        {Node(new CCalcColorFunction3(1, 0, Num(1), Num(0.5), Num(0))), "rgb(1, 0.5, 0)"},
        {Node(new CCalcColorFunction3(1, 3, Num(0), Num(255), Num(128))), "hsl255(0, 255, 128)"},
        {Node(new CCalcColorFunction3(1, 4, Colour(0), Colour(1))), "mix(white(), black(), 0.5)"},
        {Node(new CCalcColorFunction3(1, 5, Colour(0), Colour(1), Num(0.25))),
         "mixlinear(white(), black(), 0.25)"},
        {Node(new CCalcValueOfColor(1, 0, Colour(2))), "getred(red())"},
        {Node(new CCalcValueOfColor(1, 13, Var("c"))), "getcolorcomplexity(c)"},
        {Node(new CCalcValueOfColor(1, 14, Var("c"))), "unknown(c)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.node->GetText(), c.text);
}

TEST(CalcNodeText, PrecedenceLevels)
{
    struct Case {
        Node node;
        int32_t precedence;
    };
    // A higher number binds more loosely, and 0 is an atom such as a literal, a variable or a
    // call. "+" and "-" share level 2, and "*" and "/" share level 1, so the level alone cannot
    // decide between a-b+c and (a+b)-c; the printed form also depends on the operator and on the
    // side of the operand. CCalcFun2 has no fixed level: code 4 is a call and gives 0.
    const Case cases[] = {
        {Node(Num(1)), 0},
        {Node(Var("x")), 0},
        {Node(new CCalcFun2(1, 4, Num(1), Num(2))), 0},
        {Node(Mul(Num(1), Num(2))), 1},
        {Node(Div(Num(1), Num(2))), 1},
        {Node(Add(Num(1), Num(2))), 2},
        {Node(Sub(Num(1), Num(2))), 2},
        {Node(Cmp(0, Num(1), Num(2))), 3},
        {Node(And(Bool(0), Bool(1))), 4},
        {Node(Or(Bool(0), Bool(1))), 4},
        {Node(new CCalcIF(1, Bool(0), Num(1), Num(2))), 0},
    };
    // The text is added to the failure message because the rows have no names.
    for (const Case& c : cases)
        EXPECT_EQ(c.node->GetPrecedence(), c.precedence) << c.node->GetText();
}

namespace {
// Records the name of the overload that was called.
class RecordingVisitor : public CCalcExpression_visitor {
public:
    // The overloads append to this string and never replace it, so a second call or a visit to a
    // child makes it longer and the comparison fails.
    std::string m_called;

    // The strings must be spelled exactly like the runtime class names, since the test compares
    // them with m_lpszClassName.
    void Visit(CCalcVar&) override { m_called += "CCalcVar"; }
    void Visit(CCalcValueOfColor&) override { m_called += "CCalcValueOfColor"; }
    void Visit(CCalcString&) override { m_called += "CCalcString"; }
    void Visit(CCalcNumber&) override { m_called += "CCalcNumber"; }
    void Visit(CCalcIF&) override { m_called += "CCalcIF"; }
    void Visit(CCalcGFun&) override { m_called += "CCalcGFun"; }
    void Visit(CCalcFunOptionSwitch&) override { m_called += "CCalcFunOptionSwitch"; }
    void Visit(CCalcFunCmp&) override { m_called += "CCalcFunCmp"; }
    void Visit(CCalcFun3&) override { m_called += "CCalcFun3"; }
    void Visit(CCalcFun2&) override { m_called += "CCalcFun2"; }
    void Visit(CCalcFun1&) override { m_called += "CCalcFun1"; }
    void Visit(CCalcFun0&) override { m_called += "CCalcFun0"; }
    void Visit(CCalcColorFunction3&) override { m_called += "CCalcColorFunction3"; }
    void Visit(CCalcColorFunction0&) override { m_called += "CCalcColorFunction0"; }
    void Visit(CCalcBoolFun2&) override { m_called += "CCalcBoolFun2"; }
    void Visit(CCalcBoolFun1R&) override { m_called += "CCalcBoolFun1R"; }
    void Visit(CCalcBoolFun1&) override { m_called += "CCalcBoolFun1"; }
    void Visit(CCalcBoolFun0&) override { m_called += "CCalcBoolFun0"; }
};
}  // namespace

TEST(CalcNodeVisitors, AcceptCallsTheOverloadOfTheNodesClassOnly)
{
    for (const StoredCase& c : StoredCases()) {
        std::unique_ptr<CCalcExpression> node(c.build());
        std::string expected = node->GetRuntimeClass()->m_lpszClassName;
        if (expected == "CCalcArrayVar")
            expected = "CCalcVar";  // an array element is visited as a variable reference
        if (expected == "CCalcExpression")
            expected = "";  // the base has no overload
        // A new visitor for each node, so that the string starts empty. If the sqrt(x) row went
        // down into its child, it would leave "CCalcFun1CCalcVar" or the reverse.
        RecordingVisitor visitor;
        node->Accept(visitor);
        // Exactly one call, and no descent into the children.
        EXPECT_EQ(visitor.m_called, expected);
    }
}

TEST(CalcTerminals, LiteralsEvaluateToTheirValueConvertedByTheReceiver)
{
    // No tables are added, as a literal gives its value without looking anything up.
    CMultiVarTable tables;
    CCalcNumber number(1, 2.5);
    CCalcString text(1, "7");

    EXPECT_EQ(number.GetType(tables), kTypeReal);
    EXPECT_EQ(text.GetType(tables), kTypeString);
    EXPECT_TRUE(number.Check(tables));
    EXPECT_TRUE(number.CheckReal(tables));
    // The check is stricter than the evaluation: a number is refused as a string here, although
    // EvaluateString below does give its text.
    EXPECT_FALSE(number.CheckString(tables));
    EXPECT_TRUE(text.CheckString(tables));

    EXPECT_EQ(number.EvaluateReal(tables), 2.5);
    EXPECT_EQ(number.EvaluateString(tables), "2.5");  // a string receiver takes the display text
    // 2.5 is not 0, so it counts as true.
    EXPECT_TRUE(number.EvaluateBoolean(tables));
    EXPECT_EQ(text.EvaluateString(tables), "7");
    EXPECT_EQ(text.EvaluateReal(tables), 0.0);  // a string never converts to a real

    // Unlike the typed evaluations above, an untyped receiver takes over the type of the result.
    // It does so each time: the same object becomes real first and then string.
    CValue receiver;  // learns the type of the result
    number.Evaluate(tables, receiver);
    EXPECT_EQ(receiver.GetType(), kTypeReal);
    text.Evaluate(tables, receiver);
    EXPECT_EQ(receiver.GetType(), kTypeString);
}
