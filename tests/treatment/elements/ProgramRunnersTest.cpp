// The runners of program lists: in which contexts each calls its operation, for every rule of
// table names, and that each leaves the context stack as it found it.

#include "RunTestSupport.h"
#include "calc/MultiVarTableTestSupport.h"

#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "platform/BreakKey.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/plots/PlotItems.h"
#include "treatment/plots/PlotWindow.h"
#include "treatment/elements/ProgramRunners.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/Screen.h"
#include "treatment/elements/Stage.h"

#include <gtest/gtest.h>

#include <stdexcept>

using run_test::ContextText;
using run_test::Program;

namespace {
// Writes the values into one column from record 0 on, adding the column with a default of 0 and
// records as far as they are lacking. A second call for the same table therefore fills another
// column beside the first: "subjects" gets Subject from one call and x from the next, both in
// records 0 to 2. An empty list still creates the table and its column, but no record.
void AddRecords(CMultiVarTable& set, const std::string& name, const std::string& variable,
                std::initializer_list<double> values)
{
    set.AddTable(name);
    CVarTable& table = *set.FindTable(name);
    if (table.FindColumn(variable) < 0)
        table.AddVariable(variable, CValueReal(0));
    int record = 0;
    for (double value : values) {
        // Records left by an earlier call are reused; a new one is added when the values run past
        // the end.
        if (record >= table.GetRecordCount())
            table.AddRecord();
        table.SetValueByName(variable, record++, CValueReal(value));
    }
}

// The tables of a running treatment number 7 with three subjects:
//   globals     TreatmentNumber 7
//   subjects    Subject 1..3, x 10, 20, 30
//   summary     two records
//   treatments  TreatmentNumber 5, 7, 9
//   clients     (TreatmentNumber, Subject) (7, 2), (7, 1), (5, 1), (7, 9)
//   offers      Owner 2.9, 0, 7
//   empty       no records
// and the stack ("globals", 0), ("subjects", 2).
void MakeRunTables(CMultiVarTable& set)
{
    set.SetNumSubjects(3);
    AddRecords(set, g_tableGlobals, g_varTreatmentNumber, {7});
    // The order of the calls for one table fixes the order of its columns, and the texts that
    // tests compare, such as "[1 10 0]", depend on it.
    AddRecords(set, g_tableSubjects, g_varSubject, {1, 2, 3});
    AddRecords(set, g_tableSubjects, "x", {10, 20, 30});
    AddRecords(set, g_tableSummary, g_varPeriod, {1, 2});
    AddRecords(set, g_tableTreatments, g_varTreatmentNumber, {5, 7, 9});
    // The four clients cover the cases of the runner: two of treatment 7 with subjects in reverse
    // order, one of another treatment, and one whose subject 9 does not exist.
    AddRecords(set, g_tableClients, g_varTreatmentNumber, {7, 7, 5, 7});
    AddRecords(set, g_tableClients, g_varSubject, {2, 1, 1, 9});
    // 2.9 tests that an owner is cut to a whole number, 0 and 7 that one outside 1 to 3 is
    // replaced.
    AddRecords(set, "offers", "Owner", {2.9, 0, 7});
    AddRecords(set, "empty", "v", {});
    // Subject record 2 is the last one, so a runner that starts afresh at record 0 and one that
    // stays on the last record give different texts.
    set.SetContext2(g_tableGlobals, 0, g_tableSubjects, 2);
}

// Runs a list through a runner with an operation that notes the context of every call (a level
// on the last record shows that record's index); the stack must be as before afterwards.
struct CRunRecord {
    // One context text for each call of the operation, in the order of the calls, outermost level
    // first.
    std::vector<std::string> calls;
    // The texts shown during the run, in order.
    std::vector<std::string> messages;
};

// Takes the place of running programs: the operation ignores the program it is given and only
// notes the stack, so the calls show which records the runner chose and in what order. The table
// set belongs to the caller and can be given to several runs in turn.
template <class TRunner>
CRunRecord RunList(TRunner runner, const EEXStageTreeItemArray& list, CMultiVarTable& set)
{
    CRecordingMessageUi ui;
    // Messages go to the recorder while this scope lives, which covers the whole run.
    CScopedMessageUi scope(ui);
    CRunRecord record;
    const std::string before = ContextText(set);
    runner(list, set, [&](EEXAnyProgram&, CMultiVarTable& tables) {
        record.calls.push_back(ContextText(tables));
    });
    // A failed expectation does not leave the function, so the caller still gets the calls and can
    // show both differences.
    EXPECT_EQ(ContextText(set), before);
    record.messages = ui.m_shown;
    return record;
}

// One row of a table-driven test: the program's table, owner variable and condition, then the
// calls and the messages expected for it. An empty owner or condition means that the program has
// none.
struct SProgramCase {
    const char* table;
    const char* owner;
    const char* condition;
    std::vector<std::string> calls;
    std::vector<std::string> messages;
};

// Runs each row as a list of one program on tables built anew, so that no row sees what another
// one did. Both calls and messages are compared, which makes an empty message list an expectation
// too: an unexpected message fails the row.
void ExpectProgramCases(void (*runner)(const EEXStageTreeItemArray&, CMultiVarTable&,
                                       const CProgramOperation&),
                        const std::vector<SProgramCase>& cases, bool checkMode)
{
    for (const SProgramCase& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " owner '" + c.owner + "' condition '" + c.condition +
                     "'");
        CMultiVarTable set;
        MakeRunTables(set);
        // A pointer makes the scope optional. It is declared after the set, so it ends check mode
        // before the set it refers to is destroyed.
        std::unique_ptr<CCheckModeScope> check;
        if (checkMode)
            check = std::make_unique<CCheckModeScope>(set);
        EEXStageTreeItemArray list;
        // The program text is empty because the noting operation does not run it.
        list.Add(Program(c.table, "", c.owner, c.condition));
        const CRunRecord run = RunList(runner, list, set);
        EXPECT_EQ(run.calls, c.calls);
        EXPECT_EQ(run.messages, c.messages);
    }
}
}  // namespace

