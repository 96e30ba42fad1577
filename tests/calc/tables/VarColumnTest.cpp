/*
 * Checks a column of calculation cells through its public calls for six kinds of value, from reals
 * to plain value objects. The tests compare texts: Cells reads a column back cell by cell, while
 * Expected makes the same texts straight from the kind's generator, without a column in between.
 * MakeColumn supplies a filled column, which the tests then grow, cut, copy, move or turn into
 * objects. The last test instead fills columns from archive bytes and has its own table of cases.
 */
#include "calc/CalcRecordTest.h"
#include "calc/tables/VarColumn.h"
#include "calc/values/Value.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
using Texts = std::vector<std::string>;

// One kind of column: its name and the value of cell i (distinct for neighbouring i).
struct KindCase {
    const char* name;
    // Each call makes a new value owned by the caller. In calls such as Append(*valueAt(i), 1) it
    // dies at the end of the statement, so the column has to keep its own copy.
    std::function<std::unique_ptr<CValue>(int)> valueAt;
};

// Cell 2 is 2.5 as a real and -1 as an int, so negative ints occur too. The booleans are true at
// 1, 4, 7 and so on, a period of three that does not line up with groups of 32 cells.
const KindCase kKinds[] = {
    {"real", [](int i) { return std::make_unique<CValueReal>(i + 0.5); }},
    {"int", [](int i) { return std::make_unique<CValueInt>(i * 3 - 7); }},
    {"colour", [](int i) { return std::make_unique<CValueColor>(0x10101 * i); }},
    {"boolean", [](int i) { return std::make_unique<CValueBoolean>(i % 3 == 1); }},
    {"string", [](int i) { return std::make_unique<CValueString>("s" + std::to_string(i)); }},
    // A plain value keeps value objects: the type code tells the cells apart.
    {"object", [](int i) { return std::make_unique<CValue>(100 + i); }},
};

// The display text of a cell, and for plain values their type code.
std::string TextOf(const CValue& value)
{
    // A plain value fails all five casts and gives its type code, so cell 7 of the object kind
    // reads "type 107".
    return value.As<CValueReal>() || value.As<CValueInt>() || value.As<CValueColor>() ||
                   value.As<CValueBoolean>() || value.As<CValueString>()
               ? value.GetText()
               : "type " + std::to_string(value.GetType());
}

Texts Cells(const CVarColumn& column)
{
    Texts texts;
    for (int record = 0; record < column.GetSize(); ++record)
        texts.push_back(TextOf(*column.View(record)));
    return texts;
}

Texts Expected(const KindCase& kind, int from, int to)
{
    // The range is half open: from 3 to 4 gives the text of cell 3 alone, and equal bounds give an
    // empty list.
    Texts texts;
    for (int i = from; i < to; ++i)
        texts.push_back(TextOf(*kind.valueAt(i)));
    return texts;
}

// A column of the kind with the cells 0 .. size - 1, appended one by one.
CVarColumn MakeColumn(const KindCase& kind, int size)
{
    // The kind comes from value 0, not from an appended cell, so a column of size 0 still has the
    // right kind.
    CVarColumn column(CVarColumn::KindFor(*kind.valueAt(0)));
    for (int i = 0; i < size; ++i)
        column.Append(*kind.valueAt(i), 1);
    return column;
}

// The sizes around the end of the small buffer of every kind (4 reals, 8 ints or colours,
// 32 booleans) and well beyond it.
const int kSizes[] = {0, 1, 3, 4, 5, 8, 9, 31, 32, 33, 100};
}  // namespace

