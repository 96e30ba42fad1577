/*
 * Checks how modifications of table variables are stored, loaded, copied, checked and dumped. The
 * expected bytes are put together by hand from small helpers, so storing and loading are each
 * compared with a fixed layout and not merely with one another. FillExample() and ExampleFields()
 * describe the same two modifications, once as objects and once as bytes, and have to be changed
 * together. Damaged input is derived from the same layout, and the last two tests work on
 * modifications without an archive.
 */
#include "TempDir.h"
#include "calc/CalcRecordTest.h"
#include "calc/tables/DBModification.h"
#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/StdioFile.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
// The first number goes with the value class: 1 for a real, 2 for an int and, further down, 3 for
// a string.
Bytes RealValue(double v) { return Record("CValueReal", Concat({I32(1), F64(v)})); }
Bytes IntValue(int32_t v) { return Record("CValueInt", Concat({I32(2), I32(v)})); }

// The two modifications of the shared-name example: (prices, p, 0, real 1.5) and
// (prices, q, 2, int 7).
void FillExample(EEXDBModificationArray& list)
{
    list.Add(new EEXDBModification("prices", "p", 0, std::make_unique<CValueReal>(1.5)));
    list.Add(new EEXDBModification("prices", "q", 2, std::make_unique<CValueInt>(7)));
}

Bytes ExampleFields()
{
    // Layout: a two-byte name count with the low byte first, the names, the number of
    // modifications, then for each one its record, its value, the index of its table name and the
    // index of its variable name. The second modification thus ends in 0 and 2, for "prices" and
    // "q".
    return Concat({{3, 0},
                   Str("prices"),
                   Str("p"),
                   Str("q"),
                   I32(2),
                   I32(0),
                   RealValue(1.5),
                   I32(0),
                   I32(1),
                   I32(2),
                   IntValue(7),
                   I32(0),
                   I32(2)});
}

using DBModificationRecords = CalcRecordTest;
}  // namespace

TEST_F(DBModificationRecords, ListStoresOneSharedNameList)
{
    EEXDBModificationArray list;
    FillExample(list);
    EXPECT_EQ(StoreRecord(list), Record("EEXDBModificationArray", ExampleFields()));

    auto loaded =
        LoadRecord<EEXDBModificationArray>(Record("EEXDBModificationArray", ExampleFields()));
    ASSERT_EQ(loaded->GetSize(), 2);
    const EEXDBModification* second = loaded->GetModification(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_tableName, "prices");
    EXPECT_EQ(second->m_variableText, "q");
    EXPECT_EQ(second->m_record, 2);
    ASSERT_NE(second->GetValue()->As<CValueInt>(), nullptr);
    EXPECT_EQ(second->GetValue()->As<CValueInt>()->GetValue(), 7);
    EXPECT_EQ(loaded->GetModification(0)->GetValue()->GetText(), "1.5");
    EXPECT_EQ(StoreRecord(*loaded), Record("EEXDBModificationArray", ExampleFields()));

    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> names;  // table, variable
        Bytes nameList;
    };
    // Tables and variables share one list, and a name enters it once, at its first use: (x, x) and
    // (y, x) give x, y.
    const Case cases[] = {
        {"one table and variable",
         {{"t", "v"}, {"t", "v"}, {"t", "v"}},
         Concat({{2, 0}, Str("t"), Str("v")})},
        {"a variable named like its table",
         {{"x", "x"}, {"y", "x"}},
         Concat({{2, 0}, Str("x"), Str("y")})},
        {"no modification", {}, {0, 0}},
    };
    for (const auto& c : cases) {
        EEXDBModificationArray l;
        for (const auto& [table, variable] : c.names)
            l.Add(new EEXDBModification(table, variable, 0, nullptr));
        const Bytes stored = StoreRecord(l);
        // Only the beginning is compared, since the modifications themselves follow. This works as
        // long as nothing that Record() puts before the fields depends on their length.
        const Bytes head =
            Record("EEXDBModificationArray", Concat({c.nameList, I32(int32_t(c.names.size()))}));
        ASSERT_GE(stored.size(), head.size()) << c.what;
        EXPECT_EQ(Bytes(stored.begin(), stored.begin() + std::ptrdiff_t(head.size())), head)
            << c.what;
    }
}

