// The table set as a container: tables by name, check mode, records, standard tables, copies,
// handlers and the stored form.

#include "calc/CalcRecordTest.h"
#include "calc/MultiVarTableTestSupport.h"
#include "calc/tables/VarTableDescriptor.h"
#include "core/messages/Message.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tableset_test;

namespace {
using Texts = std::vector<std::string>;

Texts TableNames(const CMultiVarTable& set)
{
    Texts names;
    for (int i = 0; i < set.GetTableCount(); ++i)
        names.push_back(set.GetTableName(i));
    return names;
}

std::string Found(const CMultiVarTable& set, const std::string& name)
{
    // Gives the name of the table found, not the name asked for: in check mode "OLDsubjects" gives
    // "subjects".
    const CVarTable* table = set.FindTable(name);
    return table ? table->GetName() : "-";
}
}  // namespace

TEST(MultiVarTable, FindTableIsExactAndFallsBackFromOldOnlyInCheckMode)
{
    CMultiVarTable set(2);
    set.AddTable("globals");
    set.AddTable("subjects");
    set.AddTable("OLDprices");

    struct Case {
        const char* name;
        const char* outside;  // found outside check mode
        const char* inside;   // found in check mode
    };
    // The exact name is tried first, and in check mode one "OLD" after the other is then taken off
    // until a table fits. "OLDOLDsubjects" loses both and finds "subjects", whereas "OLDOLDprices"
    // loses one and stops at "OLDprices", which exists. Upper and lower case and trailing blanks
    // count.
    const Case cases[] = {
        {"globals", "globals", "globals"},
        {"Globals", "-", "-"},
        {"globals ", "-", "-"},
        {"OLDsubjects", "-", "subjects"},
        {"OLDOLDsubjects", "-", "subjects"},
        {"OLDprices", "OLDprices", "OLDprices"},
        {"OLDOLDprices", "-", "OLDprices"},
        {"oldsubjects", "-", "-"},
        {"OLD", "-", "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Found(set, c.name), c.outside) << c.name;
    {
        CCheckModeScope outer(set);
        {
            CCheckModeScope inner(set);
            EXPECT_TRUE(set.IsCheckMode());
        }
        // Check mode lasts until the outermost scope ends.
        EXPECT_TRUE(set.IsCheckMode());
        for (const Case& c : cases)
            EXPECT_EQ(Found(set, c.name), c.inside) << c.name;
    }
    EXPECT_FALSE(set.IsCheckMode());
    EXPECT_EQ(Found(set, "OLDsubjects"), "-");
}

TEST(MultiVarTable, TableListChangesNotifyBothHandlerLists)
{
    Texts log;
    CMultiVarTable set(1);
    set.AddStructureChangeHandler(std::make_unique<LoggingStructureHandler>(log, "s"));
    set.AddChangeHandler(std::make_unique<LoggingChangeHandler>(log, "c"));

    set.AddTable("a");
    // Structure handlers are told before change handlers, and each list hears of the change once.
    EXPECT_EQ(log, (Texts{"s structure", "c structure"}));
    log.clear();

    // An existing name adds nothing and tells nobody.
    set.AddTable("a");
    EXPECT_EQ(TableNames(set), Texts{"a"});
    EXPECT_TRUE(log.empty());

    // InsertTable of an existing name returns the set's table; the caller keeps its own.
    auto mine = std::make_unique<CVarTable>("mine");
    // InsertTable takes the unique_ptr by reference and empties it when it adopts the table, so
    // the caller can tell from its pointer who owns the table. Here "a" exists, so mine stays
    // filled and keeps its name.
    EXPECT_EQ(set.InsertTable("a", mine), set.FindTable("a"));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->GetName(), "mine");
    EXPECT_TRUE(log.empty());

    // A new name adopts the table under that name.
    auto table = std::make_unique<CVarTable>("other");
    CVarTable* const adopted = table.get();
    EXPECT_EQ(set.InsertTable("b", table), adopted);
    EXPECT_EQ(table, nullptr);  // taken over
    EXPECT_EQ(adopted->GetName(), "b");
    EXPECT_EQ(set.FindTable("b"), adopted);
    EXPECT_EQ(log, (Texts{"s structure", "c structure"}));
    log.clear();

    // RemoveTable hands the table over; an absent name tells nobody.
    std::unique_ptr<CVarTable> removed(set.RemoveTable("a"));
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->GetName(), "a");
    EXPECT_EQ(set.FindTable("a"), nullptr);
    // The second removal gives null. As log was cleared before both calls, the single pair of
    // entries checked below proves that this one told no handler.
    EXPECT_EQ(set.RemoveTable("a"), nullptr);
    EXPECT_EQ(TableNames(set), Texts{"b"});
    EXPECT_EQ(log, (Texts{"s structure", "c structure"}));

    EXPECT_THROW(set.GetTable(1), CInvalidArgException);
    EXPECT_THROW(set.GetTableName(-1), CInvalidArgException);
}

