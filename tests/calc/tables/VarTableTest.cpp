/*
 * Builds small variable tables and compares their columns, cells, prototypes, messages and stored
 * bytes with expected values. A table holds one column per variable and one cell per record; a
 * column's prototype supplies the cells of new records, and an array is a run of consecutive
 * element columns plus a definition of its bounds. Calls by position take column, then record;
 * array calls take base name, index, then record. User messages are caught by a recording UI
 * installed for a scope, so a test can also require silence. The stream tests load and store
 * hand-written bytes, and the last tests follow the write versions of a column, whose memory
 * starts when the version is first asked for.
 */
#include "calc/CalcRecordTest.h"
#include "calc/lang/front/ExpressionTexts.h"
#include "calc/tables/VarTable.h"
#include "core/messages/Message.h"
#include "core/containers/SortedNameList.h"
#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
using Texts = std::vector<std::string>;

// Makes a value of class T behind a base pointer, so that one case table can mix value classes;
// make_shared<T> keeps the real class, which the type checks and conversions depend on.
template <class T, class... A>
std::shared_ptr<CValue> V(A... args)
{
    return std::make_shared<T>(args...);
}

// Serves as an index beyond either end of an array and as a bound or step that gives no usable
// element count.
const double kInf = std::numeric_limits<double>::infinity();

// The display texts of a column, record by record.
Texts Column(const CVarTable& t, const std::string& name)
{
    Texts texts;
    const int column = t.FindColumn(name);
    EXPECT_GE(column, 0) << name;
    // EXPECT_GE records a failure but goes on, so this check keeps a missing variable's -1 from
    // being used as a column. The caller then gets an empty list next to the reported name.
    if (column >= 0)
        for (int record = 0; record < t.GetRecordCount(); ++record)
            texts.push_back(t.GetValueCell(column, record)->GetText());
    return texts;
}

std::string Text(const CVarTable& t, const std::string& name, int record)
{
    const CValueView cell = t.GetValueCellByName(name, record);
    return cell ? cell->GetText() : "<none>";
}

// Gives -1 for an unknown name, which keeps that case apart from the type code of a cell that
// exists; for a record outside the table the prototype's type comes back.
int32_t TypeOf(const CVarTable& t, const std::string& name, int record)
{
    const CValueView cell = t.GetValueCellByName(name, record);
    return cell ? cell->GetType() : -1;
}

// Adds one sample table in two matching forms, built through calls and written as bytes; a change
// to one of them needs the same change in the other.
class VarTableRecords : public CalcRecordTest {
protected:
    // A stored int value is its type code, 2, followed by the number, both as 32-bit integers.
    static Bytes IntValue(int32_t v) { return Record("CValueInt", Concat({I32(2), I32(v)})); }

    // Table "t": array x[1..2] of int and the string variable s, two records.
    static CVarTable MakeStoredTable()
    {
        // The array is defined first, so x[1] and x[2] are columns 0 and 1 and s is column 2. The
        // calls below fill column by column: x[1] holds 1, 2 and x[2] holds 3, 4.
        CVarTable t("t");
        t.DefineArray("x", 1, 2, 1, CValueInt(0));
        t.AddVariable("s", CValueString(""));
        t.AddRecords(2);
        t.SetValue(0, 0, CValueInt(1));
        t.SetValue(0, 1, CValueInt(2));
        t.SetValue(1, 0, CValueInt(3));
        t.SetValue(1, 1, CValueInt(4));
        t.SetValue(2, 0, CValueString("a"));
        t.SetValue(2, 1, CValueString("bc"));
        return t;
    }

    // The order is fixed: a two-byte count of names with the low byte first, the names, the array
    // count and definitions, the prototype count and prototypes, the table name, the record count,
    // then the cells. Cells follow column by column without counts or type codes, so a reader
    // needs the prototypes and the record count before it can interpret them.
    static Bytes StoredTableFields()
    {
        return Concat({{3, 0},
                       Str("x[1]"),
                       Str("x[2]"),
                       Str("s"),
                       I32(1),
                       Record("CVarArrayInfo", Concat({Str("x"), F64(1), F64(2), F64(1), I32(0)})),
                       I32(3),
                       IntValue(0),
                       IntValue(0),
                       Record("CValueString", Concat({I32(3), Str("")})),
                       Str("t"),
                       I32(2),
                       I32(1),
                       I32(2),
                       I32(3),
                       I32(4),
                       Str("a"),
                       Str("bc")});
    }
};
}  // namespace

// Follows one table through growing, clearing and growing again, checking at each stage that cells
// and prototypes are separate values.
TEST(VarTable, RecordsTakeClonesOfThePrototypes)
{
    CVarTable t("prices");
    EXPECT_EQ(t.GetName(), "prices");
    EXPECT_TRUE(t.HasNoVariables());
    t.AddVariable("n", CValueInt(1));
    t.AddRecords(3);
    // The first number is the column and the second the record, so this changes n in the second of
    // three records, giving 1, 5, 1.
    t.SetValue(0, 1, CValueInt(5));

    // A new variable reaches every record with its value, and new records as well.
    EXPECT_EQ(t.AddVariable("a", CValueReal(2.5)), 1);
    EXPECT_EQ(Column(t, "a"), (Texts{"2.5", "2.5", "2.5"}));
    EXPECT_EQ(Column(t, "n"), (Texts{"1", "5", "1"}));
    EXPECT_EQ(t.AddRecord(), 3);
    EXPECT_EQ(Column(t, "a"), (Texts{"2.5", "2.5", "2.5", "2.5"}));

    // Cells are copies of their own.
    t.SetValue(1, 3, CValueReal(9));
    EXPECT_EQ(t.GetPrototype("a")->GetText(), "2.5");
    EXPECT_EQ(Text(t, "a", 2), "2.5");

    // With four records present none of these three calls may change the table: EnsureOneRecord
    // adds a record just when there is none, and zero or negative counts add nothing.
    t.EnsureOneRecord();
    t.AddRecords(0);
    t.AddRecords(-2);
    EXPECT_EQ(t.GetRecordCount(), 4);

    // Without records the prototype stands in for the cell.
    t.DeleteAllRecords();
    EXPECT_EQ(t.GetRecordCount(), 0);
    EXPECT_EQ(t.GetVariableNames(), (Texts{"n", "a"}));
    EXPECT_EQ(t.GetValueCell(1, 0), t.GetPrototype("a"));
    EXPECT_EQ(t.GetValueCellByName("a", 0), t.GetPrototype("a"));
    // Now the table is empty, so the same call does add a record, and that record is filled from
    // the prototypes, which outlived DeleteAllRecords.
    t.EnsureOneRecord();
    EXPECT_EQ(t.GetRecordCount(), 1);
    EXPECT_EQ(Text(t, "a", 0), "2.5");
}

// Aims at name lookup that compares names in blocks or by a hash: lengths 1 to 20 with a
// difference at each position give 20 + 210 = 230 names. They are all distinct, which matters
// because a repeated name would be found at its later column and break the comparison below.
TEST(VarTable, NamesDifferingInAnyOneCharacterAreDifferentVariables)
{
    // Names of 1 to 20 characters, and each of them with one character changed at every
    // position: every name finds its own column; a longer or shorter name finds none.
    CVarTable t("t");
    std::vector<std::string> names;
    for (size_t length = 1; length <= 20; ++length) {
        const std::string name(length, 'a');
        names.push_back(name);
        for (size_t at = 0; at < length; ++at) {
            std::string other = name;
            other[at] = 'b';
            names.push_back(other);
        }
    }
    for (const std::string& name : names)
        t.AddVariable(name, CValueInt(0));
    for (size_t column = 0; column < names.size(); ++column)
        EXPECT_EQ(t.FindColumn(names[column]), int(column)) << names[column];
    // The misses are one character longer than the longest name, the empty name, and a known
    // length with an unknown letter.
    EXPECT_EQ(t.FindColumn(std::string(21, 'a')), -1);
    EXPECT_EQ(t.FindColumn(std::string(20, 'a') + "b"), -1);
    EXPECT_EQ(t.FindColumn(""), -1);
    EXPECT_EQ(t.FindColumn("c"), -1);
}

