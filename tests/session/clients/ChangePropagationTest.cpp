/*
 * Tests how one step's recorded table changes become two messages: one for the clients of a
 * treatment, cut down to the tables and variables their screens use, and a full one for the
 * session log. The fixture holds the treatment's tables and a second set of tables that describes
 * what the screens need. Tests change the first set, build the messages without clearing the
 * change record, and compare them as text lines or as stored bytes. The later tests run the whole
 * path with connected clients and an open log, where the log record has to be readable before a
 * client's message goes out.
 */
#include "session/runtime/SessionTestSupport.h"

#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "protocol/TableMessages.h"
#include "session/clients/ChangePropagation.h"

namespace {

// One line per entry: table, operation, the record indices, then per record its variables as
// name=value.
std::vector<std::string> Describe(const CGEMS_PGX_DBModify& message)
{
    // The operation number of an entry is used directly as an index here, so the order of the
    // words must match the operation values; 1 prints as add, 2 as change and 3 as table.
    static const char* const kOperations[] = {"?", "add", "change", "table"};
    std::vector<std::string> lines;
    for (const auto& entry : message.m_modifications) {
        std::string line = entry->m_DB + " " + kOperations[entry->m_operation] + " [";
        for (int i = 0; i < entry->m_recordIndices.GetSize(); ++i)
            line += (i ? "," : "") + std::to_string(entry->m_recordIndices.GetAt(i));
        line += "]";
        const CVarTable& values = entry->m_values;
        // The values are walked by their own record count, not by the index list, because a
        // whole-table entry has values but no indices. It prints as "subjects table [] {Profit=0}
        // {Profit=10}".
        for (int r = 0; r < values.GetRecordCount(); ++r) {
            line += " {";
            for (int c = 0; c < values.GetColumnCount(); ++c)
                line += (c ? " " : "") + values.GetVariableName(c) + "=" +
                        values.GetValueCell(c, r)->GetText();
            line += "}";
        }
        lines.push_back(line);
    }
    return lines;
}

class ChangePropagation : public RunningSessionTest {
public:
    void SetUp() override
    {
        RunningSessionTest::SetUp();
        MakeTables();
    }

    // Runs from SetUp and again before each case of the case table, so it first empties both table
    // sets; otherwise a case would start with the records and changes of the one before it.
    void MakeTables()
    {
        m_values.DeleteAll();
        m_clients.DeleteAll();
        // The treatment's tables: two subjects, a log table and a table no screen shows.
        m_values.AddTable("subjects");
        m_values.AddTable("logfile");
        m_values.AddTable("contracts");
        for (int r = 0; r < 2; ++r) {
            m_values.AddRecord("subjects");
            // Gives record 0 the values Profit=0 Secret=0 and record 1 the values Profit=10
            // Secret=1, which return in the expected whole-table lines.
            Set("subjects", r, "Profit", CValueReal(10 * r));
            Set("subjects", r, "Secret", CValueInt(r));
        }
        m_values.AddRecord("contracts");
        Set("contracts", 0, "Price", CValueReal(3));
        // Building the tables counts as changes too. They are dropped here, so that a test sees
        // only what its own step does.
        m_values.ClearChangeInfo();
        // What the clients' screens use: Profit of "subjects", and "logfile" (never sent).
        m_clients.AddTable("subjects");
        // Secret is left out on purpose: a change of it must still reach the clients as a changed
        // record, but without the value.
        m_clients.FindTable("subjects")->AddVariable("Profit", CValueReal());
        m_clients.AddTable("logfile");
        m_clients.FindTable("logfile")->AddVariable("Text", CValueString());
    }

    void Set(const std::string& table, int record, const std::string& name, const CValue& value)
    {
        // SetVariable writes to the record that the context names, so the context has to be set
        // first.
        m_values.SetContext1(table, record);
        m_values.SetVariable(name, value, 0);
    }

    std::vector<std::string> ForClients() const
    {
        // A null message means there is nothing to send; it becomes a line of its own, so that it
        // cannot be confused with a message that has no entries.
        auto message = MakeChangesForClients(m_values, 4, 2, m_clients);
        return message ? Describe(*message) : std::vector<std::string>{"(nothing)"};
    }
    std::vector<std::string> ForLog() const
    {
        auto message = MakeChangesForGamesafe(m_values, 4, 2);
        return message ? Describe(*message) : std::vector<std::string>{"(nothing)"};
    }