TEST(VarColumn, CellsKeepTheirValuesWhileTheColumnGrows)
{
    for (const KindCase& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        CVarColumn column(CVarColumn::KindFor(*kind.valueAt(0)));
        for (int size = 1; size <= 100; ++size) {
            column.Append(*kind.valueAt(size - 1), 1);
            // Comparing the whole column after every append shows the exact size at which a growth
            // step damages an earlier cell.
            ASSERT_EQ(Cells(column), Expected(kind, 0, size)) << size;
        }
        // Runs of one value, a prototype's copies.
        column.Append(*kind.valueAt(7), 3);
        Texts expected = Expected(kind, 0, 100);
        expected.insert(expected.end(), 3, TextOf(*kind.valueAt(7)));
        EXPECT_EQ(Cells(column), expected);
        // 40 cells exceed the small buffers of 4, 8 and 32, so the filling constructor is tried
        // beyond them; a count of 0 must give an empty column.
        const CVarColumn filled(*kind.valueAt(2), 40);
        EXPECT_EQ(Cells(filled), Texts(40, TextOf(*kind.valueAt(2))));
        EXPECT_EQ(filled.GetSize(), 40);
        EXPECT_EQ(CVarColumn(*kind.valueAt(2), 0).GetSize(), 0);
    }
}

TEST(VarColumn, TruncatedAndClearedColumnsGrowAgain)
{
    for (const KindCase& kind : kKinds) {
        for (const int size : kSizes) {
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(size));
            CVarColumn column = MakeColumn(kind, size);
            // A length above the size or below zero is ignored, not clamped: -1 must not empty the
            // column.
            column.Truncate(size + 1);
            column.Truncate(-1);
            EXPECT_EQ(column.GetSize(), size);
            column.Truncate(size / 2);
            EXPECT_EQ(Cells(column), Expected(kind, 0, size / 2));
            // With size 33 the cut leaves 16 cells, and appending cells 16 to 38 brings the column
            // to 39.
            for (int i = size / 2; i < size + 6; ++i)
                column.Append(*kind.valueAt(i), 1);
            EXPECT_EQ(Cells(column), Expected(kind, 0, size + 6));
            column.Clear();
            EXPECT_EQ(column.GetSize(), 0);
            column.Reserve(size + 40);
            EXPECT_EQ(column.GetSize(), 0);
            // Cell 0 held value 0 before the clear and must now show value 1, so a leftover of the
            // old contents would be seen.
            column.Append(*kind.valueAt(1), 2);
            EXPECT_EQ(Cells(column), Texts(2, TextOf(*kind.valueAt(1))));
        }
    }
}

TEST(VarColumn, CopiesAndMovesKeepEveryCell)
{
    for (const KindCase& kind : kKinds) {
        for (const int size : kSizes) {
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(size));
            const Texts cells = Expected(kind, 0, size);
            CVarColumn original = MakeColumn(kind, size);

            // Copies are deep: a change of the copy leaves the original as it was.
            CVarColumn copied(original);
            // The targets already have a state to replace: this one has 50 cells, more or fewer
            // than the source, and the next one starts as a string column and must take over the
            // source's kind.
            CVarColumn assigned = MakeColumn(kind, 50);
            assigned = original;
            CVarColumn other(CVarColumn::Kind::kString);
            other = original;
            EXPECT_EQ(other.GetKind(), original.GetKind());
            CVarColumn& self = original;
            // Self-assignment must keep the cells; the comparison of the original after the loop
            // covers this as well.
            original = self;
            for (CVarColumn* copy : {&copied, &assigned, &other}) {
                EXPECT_EQ(Cells(*copy), cells);
                copy->Append(*kind.valueAt(size + 1), 1);
                // An empty column has no cell 0 to overwrite.
                if (size > 0)
                    copy->Put(0, *kind.valueAt(size + 2));
            }
            EXPECT_EQ(Cells(original), cells);

            // A move takes the cells; the moved-from column is empty and may grow again.
            CVarColumn moved(std::move(copied));
            // Both copies went through the same append and put, so the assigned one serves as the
            // expected contents of the moved one.
            EXPECT_EQ(Cells(moved), Cells(assigned));
            EXPECT_EQ(copied.GetSize(), 0);
            copied.Append(*kind.valueAt(3), 1);
            EXPECT_EQ(Cells(copied), Expected(kind, 3, 4));
            CVarColumn moveAssigned = MakeColumn(kind, 40);
            moveAssigned = std::move(moved);
            EXPECT_EQ(Cells(moveAssigned), Cells(assigned));
            EXPECT_EQ(moved.GetSize(), 0);
            moveAssigned.Append(*kind.valueAt(4), 1);
            EXPECT_EQ(Cells(assigned).size() + 1, Cells(moveAssigned).size());
        }
    }
}

