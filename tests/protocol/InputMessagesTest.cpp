/*
 * Holds the clients' input messages to a byte layout written out by hand: each sample object is
 * stored and compared with the expected bytes, then those bytes are loaded and stored again. The
 * builders in the unnamed namespace come in pairs, one making an object or table and one giving
 * its bytes, so a change to either needs the same change in its partner. The later tests look at
 * single members after loading, the version limit of one field, copying onto itself, and the text
 * of the dump lines.
 */
#include "MessageTestSupport.h"
#include "calc/values/Value.h"
#include "protocol/InputMessages.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {
using InputMessages = MessageTest;

// Base fields of the fixtures: time 1000, target -1, treatment 5, owner -2.
const Bytes kBase = BaseFields(1000, -1, 5, -2);

// The entered value "abc" of variable v of table t, record 0.
EEXDBModificationArray OneEntry()
{
    EEXDBModificationArray list;
    list.Add(new EEXDBModification("t", "v", 0, std::make_unique<CValueString>("abc")));
    return list;
}
// The names come first behind a two-byte count, then the number of entries in four bytes; the
// empty list below has the same two counts, both zero. The value is stored as a whole record with
// its class name, so the reader can create the right value class.
const Bytes kOneEntry = Concat({{2, 0},
                                Str("t"),
                                Str("v"),
                                I32(1),
                                I32(0),
                                Record("CValueString", Concat({I32(3), Str("abc")})),
                                I32(0),
                                I32(1)});
const Bytes kNoEntries = Concat({{0, 0}, I32(0)});

// Table "rec": int variable price, one record with 12.
CVarTable PriceTable()
{
    // SetValue takes the variable's index first and the record's second. Both the record and the
    // variable must exist before the cell (0, 0) can be set.
    CVarTable table("rec");
    table.AddRecords(1);
    table.AddVariable("price", CValueInt());
    table.SetValue(0, 0, CValueInt(12));
    return table;
}
// The variable carries its initial CValueInt() as a full record, while the cell at the end is only
// the bare number 12.
const Bytes kPriceTable = Concat({{1, 0},
                                  Str("price"),
                                  I32(0),
                                  I32(1),
                                  Record("CValueInt", Concat({I32(2), I32(0)})),
                                  Str("rec"),
                                  I32(1),
                                  I32(12)});

// The caller owns the returned object; the tests hand it straight to m_plotObjects or to a
// unique_ptr.
EEXPlotObjectInput* PlotObject(int32_t id)
{
    auto* object = new EEXPlotObjectInput;
    object->m_elementID = id;
    object->m_contextTables = {"globals", "subjects"};
    object->m_contextRecords = Numbers({0, 3});
    return object;
}
Bytes PlotObjectRecord(int32_t id)
{
    // The two lists are counted differently: the strings behind a two-byte count {2, 0}, the
    // numbers behind a four-byte I32(2). Mixing them up would shift all bytes that follow.
    return Record(
        "EEXPlotObjectInput",
        Concat({I32(id), {2, 0}, Str("globals"), Str("subjects"), I32(2), I32(0), I32(3)}));
}

CGESM_PGX_StageDone* FullStageDone()
{
    // The constructor takes treatment, period and state, here 5, 2 and 15. No owner is passed, yet
    // kBase expects -2.
    auto* e = WithBase(new CGESM_PGX_StageDone(5, 2, 15), 1000, -1, 5);
    e->m_IDsOfAcceptedCheckers = Numbers({4, 6});
    e->m_windowID = 8;
    e->m_buttonID = 9;
    e->m_doUnlockD = 1;
    e->m_modifications = OneEntry();
    return e;
}
// After the base fields, the first I32(2) counts the checkers 4 and 6 and the second is the
// period. The constant is built from kBase and kOneEntry when the program starts, in the order of
// definition, so it must stay below both of them.
const Bytes kFullStageDoneFields =
    Concat({kBase, I32(2), I32(4), I32(6), I32(2), I32(15), I32(8), I32(9), I32(1), kOneEntry});