TEST(MultiVarTable, DestructionTellsTheHandlersThenDeletesThoseStillRegistered)
{
    Texts log;
    // Declared after log and so destroyed before it: a handler still writes to the log when it is
    // deleted.
    std::unique_ptr<CMultiVarTableStructureChangeHandler> removedHandler;
    {
        CMultiVarTable set(1);
        // The pointer s is kept to hand the same handler in again below. The set already owns it,
        // so the second unique_ptr must lead neither to a second entry nor to an early deletion;
        // the log at the end has one "s deleted".
        auto* s =
            set.AddStructureChangeHandler(std::make_unique<LoggingStructureHandler>(log, "s"));
        // registered once only
        set.AddStructureChangeHandler(std::unique_ptr<CMultiVarTableStructureChangeHandler>(s));
        set.AddChangeHandler(std::make_unique<LoggingChangeHandler>(log, "c"));
        auto* removed = set.AddStructureChangeHandler(
            std::make_unique<LoggingStructureHandler>(log, "removed"));
        // Removing gives the handler back to the caller. It outlives the set here, so the log has
        // no entry of it, and removing it once more gives null.
        removedHandler = set.RemoveStructureChangeHandler(removed);
        EXPECT_EQ(removedHandler.get(), removed);
        EXPECT_EQ(set.RemoveStructureChangeHandler(removed), nullptr);
    }
    // The destructor goes through both lists in stages: first the change of structure, then the
    // destruction, and last the deletion. No handler is deleted before all of them have been told.
    EXPECT_EQ(log, (Texts{"s structure", "c structure", "s destroyed", "c destroyed", "s deleted",
                          "c deleted"}));
}

TEST(MultiVarTable, RecordsAreListedAsNewAndCheckModeKeepsOneRecord)
{
    struct Case {
        const char* what;
        int existing;  // records of "x" before the call (-1: no table)
        bool checkMode;
        bool ensure;  // EnsureRecord(x, target) instead of AddRecord(x)
        int target;
        // AddRecord gives the index of the record to use; EnsureRecord gives 1 when it added
        // records and 0 when not.
        int result;
        int recordsAfter;
        const char* changes;
    };
    // Outside check mode EnsureRecord fills up to the target: 2 records and target 4 add the
    // records 2, 3 and 4, which makes 5. In check mode an empty table gets one record and any
    // other stays as it is, so AddRecord on 3 records answers 0. For the empty table AddRecord
    // lists the new record as a change, EnsureRecord does not.
    const Case cases[] = {
        {"add to a missing table", -1, false, false, 0, 0, 1, "x new[0] changed[] vars[]"},
        {"add", 2, false, false, 0, 2, 3, "x new[2] changed[] vars[]"},
        {"add in check mode", 3, true, false, 0, 0, 3, ""},
        {"add in check mode to an empty table", 0, true, false, 0, 0, 1,
         "x new[0] changed[] vars[]"},
        {"ensure beyond", 2, false, true, 4, 1, 5, "x new[2,3,4] changed[] vars[]"},
        {"ensure existing", 2, false, true, 1, 0, 2, ""},
        {"ensure in check mode", 2, true, true, 4, 0, 2, ""},
        {"ensure in check mode on an empty table", 0, true, true, 4, 1, 1, ""},
    };
    for (const Case& c : cases) {
        CMultiVarTable set(1);
        if (c.existing >= 0) {
            set.AddTable("x");
            // These records are added at the table, not through the set, and so do not appear in
            // the changes checked below.
            set.FindTable("x")->AddRecords(c.existing);
        }
        std::unique_ptr<CCheckModeScope> scope;
        // The scope starts after the setup, so check mode is on just for the call under test and
        // the checks after it. Declared after set, it ends before the set does.
        if (c.checkMode)
            scope = std::make_unique<CCheckModeScope>(set);
        const int result = c.ensure ? set.EnsureRecord("x", c.target) : set.AddRecord("x");
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(set.FindTable("x")->GetRecordCount(), c.recordsAfter) << c.what;
        EXPECT_EQ(Changes(set), c.changes) << c.what;
    }
}