// Normal runs, where conditions and owners count. For "clients", records 0 and 1 run under
// subjects 2 and 1, so the subject levels read 1 and then 0. Record 2 belongs to treatment 5 and
// is passed over silently, and record 3 names subject 9 and gives the message, which counts
// records from 1 and so says 4. The message also appears with the condition "Subject == 1", which
// that client would not meet.
TEST(ProgramRunners, RunOverRecordsByTable)
{
    const std::string clientMessage =
        "The program of the table \"clients\" does not run for "
        "client record 4: its Subject is not a subject from 1 to 3.";
    ExpectProgramCases(
        RunProgramsOverRecords,
        {
            {"globals", "", "", {"globals:0"}, {}},
            {"globals", "", "FALSE", {}, {}},
            {"summary", "", "", {"globals:0 summary:1"}, {}},
            // The current treatment's record, or those that a condition selects.
            {"treatments", "", "", {"globals:0 treatments:1"}, {}},
            {"treatments",
             "",
             "TreatmentNumber > 6",
             {"globals:0 treatments:1", "globals:0 treatments:2"},
             {}},
            // The clients of treatment 7 under their subjects; a client whose subject does not
            // exist is passed over with a message.
            {"clients",
             "",
             "",
             {"globals:0 subjects:1 clients:0", "globals:0 subjects:0 clients:1"},
             {clientMessage}},
            {"clients", "", "Subject == 1", {"globals:0 subjects:0 clients:1"}, {clientMessage}},
            {"subjects",
             "",
             "",
             {"globals:0 subjects:0", "globals:0 subjects:1", "globals:0 subjects:2"},
             {}},
            {"subjects", "", "x > 10", {"globals:0 subjects:1", "globals:0 subjects:2"}, {}},
            // Owner 2.9 is subject 2; 0 and 7 fall back to subject 1, as does a missing owner.
            {"offers",
             "Owner",
             "",
             {"globals:0 subjects:1 offers:0", "globals:0 subjects:0 offers:1",
              "globals:0 subjects:0 offers:2"},
             {}},
            {"offers",
             "Missing",
             "",
             {"globals:0 subjects:0 offers:0", "globals:0 subjects:0 offers:1",
              "globals:0 subjects:0 offers:2"},
             {}},
            {"offers", "", "Owner > 1", {"globals:0 offers:0", "globals:0 offers:2"}, {}},
            {"empty", "", "", {}, {}},
            {"nothere", "", "", {}, {"Table \"nothere\" does not exist."}},
            // OLD tables exist only in check mode.
            {"OLDoffers", "", "", {}, {"Table \"OLDoffers\" does not exist."}},
        },
        false);
}

// The same runner with check mode on. Client record 0 belongs to subject 2 but is run under
// subject record 0, and the client with subject 9 gives no message: the Subject values are not
// consulted here. "subjects" and "OLDoffers" still go through their records, so an empty table
// still yields no call.
TEST(ProgramRunners, RunOverRecordsInCheckMode)
{
    ExpectProgramCases(
        RunProgramsOverRecords,
        {
            // Conditions do not count; the special tables run once on record 0.
            {"globals", "", "FALSE", {"globals:0"}, {}},
            {"summary", "", "FALSE", {"globals:0 summary:1"}, {}},
            {"treatments", "", "FALSE", {"globals:0 treatments:0"}, {}},
            {"clients", "", "FALSE", {"globals:0 subjects:0 clients:0"}, {}},
            {"subjects",
             "",
             "FALSE",
             {"globals:0 subjects:0", "globals:0 subjects:1", "globals:0 subjects:2"},
             {}},
            {"empty", "", "", {}, {}},
            {"OLDoffers",
             "",
             "",
             {"globals:0 OLDoffers:0", "globals:0 OLDoffers:1", "globals:0 OLDoffers:2"},
             {}},
        },
        true);
}

