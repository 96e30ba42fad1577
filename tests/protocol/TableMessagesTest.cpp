/*
 * Checks the two messages that carry table data: CGEMS_PGX_DBModify, a list of changes to named
 * tables, and CGEMS_PGX_DBReplace, a whole set of tables. A change has two stored forms, a compact
 * one grouped by value type that is used inside the message, and a plain one written by
 * CDBModification itself. AllTypesTable() and AllTypesEntry() describe the same data as a table
 * and as compact bytes and must stay in step. Further tests cover ownership of the carried tables,
 * the dumps, and damaged records, which must end in an archive error.
 */
#include "MessageTestSupport.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/Value.h"
#include "protocol/TableMessages.h"

namespace {
using TableMessages = MessageTest;

// Two records; the columns, in this order: c colour, s string, r1 real, i int, b boolean,
// r2 real.
CVarTable AllTypesTable()
{
    CVarTable t("t");
    // The records exist before the columns are added, so each new column gets a cell for both.
    // Cells not set below keep their column's default: s is empty in the second record, i is 0 and
    // r2 is 0 in the first, b is false in the second.
    t.AddRecords(2);
    const int c = t.AddVariable("c", CValueColor());
    const int s = t.AddVariable("s", CValueString());
    const int r1 = t.AddVariable("r1", CValueReal());
    const int i = t.AddVariable("i", CValueInt());
    const int b = t.AddVariable("b", CValueBoolean());
    const int r2 = t.AddVariable("r2", CValueReal());
    t.SetValue(c, 0, CValueColor(0x00FF00));
    t.SetValue(c, 1, CValueColor(5));
    t.SetValue(s, 0, CValueString("x"));
    t.SetValue(r1, 0, CValueReal(1.5));
    t.SetValue(r1, 1, CValueReal(-2));
    t.SetValue(i, 1, CValueInt(7));
    t.SetValue(b, 0, CValueBoolean(true));
    t.SetValue(r2, 1, CValueReal(0.25));
    return t;
}

// The modification form of AllTypesTable at the records 0 and 3.
Bytes AllTypesEntry()
{
    // After the table name, the operation and the counted record indices come the groups, in the
    // order REAL, INT, STRING, BOOLEAN, COLOR and not in that of the columns. A group is its type
    // name, a 16-bit number of variables, their names, and then the values variable by variable:
    // r1 gives 1.5 and -2, then r2 gives 0 and 0.25. The number of values per variable is not
    // stored, since it equals the number of indices. A closing text ends the groups.
    return Concat({Str("t"),      I32(DBChangeRecord),
                   I32(2),        I32(0),
                   I32(3),        Str("REAL"),
                   {2, 0},        Str("r1"),
                   Str("r2"),     F64(1.5),
                   F64(-2),       F64(0),
                   F64(0.25),     Str("INT"),
                   {1, 0},        Str("i"),
                   I32(0),        I32(7),
                   Str("STRING"), {1, 0},
                   Str("s"),      Str("x"),
                   Str(""),       Str("BOOLEAN"),
                   {1, 0},        Str("b"),
                   I32(1),        I32(0),
                   Str("COLOR"),  {1, 0},
                   Str("c"),      I32(0x00FF00),
                   I32(5),        Str("NO MORE VARIABLES")});
}

std::string ValueText(const CVarTable& table, const std::string& name, int record)
{
    // A missing cell becomes a readable text, so a lost column shows up as a failed comparison and
    // not as a crash.
    const CValueView v = table.GetValueCellByName(name, record);
    return v ? v->GetText() : "<missing>";
}

Bytes SerializedFields(EEXObject& object)
{
    // Writes the fields straight into the stream, without the class name that a whole record
    // begins with.
    CMemoryStream stream;
    CVersionArchive ar(&stream, CArchive::store, 0);
    object.Serialize(ar);
    // Closed before the bytes are taken, so nothing is left waiting in the archive.
    ar.Close();
    return stream.Data();
}
}  // namespace