TEST(MultiVarTable, StandardTablesAndReadOnlyStandardVariables)
{
    struct NameCase {
        const char* name;
        bool user;
    };
    // The case of the letters counts, so "Globals" is a user table. "contracts", "logfile" and
    // "participations" count as user tables too, although they have read-only variables in the
    // cases below.
    for (const NameCase& c : {NameCase{"globals", false},
                              {"subjects", false},
                              {"summary", false},
                              {"clients", false},
                              {"treatments", false},
                              {"contracts", true},
                              {"session", true},
                              {"logfile", true},
                              {"sessionglobals", true},
                              {"participations", true},
                              {"Globals", true},
                              {"prices", true}})
        EXPECT_EQ(CMultiVarTable::IsUserTableName(c.name), c.user) << c.name;

    struct VarCase {
        const char* table;
        const char* variable;
        bool assignable;
    };
    // Table and variable decide together: "Period" is read-only in "contracts" and "summary" but
    // assignable in "prices" and "participations".
    const VarCase cases[] = {
        {"globals", "Period", false},         {"globals", "TreatmentNumber", false},
        {"globals", "RepeatTreatment", true}, {"globals", "AuctionStop", true},
        {"subjects", "TotalProfit", false},   {"subjects", "Profit", true},
        {"subjects", "Group", true},          {"contracts", "Period", false},
        {"summary", "Period", false},         {"prices", "Period", true},
        {"clients", "MoneyToPay", false},     {"logfile", "ErrorCode", true},
        {"logfile", "Period", false},         {"treatments", "StartMethod", false},
        {"treatments", "ErrorString", true},  {"participations", "FinishedPeriod", false},
        {"participations", "Period", true},
    };
    for (const VarCase& c : cases) {
        CMultiVarTable set(1);
        // The test gives the table no variables, so the answer has to come from the names of table
        // and variable.
        set.AddTable(c.table);
        set.SetContext1(c.table, 0);
        EXPECT_EQ(set.IsAssignableStandardVariable(c.variable, 0), c.assignable)
            << c.table << " " << c.variable;
    }
}

TEST(MultiVarTable, TreatmentNumberComesFromGlobals)
{
    CMultiVarTable set(1);
    EXPECT_EQ(set.GetTreatmentNumber(), -1);  // no "globals"
    set.AddTable("globals");
    EXPECT_EQ(set.GetTreatmentNumber(), -1);  // no variable
    CVarTable& globals = *set.FindTable("globals");
    globals.AddVariable("TreatmentNumber", CValueReal(0));
    globals.AddRecord();
    // The value is cut towards zero, not rounded: 7.9 gives 7 and -3.5 gives -3.
    for (double v : {7.0, 7.9, -3.5}) {
        globals.SetValue(0, 0, CValueReal(v));
        EXPECT_EQ(set.GetTreatmentNumber(), int(v)) << v;
    }
    // 1e300 does not fit an int, and converting it would be undefined in C++, so the range has to
    // be checked before the conversion. The answer is -1, as for a missing table.
    globals.SetValue(0, 0, CValueReal(1e300));
    EXPECT_EQ(set.GetTreatmentNumber(), -1);
}