// Five programs on tables that have no records. In check mode the four tables that run once do so
// even then, while "subjects" runs per record and adds nothing, hence 4 calls. In a normal run
// there is no record to run on and the count is 0.
TEST(ProgramRunners, TablesWithoutRecordsRunOnlyInCheckMode)
{
    for (bool checkMode : {false, true}) {
        CMultiVarTable set;
        std::unique_ptr<CCheckModeScope> check;
        if (checkMode)
            check = std::make_unique<CCheckModeScope>(set);
        EEXStageTreeItemArray list;
        for (const char* table : {"globals", "summary", "treatments", "clients", "subjects"}) {
            set.AddTable(table);
            list.Add(Program(table, ""));
        }
        CMessageCollector quiet;
        const CRunRecord run = RunList(RunProgramsOverRecords, list, set);
        // The mode is printed on failure because both passes share this line.
        EXPECT_EQ(run.calls.size(), checkMode ? 4u : 0u) << checkMode;
    }
}

// Elements that are not programs have no table, so they get the single level "globals". Their
// conditions are evaluated there: TreatmentNumber is 7, so the dumper's condition holds and the
// external program's, which asks for 8, does not.
TEST(ProgramRunners, OtherElementsRunInGlobalsWhenTheirConditionHolds)
{
    CMultiVarTable set;
    MakeRunTables(set);
    EEXStageTreeItemArray list;
    auto dumper = std::make_unique<EEXTableDumper>();
    dumper->SetCondition("TreatmentNumber == 7");
    list.Add(std::move(dumper));
    auto external = std::make_unique<EEXExternalProgram>();
    external->SetCondition("TreatmentNumber == 8");
    list.Add(std::move(external));
    // One call is expected from the two elements: the dumper's.
    EXPECT_EQ(RunList(RunProgramsOverRecords, list, set).calls,
              std::vector<std::string>{"globals:0"});
    // The other runners call them without condition.
    EXPECT_EQ(RunList(ApplyToProgramsInTableContext, list, set).calls,
              std::vector<std::string>({"globals:0", "globals:0"}));
    EXPECT_EQ(RunList(ApplyToProgramsInCurrentContext, list, set).calls,
              std::vector<std::string>({"globals:0", "globals:0"}));
}

// This runner calls the operation once per program, on the last record of its table and without
// asking the condition, as the "globals" row with FALSE shows. Values in the records do not choose
// the outer level: client record 3 names subject 9 and offer record 2 names owner 7, yet both
// stand under the last subject, record 2. A missing table gives a message and no call.
TEST(ProgramRunners, TableContextByTable)
{
    ExpectProgramCases(ApplyToProgramsInTableContext,
                       {
                           {"globals", "", "FALSE", {"globals:0"}, {}},
                           {"summary", "", "", {"globals:0 summary:1"}, {}},
                           {"clients", "", "", {"globals:0 subjects:2 clients:3"}, {}},
                           {"treatments", "", "", {"globals:0 treatments:2"}, {}},
                           {"subjects", "", "", {"globals:0 subjects:2"}, {}},
                           {"offers", "Owner", "", {"globals:0 subjects:2 offers:2"}, {}},
                           {"offers", "", "", {"globals:0 offers:2"}, {}},
                           {"nothere", "Owner", "", {}, {"Table \"nothere\" does not exist."}},
                       },
                       false);
}

// This runner builds a context from the program's table unless the caller's innermost table is
// that same table. "treatments" thus moves to subject record 2, the last, although the caller
// stands on record 1. The owner is ignored for "subjects", and an unknown table still gets its
// call, with -1 as its record.
TEST(ProgramRunners, CurrentContextByTable)
{
    const std::vector<SProgramCase> cases = {
        {"globals", "", "", {"globals:0"}, {}},
        {"summary", "", "", {"globals:0 summary:1"}, {}},
        {"clients", "", "", {"globals:0 subjects:2 clients:3"}, {}},
        {"subjects", "Owner", "", {"globals:0 subjects:2"}, {}},
        // The caller's own table keeps the caller's context.
        {"offers", "", "", {"globals:0 subjects:1 offers:0"}, {}},
        {"treatments", "", "", {"globals:0 subjects:2 treatments:2"}, {}},
        // Also a table that does not exist, without a message.
        {"nothere", "", "", {"globals:0 subjects:2 nothere:-1"}, {}},
    };
    for (const SProgramCase& c : cases) {
        SCOPED_TRACE(c.table);
        CMultiVarTable set;
        MakeRunTables(set);
        // Replaces the stack of MakeRunTables by one that is not on the last records. A kept
        // context shows subjects:1 offers:0, where a rebuilt one would show the last subject as
        // subjects:2.
        set.SetContext3(g_tableGlobals, 0, g_tableSubjects, 1, "offers", 0);
        EEXStageTreeItemArray list;
        list.Add(Program(c.table, "", c.owner, c.condition));
        const CRunRecord run = RunList(ApplyToProgramsInCurrentContext, list, set);
        EXPECT_EQ(run.calls, c.calls);
        EXPECT_EQ(run.messages, c.messages);
    }
}