TEST_F(TableMessages, ModifyStoresEachEntryInTheModificationForm)
{
    // The two rows of the table belong to the records 0 and 3 in this order, so row 1 holds the
    // new values of record 3.
    CGEMS_PGX_DBModify message(6, 4, DBChangeRecord, "t", Numbers({0, 3}), AllTypesTable());
    message.time = 9;
    // The message adds its period, 4, and the number of entries, 1, in front of the entry.
    const Bytes record = Record(
        "CGEMS_PGX_DBModify", Concat({BaseFields(9, -1, 6, -2), I32(4), I32(1), AllTypesEntry()}));
    EXPECT_EQ(StoreRecord(message), record);

    auto loaded = LoadRecord<CGEMS_PGX_DBModify>(record);
    ASSERT_EQ(loaded->GetModificationCount(), 1);
    const CDBModification& entry = *loaded->GetModification(0);
    EXPECT_EQ(entry.m_DB, "t");
    EXPECT_TRUE(entry.IsOperation(DBChangeRecord));
    ASSERT_EQ(entry.m_recordIndices.GetSize(), 2);
    EXPECT_EQ(entry.m_recordIndices[1], 3);
    EXPECT_EQ(entry.m_values.GetRecordCount(), 2);
    // The table is rebuilt group by group, so the columns come back in the order of the groups and
    // not in the original one, c, s, r1, i, b, r2. Code that reads a loaded entry has to find
    // columns by name.
    EXPECT_EQ(entry.m_values.GetVariableNames(),
              (std::vector<std::string>{"r1", "r2", "i", "s", "b", "c"}));
    EXPECT_EQ(ValueText(entry.m_values, "r1", 1), "-2");
    EXPECT_EQ(ValueText(entry.m_values, "s", 0), "x");
    // The type is restored from the group a variable was in, so a boolean stored as the number 1
    // does not come back as an integer.
    EXPECT_EQ(entry.m_values.GetValueCellByName("b", 0)->GetType(), kTypeBoolean);
    EXPECT_EQ(entry.m_values.GetValueCellByName("c", 1)->As<CValueColor>()->GetValue(), 5);
    // The changed column order makes no difference to the bytes, because storing groups the
    // columns the same way again.
    EXPECT_EQ(StoreRecord(*loaded), record);
}

TEST_F(TableMessages, ModifyEdgeForms)
{
    // No entries: the period and the count 0.
    CGEMS_PGX_DBModify empty(1, 2);
    empty.time = 0;
    const Bytes emptyRecord =
        Record("CGEMS_PGX_DBModify", Concat({BaseFields(0, -1, 1, -2), I32(2), I32(0)}));
    EXPECT_EQ(StoreRecord(empty), emptyRecord);
    EXPECT_EQ(LoadRecord<CGEMS_PGX_DBModify>(emptyRecord)->GetModificationCount(), 0);

    // A whole-table entry carries no values; an entry of string variables one group only;
    // array elements travel as their own names.
    CVarTable whole = AllTypesTable();
    CVarTable strings("u");
    strings.AddRecords(1);
    // Adds the column name, with an empty string as its default, and sets its first cell in one
    // step.
    strings.SetValueOrAdd("name", 0, CValueString("ab"), CValueString());
    CVarTable arrays("a");
    arrays.AddRecords(1);
    // Defines the elements 1 to 3 in steps of 1. They are stored as the three integer variables
    // x[1], x[2] and x[3], with nothing in the record to mark them as an array.
    arrays.DefineArray("x", 1, 3, 1, CValueInt(0));

    // The message has period 5, while the entries below are added with 9. The entry form has no
    // place for a period, so the 9 is not stored.
    CGEMS_PGX_DBModify message(1, 5);
    message.AddModification(9, DBChangeTable, "t", CLongArray(), whole);
    message.AddModification(9, DBAddRecord, "u", Numbers({4}), strings);
    message.AddModification(9, DBChangeRecord, "a", Numbers({0}), arrays);
    message.time = 0;
    // The first entry was given a filled table, yet it stores an index count of 0 and goes
    // straight to the closing text. The other two hold one group each, since types without
    // variables are left out entirely.
    const Bytes record = Record("CGEMS_PGX_DBModify", Concat({BaseFields(0, -1, 1, -2),
                                                              I32(5),
                                                              I32(3),
                                                              Str("t"),
                                                              I32(DBChangeTable),
                                                              I32(0),
                                                              Str("NO MORE VARIABLES"),
                                                              Str("u"),
                                                              I32(DBAddRecord),
                                                              I32(1),
                                                              I32(4),
                                                              Str("STRING"),
                                                              {1, 0},
                                                              Str("name"),
                                                              Str("ab"),
                                                              Str("NO MORE VARIABLES"),
                                                              Str("a"),
                                                              I32(DBChangeRecord),
                                                              I32(1),
                                                              I32(0),
                                                              Str("INT"),
                                                              {3, 0},
                                                              Str("x[1]"),
                                                              Str("x[2]"),
                                                              Str("x[3]"),
                                                              I32(0),
                                                              I32(0),
                                                              I32(0),
                                                              Str("NO MORE VARIABLES")}));
    EXPECT_EQ(StoreRecord(message), record);

    auto loaded = LoadRecord<CGEMS_PGX_DBModify>(record);
    ASSERT_EQ(loaded->GetModificationCount(), 3);
    // The loaded entry therefore tells which table was changed, but has neither records nor
    // variables to show for it.
    const CDBModification& table = *loaded->GetModification(0);
    EXPECT_EQ(table.m_recordIndices.GetSize(), 0);
    EXPECT_EQ(table.m_values.GetRecordCount(), 0);
    EXPECT_TRUE(table.m_values.HasNoVariables());
    // Every entry carries the message's period.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(loaded->GetModification(i)->m_period, 5);
    // Shows that reading the empty first entry stopped at the right byte, so that the next one
    // starts where it should.
    EXPECT_EQ(ValueText(loaded->GetModification(1)->m_values, "name", 0), "ab");
}