// Adding "v" a second time is accepted and makes a new column: the columns are v (int), w
// (string), v (real). Lookup by name reaches column 2, while column 0 stays reachable by its
// number.
TEST(VarTable, VariablesAreFoundByExactNameAndTheLaterColumnWins)
{
    CVarTable t("t");
    t.AddVariable("v", CValueInt(1));
    t.AddVariable("w", CValueString("s"));
    t.AddVariable("v", CValueReal(0.5));
    t.AddRecord();

    EXPECT_EQ(t.FindColumn("v"), 2);
    EXPECT_EQ(t.FindColumn("w"), 1);
    EXPECT_EQ(t.FindColumn("V"), -1);
    EXPECT_EQ(t.GetVariableName(0), "v");
    EXPECT_THROW(t.GetVariableName(3), CInvalidArgException);

    // The table has one record, so records 1 and -1 lie outside it. Access by name answers these
    // with the prototype, whereas access by column number throws, as checked further down.
    EXPECT_EQ(TypeOf(t, "v", 0), kTypeReal);
    EXPECT_EQ(t.GetValueCellByName("v", 1), t.GetPrototype("v"));
    EXPECT_EQ(t.GetValueCellByName("v", -1), t.GetPrototype("v"));
    EXPECT_EQ(t.GetValueCellByName("x", 0), nullptr);
    EXPECT_EQ(t.GetPrototype("x"), nullptr);

    CValueReal real(7);
    // The result tells whether the variable exists, and the value is written into the caller's
    // object.
    EXPECT_TRUE(t.GetValueByName("v", 0, real));
    EXPECT_EQ(real.GetValue(), 0.5);
    EXPECT_FALSE(t.GetValueByName("x", 0, real));
    CValueString text;
    t.GetValue(0, 0, text);  // converted into the receiver's type
    EXPECT_EQ(text.GetValue(), "1");

    // The names found are appended to what the list already holds. The real "v" of column 2 and
    // the int "v" of column 0 each add an entry, and the colour query adds none.
    Texts list{"before"};
    t.GetVariablesOfType(kTypeReal, list);
    t.GetVariablesOfType(kTypeInt, list);
    t.GetVariablesOfType(kTypeColor, list);
    EXPECT_EQ(list, (Texts{"before", "v", "v"}));

    // A reset gives prototypes the default of their type and leaves existing cells alone: record 0
    // keeps "s", and only the record added afterwards starts with the empty text.
    t.ResetPrototypes();
    EXPECT_EQ(t.GetPrototype("w")->GetText(), "");
    EXPECT_EQ(Text(t, "w", 0), "s");
    t.AddRecord();
    EXPECT_EQ(Column(t, "w"), (Texts{"s", ""}));

    // Records and columns outside the table.
    EXPECT_THROW(t.SetValue(0, 2, CValueInt(1)), CInvalidArgException);
    EXPECT_THROW(t.SetValue(3, 0, CValueInt(1)), CInvalidArgException);
    EXPECT_THROW(t.SetValue(-1, 0, CValueInt(1)), CInvalidArgException);
    EXPECT_THROW(t.GetValue(0, -1, real), CInvalidArgException);
    EXPECT_THROW(t.GetValueCell(3, 0), CInvalidArgException);

    // The array is defined just before Clear so that the checks also cover array definitions; the
    // name of the table is what survives.
    t.DefineArray("x", 1, 2, 1, CValueInt(0));
    t.Clear();
    EXPECT_TRUE(t.HasNoVariables());
    EXPECT_EQ(t.GetRecordCount(), 0);
    EXPECT_EQ(t.FindColumn("w"), -1);
    EXPECT_FALSE(t.IsArray("x"));
    EXPECT_EQ(t.GetArrayCount(), 0);
    EXPECT_EQ(t.GetName(), "t");
}

// Each case assigns one value to a one-cell table. The cell keeps the column's type whatever is
// assigned, and a refused value leaves the old content in place and shows one message.
TEST(VarTable, SetValueConvertsIntoTheCellsTypeOrShowsTheMismatch)
{
    struct Case {
        std::shared_ptr<CValue> column;
        std::shared_ptr<CValue> value;
        // The text of the cell after the assignment; for a refused value this is the text of the
        // column's initial value.
        const char* expected;
        const char* message;  // null when assigned
    };
    // Conversion is not symmetric: an int goes into a real column, but a real does not go into an
    // int column. A boolean column takes the int 2 as TRUE and refuses the real 2.0, and a colour
    // column takes neither int nor real. The bare CValue has no type name, which explains the
    // double space in the last message.
    const Case cases[] = {
        // clang-format off
        {V<CValueReal>(1.5), V<CValueInt>(3), "3", nullptr},
        {V<CValueReal>(1.5), V<CValueBoolean>(true), "1", nullptr},
        {V<CValueReal>(1.5), V<CValueString>("x"), "1.5",
         "Type mismatch: variable \"v\" of type string is already defined as real."},
        {V<CValueInt>(4), V<CValueReal>(2.5), "4",
         "Type mismatch: variable \"v\" of type real is already defined as int."},
        {V<CValueInt>(4), V<CValueBoolean>(true), "1", nullptr},
        {V<CValueString>("a"), V<CValueReal>(0.5), "0.5", nullptr},
        {V<CValueBoolean>(false), V<CValueInt>(2), "TRUE", nullptr},
        {V<CValueBoolean>(false), V<CValueReal>(2.0), "FALSE",
         "Type mismatch: variable \"v\" of type real is already defined as boolean."},
        {V<CValueColor>(0), V<CValueColor>(0xFF), "rgb255(255,0,0)", nullptr},
        {V<CValueColor>(0), V<CValueInt>(0xFF), "rgb255(0,0,0)",
         "Type mismatch: variable \"v\" of type int is already defined as color."},
        {V<CValueColor>(0), V<CValueReal>(1.0), "rgb255(0,0,0)",
         "Type mismatch: variable \"v\" of type real is already defined as color."},
        {V<CValueReal>(1.0), V<CValue>(0), "1",
         "Type mismatch: variable \"v\" of type  is already defined as real."},
        // clang-format on
    };
    for (const auto& c : cases) {
        // The recorder is made anew for each case, so the messages compared below belong to this
        // one assignment.
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        CVarTable t;
        t.AddVariable("v", *c.column);
        t.AddRecord();
        // SetValue must return true exactly when the case expects no message, so the return value
        // and the display cannot disagree.
        EXPECT_EQ(t.SetValue(0, 0, *c.value), c.message == nullptr) << c.expected;
        EXPECT_EQ(Text(t, "v", 0), c.expected);
        EXPECT_EQ(TypeOf(t, "v", 0), c.column->GetType());
        EXPECT_EQ(ui.m_shown, c.message ? Texts{c.message} : Texts{}) << c.expected;
    }
}

// Setting by name creates the column when it is missing. The value decides the column's type but
// not its prototype, which is the type's default.
TEST(VarTable, SetByNameAddsMissingVariables)
{
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    CVarTable t;
    t.AddVariable("a", CValueInt(1));
    t.AddRecords(2);

    // A negative record only adds the variable, with the default of the value's type.
    t.SetValueByName("b", -1, CValueString("x"));
    EXPECT_EQ(t.GetPrototype("b")->GetText(), "");
    EXPECT_EQ(Column(t, "b"), (Texts{"", ""}));

    // Record 0 shows the default 0, since the value 2.5 goes to record 1 alone and does not become
    // the prototype.
    t.SetValueByName("c", 1, CValueReal(2.5));
    EXPECT_EQ(Column(t, "c"), (Texts{"0", "2.5"}));
    t.SetValueByName("a", 0, CValueInt(9));
    EXPECT_EQ(Column(t, "a"), (Texts{"9", "1"}));

    // The prototype of SetValueOrAdd serves a new column only.
    t.SetValueOrAdd("d", 0, CValueInt(3), CValueReal(7));
    // The new column is real with prototype 7: record 1 shows that 7, while record 0 holds the int
    // 3 converted to real. For the existing "a" below, a string prototype is passed and the column
    // stays as it was.
    EXPECT_EQ(Column(t, "d"), (Texts{"3", "7"}));
    EXPECT_EQ(TypeOf(t, "d", 1), kTypeReal);
    t.SetValueOrAdd("a", 1, CValueInt(4), CValueString("unused"));
    EXPECT_EQ(Column(t, "a"), (Texts{"9", "4"}));
    EXPECT_EQ(t.GetVariableNames(), (Texts{"a", "b", "c", "d"}));
    EXPECT_TRUE(ui.m_shown.empty());
}

// The array is defined after an ordinary variable, so its element columns must start at column 1
// and carry names built from base and index.
TEST(VarTable, ArraysAreRunsOfElementColumns)
{
    struct Case {
        double min, max, step;
        Texts names;
    };
    // The maximum need not be hit: from 1 in steps of 0.3 the last element is 1.9, as 2.2 would
    // exceed 2. Adding 0.1 ten times gives 0.9999999999999999 in doubles, and writing 15 digits
    // turns that into x[1].
    const Case cases[] = {
        // clang-format off
        {1, 10, 1, {"x[1]", "x[2]", "x[3]", "x[4]", "x[5]", "x[6]", "x[7]", "x[8]", "x[9]",
                    "x[10]"}},
        {1, 2, 0.3, {"x[1]", "x[1.3]", "x[1.6]", "x[1.9]"}},
        {-2, -1, 0.5, {"x[-2]", "x[-1.5]", "x[-1]"}},
        // The index advances by repeated addition and is written with 15 digits.
        {0, 1, 0.1, {"x[0]", "x[0.1]", "x[0.2]", "x[0.3]", "x[0.4]", "x[0.5]", "x[0.6]",
                     "x[0.7]", "x[0.8]", "x[0.9]", "x[1]"}},
        // A maximum below the minimum leaves the array without elements.
        {3, 1, 1, {}},
        // clang-format on
    };
    for (const auto& c : cases) {
        CVarTable t;
        t.AddVariable("before", CValueInt(0));
        t.DefineArray("x", c.min, c.max, c.step, CValueInt(0));
        // The leading "before" is removed so that the remaining names can be compared with the
        // elements alone.
        Texts names = t.GetVariableNames();
        names.erase(names.begin());
        EXPECT_EQ(names, c.names) << c.min << ".." << c.max;
        ASSERT_TRUE(t.IsArray("x"));
        EXPECT_EQ(t.GetArrayInfo(0).m_firstColumn, 1);
        EXPECT_EQ(t.GetArrayInfo(0).GetElementCount(), int(c.names.size()));
    }
    // Negative zero is written without its sign, as otherwise one index could have two names, p[0]
    // and p[-0].
    EXPECT_EQ(MakeArrayElementName("p", -0.0), "p[0]");
    EXPECT_EQ(MakeArrayElementName("p", 1e20), "p[1e+20]");
}