// The first two elements each run with "globals" alone. If the stack they leave were passed on,
// the third would no longer find "offers" as the caller's innermost table and would lose
// subjects:1 offers:0.
TEST(ProgramRunners, CurrentContextStartsEveryElementFromTheCallersStack)
{
    CMultiVarTable set;
    MakeRunTables(set);
    set.SetContext3(g_tableGlobals, 0, g_tableSubjects, 1, "offers", 0);
    EEXStageTreeItemArray list;
    list.Add(Program("globals", ""));
    list.Add(std::make_unique<EEXTableDumper>());
    list.Add(Program("offers", ""));
    EXPECT_EQ(
        RunList(ApplyToProgramsInCurrentContext, list, set).calls,
        std::vector<std::string>({"globals:0", "globals:0", "globals:0 subjects:1 offers:0"}));
}

// The missing table stands first in the list, so the call for "globals" proves that the run goes
// on after the message.
TEST(ProgramRunners, MissingTablesAreReportedAndTheOthersStillRun)
{
    CMultiVarTable set;
    MakeRunTables(set);
    EEXStageTreeItemArray list;
    list.Add(Program("nothere", ""));
    list.Add(Program("globals", ""));
    const CRunRecord run = RunList(RunProgramsOverRecords, list, set);
    EXPECT_EQ(run.calls, std::vector<std::string>{"globals:0"});
    EXPECT_EQ(run.messages, std::vector<std::string>{"Table \"nothere\" does not exist."});
}

// The exception must reach the caller unchanged, and it must not leave the stack on the record
// that was being run. The list would give more calls in each of the three runners, so a count of 1
// shows that neither another record nor the next program was started.
TEST(ProgramRunners, AnOperationThatThrowsEndsTheRunAndTheStackIsRestored)
{
    for (auto runner :
         {RunProgramsOverRecords, ApplyToProgramsInTableContext, ApplyToProgramsInCurrentContext}) {
        CMultiVarTable set;
        MakeRunTables(set);
        EEXStageTreeItemArray list;
        list.Add(Program("subjects", ""));
        list.Add(Program("globals", ""));
        int calls = 0;
        // RunList is not used here: the exception would leave it before its own comparison of the
        // stack.
        EXPECT_THROW(runner(list, set,
                            [&](EEXAnyProgram&, CMultiVarTable&) {
                                ++calls;
                                throw std::runtime_error("stop");
                            }),
                     std::runtime_error);
        EXPECT_EQ(calls, 1);
        // The stack that MakeRunTables set, written out.
        EXPECT_EQ(ContextText(set), "globals:0 subjects:2");
    }
}

// The break is pending before the run begins, yet subject record 0 is still run: the request is
// looked at after a call, not before it. The run then ends as a whole, so "globals" is not reached
// either.
TEST(ProgramRunners, ABreakRequestEndsTheRunAfterTheRecord)
{
    // The pending break outlives a table set and a run, so it is cleared on leaving the test in
    // whatever way; otherwise a later test would stop after its first record.
    struct CClearBreak {
        ~CClearBreak() { ClearBreakKey(); }
    } clear;
    CMultiVarTable set;
    MakeRunTables(set);
    EEXStageTreeItemArray list;
    list.Add(Program("subjects", ""));
    list.Add(Program("globals", ""));
    SetBreakKeyPending();
    EXPECT_EQ(RunList(RunProgramsOverRecords, list, set).calls,
              std::vector<std::string>{"globals:0 subjects:0"});
    ClearBreakKey();
    // With the break cleared the same list runs in full: three subjects and then "globals", 4
    // calls.
    EXPECT_EQ(RunList(RunProgramsOverRecords, list, set).calls.size(), 4u);
}