TEST(VarColumn, ATypedColumnTurnsIntoObjectsWithItsValues)
{
    for (const KindCase& kind : kKinds) {
        // Empty, within the buffer of 4 reals, just past it, and past the 32 booleans. For the
        // object kind the conversion must change nothing.
        for (const int size : {0, 3, 5, 33}) {
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(size));
            CVarColumn column = MakeColumn(kind, size);
            column.MakeObjects();
            EXPECT_FALSE(column.IsTyped());
            EXPECT_EQ(Cells(column), Expected(kind, 0, size));
            // A plain value with the int type code is not a CValueInt, so TextOf gives "type 2"
            // for it, even next to former int cells.
            const CValue plain(kTypeInt);
            column.Append(plain, 2);
            Texts expected = Expected(kind, 0, size);
            expected.insert(expected.end(), 2, "type 2");
            EXPECT_EQ(Cells(column), expected);
        }
    }
}

TEST(VarColumn, PayloadsAreReadIntoTheCellsOfEveryKind)
{
    // Each typed kind read from its payload form, cell after cell across the end of its small
    // buffer: real as double; int, colour and boolean as int32; string as archive string.
    struct Case {
        CVarColumn::Kind kind;
        // The payload bytes of cell i; the next field gives the text expected once they are read.
        // Neither lambda captures anything, so plain function pointers suffice.
        Bytes (*bytes)(int);
        std::string (*text)(int);
    };
    // The boolean payloads alternate between 0 and 5, so a nonzero number other than 1 must also
    // read as true. The strings grow from empty to 39 characters.
    const Case cases[] = {
        {CVarColumn::Kind::kReal, [](int i) { return F64(i * 0.25); },
         [](int i) { return CValueReal(i * 0.25).GetText(); }},
        {CVarColumn::Kind::kInt, [](int i) { return I32(-i); },
         [](int i) { return CValueInt(-i).GetText(); }},
        {CVarColumn::Kind::kColor, [](int i) { return I32(i << 8); },
         [](int i) { return CValueColor(i << 8).GetText(); }},
        {CVarColumn::Kind::kBoolean, [](int i) { return I32(i % 2 * 5); },
         [](int i) { return CValueBoolean(i % 2 == 1).GetText(); }},
        {CVarColumn::Kind::kString, [](int i) { return Str(std::string(size_t(i), 'x')); },
         [](int i) { return std::string(size_t(i), 'x'); }},
    };
    constexpr int kCells = 40;
    for (const Case& c : cases) {
        Bytes bytes;
        Texts expected;
        for (int i = 0; i < kCells; ++i) {
            // The payloads follow one another without separators, so each read must consume
            // exactly its own bytes, or the later cells would be read from the wrong place.
            bytes = Concat({bytes, c.bytes(i)});
            expected.push_back(c.text(i));
        }
        CMemoryStream stream(bytes);
        CArchive in(&stream, CArchive::load);
        CVarColumn column(c.kind);
        for (int i = 0; i < kCells; ++i)
            column.AppendPayload(in);
        EXPECT_EQ(Cells(column), expected) << int(c.kind);
    }
    // A column of objects reads no payload.
    CMemoryStream stream(I32(1));
    // The stream does hold an int32, so the exception expected below is about the column's kind
    // and not about running out of data.
    CArchive in(&stream, CArchive::load);
    CVarColumn objects(CVarColumn::Kind::kObject);
    EXPECT_THROW(objects.AppendPayload(in), CInvalidArgException);
}