TEST(MultiVarTable, CopiesAreDeepAndLeaveHandlersChangesAndCheckModeBehind)
{
    Texts log;
    CMultiVarTable source(1);
    MakeSubjectInput(source);
    source.SetAutoscope(0);
    source.AddStructureChangeHandler(std::make_unique<LoggingStructureHandler>(log, "s"));
    source.MarkChanged("subjects", 1, "Profit");
    CCheckModeScope check(source);
    source.BeginTrial();
    // While the trial runs the value waits as a pending item: the cell in record 1 of "subjects"
    // keeps its 0 until a commit.
    source.SetVariable("Profit", CValueReal(5), 0);

    std::unique_ptr<CMultiVarTable> copy(source.Clone());
    EXPECT_EQ(copy->GetNumSubjects(), 3);
    EXPECT_FALSE(copy->IsAutoscope());
    EXPECT_FALSE(copy->IsCheckMode());
    EXPECT_EQ(TableNames(*copy), (Texts{"globals", "subjects"}));
    EXPECT_NE(copy->FindTable("subjects"), source.FindTable("subjects"));
    EXPECT_EQ(Changes(*copy), "");
    EXPECT_TRUE(copy->HasContexts("globals", "subjects"));

    // The pending item went along, to the copy's own table.
    ASSERT_TRUE(copy->IsTrial());
    copy->CommitTrial();
    // The commit writes 5 into the copy's record 1 and leaves the source at 0, whose own item is
    // still pending and is discarded next.
    EXPECT_EQ(Cell(*copy, "subjects", "Profit", 1), "5");
    EXPECT_EQ(Cell(source, "subjects", "Profit", 1), "0");
    source.DiscardTrial();

    // The copy's tables are its own.
    copy->FindTable("globals")->SetValueByName("x", 0, CValueReal(-1));
    EXPECT_EQ(Cell(source, "globals", "x", 0), "100");
    // Destroying the copy would tell its handlers if it had any; the empty log shows that none
    // were copied.
    copy.reset();
    EXPECT_TRUE(log.empty());
}

TEST(MultiVarTable, AddTablesFromAddsMissingTablesAndVariablesOnly)
{
    CMultiVarTable source(4);
    source.SetAutoscope(0);
    source.AddTable("a");
    source.FindTable("a")->AddVariable("p", CValueReal(5));
    source.FindTable("a")->AddVariable("q", CValueString("z"));
    source.AddTable("b");

    CMultiVarTable set(1);
    set.AddTable("a");
    CVarTable& a = *set.FindTable("a");
    a.AddVariable("p", CValueInt(0));
    a.AddRecord();
    a.SetValue(0, 0, CValueInt(9));
    set.AddTablesFrom(source);

    // The number of subjects and autoscope are taken from the source, whereas a variable the set
    // already has stays: "p" keeps its value 9, although it is an int here and a real in the
    // source.
    EXPECT_EQ(set.GetNumSubjects(), 4);
    EXPECT_FALSE(set.IsAutoscope());
    EXPECT_EQ(TableNames(set), (Texts{"a", "b"}));
    EXPECT_EQ(a.GetVariableNames(), (Texts{"p", "q"}));
    EXPECT_EQ(Cell(set, "a", "p", 0), "9");
    // The record that was there before gets an empty text in the new column, not "z", the value
    // the source gave the variable.
    EXPECT_EQ(Cell(set, "a", "q", 0), "");
}