// The experimenter's break in the middle of a run: one message names the program, the treatment,
// where it stopped, what of its records it did not reach and the programs after it that did not
// run. The quit's break and a run in check mode name nothing (after the quit's the session ends
// with the job's work dropped). The operation asks for the break at its call number breakAt
// (from 0).
TEST(ProgramRunners, ABrokenRunIsNamedWithWhatItDidNotReach)
{
    // Clears on entry as well, so that a break left pending earlier cannot end the first case
    // before its breakAt.
    struct CClearBreak {
        CClearBreak() { ClearBreakKey(); }
        ~CClearBreak() { ClearBreakKey(); }
    } clear;
    enum class EBreak { experimenter, quit, inCheckMode };
    // The closing line that follows each expected message, whatever parts the message has before
    // it.
    const std::string kept = std::string("\n") + kBrokenRunKeptMessage;
    // The rows vary what is left when the break comes. In the "clients" row, call 0 is client
    // record 0 of subject 2. Of the records after it, one is subject 1's, one belongs to treatment
    // 5 and one names subject 9, so "subject 1" is all that was not reached. In the "offers" row
    // with owners, records 2 and 3 both fall back to subject 1, which is named once.
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> programs;  // (table, owner); "" external
        // Counted over the whole list, not per program; in these rows it falls within the first
        // program.
        int breakAt;
        std::string message;  // "" none
        // The default lets the rows about the experimenter's break leave this out.
        EBreak how = EBreak::experimenter;
    } cases[] = {
        {"the first of three subjects, a program after it",
         {{"subjects", ""}, {"globals", ""}},
         0,
         "The break key stopped the program \"subjects.do { y = 1; }\" of treatment 7 at "
         "subject 1.\nNot reached: subjects 2, 3.\nNot run: the program after it, "
         "\"globals.do { y = 1; }\"." +
             kept},
        {"the last subject, nothing after it",
         {{"subjects", ""}},
         2,
         "The break key stopped the program \"subjects.do { y = 1; }\" of treatment 7 at "
         "subject 3." +
             kept},
        {"the clients of the treatment by their subjects (subject 9 is none)",
         {{"clients", ""}, {"globals", ""}, {"summary", ""}},
         0,
         "The break key stopped the program \"clients.do { y = 1; }\" of treatment 7 at "
         "subject 2.\nNot reached: subject 1.\nNot run: the 2 programs after it, "
         "\"globals.do { y = 1; }\" and \"summary.do { y = 1; }\"." +
             kept},
        {"records of a table by their owners",
         {{"offers", "Owner"}},
         0,
         "The break key stopped the program \"offers(Owner).do { y = 1; }\" of treatment 7 at "
         "record 1 of \"offers\" (subject 2).\nNot reached: records 2, 3 of \"offers\" "
         "(subject 1)." +
             kept},
        {"records of a table without owner",
         {{"offers", ""}},
         1,
         "The break key stopped the program \"offers.do { y = 1; }\" of treatment 7 at record "
         "2 of \"offers\".\nNot reached: record 3 of \"offers\"." +
             kept},
        {"a program that runs once",
         {{"globals", ""}},
         0,
         "The break key stopped the program \"globals.do { y = 1; }\" of treatment 7." + kept},
        {"an external program that ran whole, a program after it",
         {{"", ""}, {"subjects", ""}},
         0,
         "The break key stopped the programs after \"external\" of treatment 7.\nNot run: the "
         "program after it, \"subjects.do { y = 1; }\"." +
             kept},
        {"an external program with nothing after it: nothing was cut", {{"", ""}}, 0, ""},
        {"the quit's break", {{"subjects", ""}, {"globals", ""}}, 0, "", EBreak::quit},
        {"in check mode", {{"subjects", ""}, {"globals", ""}}, 0, "", EBreak::inCheckMode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMultiVarTable set;
        MakeRunTables(set);
        std::unique_ptr<CCheckModeScope> check;
        if (c.how == EBreak::inCheckMode)
            check = std::make_unique<CCheckModeScope>(set);
        EEXStageTreeItemArray list;
        for (const auto& [table, owner] : c.programs) {
            // An empty table name stands for an external program, which has neither a table nor an
            // owner.
            if (*table)
                list.Add(Program(table, "y = 1;", owner));
            else
                list.Add(std::make_unique<EEXExternalProgram>());
        }
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        int calls = 0;
        // The operation has to request the break itself, from within the run, so the runner is
        // called directly instead of through RunList.
        RunProgramsOverRecords(list, set, [&](EEXAnyProgram&, CMultiVarTable&) {
            // The count goes up after the comparison, so calls are numbered from 0: breakAt 2 with
            // three subjects breaks in the last one.
            if (calls++ != c.breakAt)
                return;
            if (c.how == EBreak::quit)
                SetQuitBreakPending();
            else
                SetBreakKeyPending();
        });
        // No message at all is expected where the row's text is empty, and exactly one otherwise.
        // In the "clients" row this also means that the client of subject 9 is not reported, as
        // the run ended before it.
        EXPECT_EQ(ui.m_shown, c.message.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{c.message});
        // A break still pending would end the next row's run after its first call.
        ClearBreakKey();
    }
}

// Here the operation really runs the programs, one after the other through their records. The
// condition leaves out subject 1, whose y keeps the 0 a new variable starts with, while subjects 2
// and 3 get 20 + 1 and 30 + 1.
TEST(ProgramRunners, TheRunOfAProgramRunsItsProgramInEachRecord)
{
    CMultiVarTable set;
    MakeRunTables(set);
    EEXStageTreeItemArray list;
    list.Add(Program("subjects", "y = x + 1;", "", "Subject >= 2"));
    list.Add(Program("offers", "Price = x;", "Owner"));
    RunProgramsOverRecords(list, set, CallRun);
    EXPECT_EQ(run_test::Records(set, "subjects"), "[1 10 0][2 20 21][3 30 31]");
    // Each offer sees its owner's x through the subject's record.
    EXPECT_EQ(run_test::Records(set, "offers"), "[2.9 20][0 10][7 10]");
}

// ---- Compiled runs over records
// ------------------------------------------------------------------