// A document stream of the version holding the fields as a stage-done record.
std::unique_ptr<CGESM_PGX_StageDone> LoadStageDoneOfVersion(int32_t version, const Bytes& fields)
{
    // The version number leads the stream, ahead of the record. It decides how the record is read,
    // although the archive is constructed with kCurrentVersion: the test for version 39 below
    // relies on this.
    CMemoryStream stream(Concat({I32(version), Record("CGESM_PGX_StageDone", fields)}));
    // The archive keeps working on the stream, so the stream is declared first and destroyed last.
    CVersionArchive ar(&stream, CArchive::load, CVersionArchive::kCurrentVersion);
    return LoadObjectAs<CGESM_PGX_StageDone>(ar);
}
}  // namespace

TEST_F(InputMessages, StoredForms)
{
    // The name serves twice, as the class name in the expected record and as the runtime class the
    // loaded object must report. make returns a new object that the loop takes over.
    struct Case {
        const char* name;
        std::function<EEXObject*()> make;
        Bytes fields;
    };
    const Case cases[] = {
        {"CGESM_PGX_StageDone", [] { return FullStageDone(); }, kFullStageDoneFields},
        // The server's own: box and button -1, no unlock, no values.
        {"CGESM_PGX_StageDone",
         [] { return WithBase(new CGESM_PGX_StageDone(5, 3, 13), 1000, -1, 5); },
         Concat({kBase, I32(0), I32(3), I32(13), I32(-1), I32(-1), I32(0), kNoEntries})},
        {"CGESM_PGX_Contract",
         [] {
             // The members get different values, so two fields written in the wrong order show up.
             // ContractSelecte is stored as the number 2, between the button 21 and the table, and
             // the event time takes eight bytes among four-byte fields.
             auto* e = WithBase(new CGESM_PGX_Contract, 1000, -1, 5);
             e->m_period = 1;
             e->m_state = 13;
             e->m_userTime = 250;
             e->m_eventTime = 12.75;
             e->m_windowID = 20;
             e->m_buttonID = 21;
             e->m_action = ContractSelecte;
             e->m_record = PriceTable();
             e->m_recordIDs = Numbers({2, 5});
             return e;
         },
         Concat({kBase, I32(0), I32(1), I32(13), I32(250), F64(12.75), I32(20), I32(21), I32(2),
                 kPriceTable, I32(2), I32(2), I32(5)})},
        // No plot objects: the count 0.
        {"CGESM_PGX_PlotInput",
         [] {
             auto* e = WithBase(new CGESM_PGX_PlotInput, 1000, -1, 5);
             e->m_state = 13;
             return e;
         },
         Concat({kBase, I32(0), I32(0), I32(13), kNoEntries, I32(0), I32(0)})},
        {"CGESM_PGX_PlotInput",
         [] {
             // Each plot object is a complete record with its own class name, behind the count 2.
             // The unlock flag comes after the last one, so it is read correctly only if both
             // objects consumed exactly their own bytes.
             auto* e = WithBase(new CGESM_PGX_PlotInput, 1000, -1, 5);
             e->m_period = 2;
             e->m_state = 15;
             e->m_modifications = OneEntry();
             e->m_plotObjects.emplace_back(PlotObject(40));
             e->m_plotObjects.emplace_back(PlotObject(41));
             e->m_doUnlock = 1;
             return e;
         },
         Concat({kBase, I32(0), I32(2), I32(15), kOneEntry, I32(2), PlotObjectRecord(40),
                 PlotObjectRecord(41), I32(1)})},
        {"CGESM_PGX_Chat",
         [] {
             // The table is the last field here, with nothing behind it but the end of the record.
             auto* e = WithBase(new CGESM_PGX_Chat, 1000, -1, 5);
             e->m_IDsOfAcceptedCheckers = Numbers({7});
             e->m_period = 1;
             e->m_state = 13;
             e->m_userTime = 99;
             e->m_windowID = 30;
             e->m_entry = PriceTable();
             return e;
         },
         Concat({kBase, I32(1), I32(7), I32(1), I32(13), I32(99), I32(30), kPriceTable})},
        {"EEXPlotObjectInput", [] { return PlotObject(40); },
         Concat({I32(40), {2, 0}, Str("globals"), Str("subjects"), I32(2), I32(0), I32(3)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<EEXObject> object(c.make());
        const Bytes record = Record(c.name, c.fields);
        EXPECT_EQ(StoreRecord(*object), record);
        // Loaded through the base class, so the class name in the record alone decides which class
        // is created.
        auto loaded = LoadRecord<EEXObject>(record);
        ASSERT_NE(loaded, nullptr);
        EXPECT_STREQ(loaded->GetRuntimeClass()->m_lpszClassName, c.name);
        // Storing the loaded object again compares all stored fields at once, without naming them.
        EXPECT_EQ(StoreRecord(*loaded), record);
        // The clone is deep: the original goes first, the clone stays whole.
        std::unique_ptr<EEXObject> clone(object->Clone());
        object.reset();
        EXPECT_EQ(StoreRecord(*clone), record);
        // Only events are tried with shortened records; the plot object, whose bytes have no base
        // fields, is left out by this cast.
        if (dynamic_cast<CGameEvent*>(clone.get()))
            ExpectTruncationsFail(record);
    }
}

// Ties members to their places in the bytes by name, which the comparison of whole records does
// not spell out.
TEST_F(InputMessages, ReadFields)
{
    auto done =
        LoadRecord<CGESM_PGX_StageDone>(Record("CGESM_PGX_StageDone", kFullStageDoneFields));
    EXPECT_EQ(done->m_IDsOfAcceptedCheckers.GetSize(), 2);
    EXPECT_EQ(done->m_period, 2);
    EXPECT_EQ(done->m_state, 15);
    EXPECT_EQ(done->m_windowID, 8);
    EXPECT_EQ(done->m_buttonID, 9);
    EXPECT_EQ(done->m_doUnlockD, 1);
    // Stops the test here if the list is empty, since the next line reaches into entry 0.
    ASSERT_EQ(done->m_modifications.GetSize(), 1);
    EXPECT_EQ(done->m_modifications.GetModification(0)->m_variableText, "v");

    // The event time survives bit for bit.
    for (double t : {12.75, -0.0, std::numeric_limits<double>::denorm_min()}) {
        CGESM_PGX_Contract contract;
        contract.m_eventTime = t;
        auto loaded = LoadRecord<CGESM_PGX_Contract>(StoreRecord(contract));
        // Compares the bytes and not the numbers, because -0.0 == 0.0 is true and a lost sign
        // would go unnoticed. The smallest denormal would show a value flushed to zero on the way.
        EXPECT_EQ(F64(loaded->m_eventTime), F64(t));
    }

    auto plot = LoadRecord<CGESM_PGX_PlotInput>(
        Record("CGESM_PGX_PlotInput", Concat({kBase, I32(0), I32(0), I32(13), kNoEntries, I32(1),
                                              PlotObjectRecord(40), I32(1)})));
    ASSERT_EQ(plot->m_plotObjects.size(), 1u);
    EXPECT_EQ(plot->m_plotObjects[0]->m_elementID, 40);
    EXPECT_EQ(plot->m_plotObjects[0]->m_contextTables,
              (std::vector<std::string>{"globals", "subjects"}));
    EXPECT_EQ(plot->m_plotObjects[0]->m_contextRecords[1], 3);
    EXPECT_EQ(plot->m_doUnlock, 1);

    // Reading an object list deletes the objects held before.
    CGESM_PGX_PlotInput target;
    // Object 1 is there to be replaced: with a count of 0 read, a reader that only appends would
    // leave it in the list.
    target.m_plotObjects.emplace_back(PlotObject(1));
    LoadFields(target, Concat({kBase, I32(0), I32(0), I32(13), kNoEntries, I32(0), I32(0)}));
    EXPECT_TRUE(target.m_plotObjects.empty());
    // A null entry in the list is no plot object.
    EXPECT_EQ(
        CauseOfLoading(target,
                       Concat({kBase, I32(0), I32(0), I32(13), kNoEntries, I32(1), {1}, I32(0)})),
        CArchiveException::badClass);
}

TEST_F(InputMessages, StageDoneReadsTheUnlockFlagFromVersion40On)
{
    // The same fields as kFullStageDoneFields, but without the I32(1) between the button 9 and the
    // entries.
    const Bytes withoutFlag =
        Concat({kBase, I32(2), I32(4), I32(6), I32(2), I32(15), I32(8), I32(9), kOneEntry});
    std::unique_ptr<CGESM_PGX_StageDone> old = LoadStageDoneOfVersion(39, withoutFlag);
    // The flag keeps its default 0. A reader that took it from this stream anyway would eat the
    // first four bytes of the entries, which the checks of the entry below would reveal.
    EXPECT_EQ(old->m_doUnlockD, 0);
    ASSERT_EQ(old->m_modifications.GetSize(), 1);
    EXPECT_EQ(old->m_modifications.GetModification(0)->GetValue()->GetText(), "abc");

    // 40 is the first version with the flag, so together with 39 above both sides of the limit are
    // covered.
    for (int32_t version : {40, CVersionArchive::kCurrentVersion}) {
        std::unique_ptr<CGESM_PGX_StageDone> current =
            LoadStageDoneOfVersion(version, kFullStageDoneFields);
        EXPECT_EQ(current->m_doUnlockD, 1);
        EXPECT_EQ(current->m_modifications.GetSize(), 1);
    }
}

TEST_F(InputMessages, ContractAndPlotObjectCopyFrom)
{
    CGESM_PGX_Contract contract;
    // Set to something other than the usual -2, so that a copy which leaves out the base fields is
    // noticed.
    contract.owner = 3;
    contract.m_IDsOfAcceptedCheckers = Numbers({1});
    contract.m_eventTime = 2.5;
    contract.m_action = ContractNoSelect;
    contract.m_record = PriceTable();
    contract.m_recordIDs = Numbers({4});
    CGESM_PGX_Contract copy;
    copy.CopyFrom(contract);
    // Copying onto itself must change nothing; a CopyFrom that empties its lists before reading
    // the source would lose them here.
    copy.CopyFrom(copy);
    EXPECT_EQ(StoreRecord(copy), StoreRecord(contract));
    EXPECT_EQ(copy.owner, 3);

    std::unique_ptr<EEXPlotObjectInput> object(PlotObject(9));
    EEXPlotObjectInput other;
    other.CopyFrom(*object);
    other.CopyFrom(other);
    // The source is deleted before the comparison, so the copy must hold its own strings and
    // numbers.
    object.reset();
    EXPECT_EQ(
        StoreRecord(other),
        Record("EEXPlotObjectInput",
               Concat({I32(9), {2, 0}, Str("globals"), Str("subjects"), I32(2), I32(0), I32(3)})));
    // Only the class of the result is checked, not which fields it carries.
    std::unique_ptr<EEXObject> noChildren(other.CloneWithoutChildren());
    EXPECT_NE(dynamic_cast<EEXPlotObjectInput*>(noChildren.get()), nullptr);
}

TEST_F(InputMessages, DumpLines)
{
    // The sample holds a modification, but the expected lines have none for it. The state is
    // printed by name, 15 as Stage2, and the checkers share one line, separated by tabs.
    std::unique_ptr<CGESM_PGX_StageDone> done(FullStageDone());
    EXPECT_EQ(OwnDumpLines(*done),
              (std::vector<std::string>{
                  "7\tCGESM_PGX_StageDone\tm_IDsOfAcceptedCheckers\t4\t6",
                  "7\tCGESM_PGX_StageDone\tm_period\t2", "7\tCGESM_PGX_StageDone\tm_state\tStage2",
                  "7\tCGESM_PGX_StageDone\tm_windowID\t8", "7\tCGESM_PGX_StageDone\tm_buttonID\t9",
                  "7\tCGESM_PGX_StageDone\tm_doUnlockD\t1"}));
    // No accepted checkers: the field name and the line end.
    EXPECT_EQ(OwnDumpLines(CGESM_PGX_StageDone(1, 0, 1))[0],
              "7\tCGESM_PGX_StageDone\tm_IDsOfAcceptedCheckers");

    CGESM_PGX_PlotInput plot;
    plot.m_state = 14;
    // Neither the plot object nor the unlock flag has a line: the three lines below are all that
    // is expected.
    plot.m_plotObjects.emplace_back(PlotObject(1));
    EXPECT_EQ(OwnDumpLines(plot),
              (std::vector<std::string>{"7\tCGESM_PGX_PlotInput\tm_IDsOfAcceptedCheckers",
                                        "7\tCGESM_PGX_PlotInput\tm_period\t0",
                                        "7\tCGESM_PGX_PlotInput\tm_state\tDoneStage1"}));

    // The entry is the table's own dump with the line prefix (which puts a tab after it).
    CGESM_PGX_Chat chat;
    chat.m_state = 13;
    chat.m_userTime = 99;
    chat.m_windowID = 30;
    chat.m_entry = PriceTable();
    // The table gives one line with its variable names and then one for its single record.
    std::vector<std::string> expected = {"7\tCGESM_PGX_Chat\tm_IDsOfAcceptedCheckers",
                                         "7\tCGESM_PGX_Chat\tm_period\t0",
                                         "7\tCGESM_PGX_Chat\tm_state\tStage1",
                                         "7\tCGESM_PGX_Chat\tm_userTime\t99",
                                         "7\tCGESM_PGX_Chat\tm_windowID\t30",
                                         "7\tCGESM_PGX_Chat\t\trec\tprice",
                                         "7\tCGESM_PGX_Chat\t\trec\t12"};
    EXPECT_EQ(OwnDumpLines(chat), expected);

    // m_action is left at its default, which the dump must show as ContractMake, the name of
    // action 0.
    CGESM_PGX_Contract contract;
    contract.m_state = 13;
    contract.m_userTime = 5;
    contract.m_eventTime = 12.75;
    contract.m_windowID = 20;
    contract.m_buttonID = 21;
    contract.m_record = PriceTable();
    contract.m_recordIDs = Numbers({2, 5});
    // The checks below pick lines by position: index 4 is the event time and index 7 the action. A
    // new line ahead of them moves both.
    expected = {"7\tCGESM_PGX_Contract\tm_IDsOfAcceptedCheckers",
                "7\tCGESM_PGX_Contract\tm_period\t0",
                "7\tCGESM_PGX_Contract\tm_state\tStage1",
                "7\tCGESM_PGX_Contract\tm_userTime\t5",
                "7\tCGESM_PGX_Contract\tm_eventTime\t12",
                "7\tCGESM_PGX_Contract\tm_windowID\t20",
                "7\tCGESM_PGX_Contract\tm_buttonID\t21",
                "7\tCGESM_PGX_Contract\tm_action\tContractMake",
                "7\tCGESM_PGX_Contract\t\trec\tprice",
                "7\tCGESM_PGX_Contract\t\trec\t12",
                "7\tCGESM_PGX_Contract\tm_recordIDs\t2\t5"};
    EXPECT_EQ(OwnDumpLines(contract), expected);

    // The integer part of the event time, toward zero, for any value a client may send.
    struct TimeCase {
        double time;
        const char* text;
    };
    // -0.5 must give "0" without a minus sign, and 3e9 is above 2147483647, the largest 32-bit
    // integer, so a conversion through int32_t would not do.
    const TimeCase times[] = {{-2.5, "-2"}, {-0.5, "0"}, {3e9, "3000000000"}, {7, "7"}};
    for (const TimeCase& t : times) {
        contract.m_eventTime = t.time;
        EXPECT_EQ(OwnDumpLines(contract)[4],
                  std::string("7\tCGESM_PGX_Contract\tm_eventTime\t") + t.text);
    }
    // NaN has no integer part, so its text is left open; only the number of lines must stay the
    // same.
    contract.m_eventTime = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(OwnDumpLines(contract).size(), expected.size());

    // An action without a name has no line.
    const char* const names[] = {"ContractMake", "ContractNoMake", "ContractSelecte",
                                 "ContractNoSelect"};
    for (int32_t action = 0; action < 4; ++action) {
        contract.m_action = action;
        EXPECT_EQ(OwnDumpLines(contract)[7],
                  std::string("7\tCGESM_PGX_Contract\tm_action\t") + names[action]);
    }
    // The first number past the four names. The dump then has 10 lines in place of 11, and the
    // record IDs move up by one.
    contract.m_action = 4;
    EXPECT_EQ(OwnDumpLines(contract).size(), expected.size() - 1);
}