// Checks names, lookup, cells and copying at a size where a mistake in bulk creation would show.
// Column 0 is Subject, so element k of v sits in column k, which the loops below rely on.
TEST(VarTable, ALargeArrayIsBuiltWhole)
{
    // 288888 element columns in a table of three records, each element's cells inside its
    // column until the records outgrow it.
    constexpr int kElements = 288888;
    CVarTable t("subjects");
    t.AddVariable("Subject", CValueInt(7));
    t.AddRecords(3);
    t.DefineArray("v", 1, kElements, 1, CValueReal(0.5));

    ASSERT_EQ(t.GetColumnCount(), 1 + kElements);
    ASSERT_EQ(t.GetArrayCount(), 1);
    EXPECT_EQ(t.GetArrayInfo(0).GetElementCount(), kElements);
    EXPECT_EQ(t.GetArrayInfo(0).m_firstColumn, 1);
    EXPECT_EQ(t.GetVariableName(1), "v[1]");
    EXPECT_EQ(t.GetVariableName(kElements), "v[288888]");
    // Every name is the element's name and finds its own column.
    int wrongNames = 0;
    // Mismatches are counted and checked once, so a systematic mistake gives one failure instead
    // of hundreds of thousands.
    for (int k = 1; k <= kElements; ++k) {
        const std::string& name = t.GetVariableName(k);
        if (name != MakeArrayElementName("v", k) || t.FindColumn(name) != k)
            ++wrongNames;
    }
    EXPECT_EQ(wrongNames, 0);
    EXPECT_EQ(t.GetArrayElementColumn("v", 144444), 144444);
    EXPECT_EQ(t.FindColumn("v[288889]"), -1);

    // Every cell holds the prototype's value, in a real column of its own.
    const auto expectCells = [&t](double value) {
        // Reads the reals of each column directly rather than through cell views, which also
        // proves the storage kind and length. It stops at the first wrong cell and names its
        // column.
        for (int column = 1; column <= kElements; ++column) {
            const CVarColumn& cells = t.GetColumn(column);
            if (cells.GetKind() != CVarColumn::Kind::kReal || cells.GetSize() != t.GetRecordCount())
                return ::testing::AssertionFailure() << "column " << column;
            for (int record = 0; record < t.GetRecordCount(); ++record)
                if (cells.Reals()[record] != value)
                    return ::testing::AssertionFailure() << column << " " << record;
        }
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(expectCells(0.5));
    // Writes the first and last elements and then checks their neighbours v[2] and v[288887], so a
    // write that spills into the next column is noticed. The int 4 is converted, as the column is
    // real.
    t.SetArrayElement("v", 1, 0, CValueReal(2));
    t.SetArrayElement("v", kElements, 2, CValueInt(4));
    EXPECT_EQ(Column(t, "v[1]"), (Texts{"2", "0.5", "0.5"}));
    EXPECT_EQ(Column(t, "v[2]"), (Texts{"0.5", "0.5", "0.5"}));
    EXPECT_EQ(Column(t, "v[288887]"), (Texts{"0.5", "0.5", "0.5"}));
    EXPECT_EQ(Column(t, "v[288888]"), (Texts{"0.5", "0.5", "4"}));
    EXPECT_EQ(Column(t, "Subject"), (Texts{"7", "7", "7"}));

    // More records than a column keeps inside itself: the cells move and keep their values.
    t.AddRecords(3);
    EXPECT_EQ(Column(t, "v[1]"), (Texts{"2", "0.5", "0.5", "0.5", "0.5", "0.5"}));
    EXPECT_EQ(Column(t, "v[288888]"), (Texts{"0.5", "0.5", "4", "0.5", "0.5", "0.5"}));
    // Both changed cells are set back to 0.5 so that one uniform check can cover the cells of all
    // six records, including those that were moved.
    t.SetArrayElement("v", 1, 0, CValueReal(0.5));
    t.SetArrayElement("v", kElements, 2, CValueReal(0.5));
    EXPECT_TRUE(expectCells(0.5));

    // A copy holds the same.
    const CVarTable copy(t);
    EXPECT_EQ(copy.GetVariableNames(), t.GetVariableNames());
    EXPECT_EQ(copy.GetRecordCount(), 6);
    EXPECT_EQ(Column(copy, "v[144444]"), Texts(6, "0.5"));
}

// An index need not match an element: it is rounded to the nearest one and held within the bounds.
// Only an index that is not a number, or an unknown array, gives no column.
TEST(VarTable, AnIndexAddressesTheNearestElement)
{
    CVarTable t;
    t.DefineArray("x", 1, 10, 1, CValueInt(0));
    t.DefineArray("w", 0, 2, 0.5, CValueInt(0));
    struct Case {
        const char* base;
        double index;
        const char* element;  // "" for none
    };
    // Halfway goes up: 3.5 gives x[4] and 3.49 gives x[3]. For w the distance counts in steps, so
    // 0.25 is half a step of 0.5 and gives w[0.5], 0.24 gives w[0], and 1.75 is 3.5 steps and
    // gives w[2].
    const Case cases[] = {
        // clang-format off
        {"x", 0, "x[1]"},       {"x", 1, "x[1]"},          {"x", 10.4, "x[10]"},
        {"x", 10.6, "x[10]"},   {"x", 3.5, "x[4]"},        {"x", 3.49, "x[3]"},
        {"x", -1e300, "x[1]"},  {"x", kInf, "x[10]"},      {"x", -kInf, "x[1]"},
        {"x", std::nan(""), ""}, {"w", 0.25, "w[0.5]"},    {"w", 0.24, "w[0]"},
        {"w", 1.75, "w[2]"},    {"w", 5, "w[2]"},          {"y", 1, ""},
        // clang-format on
    };
    for (const auto& c : cases) {
        const int column = t.GetArrayElementColumn(c.base, c.index);
        EXPECT_EQ(column < 0 ? "" : t.GetVariableName(column), c.element)
            << c.base << " " << c.index;
    }

    t.AddRecord();
    // Indexes 3.2, 3 and 2.6 all round to x[3], so writing through one and reading through the
    // others must reach the same cell. An unknown array gives false or null here and does not
    // throw.
    EXPECT_TRUE(t.SetArrayElement("x", 3.2, 0, CValueInt(7)));
    CValueInt out;
    EXPECT_TRUE(t.GetArrayElement("x", 3, 0, out));
    EXPECT_EQ(out.GetValue(), 7);
    EXPECT_EQ(t.GetArrayElementCell("x", 2.6, 0), t.GetValueCellByName("x[3]", 0));
    EXPECT_FALSE(t.SetArrayElement("y", 1, 0, CValueInt(1)));
    EXPECT_FALSE(t.GetArrayElement("y", 1, 0, out));
    EXPECT_EQ(t.GetArrayElementCell("y", 1, 0), nullptr);

    double min = 0, max = 0, step = 0;
    EXPECT_TRUE(t.GetArrayBounds("w", min, max, step));
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 2);
    EXPECT_EQ(step, 0.5);
    EXPECT_FALSE(t.GetArrayBounds("y", min, max, step));
    // FindArray gives the position among the array definitions, in order of definition, not a
    // column: x is 0 and w is 1. IsArray expects the base name, so an element name is no array.
    EXPECT_EQ(t.FindArray("w"), 1);
    EXPECT_FALSE(t.IsArray("x[1]"));
}

// Tests the count on the definition alone, without a table, so bounds that DefineArray would
// refuse or correct can be tried as well.
TEST(VarTable, ElementCountOfADefinition)
{
    struct Case {
        double min, max, step;
        int count;
    };
    // A maximum of 0.6 lies 0.4 of a step below the minimum 1 and still gives one element, while 5
    // to 1 gives none. An infinite maximum is held at INT_MAX instead of overflowing, and a zero,
    // negative or infinite step or an undefined minimum gives 0.
    const Case cases[] = {
        {1, 10, 1, 10},        {1, 2, 0.3, 4},  {0, 1, 0.1, 11},
        {1, 1, 1, 1},          {5, 1, 1, 0},    {1, 0.6, 1, 1},
        {1, 2, 0, 0},          {1, 2, -1, 0},   {std::nan(""), 2, 1, 0},
        {1, kInf, 1, INT_MAX}, {1, 2, kInf, 0},
    };
    for (const auto& c : cases) {
        const CVarArrayInfo info("x", c.min, c.max, c.step, 0);
        EXPECT_EQ(info.GetElementCount(), c.count) << c.min << " " << c.max << " " << c.step;
        // No index of an array without elements names a column.
        if (c.count == 0) {
            EXPECT_EQ(info.GetElementOffset(c.min), -1);
        }
    }
}