TEST_F(DBModificationRecords, AModificationStoredAlone)
{
    // Stored alone, a modification carries its two names as texts instead of indexes. The negative
    // record survives the round trip, as range checks belong to CheckBeforeApply().
    const EEXDBModification m("prices", ":x[2]", -3, std::make_unique<CValueString>("a"));
    const Bytes fields = Concat(
        {Str("prices"), Str(":x[2]"), I32(-3), Record("CValueString", Concat({I32(3), Str("a")}))});
    EXPECT_EQ(StoreRecord(m), Record("EEXDBModification", fields));
    auto loaded = LoadRecord<EEXDBModification>(Record("EEXDBModification", fields));
    EXPECT_EQ(loaded->m_variableText, ":x[2]");
    EXPECT_EQ(loaded->m_record, -3);
    EXPECT_EQ(loaded->GetValue()->GetText(), "a");

    const EEXDBModification none("t", "v", 1, nullptr);
    // A missing value takes the single byte 1 in place of a value record.
    EXPECT_EQ(StoreRecord(none),
              Record("EEXDBModification", Concat({Str("t"), Str("v"), I32(1), {0x01}})));
}

TEST_F(DBModificationRecords, CopiesOwnTheirValues)
{
    EEXDBModificationArray list;
    FillExample(list);
    std::unique_ptr<EEXObject> cloned(list.Clone());
    auto* clonedList = dynamic_cast<EEXDBModificationArray*>(cloned.get());
    ASSERT_NE(clonedList, nullptr);
    EEXDBModificationArray copied(list);
    EEXDBModificationArray assigned;
    assigned = list;

    // One change replaces a value and the other edits a text in place, so a copy that shared its
    // modifications with the original would show 9 or "changed".
    list.GetModification(0)->SetValue(std::make_unique<CValueReal>(9));
    list.GetModification(1)->m_variableText = "changed";
    for (const EEXDBModificationArray* c : {clonedList, &copied, &assigned}) {
        ASSERT_EQ(c->GetSize(), 2);
        EXPECT_EQ(c->GetModification(0)->GetValue()->GetText(), "1.5");
        EXPECT_EQ(c->GetModification(1)->m_variableText, "q");
        EXPECT_NE(c->GetModification(0)->GetValue(), list.GetModification(0)->GetValue());
    }
}

TEST_F(DBModificationRecords, DamagedStreamsEndInArchiveErrors)
{
    struct Case {
        const char* what;
        Bytes fields;
        int cause;
    };
    // With two names the valid indexes are 0 and 1, so 2 is the first one past the list.
    const Bytes names = Concat({{2, 0}, Str("t"), Str("v")});
    const Case cases[] = {
        {"a name index past the list", Concat({names, I32(1), I32(0), IntValue(1), I32(0), I32(2)}),
         CArchiveException::badIndex},
        {"a negative name index", Concat({names, I32(1), I32(0), IntValue(1), I32(-1), I32(1)}),
         CArchiveException::badIndex},
        {"an index into an empty list", Concat({{0, 0}, I32(1), I32(0), {0x01}, I32(0), I32(0)}),
         CArchiveException::badIndex},
        {"a negative count", Concat({names, I32(-1)}), CArchiveException::genericException},
        {"more modifications than sent",
         Concat({names, I32(1'000'000), I32(0), IntValue(1), I32(0), I32(1)}),
         CArchiveException::endOfFile},
        {"a value that is no value",
         Concat({names, I32(1), I32(0), Record("EEXObject", {}), I32(0), I32(1)}),
         CArchiveException::badClass},
    };
    for (const auto& c : cases) {
        EEXDBModificationArray list;
        // The list is filled first, so a size of 0 after the failure shows that neither the old
        // modifications nor those read before the error remain.
        FillExample(list);
        EXPECT_EQ(CauseOfLoading(list, c.fields), c.cause) << c.what;
        EXPECT_EQ(list.GetSize(), 0) << c.what;
    }
    const Bytes fields = ExampleFields();
    // Each proper prefix of a valid stream, from no byte up to all but the last, has to end in
    // endOfFile.
    for (size_t size = 0; size < fields.size(); ++size) {
        EEXDBModificationArray list;
        EXPECT_EQ(
            CauseOfLoading(list, Bytes(fields.begin(), fields.begin() + std::ptrdiff_t(size))),
            CArchiveException::endOfFile)
            << size;
        EXPECT_EQ(list.GetSize(), 0) << size;
    }
}