namespace {
// MakeRunTables with y and z in "subjects" (and Partner 2, 3, 1), Price in "offers", and the
// programs compiled as a treatment compiles its background's: on each table's last record.
//   subjects             y = x + 1
//   offers, Owner        Price = :x * 2; :y = :y + Price   (the owner's x and y)
//   subjects, Partner    z = x + :x; :z = :z + 1           (two levels of "subjects")
void MakeCompiledRun(CMultiVarTable& set, EEXStageTreeItemArray& list)
{
    MakeRunTables(set);
    CVarTable& subjects = *set.FindTable("subjects");
    // The variables are added before the programs are compiled: compiled code is bound to the
    // variables its tables have at that time and is refused once they change.
    subjects.AddVariable("y", CValueReal(0));
    subjects.AddVariable("z", CValueReal(0));
    subjects.AddVariable("Partner", CValueReal(0));
    // Gives 2, 3, 1 for records 0, 1, 2: for record 2, 3 % 3 + 1 is 1. Nobody is their own
    // partner, so the two levels of "subjects" stand on different records.
    for (int record = 0; record < 3; ++record)
        subjects.SetValueByName("Partner", record, CValueReal((record + 1) % 3 + 1));
    set.FindTable("offers")->AddVariable("Price", CValueReal(0));
    list.Add(Program("subjects", "y = x + 1;"));
    list.Add(Program("offers", "Price = :x * 2; :y = :y + Price;", "Owner"));
    list.Add(Program("subjects", "z = x + :x; :z = :z + 1;", "Partner"));
    // The runner supplies the context to compile in, one call for each program with its table on
    // the last record. The caller keeps the list, because the compiled code stays with its
    // programs.
    ApplyToProgramsInTableContext(list, set, [](EEXAnyProgram& program, CMultiVarTable& tables) {
        program.Precompile(tables, 0);
    });
}

// Both tables as one text, to compare whole states with a single expectation.
std::string RunTables(const CMultiVarTable& set)
{
    return run_test::Records(set, "subjects") + " " + run_test::Records(set, "offers");
}
}  // namespace

// Runs the same list on three equal sets: interpreted, compiled, and compiled under
// CPerStoreChecksScope. Subject 1 shows the order at work: y is 10 + 1, then its two offers add 20
// each, giving 51. Its z is 10 + 20 from partner 2, and subject 3, whose partner it is, adds 1
// afterwards, giving 31. The 1 added to subject 2's z is lost, because that record assigns its own
// z later.
TEST(ProgramRunners, CompiledRunsOverRecordsComputeWhatTheInterpreterComputes)
{
    CMultiVarTable interpreted, compiled, perStore;
    EEXStageTreeItemArray interpretedList, compiledList, perStoreList;
    MakeCompiledRun(interpreted, interpretedList);
    MakeCompiledRun(compiled, compiledList);
    MakeCompiledRun(perStore, perStoreList);
    // Building the tables also changes them; clearing leaves just the changes of the runs to be
    // compared below.
    for (CMultiVarTable* set : {&interpreted, &compiled, &perStore})
        set->ClearChangeInfo();
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    // The second pass begins with the values of the first but ends with the same ones, since y, z
    // and Price are assigned afresh before anything is added to them.
    for (int pass = 0; pass < 2; ++pass) {
        RunProgramsOverRecords(interpretedList, interpreted, CallRun);
        RunProgramsOverRecords(compiledList, compiled, CallRunPrecompiled);
        // Created after the compiled run and gone at the end of the pass, so it affects the third
        // set alone.
        CPerStoreChecksScope perStoreChecks;
        RunProgramsOverRecords(perStoreList, perStore, CallRunPrecompiled);
    }
    // Subjects 2, 1, 1 own the offers; each subject's partner is 2, 3, 1.
    EXPECT_EQ(RunTables(compiled),
              "[1 10 51 31 2][2 20 61 50 3][3 30 31 40 1] "
              "[2.9 40][0 20][7 20]");
    EXPECT_EQ(RunTables(compiled), RunTables(interpreted));
    EXPECT_EQ(RunTables(compiled), RunTables(perStore));
    // What the clients are sent: the change records of marking every store.
    EXPECT_EQ(tableset_test::AllChanges(compiled), tableset_test::AllChanges(perStore));
    // Compiled code that was refused would have left a message here.
    EXPECT_EQ(ui.m_shown, std::vector<std::string>{});
}

// Compiled code must not run against tables other than those it was bound to. The first part
// replaces a table by one with the same content, the second keeps the table but changes its
// variables; both must leave the values alone and say so.
TEST(ProgramRunners, CompiledRunsOverRecordsAreRefusedOnceTheirTablesWereReplaced)
{
    CMultiVarTable set;
    EEXStageTreeItemArray list;
    MakeCompiledRun(set, list);
    RunProgramsOverRecords(list, set, CallRunPrecompiled);
    RunProgramsOverRecords(list, set, CallRunPrecompiled);

    // "subjects" replaced by a copy of itself: every program was compiled against the old one.
    std::unique_ptr<CVarTable> copy(set.FindTable("subjects")->Clone());
    set.RemoveTable("subjects");
    set.InsertTable("subjects", copy);
    // Taken after the replacement, so that the comparison covers only the refused runs.
    const std::string before = RunTables(set);
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    RunProgramsOverRecords(list, set, CallRunPrecompiled);
    RunProgramsOverRecords(list, set, CallRunPrecompiled);
    EXPECT_EQ(RunTables(set), before);
    // Two runs of three programs give one message, not six: the refusal is reported once. The
    // program on "offers" is refused too, as it uses the owner's x and y in "subjects".
    EXPECT_EQ(ui.m_shown,
              std::vector<std::string>{"Compiled code no longer fits the tables it was compiled "
                                       "for (a table was replaced or changed its variables): it "
                                       "is not run."});

    // "offers" reshaped in place (its variables replaced): what the programs bound there is
    // refused, the rest runs.
    CMultiVarTable reshaped;
    EEXStageTreeItemArray reshapedList;
    MakeCompiledRun(reshaped, reshapedList);
    RunProgramsOverRecords(reshapedList, reshaped, CallRunPrecompiled);
    CVarTable& offers = *reshaped.FindTable("offers");
    // Puts Price before Owner, the reverse of the order at compile time, with two records instead
    // of three.
    offers.Clear();
    offers.AddVariable("Price", CValueReal(0));
    offers.AddVariable("Owner", CValueReal(1));
    offers.AddRecords(2);
    // Drops the message of the first part, so that the count below belongs to this run alone.
    ui.m_shown.clear();
    RunProgramsOverRecords(reshapedList, reshaped, CallRunPrecompiled);
    // Both records still hold the defaults. With Owner 1 the program would have set Price to 10 *
    // 2 = 20.
    EXPECT_EQ(run_test::Records(reshaped, "offers"), "[0 1][0 1]");
    // A different table set gets its own message, although the same text was shown before.
    EXPECT_EQ(ui.m_shown.size(), 1u);
}