    CMultiVarTable m_values;
    CMultiVarTable m_clients;
};

using Lines = std::vector<std::string>;

TEST_F(ChangePropagation, AStepWithoutChangesSendsAndLogsNothing)
{
    EXPECT_EQ(ForClients(), Lines{"(nothing)"});
    EXPECT_EQ(ForLog(), Lines{"(nothing)"});
}

TEST_F(ChangePropagation, WhatTheClientsGetAndWhatTheLogGets)
{
    // Each step starts from fresh tables. The two lists are the lines expected for the clients and
    // for the log after the same step.
    const struct {
        const char* name;
        std::function<void(ChangePropagation&)> step;
        Lines clients;
        Lines log;
    } cases[] = {
        {"logfile only: logged, not sent",
         [](ChangePropagation& t) {
             t.m_values.AddRecord("logfile");
             t.Set("logfile", 0, "Text", CValueString("x"));
         },
         {"(nothing)"},
         {"logfile add [0] {Text=x}"}},
        {"a table no screen shows: logged, not sent",
         [](ChangePropagation& t) { t.Set("contracts", 0, "Price", CValueReal(4)); },
         {"(nothing)"},
         {"contracts change [0] {Price=4}"}},
        {"a variable no screen uses: its record without values",
         [](ChangePropagation& t) { t.Set("subjects", 1, "Secret", CValueInt(7)); },
         {"subjects change [1] {}"},
         {"subjects change [1] {Secret=7}"}},
        {"appended and changed in one step: one new record with its current values",
         [](ChangePropagation& t) {
             // The new record gets index 2 behind the two existing ones. Its later change adds no
             // change entry, because the add entry already carries the current values; Secret,
             // which the step never sets, is logged as 0.
             const int r = t.m_values.AddRecord("subjects");
             t.Set("subjects", r, "Profit", CValueReal(5));
         },
         {"subjects add [2] {Profit=5}"},
         {"subjects add [2] {Profit=5 Secret=0}"}},
        {"two subjects' rows: one entry with both",
         [](ChangePropagation& t) {
             // Record 1 is changed before record 0, yet the entry lists [0,1]: indices and values
             // come in record order, not in the order of the changes.
             t.Set("subjects", 1, "Profit", CValueReal(11));
             t.Set("subjects", 0, "Profit", CValueReal(12));
         },
         {"subjects change [0,1] {Profit=12} {Profit=11}"},
         {"subjects change [0,1] {Profit=12} {Profit=11}"}},
        {"a table read anew: a whole-table entry",
         [](ChangePropagation& t) { t.m_values.GetChangeInfo().MarkCleared("subjects"); },
         {"subjects table [] {Profit=0} {Profit=10}"},
         {"subjects table [] {Profit=0 Secret=0} {Profit=10 Secret=1}"}},
        {"a record changed, then the table read anew without it: still sent whole",
         [](ChangePropagation& t) {
             // Record 1 no longer exists when the message is made. Its index is dropped, but the
             // change entry stays with an empty list behind the table entry.
             t.Set("subjects", 1, "Profit", CValueReal(7));
             t.m_values.FindTable("subjects")->DeleteAllRecords();
             t.m_values.GetChangeInfo().MarkCleared("subjects");
         },
         {"subjects table []", "subjects change []"},
         {"subjects table []", "subjects change []"}},
        {"tables in the order of their first change, entries table, add, change",
         [](ChangePropagation& t) {
             // "contracts" changed first and so leads the log. Within "subjects" the order of the
             // calls does not matter: the table entry comes first although it was marked last.
             t.Set("contracts", 0, "Price", CValueReal(4));
             t.Set("subjects", 0, "Profit", CValueReal(1));
             t.m_values.AddRecord("subjects");
             t.m_values.GetChangeInfo().MarkCleared("subjects");
         },
         {"subjects table [] {Profit=1} {Profit=10} {Profit=0}", "subjects add [2] {Profit=0}",
          "subjects change [0] {Profit=1}"},
         {"contracts change [0] {Price=4}",
          "subjects table [] {Profit=1 Secret=0} {Profit=10 Secret=1} {Profit=0 Secret=0}",
          "subjects add [2] {Profit=0 Secret=0}", "subjects change [0] {Profit=1}"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTables();
        c.step(*this);
        // Both messages are made from the same change record, which shows that making the first
        // one does not use it up.
        EXPECT_EQ(ForClients(), c.clients);
        EXPECT_EQ(ForLog(), c.log);
    }
}

TEST_F(ChangePropagation, OnTheWireAWholeTableEntryCarriesNoValuesAndAnUnusedVariableNoGroup)
{
    Set("subjects", 1, "Secret", CValueInt(7));
    // The cleared "logfile" must leave no trace in the clients' message, whose entry count below
    // is 1.
    m_values.GetChangeInfo().MarkCleared("logfile");
    auto message = MakeChangesForClients(m_values, 4, 2, m_clients);
    ASSERT_NE(message, nullptr);
    message->time = 9;
    // After the operation come the number of indices, 1, and the index itself, 1. The end marker
    // follows at once, since Secret is not among the screens' variables.
    const Bytes changeEntry =
        Concat({Str("subjects"), I32(DBChangeRecord), I32(1), I32(1), Str("NO MORE VARIABLES")});
    EXPECT_EQ(StoreRecord(*message),
              Record("CGEMS_PGX_DBModify",
                     Concat({BaseFields(9, -1, 4, -2), I32(2), I32(1), changeEntry})));

    m_values.ClearChangeInfo();
    m_values.GetChangeInfo().MarkCleared("subjects");
    message = MakeChangesForGamesafe(m_values, 4, 2);
    ASSERT_NE(message, nullptr);
    message->time = 9;
    // Zero indices and then directly the end marker: the values that Describe prints for a table
    // entry exist in memory only and are not stored.
    const Bytes tableEntry =
        Concat({Str("subjects"), I32(DBChangeTable), I32(0), Str("NO MORE VARIABLES")});
    EXPECT_EQ(StoreRecord(*message),
              Record("CGEMS_PGX_DBModify",
                     Concat({BaseFields(9, -1, 4, -2), I32(2), I32(1), tableEntry})));
}

TEST_F(ChangePropagation, EachStepIsLoggedAndFlushedBeforeTheClientsAreTold)
{
    CGameSafe& log = OpenLog();
    Build({"pc1", "pc2", "pc3"});
    Matcher().GetPlayers().GetAt(0)->SetTreatmentNumber(4);
    Matcher().GetPlayers().GetAt(1)->SetTreatmentNumber(4);
    Matcher().GetPlayers().GetAt(2)->SetTreatmentNumber(5);

    // When a client's message goes out, a second reader of the open log already finds the
    // step's record in it.
    std::vector<int> recordsWhenSent;
    // The hook runs while a message is being sent and reads the log file afresh, so the count
    // shows what had been flushed by that moment.
    m_onSent = [&](const CSentEvent&) {
        int records = 0;
        ReadGameSafe(log.GetPath(), [&](CGameEvent&) { ++records; });
        recordsWhenSent.push_back(records);
    };
    for (int step = 0; step < 3; ++step) {
        Set("subjects", step % 2, "Profit", CValueReal(100 + step));
        LogAndSendChanges(Session(), m_values, 4, 2, m_clients);
        // The change record is not cleared by the sending. Without this line the next step would
        // report the earlier changes again.
        m_values.ClearChangeInfo();
    }
    // A step that changes only "logfile" is logged and sent to nobody.
    m_values.AddRecord("logfile");
    LogAndSendChanges(Session(), m_values, 4, 2, m_clients);
    m_values.ClearChangeInfo();
    // The hook holds references to local variables, so it must not outlive this test body.
    m_onSent = nullptr;

    // Both clients of treatment 4, at each step.
    EXPECT_EQ(recordsWhenSent, (std::vector<int>{1, 1, 2, 2, 3, 3}));
    std::vector<std::string> logged;
    const CGameSafeReadResult result = ReadGameSafe(log.GetPath(), [&](CGameEvent& event) {
        const auto& modify = dynamic_cast<CGEMS_PGX_DBModify&>(event);
        EXPECT_EQ(modify.treatmentNumber, 4);
        EXPECT_EQ(modify.m_period, 2);
        // Each step touches one table in one way, so the first line is the whole message. The last
        // one is "logfile add [0] {}" because this test never gives that table a variable.
        logged.push_back(Describe(modify).at(0));
    });
    EXPECT_EQ(result.m_end, gameSafeComplete);
    EXPECT_EQ(logged, (Lines{"subjects change [0] {Profit=100}", "subjects change [1] {Profit=101}",
                             "subjects change [0] {Profit=102}", "logfile add [0] {}"}));
    // Each client of treatment 4 got each of the three messages, the client of 5 none.
    const Lines three(3, "CGEMS_PGX_DBModify");
    EXPECT_EQ(SentTo(0), three);
    EXPECT_EQ(SentTo(1), three);
    EXPECT_TRUE(SentTo(2).empty());
}

TEST_F(ChangePropagation, WithoutALogNothingIsWrittenAndTheClientsAreStillTold)
{
    Build({"pc1", "pc2"});
    // Only the second client joins treatment 4, so the first one shows that clients outside the
    // treatment are left out.
    Matcher().GetPlayers().GetAt(1)->SetTreatmentNumber(4);
    Set("subjects", 0, "Profit", CValueReal(1));
    LogChanges(Session(), m_values, 4, 2);
    SendChangesToClients(Session(), m_values, 4, 2, m_clients);
    EXPECT_FALSE(Session().GetSessionLog().IsOpen());
    EXPECT_TRUE(SentTo(0).empty());
    ASSERT_EQ(SentTo(1), Lines{"CGEMS_PGX_DBModify"});
    EXPECT_EQ(m_sent[0].event->treatmentNumber, 4);
}

}  // namespace