TEST(DBModification, CheckBeforeApplyRefusesWhatCannotBeApplied)
{
    struct Case {
        std::string variable;
        int32_t record;
        // A shared pointer lets many cases use the one value "real"; each modification then owns a
        // clone of it.
        std::shared_ptr<CValue> value;
        std::string refusal;  // after the common beginning; empty when accepted
    };
    const auto real = std::make_shared<CValueReal>(1);
    // An accepted text is a name with optional colons before it and at most one index, which must
    // be a plain number: sign, fraction and exponent are allowed, but "[.]" and "[1e]" lack digits
    // and "i+1" would need evaluating. Spaces may stand between the parts.
    const Case cases[] = {
        {"Profit", 0, real, ""},
        {"Profit", 3, real, ""},  // the record count itself: a new record
        {"x[2]", 1, real, ""},
        {"x[-1.5]", 1, real, ""},
        {"x [ 2e3 ]", 1, real, ""},
        {"::_x1", 1, real, ""},
        {": x[+.5]", 1, real, ""},
        {"Profit", 4, real, "record 4 is outside 0..3."},
        {"Profit", -1, real, "record -1 is outside 0..3."},
        {"Profit", 0, nullptr, "it has no value."},
        {"Profit", 0, std::make_shared<CValue>(kTypeReal), "its value has no type."},
        {"x[i+1]", 0, real, "it is not a variable name."},
        {"x[]", 0, real, "it is not a variable name."},
        {"x[.]", 0, real, "it is not a variable name."},
        {"x[1e]", 0, real, "it is not a variable name."},
        {"x[2", 0, real, "it is not a variable name."},
        {"x[1][2]", 0, real, "it is not a variable name."},
        {"x[2]y", 0, real, "it is not a variable name."},
        {"2x", 0, real, "it is not a variable name."},
        {"x y", 0, real, "it is not a variable name."},
        {"", 0, real, "it is not a variable name."},
        {":", 0, real, "it is not a variable name."},
    };
    for (const auto& c : cases) {
        const EEXDBModification m("prices", c.variable, c.record,
                                  std::unique_ptr<CValue>(c.value ? c.value->Clone() : nullptr));
        const std::string expected = c.refusal.empty()
                                         ? ""
                                         : "Modification of \"" + c.variable +
                                               "\" in table \"prices\" refused: " + c.refusal;
        EXPECT_EQ(m.CheckBeforeApply(3), expected) << c.variable << " " << c.record;
    }

    // Texts from outside appear on one line and shortened.
    const EEXDBModification odd(std::string(100, 't'), "a\nb\tc", 0,
                                std::make_unique<CValueInt>(1));
    // The newline becomes one space and the tab two; the table name of 100 characters is cut to 80
    // and marked with dots.
    EXPECT_EQ(odd.CheckBeforeApply(1), "Modification of \"a b  c\" in table \"" +
                                           std::string(80, 't') +
                                           "...\" refused: it is not a variable name.");
}

TEST(DBModification, DumpWritesOneLinePerModification)
{
    CTempDir dir;
    EEXDBModificationArray list;
    FillExample(list);
    list.Add(new EEXDBModification("t", "s", 1, std::make_unique<CValueString>("a b")));
    list.Add(new EEXDBModification("t", "n", 0, nullptr));
    {
        CStdioFile file(dir.File("dump.txt"), CStdioFile::modeCreate | CStdioFile::modeWrite);
        list.Dump(file, "pre");
        // Closed before the text is read back, so that nothing is left in a write buffer.
        file.Close();
    }
    // The prefix is followed by a space, and tabs separate the fields. A real is written with six
    // decimals, unlike the "1.5" of GetText(), and a missing value leaves the last field empty.
    EXPECT_EQ(dir.Read("dump.txt"),
              "pre prices\tp\t0\t1.500000\r\n"
              "pre prices\tq\t2\t7\r\n"
              "pre t\ts\t1\ta b\r\n"
              "pre t\tn\t0\t\r\n");
}