TEST(MultiVarTable, MergeTablesTakesStructureAndValuesOfTablesBothSetsHave)
{
    CMultiVarTable structure(1);
    structure.AddTable("t");
    structure.FindTable("t")->AddVariable("p", CValueReal(0));
    structure.AddTable("onlyStructure");
    CMultiVarTable values(6);
    values.AddTable("t");
    CVarTable& v = *values.FindTable("t");
    v.AddVariable("p", CValueReal(0));
    v.AddVariable("extra", CValueReal(0));
    v.AddRecords(2);
    // The column comes first, then the record: this sets "p" in record 1.
    v.SetValue(0, 1, CValueReal(3));
    values.AddTable("onlyValues");

    Texts log;
    CMultiVarTable set(1);
    set.AddStructureChangeHandler(std::make_unique<LoggingStructureHandler>(log, "s"));
    // The first argument decides on the variables, the second gives the values and the number of
    // subjects. "onlyStructure" and "onlyValues" each exist on one side and are left out, and
    // "extra" goes because the structure does not have it.
    set.MergeTables(structure, values);
    EXPECT_EQ(set.GetNumSubjects(), 6);
    EXPECT_EQ(TableNames(set), Texts{"t"});
    EXPECT_EQ(set.FindTable("t")->GetVariableNames(), Texts{"p"});
    EXPECT_EQ(Cell(set, "t", "p", 1), "3");
    EXPECT_EQ(log, (Texts{"s structure", "s structure"}));
}

TEST(MultiVarTable, DeleteAllLeavesLevelsThatFindNoTable)
{
    CMultiVarTable set(1);
    MakeSubjectInput(set);
    CVarTable* table = nullptr;
    int record = -1;
    set.GetContext(0, table, record);  // caches "subjects" in the level
    // The pending item belongs to a table that is about to be deleted, so DeleteAll has to drop it
    // as well.
    set.BeginTrial();
    set.SetVariable("Profit", CValueReal(1), 0);
    set.DeleteAll();
    EXPECT_EQ(set.GetTableCount(), 0);
    EXPECT_EQ(set.GetTrialItemCount(), 0);
    // The levels keep their names and records, but the table a level had found must be forgotten,
    // since it no longer exists.
    EXPECT_EQ(set.GetContextCount(), 2);
    set.GetContext(0, table, record);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(record, 1);
    // A table of the same name added later is found by the level.
    set.AddTable("subjects");
    set.GetContext(0, table, record);
    EXPECT_EQ(table, set.FindTable("subjects"));
}

// ---------------------------------------------------------------------------------------------
// Stored form

namespace {
// The same set exists here twice, as the bytes of StoredSetFields and as the object MakeStoredSet
// builds, so the two have to be changed together. StoreFields turns a set into bytes for the
// comparison.
class MultiVarTableRecords : public CalcRecordTest {
protected:
    // Two subjects, autoscope off, "globals" with the int Period 3 in one record, and the
    // context ("globals", 0).
    static Bytes StoredSetFields()
    {
        const Bytes globals =
            Record("CVarTable", Concat({{1, 0},
                                        Str("Period"),
                                        I32(0),
                                        I32(1),
                                        Record("CValueInt", Concat({I32(2), I32(0)})),
                                        Str("globals"),
                                        I32(1),
                                        I32(3)}));
        // The order is: subjects, autoscope, the number of tables and the tables, the number of
        // records and the record of each level, the number of descriptors and the descriptors.
        // Records and descriptors are separate lists, and a stream with more records than
        // descriptors is refused.
        return Concat({I32(2), I32(0), I32(1), globals, I32(1), I32(0), I32(1),
                       Record("CVarTableDescriptor", Concat({I32(1), Str("globals")}))});
    }

    static void MakeStoredSet(CMultiVarTable& set)
    {
        set.SetNumSubjects(2);
        set.SetAutoscope(0);
        set.AddTable("globals");
        CVarTable& globals = *set.FindTable("globals");
        globals.AddVariable("Period", CValueInt(0));
        globals.AddRecord();
        globals.SetValue(0, 0, CValueInt(3));
        set.SetContext1("globals", 0);
    }