// Covers definitions that cannot be taken as given. Each is either ignored, corrected or refused,
// and the existing ten columns must come through unchanged.
TEST(VarTable, DefineArrayReportsConflictsAndBadSteps)
{
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    CVarTable t;
    t.DefineArray("x", 1, 10, 1, CValueInt(0));
    // The same bounds with another element type are accepted silently and add no columns; only
    // differing bounds count as a conflict.
    t.DefineArray("x", 1, 10, 1, CValueReal(0));
    EXPECT_TRUE(ui.m_shown.empty());
    EXPECT_EQ(t.GetColumnCount(), 10);

    // The first definition stays in force: the maximum remains 10 and no x[11] or x[12] is added.
    t.DefineArray("x", 1, 12, 1, CValueInt(0));
    EXPECT_EQ(ui.m_shown,
              Texts{" cannot define an array variable\ttwice with different parameters"});
    double min = 0, max = 0, step = 0;
    t.GetArrayBounds("x", min, max, step);
    EXPECT_EQ(max, 10);
    EXPECT_EQ(t.GetColumnCount(), 10);

    // A step that is not positive defines the single element x[min].
    for (double badStep : {0.0, -1.0, std::nan("")}) {
        ui.m_shown.clear();
        CVarTable u;
        u.DefineArray("z", 4, 9, badStep, CValueInt(0));
        EXPECT_EQ(ui.m_shown, Texts{"Increments in array variables must be strictly positive"});
        // The minimum 4 becomes the only element, and the stored definition is adjusted to match,
        // with maximum 4 and step 1 in place of the given 9 and the bad step.
        EXPECT_EQ(u.GetVariableNames(), Texts{"z[4]"});
        u.GetArrayBounds("z", min, max, step);
        EXPECT_EQ(max, 4);
        EXPECT_EQ(step, 1);
    }

    // Every element is a column: a definition beyond the limit is refused.
    ui.m_shown.clear();
    // One thousand million elements exceed the limit of 1048576, so neither the definition nor any
    // column may be left behind.
    t.DefineArray("big", 1, 1e9, 1, CValueInt(0));
    EXPECT_EQ(ui.m_shown, Texts{"Array variable big would have more than 1048576 elements."});
    EXPECT_FALSE(t.IsArray("big"));
    EXPECT_EQ(t.GetColumnCount(), 10);

    // An array without elements exists but addresses no column.
    ui.m_shown.clear();
    // Unlike the refused array above, this one is registered. Callers therefore cannot conclude
    // from IsArray that an element exists and must expect -1 or false.
    t.DefineArray("e", 3, 1, 1, CValueInt(0));
    t.AddRecord();
    EXPECT_TRUE(t.IsArray("e"));
    EXPECT_EQ(t.GetColumnCount(), 10);
    EXPECT_EQ(t.GetArrayElementColumn("e", 2), -1);
    EXPECT_FALSE(t.SetArrayElement("e", 3, 0, CValueInt(1)));
    EXPECT_TRUE(ui.m_shown.empty());
}

// An array addresses its elements by first column plus offset, so existing columns can serve only
// if they form the complete run in order. The three tables show one run that qualifies and two
// that do not.
TEST(VarTable, DefineArrayTakesOverMatchingElementColumns)
{
    // All elements present, consecutive and of the array's type: they become the array.
    CVarTable t;
    t.AddVariable("x[1]", CValueReal(0));
    t.AddVariable("x[2]", CValueReal(0));
    t.AddVariable("k", CValueInt(0));
    t.AddRecord();
    t.SetValue(1, 0, CValueReal(5));
    // No column is added: the array starts at column 0, and the 5 already stored in x[2] is
    // reached through it.
    t.DefineArray("x", 1, 2, 1, CValueReal(0));
    EXPECT_EQ(t.GetColumnCount(), 3);
    EXPECT_EQ(t.GetArrayInfo(0).m_firstColumn, 0);
    EXPECT_EQ(t.GetArrayElementCell("x", 2, 0)->GetText(), "5");

    // Another type, or not every element: new element columns take the names over.
    CVarTable u;
    u.AddVariable("y[1]", CValueString("a"));
    u.AddVariable("y[2]", CValueString("b"));
    // The old string columns stay at 0 and 1, and the new real ones follow at 2 and 3. Since the
    // later column wins a lookup, the names now lead to the array.
    u.DefineArray("y", 1, 2, 1, CValueReal(0));
    EXPECT_EQ(u.GetVariableNames(), (Texts{"y[1]", "y[2]", "y[1]", "y[2]"}));
    EXPECT_EQ(u.GetArrayInfo(0).m_firstColumn, 2);
    EXPECT_EQ(u.FindColumn("y[1]"), 2);

    CVarTable v;
    v.AddVariable("z[1]", CValueInt(0));
    // z[1] has the right type, but z[2] and z[3] are missing, so three new columns are added
    // behind it and the total is 4, not 3.
    v.DefineArray("z", 1, 3, 1, CValueInt(0));
    EXPECT_EQ(v.GetArrayInfo(0).m_firstColumn, 1);
    EXPECT_EQ(v.GetColumnCount(), 4);
}

// Splits a text such as "x [2+1]" into the base name and the computed index. A text without a
// well-formed pair of brackets is simply no array, while an index that cannot be evaluated is
// reported.
TEST(VarTable, StrVarIsArrayEvaluatesTheIndex)
{
    struct Case {
        const char* text;
        bool array;
        double index;
        // The number of messages expected; the faulty index shows two, and only the last of them
        // is compared as text.
        size_t messages;
    };
    const Case cases[] = {
        {"x", false, -7, 0},
        {"x[", false, -7, 0},
        {"x]y[", false, -7, 0},
        {"x [2+1]", true, 3, 0},
        // The index is evaluated without context levels: a variable is not found (0).
        {"x[a]", true, 0, 0},
        {"x[)]", false, -7, 2},
    };
    for (const auto& c : cases) {
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        CVarTable t;
        // A variable "a" with the value 5 exists in a table nearby, yet "x[a]" must give index 0,
        // which shows that the function does not look there.
        t.AddVariable("a", CValueReal(5));
        t.AddRecord();
        std::string base;
        // -7 marks an untouched output: in each case that is no array the index must still be -7
        // afterwards.
        double index = -7;
        EXPECT_EQ(StrVarIsArray(c.text, base, index), c.array) << c.text;
        EXPECT_EQ(index, c.index) << c.text;
        if (c.array) {
            EXPECT_EQ(base, "x");
        }
        ASSERT_EQ(ui.m_shown.size(), c.messages) << c.text;
        if (c.messages) {
            EXPECT_EQ(ui.m_shown.back(),
                      "Please inform the Experimenter: ERROR in CVarList::StrVarIsArray");
        }
    }
}

// Takes copies by constructor, assignment and Clone, then changes the source in its cells,
// prototypes and arrays. Sharing any of these would show up in the copies.
TEST(VarTable, CopiesAreDeep)
{
    CVarTable t("src");
    t.AddVariable("a", CValueReal(1));
    t.DefineArray("x", 1, 2, 1, CValueInt(0));
    t.AddRecords(2);
    t.SetValue(0, 1, CValueReal(5));

    CVarTable copied(t);
    CVarTable assigned("old");
    assigned.AddVariable("gone", CValueInt(0));
    assigned.AddRecord();
    assigned = t;
    std::unique_ptr<CVarTable> cloned(t.Clone());
    // Assigning the table to itself must keep its content, which an assignment that clears the
    // target first would lose.
    CVarTable& self = t;
    t = self;

    // These three changes come after the copies are taken; the order matters, as the loop below
    // expects the state from before them.
    t.SetValue(0, 1, CValueReal(6));
    t.ResetPrototypes();
    t.DefineArray("y", 1, 1, 1, CValueInt(0));
    for (const CVarTable* c : {&copied, &assigned, cloned.get()}) {
        EXPECT_EQ(c->GetName(), "src");
        EXPECT_EQ(c->GetVariableNames(), (Texts{"a", "x[1]", "x[2]"}));
        EXPECT_EQ(Column(*c, "a"), (Texts{"1", "5"}));
        EXPECT_EQ(c->GetPrototype("a")->GetText(), "1");
        EXPECT_TRUE(c->IsArray("x"));
        EXPECT_FALSE(c->IsArray("y"));
        EXPECT_EQ(c->GetArrayElementColumn("x", 2), 2);
    }
    EXPECT_EQ(Column(t, "a"), (Texts{"1", "6"}));

    // The structure without records.
    CVarTable structure("other");
    structure.AddVariable("q", CValueInt(0));
    structure.AddRecord();
    // Whatever the target had, its variable q and its record, is replaced, and the name is taken
    // over too. The prototype comes along, so a record added later starts with a = 1.
    structure.CopyStructure(copied);
    EXPECT_EQ(structure.GetName(), "src");
    EXPECT_EQ(structure.GetVariableNames(), (Texts{"a", "x[1]", "x[2]"}));
    EXPECT_EQ(structure.GetRecordCount(), 0);
    EXPECT_TRUE(structure.IsArray("x"));
    structure.AddRecord();
    EXPECT_EQ(Text(structure, "a", 0), "1");
    // Copying its own structure removes the records and must still keep the three columns.
    structure.CopyStructure(structure);
    EXPECT_EQ(structure.GetRecordCount(), 0);
    EXPECT_EQ(structure.GetColumnCount(), 3);
}