TEST_F(TableMessages, ModifyRefusesAnEntryWhoseTableDoesNotMatchItsRecordList)
{
    // Three record indices against a table of two rows. The constructor accepts this, and the
    // mismatch is reported when the message is stored.
    CGEMS_PGX_DBModify message(1, 0, DBChangeRecord, "t", Numbers({0, 1, 2}), AllTypesTable());
    CMemoryStream stream;
    CVersionArchive ar(&stream, CArchive::store, 0);
    EXPECT_THROW(message.Serialize(ar), CInvalidArgException);
    ar.Close();
    // The check has to come before the first write: an empty stream means that no half-written
    // message is left behind.
    EXPECT_TRUE(stream.Data().empty());
}

TEST_F(TableMessages, ModifyCloneIsDeep)
{
    auto message = std::make_unique<CGEMS_PGX_DBModify>(6, 4, DBChangeRecord, "t", Numbers({0, 3}),
                                                        AllTypesTable());
    message->owner = 3;
    // Set to something other than the usual 0, so that a clone which merely starts with defaults
    // would be noticed.
    message->m_transient = 1;
    std::unique_ptr<CGEMS_PGX_DBModify> clone(message->Clone());
    // Compared by itself because the stored bytes don't contain this flag.
    EXPECT_EQ(clone->m_transient, 1);
    EXPECT_EQ(StoreRecord(*clone), StoreRecord(*message));
    EXPECT_NE(clone->GetModification(0), message->GetModification(0));
    // Deleting the original first would expose a clone that still used its entries.
    message.reset();
    EXPECT_EQ(ValueText(clone->GetModification(0)->m_values, "r2", 1), "0.25");

    // Copying a message onto itself must not clear the list before it has been read; the one entry
    // has to survive.
    clone->CopyFrom(*clone);
    EXPECT_EQ(clone->GetModificationCount(), 1);
}

TEST_F(TableMessages, ModificationPlainFormAndOperations)
{
    // Stored directly and not through a message, the entry uses its plain form, which is what the
    // next lines take apart.
    CDBModification entry(3, DBAddRecord, "t", Numbers({0, 3}), AllTypesTable());
    CVarTable values = AllTypesTable();

    CMemoryStream stream;
    {
        CVersionArchive ar(&stream, CArchive::store, 0);
        entry.Serialize(ar);
        ar.Close();
    }
    const Bytes plain = stream.Data();
    // Here the period comes first and the operation stands before the table name, while the
    // compact form starts with the name and has no period.
    const Bytes head = Concat({I32(3), I32(DBAddRecord), Str("t"), I32(2), I32(0), I32(3)});
    EXPECT_EQ(Bytes(plain.begin(), plain.begin() + std::ptrdiff_t(head.size())), head);
    // The rest is the table's own stored form, with its columns in their original order and no
    // grouping by type.
    EXPECT_EQ(Bytes(plain.begin() + std::ptrdiff_t(head.size()), plain.end()),
              SerializedFields(values));

    CDBModification back;
    CMemoryStream in(plain);
    CVersionArchive ar(&in, CArchive::load, 0);
    // Unlike in the compact form, the period 3 comes back from the entry itself.
    back.Serialize(ar);
    EXPECT_EQ(back.m_period, 3);
    EXPECT_EQ(back.m_DB, "t");
    EXPECT_EQ(ValueText(back.m_values, "c", 1), ValueText(entry.m_values, "c", 1));

    // Asked with the number 2, so this also fixes the number of DBChangeRecord, which stored
    // records depend on.
    for (int32_t code : {DBAddRecord, DBChangeRecord, DBChangeTable})
        EXPECT_EQ(CDBModification(0, code, "t", CLongArray(), CVarTable()).IsOperation(2),
                  code == DBChangeRecord);
    // Type numbers run from 1 to 5. A number next to that range gives an empty name and no error.
    EXPECT_EQ(DBValueTypeName(0), "");
    EXPECT_EQ(DBValueTypeName(6), "");
    EXPECT_EQ(DBValueTypeName(-1), "");
    EXPECT_EQ(DBValueTypeName(5), "COLOR");
}