    static Bytes StoreFields(CMultiVarTable& set, int32_t version)
    {
        CMemoryStream stream;
        CVersionArchive ar(&stream, CArchive::store, version);
        set.Serialize(ar);
        // The archive is closed before the bytes are taken, so that nothing it still buffers is
        // missing from them.
        ar.Close();
        return stream.Data();
    }
};
}  // namespace

TEST_F(MultiVarTableRecords, StoredLayout)
{
    CMultiVarTable set(1);
    MakeStoredSet(set);
    set.BeginTrial();
    set.SetVariable("Period", CValueInt(4), 0);  // trial items are not stored
    set.MarkChanged("globals", 0, "Period");     // nor change records
    // Version 0 gives the fields alone; the current version puts its number in front of the same
    // fields.
    EXPECT_EQ(StoreFields(set, 0), StoredSetFields());
    EXPECT_EQ(StoreFields(set, CVersionArchive::kCurrentVersion),
              Concat({I32(CVersionArchive::kCurrentVersion), StoredSetFields()}));

    Texts log;
    // The set starts with other content, 9 subjects and a table "old", because loading has to
    // replace what is there, not add to it.
    CMultiVarTable loaded(9);
    loaded.AddTable("old");
    loaded.AddStructureChangeHandler(std::make_unique<LoggingStructureHandler>(log, "s"));
    LoadFields(loaded, StoredSetFields());
    EXPECT_EQ(loaded.GetNumSubjects(), 2);
    EXPECT_FALSE(loaded.IsAutoscope());
    EXPECT_EQ(TableNames(loaded), Texts{"globals"});
    EXPECT_EQ(Cell(loaded, "globals", "Period", 0), "3");
    EXPECT_TRUE(loaded.FindTable("old") == nullptr);
    std::vector<std::string> names;
    CLongArray records;
    EXPECT_TRUE(loaded.GetContexts(names, records));
    EXPECT_EQ(names, Texts{"globals"});
    EXPECT_EQ(records.GetSize(), 1);
    EXPECT_EQ(log, Texts{"s structure"});

    // The object record of the set, and the class created from it.
    const auto fromRecord = LoadRecord<CMultiVarTable>(Record("CMultiVarTable", StoredSetFields()));
    EXPECT_EQ(TableNames(*fromRecord), Texts{"globals"});
}

TEST_F(MultiVarTableRecords, VersionElevenRenamesTheLoadedTables)
{
    // Before version 12 a name list follows the tables; entry i renames table i.
    const Bytes table = Record("CVarTable", Concat({{0, 0}, I32(0), I32(0), Str("a"), I32(0)}));
    // The leading 11 is the version in the stream, and it counts although the archive is opened
    // with the current one. Two tables named "a" follow, and the name list has one entry, so table
    // 0 becomes "renamed" and table 1 keeps "a". The two zeros at the end are the empty lists of
    // records and descriptors.
    const Bytes stream = Concat(
        {I32(11), I32(1), I32(1), I32(2), table, table, {1, 0}, Str("renamed"), I32(0), I32(0)});
    CMemoryStream in(stream);
    CVersionArchive ar(&in, CArchive::load, CVersionArchive::kCurrentVersion);
    CMultiVarTable set(1);
    set.Serialize(ar);
    EXPECT_EQ(TableNames(set), (Texts{"renamed", "a"}));
    EXPECT_EQ(Found(set, "renamed"), "renamed");
    EXPECT_EQ(Found(set, "a"), "a");
}