// The arguments are the target record, the source table and the source record. Missing variables
// are added for the whole table, so the target's other records get the source's prototypes.
TEST(VarTable, CopyRecordFromAddsWhatIsMissing)
{
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    CVarTable source("s");
    source.AddVariable("a", CValueReal(0));
    source.AddVariable("s", CValueString("dflt"));
    source.DefineArray("x", 1, 3, 1, CValueInt(0));
    source.AddRecords(2);
    source.SetValueByName("a", 1, CValueReal(2.5));
    source.SetValueByName("s", 1, CValueString("hi"));
    for (int k = 1; k <= 3; ++k)
        source.SetArrayElement("x", k, 1, CValueInt(k));

    // An array of another type keeps its type; its values are converted.
    CVarTable dest("d");
    dest.AddVariable("a", CValueReal(9));
    dest.DefineArray("x", 1, 3, 1, CValueString(""));
    dest.AddRecords(2);
    // The missing s is appended: record 1 takes "hi", and record 0 shows the prototype "dflt". The
    // existing x keeps its string type, so the 2 arrives as text.
    dest.CopyRecordFrom(1, source, 1);
    EXPECT_EQ(dest.GetVariableNames(), (Texts{"a", "x[1]", "x[2]", "x[3]", "s"}));
    EXPECT_EQ(Column(dest, "a"), (Texts{"9", "2.5"}));
    EXPECT_EQ(Column(dest, "s"), (Texts{"dflt", "hi"}));
    EXPECT_EQ(Column(dest, "x[2]"), (Texts{"", "2"}));
    EXPECT_EQ(TypeOf(dest, "x[2]", 1), kTypeString);
    EXPECT_EQ(dest.GetPrototype("x[1]")->GetType(), kTypeString);

    // An array of the same type takes the source's cells and prototypes.
    CVarTable same;
    // The prototype starts as -1 to make the takeover visible: after the copy it is the source's
    // 0.
    same.DefineArray("x", 1, 3, 1, CValueInt(-1));
    same.AddRecord();
    same.CopyRecordFrom(0, source, 1);
    EXPECT_EQ(Text(same, "x[1]", 0), "1");
    EXPECT_EQ(same.GetPrototype("x[1]")->GetText(), "0");

    // A missing array is defined.
    CVarTable fresh;
    fresh.AddRecord();
    // The source has a, s and then x, but the missing array is added ahead of the plain variables,
    // hence the different order of names.
    fresh.CopyRecordFrom(0, source, 1);
    EXPECT_TRUE(fresh.IsArray("x"));
    EXPECT_EQ(fresh.GetVariableNames(), (Texts{"x[1]", "x[2]", "x[3]", "a", "s"}));
    EXPECT_EQ(Text(fresh, "x[3]", 0), "3");

    // A source without records changes nothing; records outside either table are refused
    // before anything changes.
    CVarTable empty;
    empty.AddVariable("e", CValueInt(0));
    // The source has no record 0 either, but an empty source returns quietly before the record
    // numbers matter. With a source that has records, a wrong number on either side throws.
    fresh.CopyRecordFrom(0, empty, 0);
    EXPECT_EQ(fresh.FindColumn("e"), -1);
    CVarTable other;
    other.AddVariable("o", CValueInt(0));
    other.AddRecord();
    EXPECT_THROW(fresh.CopyRecordFrom(1, other, 0), CInvalidArgException);
    EXPECT_THROW(fresh.CopyRecordFrom(0, other, 1), CInvalidArgException);
    EXPECT_EQ(fresh.FindColumn("o"), -1);

    // Within one table, also onto the record itself.
    source.CopyRecordFrom(0, source, 1);
    source.CopyRecordFrom(1, source, 1);
    EXPECT_EQ(Column(source, "a"), (Texts{"2.5", "2.5"}));
    EXPECT_EQ(Column(source, "x[3]"), (Texts{"3", "3"}));
    EXPECT_TRUE(ui.m_shown.empty());
}

// Sharing saves memory but must not be visible: changing the prototype of one element may affect
// neither its neighbours nor a copy of the table.
TEST(VarTable, ElementsShareTheirPrototypeUntilOneTakesAnother)
{
    // The elements of x share one prototype; a copy of record 0 of a source whose x has two
    // elements of the prototype 7 gives the first two their own, the next copy all four.
    CVarTable t("t");
    t.DefineArray("x", 1, 4, 1, CValueInt(-1));
    t.AddRecord();
    CVarTable two("s");
    two.DefineArray("x", 1, 2, 1, CValueInt(7));
    two.AddRecord();
    CVarTable four("s");
    four.DefineArray("x", 1, 4, 1, CValueInt(9));
    four.AddRecord();
    // Lists the prototype of each column by position, so a change that wrongly reached a
    // neighbouring element appears in the list.
    const auto prototypes = [](const CVarTable& table) {
        Texts texts;
        for (int column = 0; column < table.GetColumnCount(); ++column)
            texts.push_back(table.GetColumnPrototype(column)->GetText());
        return texts;
    };

    t.CopyRecordFrom(0, two, 0);
    EXPECT_EQ(prototypes(t), (Texts{"7", "7", "-1", "-1"}));
    const CVarTable copy(t);
    t.AddRecord();
    EXPECT_EQ(Column(t, "x[2]"), (Texts{"7", "7"}));
    EXPECT_EQ(Column(t, "x[3]"), (Texts{"-1", "-1"}));

    // A reset reaches every prototype of this table and none of the copy's.
    t.ResetPrototypes();
    EXPECT_EQ(prototypes(t), (Texts{"0", "0", "0", "0"}));
    EXPECT_EQ(prototypes(copy), (Texts{"7", "7", "-1", "-1"}));

    t.CopyRecordFrom(0, four, 0);
    EXPECT_EQ(prototypes(t), (Texts{"9", "9", "9", "9"}));
    t.AddRecord();
    // One column shows three moments: record 0 was just copied as 9, record 1 was added while the
    // prototype of x[4] was still -1, and record 2 was added after it became 9.
    EXPECT_EQ(Column(t, "x[4]"), (Texts{"9", "-1", "9"}));

    // Another copy of a copy and the table itself keep theirs.
    CVarTable again(copy);
    again.ResetPrototypes();
    EXPECT_EQ(prototypes(copy), (Texts{"7", "7", "-1", "-1"}));
    EXPECT_EQ(prototypes(t), (Texts{"9", "9", "9", "9"}));
    again.AddRecord();
    // The first record was copied with -1 and the second was added after the reset, so it starts
    // from 0.
    EXPECT_EQ(Column(again, "x[4]"), (Texts{"-1", "0"}));
}

// The table of names acts as a filter and provides no values. Here b is missing from the source
// and c from the names, which leaves a and the array x to be copied.
TEST(VarTable, CopyMatchingAndListedVariables)
{
    CVarTable names("n");
    names.AddVariable("a", CValueReal(0));
    names.AddVariable("b", CValueReal(0));
    names.DefineArray("x", 1, 3, 1, CValueInt(0));
    CVarTable source("s");
    source.AddVariable("a", CValueReal(0));
    source.AddVariable("c", CValueReal(0));
    source.DefineArray("x", 1, 5, 1, CValueInt(0));
    source.AddRecord();
    source.SetValueByName("a", 0, CValueReal(1));
    source.SetValueByName("c", 0, CValueReal(2));
    for (int k = 1; k <= 5; ++k)
        source.SetArrayElement("x", k, 0, CValueInt(10 * k));

    // Only the shared variables; of arrays with other bounds, the elements both have.
    CVarTable dest;
    // "after" lies directly behind the three elements of x, so copying five source elements into
    // them would overwrite it. It must still be 0 at the end.
    dest.DefineArray("x", 1, 3, 1, CValueInt(0));
    dest.AddVariable("after", CValueInt(0));
    dest.AddRecord();
    dest.CopyMatchingVariables(0, names, source, 0);
    EXPECT_EQ(dest.GetVariableNames(), (Texts{"x[1]", "x[2]", "x[3]", "after", "a"}));
    EXPECT_EQ(Text(dest, "a", 0), "1");
    EXPECT_EQ(Text(dest, "x[3]", 0), "30");
    EXPECT_EQ(Text(dest, "after", 0), "0");

    CSortedNameList list;
    CVarTable listed;
    listed.AddRecord();
    // An empty list selects nothing and gives 0.
    EXPECT_EQ(listed.CopyListedVariables(0, names, list, source, 0), 0);
    list.Add("a", 7);      // a cached column outside the source: looked up
    list.Add("c", -1);     // not a variable of the name table
    list.Add("x[2]", -1);  // the whole array
    // The result is 1 although both a and x are copied, so it is not a count of variables. The
    // entry c is skipped because the table of names lacks it.
    EXPECT_EQ(listed.CopyListedVariables(0, names, list, source, 0), 1);
    // One listed element brings the entire array with the source's bounds: five elements, although
    // the table of names has three.
    EXPECT_EQ(listed.GetVariableNames(), (Texts{"a", "x[1]", "x[2]", "x[3]", "x[4]", "x[5]"}));
    EXPECT_EQ(Text(listed, "a", 0), "1");
    EXPECT_EQ(Text(listed, "x[5]", 0), "50");

    // A cached column that holds another variable is not trusted.
    CSortedNameList stale;
    // The number stored with "a" is the column of c. Using it unchecked would copy 2, whereas the
    // correct lookup by name gives 1.
    stale.Add("a", source.FindColumn("c"));
    CVarTable fromStale;
    fromStale.AddRecord();
    EXPECT_EQ(fromStale.CopyListedVariables(0, names, stale, source, 0), 1);
    EXPECT_EQ(Text(fromStale, "a", 0), "1");

    CSortedNameList star;
    star.Add("b", -1);
    star.Add("*", -1);
    CVarTable all;
    all.AddRecord();
    // "*" selects what the table of names contains, so c stays out, and b is passed over because
    // the source does not have it.
    EXPECT_EQ(all.CopyListedVariables(0, names, star, source, 0), 1);
    EXPECT_EQ(all.GetVariableNames(), (Texts{"a", "x[1]", "x[2]", "x[3]", "x[4]", "x[5]"}));

    CVarTable noRecords;
    noRecords.CopyStructure(source);
    EXPECT_EQ(all.CopyListedVariables(0, names, star, noRecords, 0), 0);
}