TEST_F(TableMessages, ModifyDump)
{
    CVarTable table("t");
    table.AddRecords(2);
    const int v = table.AddVariable("v", CValueInt());
    table.SetValue(v, 0, CValueInt(5));
    table.SetValue(v, 1, CValueInt(6));
    // The message's period is 8 but the entries are added with 1, and the dump shows the 1 of each
    // entry.
    CGEMS_PGX_DBModify message(2, 8);
    message.AddModification(1, DBChangeRecord, "t", Numbers({0, 3}), table);
    // The operation 7 has no name, so its entry prints no m_operation line. With an empty table,
    // the heading is left with the index column alone.
    message.AddModification(1, 7, "w", CLongArray(), CVarTable());
    // A whole table without an index list shows its records under their own indices.
    message.AddModification(1, DBChangeTable, "t", CLongArray(), table);
    const std::string p = "7\tCGEMS_PGX_DBModify\t";
    // Indices are printed one higher than they are stored: the records 0 and 3 appear as 1 and 4.
    // The last entry has no list, so its two rows count up as 1 and 2.
    EXPECT_EQ(OwnDumpLines(message),
              (std::vector<std::string>{p + "m_period\t1", p + "m_operation\tDBChangeRecord",
                                        p + "m_DB\tt", p + "t\tOneBasedIndex\tv", p + "t\t1\t5",
                                        p + "t\t4\t6", p + "m_period\t1", p + "m_DB\tw",
                                        p + "w\tOneBasedIndex", p + "m_period\t1",
                                        p + "m_operation\tDBChangeTable", p + "m_DB\tt",
                                        p + "t\tOneBasedIndex\tv", p + "t\t1\t5", p + "t\t2\t6"}));
}

TEST_F(TableMessages, ReplaceCarriesItsOwnCopyOfTheSet)
{
    CMultiVarTable tables(3);
    tables.AddTable("globals");
    tables.AddRecord("globals");
    // A set with one table, one record and one real value keeps the expected dump short.
    tables.GetTable(0)->SetValueOrAdd("g", 0, CValueReal(2.5), CValueReal());

    auto message = std::make_unique<CGEMS_PGX_DBReplace>(4, 2, tables);
    message->time = 1;
    // The set passed by reference stays with the test, so the message must hold another one.
    EXPECT_NE(message->m_database.get(), &tables);
    // The set follows the period in place, without a class name of its own.
    const Bytes record =
        Record("CGEMS_PGX_DBReplace",
               Concat({BaseFields(1, -1, 4, -2), I32(2), SerializedFields(tables)}));
    EXPECT_EQ(StoreRecord(*message), record);

    auto loaded = LoadRecord<CGEMS_PGX_DBReplace>(record);
    ASSERT_NE(loaded->m_database, nullptr);
    EXPECT_EQ(loaded->m_period, 2);
    EXPECT_EQ(StoreRecord(*loaded), record);

    const std::string p = "7\tCGEMS_PGX_DBReplace\t";
    // The lines of the set have a tab where other dumps print a field name: first the table, then
    // its column names, then one line for each record.
    EXPECT_EQ(OwnDumpLines(*message),
              (std::vector<std::string>{p + "m_period\t2", p + "\tTABLE\tglobals",
                                        p + "\tglobals\tg", p + "\tglobals\t2.5"}));

    // A clone and its original can be deleted in either order.
    std::unique_ptr<CGEMS_PGX_DBReplace> clone(message->Clone());
    EXPECT_NE(clone->m_database, message->m_database);
    // The record was built beforehand, so the clone can be checked after the original is gone. The
    // next step repeats this one level down, with a clone of the clone.
    message.reset();
    EXPECT_EQ(StoreRecord(*clone), record);
    std::unique_ptr<CGEMS_PGX_DBReplace> second(clone->Clone());
    clone.reset();
    EXPECT_EQ(StoreRecord(*second), record);
}

