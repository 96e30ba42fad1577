// Which records the programs of a running treatment see, by their table and the occasion; and
// the external programs: started on the server with their command line logged, or sent to the
// clients with their inserts evaluated.

#include "GameTestSupport.h"

#include "core/services/SystemHelpers.h"
#include "platform/BreakKey.h"
#include "protocol/StageMessages.h"
#include "treatment/elements/ProgramRunners.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/Stage.h"

#include <gtest/gtest.h>

namespace {

// Counts how often a stage's program runs on each record and compares the counts with what its
// table and the occasion call for. Run starts a one-stage treatment, holds back the posted events
// and fills the tables. The tests then enter subjects into state 13 by hand or run the stage's
// programs directly, and Hits reads the counts back. Tests with several cases tear the fixture
// down and set it up again after each one, so that no count carries over. The last test instead
// reads the start log and the messages sent to the clients.
enum class EOccasion { all, first, second, button };

struct CContextCase {
    const char* name;
    // Whole lines with their own indentation and line ends, since Program pastes them in front of
    // the do block as they are.
    std::string program;  // the options of the stage's program
    EOccasion occasion;
    // "Hit" per record of the table the case looks at, as text.
    std::string table;
    // One text per record in record order, so {"0", "1", "0"} means that only record 1 was run on,
    // and once.
    std::vector<std::string> hits;
};

// Each run adds one to Hit in the record it runs on, so the cell's value afterwards is the number
// of runs there. The options must end with a line break, or the do block would continue their last
// line.
std::string Program(const std::string& options)
{
    return "\t\tprogram{\n" + options + "\t\t\tdo{\n\t\t\t\tHit = Hit + 1;\n\t\t\t}\n\t\t}\n";
}

class GameProgramsTest : public GameTest {
public:
    // Three subjects; a user table "t" (3 records: owners 1, 2, 3) with the execution rule.
    // The events the session posts wait from now on (HoldPostedEvents): the entries into the
    // stage are driven by hand.
    void Run(const std::string& program, const std::string& execute)
    {
        // The conditions never hold, so these background programs add no hits of their own. They
        // do make the treatment use Hit in each of these tables, while the code below sets a
        // starting value only in "t".
        const std::string background =
            "\t\ttable t{\n\t\t\tlifetime = TREATMENT;\n\t\t\texecute = " + execute + ";\n\t\t}\n" +
            Program("\t\t\ttable = t;\n\t\t\tcondition = FALSE;\n") +
            Program("\t\t\ttable = subjects;\n\t\t\tcondition = FALSE;\n") +
            Program("\t\t\ttable = globals;\n\t\t\tcondition = FALSE;\n") +
            Program("\t\t\ttable = summary;\n\t\t\tcondition = FALSE;\n");
        // Three subjects, no practice period and one actual period. The stage does not wait for
        // all subjects, which suits the tests that enter them one at a time.
        StartGameOf(TreatmentText(3, 0, 1, background,
                                  "\tstage \"A\"{\n\t\tstartwaitforall = FALSE;\n\t\ttimeout = "
                                  "-1;\n" +
                                      program + "\t}\n"),
                    3);
        // Must come before StartRepetition: events it posts would otherwise be handled, and hits
        // could be counted before the test makes its own entries.
        HoldPostedEvents();
        m_game->StartRepetition();
        CMultiVarTable& tables = m_game->GetDatabase();
        // SetContext1 selects the record that the following SetVariable calls write to. Owner is i
        // + 1, the subject's number, so the subject with index 1 owns record 1.
        for (int i = 0; i < 3; ++i) {
            const int record = tables.AddRecord("t");
            tables.SetContext1("t", record);
            tables.SetVariable("Owner", CValueReal(i + 1), 0);
            tables.SetVariable("Hit", CValueReal(0), 0);
        }
        // Chosen becomes 1, 0, 1, so the condition "Chosen == 1" holds for records 0 and 2 and
        // fails for record 1.
        for (int i = 0; i < 3; ++i) {
            tables.SetContext1("subjects", i);
            tables.SetVariable("Chosen", CValueReal(i != 1), 0);
        }
    }
    // The list belongs to the running game's stage and is returned by reference, so it must not be
    // kept across the TearDown that ends a case. Index 0 is enough because Run builds a single
    // stage.
    const EEXStageTreeItemArray& StagePrograms()
    {
        return static_cast<EEXStage*>(m_game->GetGenParam().m_stages.GetAt(0))->m_programs;
    }
    // A table that does not exist gives an empty list, so a wrong table name shows up as a failed
    // comparison and not as a null access.
    std::vector<std::string> Hits(const std::string& table)
    {
        std::vector<std::string> hits;
        const CVarTable* found = m_game->GetDatabase().FindTable(table);
        for (int r = 0; found && r < found->GetRecordCount(); ++r)
            hits.push_back(Cell(table, "Hit", r));
        return hits;
    }
};

TEST_F(GameProgramsTest, ProgramsSeeTheRecordsOfTheirTableAndOccasion)
{
    const std::string subjects = "\t\t\ttable = subjects;\n";
    const std::string globals = "\t\t\ttable = globals;\n";
    const std::string summary = "\t\t\ttable = summary;\n";
    const std::string t = "\t\t\ttable = t;\n";
    const std::string owner = "\t\t\townervariable = Owner;\n";
    const std::string chosen = "\t\t\tcondition = Chosen == 1;\n";
    const CContextCase cases[] = {
        {"globals: once when all enter", globals, EOccasion::all, "globals", {"1"}},
        {"globals: with the first subject", globals, EOccasion::first, "globals", {"1"}},
        {"globals: not with the second", globals, EOccasion::second, "globals", {"0"}},
        {"summary: once when all enter", summary, EOccasion::all, "summary", {"1"}},
        {"summary: not before the last subject", summary, EOccasion::second, "summary", {"0"}},
        {"subjects: every record when all enter",
         subjects,
         EOccasion::all,
         "subjects",
         {"1", "1", "1"}},
        {"subjects: the entering subject's record",
         subjects,
         EOccasion::second,
         "subjects",
         {"0", "1", "0"}},
        {"subjects: button without condition, the presser",
         subjects,
         EOccasion::button,
         "subjects",
         {"0", "0", "1"}},
        {"subjects: button with condition, every subject it holds for",
         subjects + chosen,
         EOccasion::button,
         "subjects",
         {"1", "0", "1"}},
        {"clients: each client of the game when all enter",
         "\t\t\ttable = clients;\n",
         EOccasion::all,
         "clients",
         {"1", "1", "1"}},
        {"clients: the entering subject's client",
         "\t\t\ttable = clients;\n",
         EOccasion::second,
         "clients",
         {"0", "1", "0"}},
        {"user table WITHEACH: every record at each entry",
         t,
         EOccasion::second,
         "t",
         {"2", "2", "2"}},
        {"user table with owner: only the entering subject's records",
         t + owner,
         EOccasion::second,
         "t",
         {"0", "1", "0"}},
        {"user table, all enter: every record", t + owner, EOccasion::all, "t", {"1", "1", "1"}},
    };
    // Each case starts a game of its own with Run, because entries move the subjects on and leave
    // hits behind.
    for (const CContextCase& c : cases) {
        SCOPED_TRACE(c.name);
        Run(Program(c.program), "WITHEACH");
        switch (c.occasion) {
        case EOccasion::all: m_game->EnterStageAll(13); break;
        case EOccasion::first: m_game->EnterStage(13, Player(0)); break;
        case EOccasion::second:
            m_game->EnterStage(13, Player(0));
            m_game->GetDatabase().ClearChangeInfo();
            // Only the second entry is looked at: reset the hits of the first.
            for (const char* table : {"globals", "subjects", "summary", "t", "clients"}) {
                CMultiVarTable& tables = m_game->GetDatabase();
                // The table is looked up again in the loop condition; where the game has no such
                // table the loop ends at once, so the list above may name more tables than a case
                // uses.
                for (int r = 0;
                     tables.FindTable(table) && r < tables.FindTable(table)->GetRecordCount();
                     ++r) {
                    tables.SetContext1(table, r);
                    tables.SetVariable("Hit", CValueReal(0), 0);
                }
            }
            // The choice hangs on the text of the case's name, so renaming a case can change which
            // subjects enter. With the name matched, subjects 2 and 1 enter after the reset and
            // each entry runs on all of "t", which gives 2 on every record.
            if (std::string(c.name).find("WITHEACH") != std::string::npos) {
                // WITHEACH ran at the first entry too: count both.
                m_game->EnterStage(13, Player(2));
                m_game->EnterStage(13, Player(1));
            } else {
                m_game->EnterStage(13, Player(1));
            }
            break;
        case EOccasion::button: {
            CMultiVarTable& tables = m_game->GetDatabase();
            // The context is set to the presser's record before the call. Without a condition the
            // program hits just that record, {"0", "0", "1"}; with "Chosen == 1" it goes through
            // the subjects and hits records 0 and 2.
            tables.SetContext2("globals", 0, "subjects", 2);
            m_game->RunButtonPrograms(Player(2), &StagePrograms());
            break;
        }
        }
        EXPECT_EQ(Hits(c.table), c.hits);
        // The fixture is set up once per test, not once per case, so it is renewed by hand. SetUp
        // follows also after the last case, which leaves a complete fixture for the framework's
        // own TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(GameProgramsTest, RecordListsAndPlotInputsRunInTheirSavedContext)
{
    const std::string t = "\t\t\ttable = t;\n";
    const std::string odd = "\t\t\tcondition = Owner != 2;\n";
    struct Case {
        const char* name;
        std::string program;
        // True runs the programs as those of a plot input, false as those of a record list holding
        // records 0 and 2.
        bool plot;
        std::vector<std::string> hits;
    };
    // Owner is 1, 2, 3. "Owner == 2" hits record 1 although the list holds 0 and 2, which shows
    // that a condition replaces the list and does not narrow it. For a plot input, "Owner != 2" is
    // false on the saved record 1, yet that record is hit.
    const Case cases[] = {
        {"record list, own table: the records concerned", t, false, {"1", "0", "1"}},
        {"record list, with condition: every record it holds for", t + odd, false, {"1", "0", "1"}},
        {"record list, with condition false for them",
         t + "\t\t\tcondition = Owner == 2;\n",
         false,
         {"0", "1", "0"}},
        {"plot input, own table: the saved record", t, true, {"0", "1", "0"}},
        {"plot input, own table with a condition: the saved record, directly",
         t + odd,
         true,
         {"0", "1", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run(Program(c.program), "WITHEACH");
        CMultiVarTable& tables = m_game->GetDatabase();
        // Record 1 of "t" is the saved record: the plot inputs must hit it, and both kinds of run
        // must leave it current.
        tables.SetContext3("globals", 0, "subjects", 0, "t", 1);
        // Compiled as the programs under contract boxes and plot inputs are: in the caller's
        // context.
        ApplyToProgramsInCurrentContext(StagePrograms(), tables,
                                        [](EEXAnyProgram& program, CMultiVarTable& set) {
                                            program.ReleasePrecompiled();
                                            program.Precompile(set, 0);
                                        });
        if (c.plot)
            m_game->RunPlotInputPrograms(Player(0), &StagePrograms());
        else
            m_game->RunRecordPrograms(Player(0), &StagePrograms(), {0, 2});
        EXPECT_EQ(Hits("t"), c.hits);
        // The caller's context stays.
        std::string name;
        // Starts at a value no record has, so the comparison below cannot pass by accident if no
        // record is reported.
        int record = -1;
        tables.GetCurrentContext(name, record);
        EXPECT_EQ(name + " " + std::to_string(record), "t 1");
        TearDown();
        SetUp();
    }
}

TEST_F(GameProgramsTest, AUserTableRunWithTheLastSubjectRunsOnlyWhenAllHaveEntered)
{
    // WITHLAST is the table's own execution rule, set in the background. The first two entries
    // leave every record at 0; the third raises each by one, not by three, so the earlier entries
    // are not made up for.
    Run(Program("\t\t\ttable = t;\n"), "WITHLAST");
    m_game->EnterStage(13, Player(0));
    m_game->EnterStage(13, Player(1));
    EXPECT_EQ(Hits("t"), (std::vector<std::string>{"0", "0", "0"}));
    m_game->EnterStage(13, Player(2));
    EXPECT_EQ(Hits("t"), (std::vector<std::string>{"1", "1", "1"}));
}

// A stage's program over the subjects runs for every subject, also with the break key pending
// (each run with its loops stopped after their first pass): the experimenter's break names the
// program, the subject whose run it cut and those run after it; the quit's break names nothing.
TEST_F(GameProgramsTest, AStageProgramThatTheBreakKeyCutIsNamedWithItsSubjects)
{
    // Clears a pending break on every way out of the test, also when an exception leaves the loop
    // between the request and its ClearBreakKey.
    struct CClearBreak {
        ~CClearBreak() { ClearBreakKey(); }
    } clear;
    const struct {
        const char* name;
        void (*request)();  // before the subjects enter; none: no break
        std::vector<std::string> shown;
    } cases[] = {
        {"no break", nullptr, {}},
        {"the experimenter's break",
         SetBreakKeyPending,
         {"The break key stopped the program \"subjects.do { Hit = Hit + 1; }\" of treatment 1 "
          "at subject 1.\nRun after it with every loop stopped after its first pass: subjects 2, "
          "3.\n" +
          std::string(kBrokenRunKeptMessage)}},
        {"the quit's break", SetQuitBreakPending, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run(Program("\t\t\ttable = subjects;\n"), "WITHEACH");
        // Messages from starting the game are dropped, and the break is requested only after Run,
        // so that it meets the stage's program and not something that runs during the start.
        m_ui.m_shown.clear();
        if (c.request)
            c.request();
        m_game->EnterStageAll(13);
        ClearBreakKey();
        // The same in all three cases: the program has no loop, so a run under a pending break
        // still does its whole work.
        EXPECT_EQ(Hits("subjects"), (std::vector<std::string>{"1", "1", "1"}));
        EXPECT_EQ(m_ui.m_shown, c.shown);
        TearDown();
        SetUp();
    }
}

TEST_F(GameProgramsTest, ExternalProgramsOnTheClientAreSentAndOnTheServerLogged)
{
    std::vector<std::string> log;
    // The callback holds a reference to the vector, so the vector is declared first and outlives
    // the scoped log.
    CScopedProgramStartLog scopedLog([&](const std::string& line) { log.push_back(line); });
    const std::string marker = m_dir.File("started");
    // Only the first program asks for the client. Its leading "<>" is not part of the text sent,
    // and "<Subject|1>" is replaced for each receiver, so client 0 gets "show 1.txt".
    Run("\t\texternalprogram{\n\t\t\trunonclient = TRUE;\n\t\t\tcommandline = \"<>show "
        "<Subject|1>.txt\";\n\t\t}\n"
        "\t\texternalprogram{\n\t\t\tcommandline = \"touch " +
            marker + "\";\n\t\t}\n",
        "WITHEACH");
    m_sent.clear();
    m_game->EnterStageAll(13);
    std::vector<std::string> commands;
    // Entering the stage sends other messages too, so the cast picks out the program starts. Each
    // becomes client index, command line and state, as in "0 show 1.txt 13".
    for (const CSentEvent& sent : m_sent)
        if (const auto* start = dynamic_cast<const CGEMS_PGX_StartExtProgram*>(sent.event.get()))
            commands.push_back(std::to_string(sent.clientIndex) + " " + start->m_commandLine + " " +
                               std::to_string(start->m_state));
    EXPECT_EQ(commands,
              (std::vector<std::string>{"0 show 1.txt 13", "1 show 2.txt 13", "2 show 3.txt 13"}));
    // The server's program started once, its command line logged; the client's never here.
    ASSERT_EQ(log.size(), 1u);
    // The command line is logged split into program and argument, each in its own quotes.
    EXPECT_EQ(log[0], "External program \"touch\" \"" + marker + "\" started");
}

}  // namespace