TEST(VarTable, AddVariablesFromTakesMissingVariablesWithDefaults)
{
    CVarTable other;
    // The prototypes 5 and 3 differ from the type defaults on purpose of contrast: the plain
    // variables must arrive as 0, while the elements of x must arrive with "s".
    other.AddVariable("a", CValueReal(5));
    other.DefineArray("x", 1, 2, 1, CValueString("s"));
    other.AddVariable("y[1]", CValueInt(3));  // brackets, but no array y
    other.AddVariable("b", CValueBoolean(true));
    CVarTable t;
    t.AddVariable("b", CValueInt(1));
    t.AddRecord();
    t.AddVariablesFrom(other);
    // The existing b is left alone and keeps its type int although the other table has a boolean.
    // The missing variables follow in the other table's order.
    EXPECT_EQ(t.GetVariableNames(), (Texts{"b", "a", "x[1]", "x[2]", "y[1]"}));
    EXPECT_EQ(Text(t, "a", 0), "0");
    // Array elements come with the other's element prototypes, plain variables with the
    // default of their type.
    EXPECT_EQ(Text(t, "x[1]", 0), "s");
    EXPECT_EQ(TypeOf(t, "x[2]", 0), kTypeString);
    EXPECT_EQ(Text(t, "y[1]", 0), "0");
    EXPECT_EQ(TypeOf(t, "b", 0), kTypeInt);
    EXPECT_TRUE(t.IsArray("x"));
    EXPECT_FALSE(t.IsArray("y"));
}

// The structure decides which variables result and the values fill them. A plain variable must be
// in both tables, while an array needs to be in the structure only.
TEST(VarTable, MergeStructuresTakesStructureAndValues)
{
    CVarTable structure("t");
    structure.AddVariable("a", CValueReal(0));
    structure.AddVariable("b", CValueReal(0));
    structure.DefineArray("x", 1, 2, 1, CValueInt(0));
    structure.DefineArray("z", 1, 2, 1, CValueString("none"));
    CVarTable values("t");
    values.AddVariable("c", CValueInt(0));
    values.AddVariable("a", CValueReal(0));
    values.DefineArray("x", 1, 2, 1, CValueInt(0));
    values.AddRecords(2);
    for (int r = 0; r < 2; ++r) {
        values.SetValueByName("a", r, CValueReal(r + 1));
        values.SetArrayElement("x", 1, r, CValueInt(10 + 10 * r));
        values.SetArrayElement("x", 2, r, CValueInt(11 + 10 * r));
    }

    CVarTable merged("t");
    merged.MergeStructures(structure, values);
    // c is missing because the structure lacks it, and b because the values lack it. z is kept in
    // spite of being absent from the values.
    EXPECT_EQ(merged.GetVariableNames(), (Texts{"a", "x[1]", "x[2]", "z[1]", "z[2]"}));
    EXPECT_EQ(merged.GetRecordCount(), 2);
    EXPECT_EQ(Column(merged, "a"), (Texts{"1", "2"}));
    EXPECT_EQ(Column(merged, "x[1]"), (Texts{"10", "20"}));
    EXPECT_EQ(Column(merged, "x[2]"), (Texts{"11", "21"}));
    // An array that the values lack holds the structure's defaults.
    EXPECT_EQ(Column(merged, "z[2]"), (Texts{"none", "none"}));
}

// Merged into a table that has records and columns of its own: the new records follow them,
// each column's cells whole whatever its kind, converted where the table's column has another
// type than the values' one.
TEST(VarTable, MergeStructuresAppendsToColumnsOfEveryKind)
{
    // The structure declares all four variables as real, yet s and b come out as text and boolean:
    // the type of a new column follows the values.
    CVarTable structure("t");
    for (const char* name : {"r", "s", "b", "n"})
        structure.AddVariable(name, CValueReal(0));
    CVarTable values("t");
    values.AddVariable("r", CValueReal(0));
    values.AddVariable("s", CValueString(""));
    values.AddVariable("b", CValueBoolean(false));
    values.AddVariable("n", CValueInt(0));
    values.AddRecords(3);
    for (int r = 0; r < 3; ++r) {
        values.SetValueByName("r", r, CValueReal(r + 0.5));
        values.SetValueByName("s", r, CValueString("s" + std::to_string(r)));
        values.SetValueByName("b", r, CValueBoolean(r == 1));
        values.SetValueByName("n", r, CValueInt(7 * r));
    }

    CVarTable merged("t");
    merged.AddVariable("n", CValueReal(-1));  // real here, int in the values
    merged.AddRecords(1);
    // One record exists already and three are appended. In the new columns r, s and b, record 0
    // gets a default, while in n it keeps its -1. The ints 0, 7 and 14 are converted, as n is real
    // here.
    merged.MergeStructures(structure, values);
    ASSERT_EQ(merged.GetRecordCount(), 4);
    EXPECT_EQ(Column(merged, "r"), (Texts{"0", "0.5", "1.5", "2.5"}));
    EXPECT_EQ(Column(merged, "s"), (Texts{"", "s0", "s1", "s2"}));
    EXPECT_EQ(Column(merged, "b"), (Texts{"FALSE", "FALSE", "TRUE", "FALSE"}));
    EXPECT_EQ(Column(merged, "n"), (Texts{"-1", "0", "7", "14"}));
    EXPECT_EQ(merged.GetValueCellByName("n", 2).GetType(), CValueReal(0).GetType());
    // The copies are the table's own.
    values.SetValueByName("s", 0, CValueString("changed"));
    EXPECT_EQ(Text(merged, "s", 1), "s0");
}

// Checks both directions against fixed bytes and then stores the loaded table again. Storing and
// loading with the same mistake would pass a mere round trip but not this comparison.
TEST_F(VarTableRecords, StoredFormIsByteExact)
{
    const CVarTable t = MakeStoredTable();
    const Bytes fields = StoredTableFields();
    EXPECT_EQ(StoreRecord(t), Record("CVarTable", fields));

    std::unique_ptr<CVarTable> loaded = LoadRecord<CVarTable>(Record("CVarTable", fields));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetName(), "t");
    EXPECT_EQ(loaded->GetVariableNames(), (Texts{"x[1]", "x[2]", "s"}));
    EXPECT_EQ(Column(*loaded, "x[2]"), (Texts{"3", "4"}));
    EXPECT_EQ(Column(*loaded, "s"), (Texts{"a", "bc"}));
    EXPECT_EQ(loaded->GetArrayElementColumn("x", 2), 1);
    EXPECT_EQ(loaded->FindColumn("s"), 2);
    EXPECT_EQ(StoreRecord(*loaded), Record("CVarTable", fields));

    // Reals as doubles, booleans and colours as int32.
    CVarTable u("u");
    u.AddVariable("p", CValueReal(0));
    u.AddVariable("f", CValueBoolean(false));
    u.AddVariable("c", CValueColor(0));
    u.AddRecord();
    u.SetValue(0, 0, CValueReal(2.5));
    u.SetValue(1, 0, CValueBoolean(true));
    u.SetValue(2, 0, CValueColor(0xFF));
    // The prototypes hold 0 and the cells follow after the record count, so the values set above
    // appear only in the last three entries: 2.5, 1 for true and 255 for red.
    const Bytes uFields = Concat({{3, 0},
                                  Str("p"),
                                  Str("f"),
                                  Str("c"),
                                  I32(0),
                                  I32(3),
                                  Record("CValueReal", Concat({I32(1), F64(0)})),
                                  Record("CValueBoolean", Concat({I32(4), I32(0)})),
                                  Record("CValueColor", Concat({I32(5), I32(0)})),
                                  Str("u"),
                                  I32(1),
                                  F64(2.5),
                                  I32(1),
                                  I32(255)});
    EXPECT_EQ(StoreRecord(u), Record("CVarTable", uFields));
    loaded = LoadRecord<CVarTable>(Record("CVarTable", uFields));
    EXPECT_EQ(Text(*loaded, "f", 0), "TRUE");
    EXPECT_EQ(Text(*loaded, "c", 0), "rgb255(255,0,0)");

    // An empty table.
    EXPECT_EQ(StoreRecord(CVarTable()),
              Record("CVarTable", Concat({{0, 0}, I32(0), I32(0), Str(""), I32(0)})));
}

// The output is the bare cells, column by column, with no names or counts: the two int columns
// give 1, 2 and then 3, 4. A type without columns writes nothing.
TEST_F(VarTableRecords, ColumnsOfOneTypeAreWrittenOnly)
{
    const CVarTable t = MakeStoredTable();
    auto columnsOfType = [&](int32_t type) {
        CMemoryStream stream;
        CVersionArchive ar(&stream, CArchive::store, 0);
        t.SerializeColumnsOfType(type, ar);
        // The bytes are taken after the archive is closed, when the storing is complete.
        ar.Close();
        return stream.Data();
    };
    EXPECT_EQ(columnsOfType(kTypeInt), Concat({I32(1), I32(2), I32(3), I32(4)}));
    EXPECT_EQ(columnsOfType(kTypeString), Concat({Str("a"), Str("bc")}));
    EXPECT_EQ(columnsOfType(kTypeReal), Bytes{});

    // Four bytes would be enough for one int, so the error comes from the direction of the archive
    // and not from a lack of data.
    CMemoryStream stream(Bytes{1, 2, 3, 4});
    CVersionArchive ar(&stream, CArchive::load, 0);
    try {
        t.SerializeColumnsOfType(kTypeInt, ar);
        FAIL() << "a loading archive must be refused";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::readOnly);
    }
}

