// A running treatment brought back after a crash: the replayed table sets land in the game's,
// the "OLD" and the session's tables, the period that was running goes on with its repetition's
// numbering and its stage entries; and the programs a treatment asked to run later.

#include "GameTestSupport.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/lang/statements/CalcProgram.h"
#include "protocol/TableMessages.h"
#include "session/events/LaterEvents.h"

#include <gtest/gtest.h>

namespace {

// Two stages; the first one's screen shows "Period" and "Profit", so that the clients' tables
// have them.
constexpr const char* kTwoStages =
    "\tstage \"First\"{\n\t\ttimeout = 30;\n\t\tscreen action{\n\t\t\tstandardbox \"B\"{\n"
    "\t\t\t\titem{\n\t\t\t\t\tlabel = \"<>Period <Period|1> Profit <Profit|1>\";\n"
    "\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n\tstage \"Second\"{\n\t\ttimeout = 20;\n\t}\n";
constexpr const char* kPoolTable = "\t\ttable pool{\n\t\t\tlifetime = SESSION;\n\t\t}\n";

class GameRestoreTest : public GameTest {
public:
    // The restore's start of a game of two stages: the first period's tables, nothing sent.
    void Restore(int subjects, int practice, int actual, const std::string& background = "")
    {
        StartGameOf(TreatmentText(subjects, practice, actual, background, kTwoStages), subjects);
        m_game->Start();
    }
    // A replace message of the period holding one table: the name, "V" = value in record 0.
    static std::unique_ptr<CGEMS_PGX_DBReplace> ReplaceOf(int32_t period, const std::string& name,
                                                          double value)
    {
        CMultiVarTable set(1);
        set.AddTable(name);
        set.AddRecord(name);
        set.SetContext1(name, 0);
        set.SetVariable("V", CValueReal(value), 0);
        return std::make_unique<CGEMS_PGX_DBReplace>(1, period, set);
    }
    // "V" of record 0 of a table of a set, "(none)" when missing.
    static std::string V(const CMultiVarTable& tables, const std::string& name)
    {
        const CVarTable* table = tables.FindTable(name);
        if (!table || table->GetRecordCount() == 0)
            return "(none)";
        const CValueView cell = table->GetValueCellByName("V", 0);
        return cell ? cell->GetText() : "(none)";
    }
};

struct CMergeCase {
    const char* table;      // the table of the replace message
    const char* inGame;     // "V" in the game's table of that name afterwards
    const char* inSession;  // "V" in the session's table of that name afterwards
};

TEST_F(GameRestoreTest, AReplayedTableSetLandsInTheGameTheOldTablesOrTheSession)
{
    const std::vector<CMergeCase> cases = {
        // A table of the game takes the message's table whole.
        {"globals", "4", "(none)"},
        // A table of the period before, beside its base table, is entered into the game.
        {"OLDsubjects", "4", "(none)"},
        // An "OLD" table without its base table is passed over.
        {"OLDnothing", "(none)", "(none)"},
        // A session table that the game holds: the session's own object.
        {"pool", "4", "4"},
        // A session table that the game does not hold.
        {"sessiononly", "(none)", "4"},
        // Neither the game's nor the session's.
        {"unknown", "(none)", "(none)"},
    };
    Restore(2, 0, 3, kPoolTable);
    CMultiVarTable& session = SessionTables();
    session.AddTable("sessiononly");
    session.AddRecord("sessiononly");
    int32_t period = 0;
    for (const CMergeCase& c : cases) {
        m_game->MergeDatabase(*ReplaceOf(++period, c.table, 4));
        EXPECT_EQ(V(m_game->GetDatabase(), c.table), c.inGame) << c.table;
        EXPECT_EQ(V(session, c.table), c.inSession) << c.table;
        // The period of the message is the game's.
        EXPECT_EQ(m_game->GetPeriod(), period) << c.table;
    }
}

TEST_F(GameRestoreTest, AReplayedTableReplacesTheWholeTable)
{
    Restore(2, 0, 3);
    // Two subjects' records become the message's one record.
    m_game->MergeDatabase(*ReplaceOf(0, "subjects", 9));
    EXPECT_EQ(m_game->GetDatabase().FindTable("subjects")->GetRecordCount(), 1);
    EXPECT_EQ(Cell("subjects", "V"), "9");
    EXPECT_EQ(Cell("subjects", "Period"), "(none)");
    // A message without tables (a failed load) changes only the period.
    CGEMS_PGX_DBReplace empty;
    empty.m_period = 1;
    m_game->MergeDatabase(empty);
    EXPECT_EQ(m_game->GetPeriod(), 1);
}

TEST_F(GameRestoreTest, TheSecondPassOfARepetitionGoesOnWithItsPeriodNumbers)
{
    // 3 practice and 5 actual periods, restored in the fifth period (index 4) of pass 2.
    Restore(2, 3, 5);
    CMultiVarTable logged(1);
    logged.Copy(m_game->GetDatabase());
    logged.SetContext1("globals", 0);
    logged.SetVariable("Repetition", CValueReal(2), 0);
    m_game->MergeDatabase(CGEMS_PGX_DBReplace(1, 4, logged));
    m_game->GetDatabase().SetContext1("globals", 0);
    m_game->GetDatabase().SetVariable("Profit", CValueReal(1), 0);  // a change before
    m_sent.clear();

    m_game->ResumeAfterRestore();
    EXPECT_EQ(m_game->GetRepetition(), 1);
    EXPECT_EQ(m_game->GetGenParam().numpracticeperiods, -8);
    EXPECT_EQ(m_game->GetGenParam().numactualperiods, 16);
    EXPECT_EQ(Cell("globals", "Period"), "13");
    EXPECT_EQ(Cell("subjects", "Period", 0), "13");
    EXPECT_EQ(Cell("subjects", "Period", 1), "13");
    // The new numbers went out to the clients; the changes are cleared.
    EXPECT_EQ(SentTo(0), std::vector<std::string>{"CGEMS_PGX_DBModify"});
    EXPECT_EQ(m_game->GetDatabase().GetChangeInfo().GetSize(), 0);
}

TEST_F(GameRestoreTest, TheFirstPassKeepsItsNumbersAndClearsTheChanges)
{
    struct CCase {
        const char* repetition;  // "Repetition" in globals, null: the variable is missing
        int32_t expected;
    };
    Restore(2, 1, 2);
    CMultiVarTable& tables = m_game->GetDatabase();
    // A number a program wrote whose numbering would not fit counts as the first pass.
    for (const CCase& c : {CCase{"1", 0}, CCase{"1e12", 0}, CCase{"-7", -1}, CCase{nullptr, -1}}) {
        if (c.repetition) {
            tables.SetContext1("globals", 0);
            tables.SetVariable("Repetition", CValueReal(std::stod(c.repetition)), 0);
        } else {
            tables.RemoveTable("globals");
        }
        m_sent.clear();
        m_game->ResumeAfterRestore();
        EXPECT_EQ(m_game->GetRepetition(), c.expected);
        EXPECT_EQ(m_game->GetGenParam().numpracticeperiods, 1);
        EXPECT_EQ(tables.GetChangeInfo().GetSize(), 0);
        EXPECT_TRUE(m_sent.empty());
    }
}

TEST_F(GameRestoreTest, StageEntriesAreCountedFromTheClientsStates)
{
    struct CCase {
        std::vector<int32_t> states;  // of the three clients
        std::vector<int32_t> counts;  // entries of the two stages
    };
    const std::vector<CCase> cases = {
        // Before the first stage counts for the first stage.
        {{12, 12, 12}, {3, 0}},
        {{13, 14, 15}, {2, 1}},
        // The last state (2 stages: 16) counts for the last stage.
        {{16, 16, 15}, {0, 3}},
        // A client in a bankruptcy state or Ready has entered no stage.
        {{5, 1, 13}, {1, 0}},
    };
    Restore(3, 0, 2);
    // A client of another treatment is not counted.
    Build({"other:13"});
    for (const CCase& c : cases) {
        for (int i = 0; i < 3; ++i)
            Player(i).SetState(c.states[size_t(i)]);
        m_game->ResumeAfterRestore();
        EXPECT_EQ(m_game->GetStageEntryCounts(), c.counts) << ::testing::PrintToString(c.states);
    }
}

// ---- Later programs ----

class GameLaterTest : public GameTest {
public:
    void SetUp() override
    {
        GameTest::SetUp();
        StartGameOf(TreatmentText(2, 0, 2, "", kTwoStages), 2);
        Handle([&] { m_game->StartRepetition(); });
        // Both in the first stage, where nothing moves them on by itself.
        Player(0).SetState(13);
        Player(1).SetState(13);
        m_sent.clear();
    }
    // A later event of the game in the context (globals 0, subjects of the subject).
    std::unique_ptr<CLaterEvent> Later(int subject, int32_t kind, const char* seconds,
                                       const char* program)
    {
        CLongArray records;
        records.Add(0);
        records.Add(subject);
        auto expression = ParseExpression(seconds);
        auto parsed = ParseProgram(program);
        EXPECT_TRUE(expression && parsed);
        return std::make_unique<CLaterEvent>(1, 0, std::vector<std::string>{"globals", "subjects"},
                                             records, kind, expression.get(), parsed.get());
    }
};

TEST_F(GameLaterTest, ARepeatingProgramRunsInItsContextAndReturnsItsSeconds)
{
    auto repeat = Later(1, laterRepeat, "Profit / 2", "Profit = Profit + 5;");
    EXPECT_EQ(m_game->OnLaterEvent(*repeat), 2.5);
    EXPECT_EQ(Cell("subjects", "Profit", 1), "5");
    EXPECT_EQ(Cell("subjects", "Profit", 0), "0");
    // The seconds are evaluated after the program, in the same context.
    EXPECT_EQ(m_game->OnLaterEvent(*repeat), 5.0);
    // The change went out to the clients at once.
    EXPECT_EQ(SentTo(1), (std::vector<std::string>{"CGEMS_PGX_DBModify", "CGEMS_PGX_DBModify"}));

    auto once = Later(0, laterRunOnce, "2.5", "Profit = 7;");
    EXPECT_EQ(m_game->OnLaterEvent(*once), -1.0);
    EXPECT_EQ(Cell("subjects", "Profit", 0), "7");
}

TEST_F(GameLaterTest, ALaterProgramMovesSubjectsOutOfTheirStage)
{
    auto leave = Later(1, laterRunOnce, "1", "LeaveStage = 1;");
    m_windows.m_windowUpdates.clear();
    Handle([&] { m_game->OnLaterEvent(*leave); });
    EXPECT_EQ(Player(1).GetState(), 14);
    EXPECT_EQ(Player(0).GetState(), 13);
    // The scheduler ticks after the program: its tick refreshes the session's table windows.
    ASSERT_FALSE(m_windows.m_windowUpdates.empty());
    EXPECT_EQ(m_windows.m_windowUpdates.back(), nullptr);
}

TEST_F(GameLaterTest, TheServersTimerRunsTheGamesLaterProgramsUntilItsEnd)
{
    CMultiVarTable& tables = m_game->GetDatabase();
    tables.SetContext1("globals", 0);
    tables.SetVariable("Count", CValueReal(0), 0);
    CLongArray records;
    records.Add(0);
    auto seconds = ParseExpression("2");
    auto program = ParseProgram("Count = Count + 1;");
    m_eventHandler->AddLaterEvent(1, m_loop.GetMilliseconds() + 1000, {"globals"}, records,
                                  laterRepeat, seconds.get(), program.get());
    for (int i = 0; i < 5; ++i)
        m_loop.AdvanceClock(1000);
    // Due at 1 s, then every 2 s: 1, 3 and 5.
    EXPECT_EQ(Cell("globals", "Count"), "3");
    // The next period drops the game's later programs.
    Handle([&] { m_game->NextPeriod(); });
    EXPECT_TRUE(m_eventHandler->GetLaterEvents().IsEmpty());
}

}  // namespace
