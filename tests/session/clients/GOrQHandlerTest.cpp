/*
 * Tests the base handler that treatments and questionnaires build on: its identity and subject
 * entries, window title, state names, answers to bankruptcy questions, logging and replay.
 * Handlers are made directly and joined to the fixture's session where they have to send, log or
 * schedule. Changes to the session tables collect in their change info, which UpdateViews writes
 * to the log as modification events and then clears. ApplyModifications and MergeDatabase go the
 * other way and bring logged events back into the tables.
 */
#include "session/runtime/SessionTestSupport.h"

#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/objects/TreePosition.h"
#include "protocol/InternalEvents.h"
#include "protocol/SessionMessages.h"
#include "protocol/TableMessages.h"
#include "session/files/TreatmentsTable.h"
#include "treatment/params/StateNames.h"

namespace {

// Keeps the title in memory, so that a test can preset it and read what UpdateTitle made of it.
class CTestDocument : public IHandlerDocument {
public:
    std::string GetTitle() const override { return m_title; }
    void SetTitle(const std::string& title) override { m_title = title; }
    std::string m_title;
};

// A handler that runs a fixed number of subjects.
class CFiveSubjects : public CGOrQHandler {
public:
    // The fixed number makes AcceptsNumberOfSubjects strict: 5 passes and 4 does not.
    int GetNumberOfSubjects() const override { return 5; }
};

// Adds nothing to the running session; it only gives these tests their own group name.
class GOrQHandler : public RunningSessionTest {};

TEST_F(GOrQHandler, StartsNotRunningAndClonesItsFields)
{
    // The treatment id is the row plus one: row -1 gives 0 here, and row 6 gives 7 below.
    CGOrQHandler handler;
    EXPECT_EQ(handler.GetId(), -1);
    EXPECT_EQ(handler.GetTreatmentRow(), -1);
    EXPECT_EQ(handler.GetTreatmentId(), 0);
    EXPECT_FALSE(handler.IsRunning());

    CTestDocument document;
    handler.SetDocument(&document);
    handler.SetIds(3, 6);
    // Two subjects allow the entries 0 and 1. An entry not yet set reads 0, and an index outside
    // the range throws on reading as well as on writing.
    handler.SetSubjectCount(2);
    handler.SetSubjectEntry(1, 7);
    EXPECT_TRUE(handler.IsRunning());
    EXPECT_EQ(handler.GetTreatmentId(), 7);
    EXPECT_EQ(handler.GetSubjectEntry(0), 0);
    EXPECT_THROW(handler.SetSubjectEntry(2, 1), CInvalidArgException);
    EXPECT_THROW(handler.GetSubjectEntry(-1), CInvalidArgException);

    // The caller owns the clone. The document is not cloned: both handlers point to the same one.
    std::unique_ptr<CGOrQHandler> copy(static_cast<CGOrQHandler*>(handler.CloneWithoutChildren()));
    EXPECT_EQ(copy->GetId(), 3);
    EXPECT_EQ(copy->GetTreatmentRow(), 6);
    EXPECT_EQ(copy->GetSubjectEntry(1), 7);
    EXPECT_EQ(copy->GetDocument(), &document);

    // Made by name, stored as nothing.
    const CRuntimeClass* byName = ClassRegistry().Lookup("CGOrQHandler");
    // An assertion, because the next line uses the pointer.
    ASSERT_NE(byName, nullptr);
    std::unique_ptr<CObject> made(byName->CreateObject());
    ASSERT_NE(dynamic_cast<CGOrQHandler*>(made.get()), nullptr);
    // The handler holds ids, subject entries and a document by now, and still its record has no
    // content.
    EXPECT_EQ(StoreRecord(handler), Record("CGOrQHandler", {}));
}

// UpdateTitle has to remove the number it added before, or a second call would give "market  === 3
// === 4". With id -1 only the plain title is left.
TEST_F(GOrQHandler, TitleShowsTheRunningTreatmentNumberOnce)
{
    CTestDocument document;
    document.m_title = "market";
    CGOrQHandler handler;
    handler.SetDocument(&document);
    handler.SetId(3);
    handler.UpdateTitle();
    EXPECT_EQ(document.m_title, "market  === 3");
    handler.SetId(4);
    handler.UpdateTitle();
    EXPECT_EQ(document.m_title, "market  === 4");
    handler.SetId(-1);
    handler.UpdateTitle();
    EXPECT_EQ(document.m_title, "market");

    CGOrQHandler withoutDocument;
    withoutDocument.UpdateTitle();  // nothing to update
}

TEST_F(GOrQHandler, StateTextsOfTheBase)
{
    // The base names the states 0 to 12 and 527. All others tried give "----", among them 526 and
    // 528 next to the named one, and 13 and 14, which it leaves unnamed.
    const struct {
        int32_t state;
        const char* text;
    } cases[] = {{0, "NOSTATE"},
                 {1, "Ready"},
                 {2, "Selected"},
                 {3, "Questionnaire"},
                 {4, "Wait"},
                 {5, "BancruptShowupAsk"},
                 {6, "BancruptShowupYes"},
                 {7, "BancruptShowupNo"},
                 {8, "BancruptMoreAsk"},
                 {9, "BancruptMoreYes"},
                 {10, "BancruptMoreNo"},
                 {11, "OutState"},
                 {12, "BeforeStage1"},
                 {13, "----"},
                 {14, "----"},
                 {526, "----"},
                 {527, "MAXBASESTATE"},
                 {528, "----"},
                 {-1, "----"}};
    CGOrQHandler handler;
    for (const auto& c : cases)
        EXPECT_EQ(handler.StateToText(c.state), c.text) << c.state;

    // The way back needs the exact text, including case, and gives 0 for what it does not know,
    // the same value as for "NOSTATE". State 527 does not survive the round trip: its text comes
    // back as 0.
    const struct {
        const char* text;
        int32_t state;
    } back[] = {{"Selected", 2}, {"BeforeStage1", 12}, {"NOSTATE", 0}, {"MAXBASESTATE", 0},
                {"Stage1", 0},   {"selected", 0},      {"", 0}};
    for (const auto& c : back)
        EXPECT_EQ(handler.TextToState(c.text), c.state) << c.text;
}

TEST_F(GOrQHandler, AcceptsAnyNumberOfSubjectsUnlessItFixesOne)
{
    // The base takes any number, even 0; a subclass narrows this by returning a fixed count.
    CGOrQHandler any;
    EXPECT_TRUE(any.AcceptsNumberOfSubjects(5));
    EXPECT_TRUE(any.AcceptsNumberOfSubjects(0));
    CFiveSubjects five;
    EXPECT_TRUE(five.AcceptsNumberOfSubjects(5));
    EXPECT_FALSE(five.AcceptsNumberOfSubjects(4));

    // The base has no objection of its own, so both checks return 1, and its period is 0.
    CTreePosition position;
    EXPECT_EQ(any.Check(position), 1);
    EXPECT_EQ(any.CheckForStart(SessionTables(), position), 1);
    EXPECT_EQ(any.GetPeriod(), 0);
    // Compared by address: the handler works on the session's tables themselves, not on a copy.
    EXPECT_EQ(&any.GetDatabase(), &SessionTables());
}

TEST_F(GOrQHandler, AnswerToABankruptcyQuestionMovesTheClientOn)
{
    // A yes to the show-up question leads to state 9, BancruptMoreYes, just like a yes to the
    // second question, and not to 6. The difference is that it also records the fee as invested. A
    // no gives 7 or 10, depending on the question.
    const struct {
        int32_t showupQuestion;
        int32_t yes;
        int32_t state;
        bool invested;
    } cases[] = {{0, 1, 9, false}, {0, 0, 10, false}, {1, 0, 7, false}, {1, 1, 9, true}};
    for (const auto& c : cases) {
        ResetSession();
        m_sent.clear();
        CMultiVarTable& tables = SessionTables();
        tables.AddTable("clients");
        // One record per client: the player under test has index 1, so its value belongs in record
        // 1.
        tables.AddRecord("clients");
        tables.AddRecord("clients");
        // Creating the table and records counts as a change too; without this the change count
        // checked at the end would include the setup.
        tables.ClearChangeInfo();
        Build({"pc1", "pc2"});
        CPlayer* player = Matcher().GetPlayers().GetAt(1);

        CGESMAnswerBancrupt answer;
        answer.m_showupfeeQuestion = c.showupQuestion;
        answer.m_answerYes = c.yes;
        CGOrQHandler handler;
        handler.JoinSession(Session());
        // The answer to the other question than the one asked changes nothing.
        player->SetState(c.showupQuestion ? stateBancruptMoreAsk : stateBancruptShowupAsk);
        // Drops what the setup recorded, so that m_states holds only what the handler causes.
        ClearStates();
        handler.OnAnswerBancrupt(player, &answer);
        EXPECT_TRUE(m_sent.empty());
        EXPECT_TRUE(m_states.empty());

        // Now the state matches the question answered, and the same answer takes effect.
        player->SetState(c.showupQuestion ? stateBancruptShowupAsk : stateBancruptMoreAsk);
        ClearStates();
        handler.OnAnswerBancrupt(player, &answer);

        // The client first gets the answer and then its new state. The size has to be right before
        // m_sent[1] is read.
        ASSERT_EQ(SentTo(1), (std::vector<std::string>{"CGESMAnswerBancrupt", "CGEXXChangeState"}));
        EXPECT_EQ(static_cast<CGEXXChangeState&>(*m_sent[1].event).newState, c.state);
        EXPECT_EQ(m_states, (std::vector<std::pair<int, int32_t>>{{1, c.state}}));
        EXPECT_EQ(player->GetState(), c.state);
        // The view is empty as long as the cell has no value, which is how a fee never invested is
        // told from one set to 1.
        const CValueView invested =
            tables.FindTable("clients")->GetValueCellByName("ShowUpFeeInvested", 1);
        if (c.invested) {
            ASSERT_TRUE(invested);
            EXPECT_EQ(invested->GetText(), "1");
            // The change is recorded, so that it is logged.
            EXPECT_EQ(tables.GetChangeInfo().GetSize(), 1);
        } else {
            EXPECT_FALSE(invested);
        }
    }
}

TEST_F(GOrQHandler, UpdateViewsLogsTheSessionTablesAndClearsTheirChanges)
{
    // The added table and record are the change that the first UpdateViews has to log.
    CGameSafe& log = OpenLog();
    SessionTables().AddTable("clients");
    SessionTables().AddRecord("clients");
    // A client of the handler's number.
    Build({"pc1"});
    Matcher().GetPlayers().GetAt(0)->SetTreatmentNumber(2);

    CGOrQHandler handler;
    handler.JoinSession(Session());
    handler.SetId(2);
    handler.UpdateViews();
    handler.UpdateViews();  // nothing changed since: nothing more is logged

    std::vector<std::pair<int32_t, int>> records;  // treatment number, entries
    ReadGameSafe(log.GetPath(), [&](CGameEvent& event) {
        // The cast to a reference throws on an event of another type, so the log may hold nothing
        // but modification events.
        auto& modify = dynamic_cast<CGEMS_PGX_DBModify&>(event);
        records.emplace_back(modify.treatmentNumber, modify.GetModificationCount());
    });
    // Adding the table and its record ends up as one event with one entry, under the handler's id
    // 2.
    EXPECT_EQ(records, (std::vector<std::pair<int32_t, int>>{{2, 1}}));
    EXPECT_EQ(SessionTables().GetChangeInfo().GetSize(), 0);
    // The windows are refreshed on both calls, even though the second one had nothing to log.
    EXPECT_EQ(m_windows.m_windowUpdates, (std::vector<CGOrQHandler*>{&handler, &handler}));
    // The base handler's clients are told nothing.
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(GOrQHandler, PostScheduleTicksTheSchedulerAndOnEndedEndsTheTreatmentsRow)
{
    CGOrQHandler handler;
    handler.JoinSession(Session());
    // The scheduler's tick ends with the session-level table windows refreshed.
    handler.PostSchedule();
    EXPECT_EQ(m_windows.m_windowUpdates, std::vector<CGOrQHandler*>{nullptr});

    // The treatments table needs to exist before a row can be appended and its end time read.
    Session().CreateSessionTables();
    CTreatmentsTable& treatments = Session().GetScheduler().GetTreatmentsTable();
    const int row = treatments.AppendRow();
    // The row ties the handler to its line in the table; OnEnded puts the end time there.
    handler.SetIds(3, row);
    EXPECT_TRUE(treatments.GetEndTimeString(row).empty());
    handler.OnEnded();
    EXPECT_FALSE(treatments.GetEndTimeString(row).empty());
}

// A table "t" with a real "x" and a string "s".
CVarTable ValuesTable(std::initializer_list<std::pair<double, const char*>> rows)
{
    // The records keep the order given. In a modification event, record k here holds the values
    // for the k-th index of its list.
    CVarTable table("t");
    table.AddVariable("x", CValueReal());
    table.AddVariable("s", CValueString());
    for (const auto& row : rows) {
        const int r = table.AddRecord();
        table.SetValueByName("x", r, CValueReal(row.first));
        table.SetValueByName("s", r, CValueString(row.second));
    }
    return table;
}

std::string Cell(const CMultiVarTable& tables, const char* variable, int record)
{
    // The table "t" has to exist. A cell without a value reads "(none)", which keeps it apart from
    // an empty string.
    const CValueView cell = tables.FindTable("t")->GetValueCellByName(variable, record);
    return cell ? cell->GetText() : "(none)";
}

TEST_F(GOrQHandler, ReplayAppliesChangeListsAndWholeTableSets)
{
    // The table starts with one record and no variables, so replay has to bring in the columns "x"
    // and "s" as well.
    CMultiVarTable& tables = SessionTables();
    tables.AddTable("t");
    tables.AddRecord("t");
    CGOrQHandler handler;

    CLongArray added;
    added.Add(0);
    added.Add(1);
    added.Add(3);  // a record lost from the log in between: the gap is filled
    const CVarTable three = ValuesTable({{1, "a"}, {2, "b"}, {4, "d"}});
    // Values go by position in the list: 1 and "a" to record 0, 2 and "b" to record 1, 4 and "d"
    // to record 3. Record 2 only fills the gap, which makes four records.
    CGEMS_PGX_DBModify add(1, 0, DBAddRecord, "t", added, three);
    // An entry for an unknown table is passed over and does not create it.
    add.AddModification(0, DBAddRecord, "missing", added, three);
    handler.ApplyModifications(add);
    ASSERT_EQ(tables.FindTable("t")->GetRecordCount(), 4);
    EXPECT_EQ(Cell(tables, "x", 1), "2");
    EXPECT_EQ(Cell(tables, "s", 3), "d");
    EXPECT_EQ(tables.FindTable("missing"), nullptr);

    CLongArray changed;
    changed.Add(1);
    changed.Add(9);   // no such record: passed over
    changed.Add(-5);  // no record at all
    // Only index 1 exists, so it takes the first row with 7. A change, unlike an add, makes no new
    // records, and the count stays at 4.
    CGEMS_PGX_DBModify change(1, 0, DBChangeRecord, "t", changed,
                              ValuesTable({{7, "g"}, {8, "h"}, {9, "i"}}));
    handler.ApplyModifications(change);
    EXPECT_EQ(Cell(tables, "x", 1), "7");
    EXPECT_EQ(tables.FindTable("t")->GetRecordCount(), 4);

    CLongArray far;
    // This index is over a billion while the table has four records. Such a gap is not filled, and
    // the entry has no effect on the count.
    far.Add(1 << 30);  // a damaged index cannot make the table grow without bound
    handler.ApplyModifications(
        CGEMS_PGX_DBModify(1, 0, DBAddRecord, "t", far, ValuesTable({{1, "a"}})));
    EXPECT_EQ(tables.FindTable("t")->GetRecordCount(), 4);

    // A whole-table entry empties the table first.
    handler.ApplyModifications(
        CGEMS_PGX_DBModify(1, 0, DBChangeTable, "t", CLongArray(), CVarTable("t")));
    EXPECT_EQ(tables.FindTable("t")->GetRecordCount(), 0);

    // The session has "t" but not "other". The merge goes by the tables that exist and leaves out
    // the rest.
    CMultiVarTable set;
    auto t = std::make_unique<CVarTable>(ValuesTable({{5, "e"}}));
    auto other = std::make_unique<CVarTable>("other");
    set.InsertTable("t", t);
    set.InsertTable("other", other);
    CGEMS_PGX_DBReplace replace(1, 0, set);
    handler.MergeDatabase(replace);
    // The table was empty before the merge, so its one record comes from the set.
    ASSERT_EQ(tables.FindTable("t")->GetRecordCount(), 1);
    EXPECT_EQ(Cell(tables, "s", 0), "e");
    EXPECT_EQ(tables.FindTable("other"), nullptr);
}

}  // namespace