TEST_F(VarTableRecords, AColumnWithoutPayloadTypeReadsNothingAndKeepsItsCells)
{
    // The count is 2 records, but only 8 and 9 follow, both for n. If v consumed anything, n would
    // read the wrong bytes or run past the end.
    const Bytes fields = Concat({{2, 0},
                                 Str("v"),
                                 Str("n"),
                                 I32(0),
                                 I32(2),
                                 Record("CValue", I32(0)),
                                 IntValue(0),
                                 Str("t"),
                                 I32(2),
                                 I32(8),
                                 I32(9)});
    CVarTable t;
    LoadFields(t, fields);
    ASSERT_EQ(t.GetRecordCount(), 2);
    // Although nothing was read for v, it still has a cell for each record, copied from its
    // prototype without a type.
    ASSERT_NE(t.GetValueCell(0, 1), nullptr);
    EXPECT_EQ(t.GetValueCell(0, 1)->GetType(), kTypeNone);
    EXPECT_EQ(Column(t, "n"), (Texts{"8", "9"}));
    EXPECT_EQ(StoreRecord(t), Record("CVarTable", fields));
}

TEST_F(VarTableRecords, APlainPrototypeOfAPayloadTypeKeepsItsCellsAsTheyAre)
{
    // A stored prototype that only carries the type code of a real: the cells read are reals,
    // a new record copies the prototype (no payload: an empty text, stored as 0).
    const auto fields = [](const std::vector<double>& cells) {
        // Type code 1 is stored under the base class CValue, so the prototype claims to be a real
        // without holding a number. The cells themselves follow as ordinary doubles.
        Bytes stored = Concat({{1, 0},
                               Str("r"),
                               I32(0),
                               I32(1),
                               Record("CValue", I32(1)),
                               Str("t"),
                               I32(int32_t(cells.size()))});
        for (double cell : cells)
            stored = Concat({stored, F64(cell)});
        return stored;
    };
    CVarTable t;
    LoadFields(t, fields({1.5, 2.5}));
    EXPECT_EQ(Column(t, "r"), (Texts{"1.5", "2.5"}));
    t.AddRecord();
    EXPECT_EQ(Column(t, "r"), (Texts{"1.5", "2.5", ""}));
    EXPECT_EQ(t.GetValueCell(0, 2)->GetType(), kTypeReal);
    // The column still accepts values. Storing then writes 7, 2.5 and, for the record without
    // payload, 0, so that difference is lost in the stream.
    EXPECT_TRUE(t.SetValue(0, 0, CValueReal(7)));
    EXPECT_EQ(Column(t, "r"), (Texts{"7", "2.5", ""}));
    EXPECT_EQ(StoreRecord(t), Record("CVarTable", fields({7, 2.5, 0})));

    // An array element copied from such a column brings its cell and its prototype along:
    // the column that kept reals as numbers keeps the cell without payload as it is, and new
    // records copy the prototype without payload.
    CVarTable source;
    LoadFields(source,
               Concat({{1, 0},
                       Str("x[1]"),
                       I32(1),
                       Record("CVarArrayInfo", Concat({Str("x"), F64(1), F64(1), F64(1), I32(0)})),
                       I32(1),
                       Record("CValue", I32(1)),
                       Str("a"),
                       I32(1),
                       F64(4.5)}));
    // The added record copies the prototype, so the source now has a cell with a number, 4.5, and
    // one without. Both are copied below into a column that held plain numbers.
    source.AddRecord();
    CVarTable reals("u");
    reals.DefineArray("x", 1, 1, 1, CValueReal(0));
    reals.AddRecords(2);
    reals.SetValue(0, 1, CValueReal(3));
    reals.CopyRecordFrom(0, source, 1);
    EXPECT_EQ(Column(reals, "x[1]"), (Texts{"", "3"}));
    reals.CopyRecordFrom(1, source, 0);
    EXPECT_EQ(Column(reals, "x[1]"), (Texts{"", "4.5"}));
    reals.AddRecord();
    EXPECT_EQ(Column(reals, "x[1]"), (Texts{"", "4.5", ""}));
    const CVarTable copy(reals);
    EXPECT_EQ(Column(copy, "x[1]"), (Texts{"", "4.5", ""}));
    // The copy must also keep the cells without payload apart from numbers; in the stream the
    // records 0 and 2 become 0 around the 4.5.
    EXPECT_EQ(
        StoreRecord(copy),
        Record("CVarTable",
               Concat({{1, 0},
                       Str("x[1]"),
                       I32(1),
                       Record("CVarArrayInfo", Concat({Str("x"), F64(1), F64(1), F64(1), I32(0)})),
                       I32(1),
                       Record("CValue", I32(1)),
                       Str("u"),
                       I32(3),
                       F64(0),
                       F64(4.5),
                       F64(0)})));
}

// Each stream breaks one rule, and the cause must fit: badSchema for parts that contradict each
// other, badClass for an object of the wrong class or none, genericException for impossible
// counts, endOfFile for data that stops early.
TEST_F(VarTableRecords, DamagedStreamsEndInArchiveErrors)
{
    struct Case {
        const char* what;
        Bytes fields;
        int cause;
    };
    // A prototype count of 1 with one int prototype. One case also puts it where the array
    // definitions belong, where an int value is an object of the wrong class.
    const Bytes oneInt = Concat({I32(1), IntValue(0)});
    // Limits must be checked before memory is reserved, since a few bytes can announce many
    // records: 40,000,000 records in two columns would be 80,000,000 cells. Columns without
    // payload need a limit of their own, as no end of data stops them, while 1,000,000 int records
    // pass the check and fail on the missing cells.
    const Case cases[] = {
        {"fewer prototypes than names",
         Concat({{2, 0}, Str("a"), Str("b"), I32(0), oneInt, Str("t"), I32(0)}),
         CArchiveException::badSchema},
        {"an array definition that is no definition",
         Concat({{1, 0}, Str("a"), oneInt, oneInt, Str("t"), I32(0)}), CArchiveException::badClass},
        {"a null array definition",
         Concat({{1, 0}, Str("a"), I32(1), {0x01}, oneInt, Str("t"), I32(0)}),
         CArchiveException::badClass},
        {"a null prototype", Concat({{1, 0}, Str("a"), I32(0), I32(1), {0x01}, Str("t"), I32(0)}),
         CArchiveException::badClass},
        {"a prototype that is no value",
         Concat({{1, 0}, Str("a"), I32(0), I32(1), Record("EEXObject", {}), Str("t"), I32(0)}),
         CArchiveException::badClass},
        {"elements beyond the columns",
         Concat({{1, 0},
                 Str("x[1]"),
                 I32(1),
                 Record("CVarArrayInfo", Concat({Str("x"), F64(1), F64(2), F64(1), I32(0)})),
                 oneInt,
                 Str("t"),
                 I32(0)}),
         CArchiveException::badSchema},
        {"elements before the first column",
         Concat({{1, 0},
                 Str("x[1]"),
                 I32(1),
                 Record("CVarArrayInfo", Concat({Str("x"), F64(1), F64(1), F64(1), I32(-1)})),
                 oneInt,
                 Str("t"),
                 I32(0)}),
         CArchiveException::badSchema},
        {"a negative record count", Concat({{1, 0}, Str("a"), I32(0), oneInt, Str("t"), I32(-1)}),
         CArchiveException::genericException},
        {"more cells than any table has",
         Concat({{2, 0},
                 Str("a"),
                 Str("b"),
                 I32(0),
                 I32(2),
                 IntValue(0),
                 IntValue(0),
                 Str("t"),
                 I32(40'000'000)}),
         CArchiveException::genericException},
        {"records without payload beyond the limit",
         Concat({{1, 0},
                 Str("v"),
                 I32(0),
                 I32(1),
                 Record("CValue", I32(0)),
                 Str("t"),
                 I32(2'000'000)}),
         CArchiveException::genericException},
        {"records of a table without columns beyond the limit",
         Concat({{0, 0}, I32(0), I32(0), Str("t"), I32(2'000'000)}),
         CArchiveException::genericException},
        {"fewer cells than records",
         Concat({{1, 0}, Str("a"), I32(0), oneInt, Str("t"), I32(1'000'000), I32(5)}),
         CArchiveException::endOfFile},
        {"a prototype of a type its class does not have",
         Concat({{1, 0},
                 Str("a"),
                 I32(0),
                 I32(1),
                 Record("CValueInt", Concat({I32(3), I32(0)})),
                 Str("t"),
                 I32(0)}),
         CArchiveException::badSchema},
    };
    // After a failed load the table must be empty, holding neither its earlier content nor the
    // part already read.
    auto expectEmptied = [](const CVarTable& t, const std::string& what) {
        EXPECT_TRUE(t.HasNoVariables()) << what;
        EXPECT_EQ(t.GetRecordCount(), 0) << what;
        EXPECT_EQ(t.GetArrayCount(), 0) << what;
    };
    for (const auto& c : cases) {
        // The table starts out filled, as an empty one could not show whether old content is
        // removed.
        CVarTable t = MakeStoredTable();
        EXPECT_EQ(CauseOfLoading(t, c.fields), c.cause) << c.what;
        expectEmptied(t, c.what);
    }

    // Every cut of a sound stream.
    const Bytes fields = StoredTableFields();
    // The full size is left out because it loads without error. Each shorter length, including 0,
    // must end as endOfFile and not as some other cause from misread fields.
    for (size_t size = 0; size < fields.size(); ++size) {
        CVarTable t = MakeStoredTable();
        const Bytes cut(fields.begin(), fields.begin() + std::ptrdiff_t(size));
        EXPECT_EQ(CauseOfLoading(t, cut), CArchiveException::endOfFile) << size;
        expectEmptied(t, std::to_string(size));
    }
}