TEST_F(MultiVarTableRecords, DamagedStreamsLeaveTheSetAsItWas)
{
    const Bytes table = Record("CVarTable", Concat({{0, 0}, I32(0), I32(0), Str("t"), I32(0)}));
    const Bytes descriptor = Record("CVarTableDescriptor", Concat({I32(1), Str("t")}));
    struct Case {
        const char* what;
        Bytes fields;
        int cause;
    };
    // The streams fail at different depths: the first two at the table itself, others after a good
    // table or the records have been read. Whatever was read before the failure must not show in
    // the set.
    const Case cases[] = {
        {"a table that is not one", Concat({I32(1), I32(1), I32(1), descriptor, I32(0), I32(0)}),
         CArchiveException::badClass},
        {"a null table", Concat({I32(1), I32(1), I32(1), {1}, I32(0), I32(0)}),
         CArchiveException::badClass},
        {"more records than descriptors",
         Concat({I32(1), I32(1), I32(1), table, I32(2), I32(0), I32(0), I32(1), descriptor}),
         CArchiveException::badSchema},
        {"a descriptor of an unknown kind",
         Concat({I32(1), I32(1), I32(0), I32(1), I32(0), I32(1),
                 Record("CVarTableDescriptor", Concat({I32(5), Str("t")}))}),
         CArchiveException::badSchema},
        {"cut short", Concat({I32(1), I32(1), I32(1), table, I32(1)}),
         CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        CMultiVarTable set(1);
        MakeStoredSet(set);
        EXPECT_EQ(CauseOfLoading(set, c.fields), c.cause) << c.what;
        // Comparing the stored form checks subjects, autoscope, tables, values and levels in one
        // go.
        EXPECT_EQ(StoreFields(set, 0), StoredSetFields()) << c.what;
    }
}

// The binding epoch tells compiled code that cells it kept may have moved. Compiled code finds
// tables only in sets: the tables that another thread builds meanwhile (a client's message) must
// not renew it, and every table that is or was in a set must.
TEST(MultiVarTable, OnlyTablesThatWereInASetRenewTheBindingEpoch)
{
    const auto change = [](CVarTable& t, int step) {
        switch (step) {
        case 0: t.AddVariable("x", CValueReal(1)); break;
        case 1: t.AddRecords(3); break;
        case 2: t.DeleteAllRecords(); break;
        // This step replaces the whole content by assignment. The other table is given the same
        // name, so that the step does not rename t as well.
        case 3: {
            CVarTable other(t.GetName());
            other.AddVariable("z", CValueReal(2));
            t = other;
            break;
        }
        case 4: t.Clear(); break;
        default: t.SetName("renamed"); break;
        }
    };
    for (int step = 0; step <= 5; ++step) {
        SCOPED_TRACE(step);
        CMultiVarTable set;
        set.AddTable("subjects");
        CVarTable* inSet = set.FindTable("subjects");
        inSet->AddVariable("y", CValueReal(0));
        inSet->AddRecords(2);
        // The copy is made from a table in the set but stands in none itself, so changing it must
        // leave the epoch alone.
        CVarTable copy(*inSet);
        uint64_t epoch = CurrentBindingEpoch();
        CVarTable loose("message");
        // The loose table first gets a variable and records, so that the steps that delete or
        // clear have something to remove.
        change(loose, 0);
        change(loose, 1);
        change(loose, step);
        change(copy, step);
        EXPECT_EQ(CurrentBindingEpoch(), epoch) << "a table never in a set";

        if (step == 5)
            continue;  // a table in a set is renamed only by the set
        change(*inSet, step);
        EXPECT_NE(CurrentBindingEpoch(), epoch) << "a table in the set";
        // Taken out of the set, compiled code may still hold its cells.
        std::unique_ptr<CVarTable> removed = set.RemoveTable("subjects");
        ASSERT_TRUE(removed);
        // The epoch is read again, so that the comparison sees just the change made to the removed
        // table.
        epoch = CurrentBindingEpoch();
        // In step 2 the records are already deleted, and deleting again would have nothing to
        // remove, so records are added instead.
        change(*removed, step == 2 ? 1 : step);
        EXPECT_NE(CurrentBindingEpoch(), epoch) << "a table that was in the set";
    }
}