TEST_F(TableMessages, ReplaceThatTakesTheSetStoresWhatACopyStores)
{
    // A set as a questionnaire sends it: tables merged from others, a context on a record.
    CMultiVarTable source(2);
    source.AddTable("globals");
    source.AddRecord("globals");
    source.AddTable("subjects");
    source.AddRecord("subjects");
    source.AddRecord("subjects");
    // Table 1 is subjects, and the value goes into its second record; the first keeps the default
    // 0.
    source.GetTable(1)->SetValueOrAdd("Profit", 1, CValueReal(7.25), CValueReal());
    CMultiVarTable structure(2);
    structure.AddTable("globals");
    structure.AddTable("subjects");
    auto tables = std::make_unique<CMultiVarTable>();
    tables->MergeTables(structure, source);
    // The context points at the first record of globals and the second of subjects. It is part of
    // what a copy of the set must carry over for the two messages to store the same bytes.
    tables->SetContext2("globals", 0, "subjects", 1);

    // Built first, because the set belongs to the other message after the move below.
    CGEMS_PGX_DBReplace copied(4, 2, *tables);
    // Remembers the address, as the unique_ptr is empty after the move.
    const CMultiVarTable* set = tables.get();
    CGEMS_PGX_DBReplace taken(4, 2, std::move(tables));
    // The same address shows that the set was handed over and not copied.
    EXPECT_EQ(taken.m_database.get(), set);
    // The time is stored in the record, so it has to be equal for the comparison to be about the
    // sets.
    copied.time = taken.time = 1;
    EXPECT_EQ(StoreRecord(taken), StoreRecord(copied));
    // An empty pointer is refused at construction, so a message built this way has a set to store.
    EXPECT_THROW(CGEMS_PGX_DBReplace(4, 2, std::unique_ptr<CMultiVarTable>()),
                 CInvalidArgException);
}

TEST_F(TableMessages, DamagedRecordsEndInAnArchiveError)
{
    CGEMS_PGX_DBModify message(6, 4, DBChangeRecord, "t", Numbers({0, 3}), AllTypesTable());
    // The two table rows and five groups put cuts inside names, counts, numbers and the closing
    // text.
    ExpectTruncationsFail(StoreRecord(message));

    CMultiVarTable tables(1);
    tables.AddTable("globals");
    tables.AddRecord("globals");
    ExpectTruncationsFail(StoreRecord(CGEMS_PGX_DBReplace(1, 0, tables)));

    // A value group of a type name none of the five, and an absurd record count.
    const Bytes unknownType = Record("CGEMS_PGX_DBModify", Concat({BaseFields(0, -1, 1, -2),
                                                                   I32(0),
                                                                   I32(1),
                                                                   Str("t"),
                                                                   I32(1),
                                                                   I32(1),
                                                                   I32(0),
                                                                   Str("REALS"),
                                                                   {1, 0},
                                                                   Str("r"),
                                                                   F64(1),
                                                                   Str("NO MORE VARIABLES")}));
    EXPECT_THROW(LoadRecord<CGEMS_PGX_DBModify>(unknownType), CArchiveException);
    // Announces 2147483647 indices and then ends. The reader must answer with an archive error; an
    // exception from a failed attempt to reserve that much memory would not pass.
    const Bytes hugeList = Record(
        "CGEMS_PGX_DBModify",
        Concat({BaseFields(0, -1, 1, -2), I32(0), I32(1), Str("t"), I32(1), I32(0x7FFFFFFF)}));
    EXPECT_THROW(LoadRecord<CGEMS_PGX_DBModify>(hugeList), CArchiveException);
    // A negative number of entries has to be refused and not be taken for an empty list.
    const Bytes negativeCount =
        Record("CGEMS_PGX_DBModify", Concat({BaseFields(0, -1, 1, -2), I32(0), I32(-1)}));
    EXPECT_THROW(LoadRecord<CGEMS_PGX_DBModify>(negativeCount), CArchiveException);
}

TEST_F(TableMessages, TableMessagesUseTheBaseDispatchAndPriority)
{
    // The handler notes each operation it receives, so an empty list shows that neither message
    // reaches one.
    CRecordingHandler handler;
    CGEMS_PGX_DBModify modify(1, 0);
    CGEMS_PGX_DBReplace replace(1, 0, CMultiVarTable(1));
    modify.Dispatch(handler);
    replace.Dispatch(handler);
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_EQ(modify.GetPriority(), 0);
    EXPECT_EQ(replace.GetPriority(), 0);
}