// A caller that keeps something derived from a column can ask which records changed since a
// version and update just those. The answer "not known" means that it has to start over.
TEST(VarTable, AColumnRemembersTheRecordsWrittenSinceAVersion)
{
    // A table of 1,000 records remembers the last writes of its last 125 records written (an
    // eighth of the records), a record written again and again taking one place.
    CVarTable table("clients");
    table.AddVariable("i", CValueInt(0));
    table.AddRecords(1000);
    // Turns the answer into a comparable list: sorted and without repeats, as neither is promised,
    // and {-1} when the table does not know. -1 cannot be confused with a record number.
    const auto since = [&table](uint64_t version) {
        std::vector<int> records;
        if (!table.GetColumnWritesSince(0, version, records))
            return std::vector<int>{-1};
        std::sort(records.begin(), records.end());
        records.erase(std::unique(records.begin(), records.end()), records.end());
        return records;
    };
    // Asking for the version starts the memory of the column, so it has to come before the writes
    // that are to be remembered.
    const uint64_t start = table.GetColumnWriteVersion(0);
    for (int k = 0; k < 5000; ++k)
        table.SetValue(0, k % 2 == 0 ? 7 : 900, CValueInt(k));
    EXPECT_EQ(since(start), (std::vector<int>{7, 900}));
    const uint64_t afterTwo = table.GetColumnWriteVersion(0);
    std::vector<int> expected;
    // Each of the 124 records is written twice, which makes 248 writes but stays within the 125
    // records remembered. A memory that counted writes would have lost the first ones.
    for (int r = 0; r < 124; ++r) {
        table.SetValue(0, r * 8, CValueInt(r));
        table.SetValue(0, r * 8, CValueInt(r + 1));
        expected.push_back(r * 8);
    }
    EXPECT_EQ(since(afterTwo), expected);
    EXPECT_EQ(since(table.GetColumnWriteVersion(0)), std::vector<int>{});
    // More records than the table remembers: the writes before the last 125 records written
    // (or more) are forgotten, the last ones are not.
    const uint64_t middle = table.GetColumnWriteVersion(0);
    // 7 and 1000 have no common factor, so these 300 writes hit 300 different records, well beyond
    // the 125 remembered.
    for (int k = 0; k < 300; ++k)
        table.SetValue(0, (k * 7 + 1) % 1000, CValueInt(k));
    EXPECT_EQ(since(start), std::vector<int>{-1});
    EXPECT_EQ(since(middle), std::vector<int>{-1});
    // Each write raises the version by one, so 100 less is the state before the last 100 writes, k
    // = 200 to 299, which are still remembered.
    const uint64_t late = table.GetColumnWriteVersion(0) - 100;
    expected.clear();
    for (int k = 200; k < 300; ++k)
        expected.push_back((k * 7 + 1) % 1000);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(since(late), expected);
    // A change of every cell forgets every write before it; records appended are not writes.
    const uint64_t beforeDelete = table.GetColumnWriteVersion(0);
    table.DeleteAllRecords();
    const uint64_t deleted = table.GetColumnWriteVersion(0);
    table.AddRecords(10);
    table.SetValue(0, 3, CValueInt(1));
    EXPECT_EQ(since(beforeDelete), std::vector<int>{-1});
    EXPECT_EQ(since(deleted), std::vector<int>{3});
    // This version lies ahead of the column, which has had a single write since the deletion. It
    // must be answered as unknown, not as "nothing changed".
    EXPECT_EQ(since(deleted + 5), std::vector<int>{-1});
}

// The two columns show both states: column 0 is asked for its write version and starts to
// remember, while column 1 is not and keeps nothing but its count.
TEST(VarTable, AColumnRemembersItsWritesOnlyOnceItsWriteVersionIsAskedFor)
{
    // Nothing keeps a form of the column: its writes cost their counts only, and what was
    // written before the memory started is not known; from the version asked for on it is.
    CVarTable table("t");
    table.AddVariable("v", CValueReal(0));
    table.AddVariable("w", CValueReal(0));
    table.AddRecords(10);
    for (int record = 0; record < 10; ++record)
        table.SetValue(0, record, CValueReal(record));
    const uint64_t before = table.GetColumnVersion(0);
    std::vector<int> records;
    EXPECT_TRUE(table.GetColumnWritesSince(1, 0, records));  // no write since
    const uint64_t asked = table.GetColumnWriteVersion(0);
    // The ten writes made before the question are counted, so a version means the same whether or
    // not the memory has started.
    EXPECT_EQ(asked, 10u);
    // One version earlier would require knowing the tenth write, which was made before the memory
    // started.
    EXPECT_FALSE(table.GetColumnWritesSince(0, asked - 1, records));
    table.SetValue(0, 7, CValueReal(70));
    table.SetValue(0, 3, CValueReal(30));
    EXPECT_GT(table.GetColumnVersion(0), before);
    ASSERT_TRUE(table.GetColumnWritesSince(0, asked, records));
    EXPECT_EQ(records, (std::vector<int>{7, 3}));
    // The other column has not started: it knows only that nothing was written since.
    table.SetValue(1, 4, CValueReal(1));
    // The list still holds 7 and 3 from the other column, so it is emptied before the check that
    // nothing is added.
    records.clear();
    // One write separates version 0 from the present, and its record was not kept. From version 1
    // on nothing was written, so the answer is known and empty.
    EXPECT_FALSE(table.GetColumnWritesSince(1, 0, records));
    EXPECT_TRUE(table.GetColumnWritesSince(1, 1, records));
    EXPECT_TRUE(records.empty());
}

// Whatever the order of the writes, a version after which at most the bound of records were
// written gives exactly those records; an older one gives them too or says it does not know.
TEST(VarTable, TheWritesRememberedDoNotDependOnTheirOrder)
{
    struct Case {
        const char* what;
        std::vector<int> records;  // written in this order
    };
    // The end is excluded in both directions, so pass(999, -1, -1) runs from 999 down to 0.
    const auto pass = [](int from, int to, int step) {
        std::vector<int> r;
        for (int k = from; step > 0 ? k < to : k > to; k += step)
            r.push_back(k);
        return r;
    };
    const auto concat = [](std::vector<std::vector<int>> parts) {
        std::vector<int> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    std::vector<int> random;
    // The sequence comes from a formula, so a failure can be repeated exactly.
    for (int k = 0; k < 3000; ++k)
        random.push_back((k * 7919 + k / 3) % 1000);
    std::vector<int> fewInTurn;  // records written again before the list's cut
    for (int k = 0; k < 3000; ++k)
        fewInTurn.push_back((k % 50) * 20);
    // The orders differ in how often records return and how far apart: 5 is no multiple of 3 and
    // so is new after the pass with gaps, while the fifty records in turn come back long before
    // 125 others are written.
    const Case cases[] = {
        {"rising passes", concat({pass(0, 1000, 1), pass(0, 1000, 1), pass(0, 130, 1)})},
        {"a pass, then the first records again", concat({pass(0, 1000, 1), pass(0, 200, 2)})},
        {"falling", concat({pass(999, -1, -1), pass(999, 500, -1)})},
        {"rising with gaps, then one record", concat({pass(0, 1000, 3), {5, 5, 5}})},
        {"fifty records in turn", fewInTurn},
        {"scattered", random},
        {"rising, then fifty records in turn", concat({pass(0, 1000, 1), fewInTurn})},
    };
    const size_t bound = 1000 / 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVarTable table("t");
        table.AddVariable("i", CValueInt(0));
        table.AddRecords(1000);
        const uint64_t start = table.GetColumnWriteVersion(0);
        for (size_t k = 0; k < c.records.size(); ++k)
            table.SetValue(0, c.records[k], CValueInt(int(k)));
        // One write is one step of the version, repeated records included. The loop below depends
        // on this to turn a number of writes into a version.
        ASSERT_EQ(table.GetColumnWriteVersion(0), start + c.records.size());
        std::set<int> after;  // the records written after the first done writes
        // Goes back from the state after the last write, adding one record per step, so the
        // expected set grows without being rebuilt. With the writes 3, 5 the sets are empty for
        // done = 2, {5} for 1 and {3, 5} for 0.
        for (size_t done = c.records.size() + 1; done-- > 0;) {
            if (done < c.records.size())
                after.insert(c.records[done]);
            std::vector<int> got;
            const bool known = table.GetColumnWritesSince(0, start + done, got);
            // Up to 125 different records the table has to know the answer. Beyond that it may
            // decline, but whatever it does answer must be exact.
            if (after.size() <= bound) {
                ASSERT_TRUE(known) << done;
            }
            if (known) {
                std::sort(got.begin(), got.end());
                got.erase(std::unique(got.begin(), got.end()), got.end());
                ASSERT_EQ(got, std::vector<int>(after.begin(), after.end())) << done;
            }
        }
    }
}