// ---- The context of a program's table in the declaration pass -----------------------------------

namespace {
// The context SetTableContext gives a program, with the path of the elements given (outermost
// first) or without a path.
std::string DeclarationContext(const EEXProgram& program,
                               const std::vector<EEXStageTreeItem*>* elements)
{
    CMultiVarTable set;
    MakeRunTables(set);
    // No path at all is a different call from a path without elements, which arrives here as an
    // empty vector.
    if (!elements) {
        program.SetTableContext(nullptr, set);
        return ContextText(set);
    }
    EEXStageTreeItemPath path;
    // Each scope holds its element on the path while it lives. Scopes are kept on the heap because
    // their number depends on the case.
    std::vector<std::unique_ptr<EEXStageTreeItemPathScope>> scopes;
    for (EEXStageTreeItem* element : *elements)
        scopes.push_back(std::make_unique<EEXStageTreeItemPathScope>(&path, *element));
    program.SetTableContext(&path, set);
    // Removes the innermost element first. Leaving this to the vector's destructor would not
    // guarantee that order.
    while (!scopes.empty())
        scopes.pop_back();
    // SetTableContext leaves its context on the stack, in place of the one from MakeRunTables, so
    // it can be read afterwards.
    return ContextText(set);
}
}  // namespace

namespace {
// A program's table and owner variable, and the context it is given.
struct SContextCase {
    const char* table;
    const char* owner;
    const char* context;
};
}  // namespace

// Without a path the table and the owner alone decide. The levels stand on record 0, unlike the
// last records that ApplyToProgramsInTableContext uses, and the caller's subject record 2 has no
// influence. An owner adds the subject level: "offers" has it with Owner and lacks it without.
TEST(ProgramRunners, DeclarationContextByTable)
{
    const SContextCase cases[] = {
        {"globals", "", "globals:0"},
        {"subjects", "", "globals:0 subjects:0"},
        {"clients", "", "globals:0 subjects:0 clients:0"},
        {"summary", "", "globals:0 summary:0"},
        {"offers", "Owner", "globals:0 subjects:0 offers:0"},
        {"offers", "", "globals:0 offers:0"},
        {"treatments", "", "globals:0 treatments:0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeclarationContext(*Program(c.table, "", c.owner), nullptr), c.context)
            << c.table << " " << c.owner;
}

// The elements around a program can add levels to its context. Each path lists them from the
// outermost inwards, and the rows ask for programs on the enclosing element's table and on other
// tables, because the two are treated differently.
TEST(ProgramRunners, DeclarationContextAlongThePath)
{
    EEXStage stage;
    EEXScreen& screen = stage.m_activeScreen;
    EEXMakeContractWindow contracts;
    EEXConnector connector;
    EEXConnectorIn inlet;
    // This inlet puts its own table under the subject. A program on "offers" inside it has the
    // subject level even though the path has no screen, while one on "contracts" does not.
    inlet.table = "offers";
    EEXPlotWindow plot;
    EEXPlotGraph graph;
    graph.table = "offers";
    EEXPlotInput newInput;
    // The action is what separates the two inputs: within the nested graphs, the new input drops
    // the outer graph's "offers" level and the select input keeps it.
    newInput.action = plotInputNew;
    EEXPlotInput selectInput;
    selectInput.action = plotInputSelect;
    EEXPlotGraph innerGraph;
    innerGraph.table = "contracts";
    EEXDialogWindow standard;

    using Path = std::vector<EEXStageTreeItem*>;
    const Path inContractBox = {&stage, &screen, &contracts};
    const Path inBackgroundInlet = {&connector, &inlet};
    const Path inNewInput = {&stage, &screen, &plot, &graph, &newInput};
    const Path inSelectInput = {&stage, &screen, &plot, &graph, &selectInput};
    const Path inNestedNewInput = {&stage, &screen, &plot, &graph, &innerGraph, &newInput};
    const Path inNestedSelectInput = {&stage, &screen, &plot, &graph, &innerGraph, &selectInput};
    const Path inStandardBox = {&stage, &screen, &standard};
    // Given as a path with no elements; without a screen in it, "offers" stands directly under
    // "globals".
    const Path empty;
    const struct {
        const char* table;
        const char* owner;
        const Path* path;
        const char* context;
    } cases[] = {
        // The contract box's table stays pushed for its own programs.
        {"contracts", "", &inContractBox, "globals:0 subjects:0 contracts:0"},
        {"offers", "", &inContractBox, "globals:0 subjects:0 offers:0"},
        // Without a screen on the path the subject is left out.
        {"offers", "", &inBackgroundInlet, "globals:0 subjects:0 offers:0"},
        {"contracts", "", &inBackgroundInlet, "globals:0 contracts:0"},
        // A plot input that makes records sets the program's table under the subject.
        {"contracts", "", &inNewInput, "globals:0 subjects:0 contracts:0"},
        {"offers", "", &inSelectInput, "globals:0 subjects:0 offers:0"},
        {"contracts", "", &inSelectInput, "globals:0 subjects:0 contracts:0"},
        // Graphs in graphs push their tables; an input that makes or drags records starts
        // again from the subject.
        {"contracts", "", &inNestedNewInput, "globals:0 subjects:0 contracts:0"},
        {"contracts", "", &inNestedSelectInput, "globals:0 subjects:0 offers:0 contracts:0"},
        {"offers", "", &inStandardBox, "globals:0 subjects:0 offers:0"},
        {"offers", "", &empty, "globals:0 offers:0"},
        // The standard tables and owner variables do not look at the path.
        {"subjects", "", &inContractBox, "globals:0 subjects:0"},
        {"contracts", "Owner", &inBackgroundInlet, "globals:0 subjects:0 contracts:0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeclarationContext(*Program(c.table, "", c.owner), c.path), c.context)
            << c.table << " " << c.owner << " " << c.path->size();
}

// ---- The check run of a stage's programs --------------------------------------------------------

TEST(ProgramRunners, StageCheckRunContextByTable)
{
    // Contexts on record 0 as in the declaration pass. The row "subjects" with an owner shows two
    // levels of the same table, the owner's record and the program's own.
    const SContextCase cases[] = {
        {"globals", "", "globals:0"},
        {"clients", "", "globals:0 subjects:0 clients:0"},
        {"summary", "", "globals:0 summary:0"},
        {"subjects", "", "globals:0 subjects:0"},
        {"subjects", "Owner", "globals:0 subjects:0 subjects:0"},
        {"offers", "Owner", "globals:0 subjects:0 offers:0"},
        {"offers", "", "globals:0 offers:0"},
        {"treatments", "", "globals:0 treatments:0"},
    };
    for (const auto& c : cases) {
        CMultiVarTable set;
        MakeRunTables(set);
        EEXStage stage;
        // The condition is not asked; check mode makes the branch not taken declare y.
        stage.m_programs.Add(
            Program(c.table, "if (FALSE) { checked = 1; } ran = 1;", c.owner, "FALSE"));
        // The stage switches check mode on for the run and off again, but leaves the last
        // program's context on the stack, where the lines below read it.
        stage.ExecutePrograms(set);
        EXPECT_EQ(ContextText(set), c.context) << c.table << " " << c.owner;
        EXPECT_FALSE(set.IsCheckMode());
        CVarTable* table = nullptr;
        int record = -1;
        // The variables are looked for in the table at level 0 of the stack that the run left
        // behind.
        set.GetContext(0, table, record);
        // Ends the test here if there is no table, since the next lines would go through a null
        // pointer.
        ASSERT_NE(table, nullptr);
        // "checked" is assigned only inside the branch of a false condition, so its column exists
        // only if that branch was gone through as well. FindColumn gives a negative number for a
        // missing variable.
        EXPECT_GE(table->FindColumn("checked"), 0) << c.table;
        EXPECT_GE(table->FindColumn("ran"), 0) << c.table;
    }
}

// The stage's list may hold elements that are no programs and programs whose text did not parse.
// Neither may stop the check run or change the context left by the program before them.
TEST(ProgramRunners, StageCheckRunPassesOverOtherElementsAndUnparsedPrograms)
{
    CMultiVarTable set;
    MakeRunTables(set);
    EEXStage stage;
    stage.m_programs.Add(Program("globals", "a = 1;"));
    stage.m_programs.Add(std::make_unique<EEXTableDumper>());
    {
        // Takes up the message about the faulty text "b = ;" and is limited to this block, so that
        // it does not cover the run itself.
        CMessageCollector quiet;
        stage.m_programs.Add(Program("offers", "b = ;"));
    }
    stage.ExecutePrograms(set);
    // Only the program on "globals" ran, with the one level.
    EXPECT_EQ(ContextText(set), "globals:0");
    EXPECT_EQ(run_test::Value(set, "globals", "a"), "1");
    // -1 means that the variable was not declared.
    EXPECT_EQ(set.FindTable("offers")->FindColumn("b"), -1);
}
