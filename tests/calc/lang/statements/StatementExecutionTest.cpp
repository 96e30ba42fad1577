// Running, checking and collecting statements: small programs over the tables of a treatment,
// with the cells they leave and the messages they show.

#include "calc/MultiVarTableTestSupport.h"
#include "calc/RecordingLanguageHost.h"
#include "calc/lang/VarTableExpression.h"
#include "calc/lang/PrecompiledExpression.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/lang/statements/StatementsLaterArrayClient.h"
#include "calc/lang/statements/StatementsTables.h"
#include "calc/lang/terminals/CalcTerminals.h"
#include "core/messages/Message.h"
#include "platform/BreakKey.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/LoopThread.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace tableset_test;

namespace {
std::unique_ptr<CCalcProgram> Parse(const std::string& text)
{
    std::unique_ptr<CCalcProgram> program(ParseProgram(text));
    EXPECT_TRUE(program) << text;
    return program ? std::move(program) : std::make_unique<CCalcProgram>();
}

// The treatment of MakeSubjectInput with a user table "contracts": Period (int) and price
// (real), one record of period 1 with price 4.
void MakeTreatment(CMultiVarTable& set)
{
    MakeSubjectInput(set);
    set.AddTable(g_tableContracts);
    CVarTable& contracts = *set.FindTable(g_tableContracts);
    contracts.AddVariable(g_varPeriod, CValueInt(0));
    contracts.AddVariable("price", CValueReal(0));
    contracts.AddRecord();
    contracts.SetValueByName(g_varPeriod, 0, CValueInt(1));
    contracts.SetValueByName("price", 0, CValueReal(4));
}

// Runs the program in the treatment's set (subject 2's record is current) and gives the cells
// of subject 2 named by the names, joined by blanks.
struct ProgramRun {
    CMultiVarTable set;
    std::string messages;

    explicit ProgramRun(const std::string& text)
    {
        MakeTreatment(set);
        std::unique_ptr<CCalcProgram> program = Parse(text);
        CMessageCollector collector;
        program->Execute(set);
        messages = collector.GetMessages();
    }
    std::string Subject(const std::string& name) const
    {
        return Cell(set, g_tableSubjects, name, 1);
    }
};

// A program and the messages of its check in check mode; it passes when there are none.
struct CheckCase {
    const char* text;
    const char* messages;
};

// Checks each program in a fresh treatment (prepared further by prepare, when given).
void ExpectChecks(const std::vector<CheckCase>& cases, void (*prepare)(CMultiVarTable&) = nullptr)
{
    for (const CheckCase& c : cases) {
        CMultiVarTable set;
        MakeTreatment(set);
        if (prepare)
            prepare(set);
        CCheckModeScope check(set);
        CMessageCollector collector;
        EXPECT_EQ(Parse(c.text)->Check(set), c.messages[0] == 0) << c.text;
        EXPECT_EQ(collector.GetMessages(), c.messages) << c.text;
    }
}

// Clears the break key whatever a test leaves behind.
struct BreakKeyScope {
    BreakKeyScope() { ClearBreakKey(); }
    ~BreakKeyScope() { ClearBreakKey(); }
};
}  // namespace

TEST(StatementExecution, ForCountsAndReadsItsCounterBack)
{
    const struct {
        const char* text;
        const char* n;  // n after the run
        const char* i;  // the counter after the run
    } cases[] = {
        {"n = 0; for (i, 3) { n = n + i; }", "6", "3"},
        {"n = 0; for (i) { n = n * 10 + i; }", "123", "3"},  // 1 to the number of subjects
        {"n = 0; for (i, 2, 4) { n = n * 10 + i; }", "234", "4"},
        {"n = 0; for (i, 5, 1, -1) { n = n * 10 + i; }", "54321", "1"},
        {"n = 0; for (i, 0, 1, 0.25) { n = n + 1; }", "5", "1"},
        // The body changes the counter: 10 + 1 > 3 ends the loop.
        {"n = 0; for (i, 1, 3) { i = 10; n = n + 1; }", "1", "10"},
        // A loop from a value to itself runs once, whatever the step's sign.
        {"n = 0; for (i, 2, 2, -1) { n = n + 1; }", "1", "2"},
        // The end is evaluated again after every pass; the start is not.
        {"n = 0; m = 2; for (i, m, 5) { m = 1; n = n + 1; }", "4", "5"},
    };
    for (const auto& c : cases) {
        ProgramRun run(c.text);
        EXPECT_EQ(run.Subject("n"), c.n) << c.text;
        EXPECT_EQ(run.Subject("i"), c.i) << c.text;
        EXPECT_EQ(run.messages, "") << c.text;
    }
}

TEST(StatementExecution, ForWithAStepThatCannotRunRunsNoPassAndSaysSo)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"n = 0; for (i, 1, 3, 0) { n = n + 1; }",
         "for( i, ... ) cannot run from 1 to 3 with the increment 0."},
        // With a step of 0 the loop would run until the break key.
        {"n = 0; for (i, 3, 1, 0) { n = n + 1; }",
         "for( i, ... ) cannot run from 3 to 1 with the increment 0."},
        {"n = 0; for (i, 1, 3, -1) { n = n + 1; }",
         "for( i, ... ) cannot run from 1 to 3 with the increment -1."},
    };
    for (const auto& c : cases) {
        ProgramRun run(c.text);
        EXPECT_EQ(run.Subject("n"), "0") << c.text;
        EXPECT_EQ(run.messages, c.message) << c.text;
    }

    // A positive step over an empty range (for example no subjects) is an ordinary loop that
    // runs no pass, silently.
    for (const char* text :
         {"n = 0; for (i, 0) { n = n + 1; }", "n = 0; for (i, 5, 1) { n = n + 1; }",
          "n = 0; for (i, 3, 1, 1) { n = n + 1; }"}) {
        ProgramRun run(text);
        EXPECT_EQ(run.Subject("n"), "0") << text;
        EXPECT_EQ(run.messages, "") << text;
    }

    // A step that becomes 0 while the loop runs ends it with the same report.
    ProgramRun changing("n = 0; s = 1; for (i, 1, 10, s) { n = n + 1; s = 0; }");
    EXPECT_EQ(changing.Subject("n"), "1");
    EXPECT_EQ(changing.messages, "for( i, ... ) cannot run from 1 to 10 with the increment 0.");
}

TEST(StatementExecution, WhileAndRepeatLoops)
{
    const struct {
        const char* text;
        const char* n;
    } cases[] = {
        {"n = 0; while (n < 5) { n = n + 1; }", "5"},
        {"n = 10; while (n < 5) { n = n + 1; }", "10"},  // false from the start: no pass
        {"n = 0; repeat { n = n + 1; } while (n < 5);", "5"},
        {"n = 10; repeat { n = n + 1; } while (n < 5);", "11"},  // the body runs first
        {"n = 0; k = 0; while (n < 3) { n = n + 1; for (j, 2) { k = k + 1; } }", "3"},
    };
    for (const auto& c : cases) {
        ProgramRun run(c.text);
        EXPECT_EQ(run.Subject("n"), c.n) << c.text;
    }
}

TEST(StatementExecution, TheBreakKeyStopsEveryLoopAfterItsPass)
{
    BreakKeyScope clear;
    SetBreakKeyPending();
    for (const char* text : {
             "n = 0; while (TRUE) { n = n + 1; }",
             "n = 0; repeat { n = n + 1; } while (TRUE);",
             "n = 0; for (i, 1, 1000000) { n = n + 1; }",
         }) {
        ProgramRun run(text);
        EXPECT_EQ(run.Subject("n"), "1") << text;
    }
}

TEST(StatementExecution, IfTakesTheFirstBranchThatHolds)
{
    const char* const program =
        "if (x < 15) { r = 1; } elsif (x < 25) { r = 2; } elsif (x < 25) { r = 3; } "
        "else { r = 4; }";
    const struct {
        double x;
        const char* r;
    } cases[] = {{10, "1"}, {20, "2"}, {30, "4"}};
    for (const auto& c : cases) {
        CMultiVarTable set;
        MakeTreatment(set);
        set.FindTable(g_tableSubjects)->SetValueByName("x", 1, CValueReal(c.x));
        Parse(std::string("r = 0; ") + program)->Execute(set);
        EXPECT_EQ(Cell(set, g_tableSubjects, "r", 1), c.r) << c.x;
    }
}

TEST(StatementExecution, CheckModeDeclaresEveryPathAndRunsEachOnce)
{
    CRecordingLanguageHost host;
    CMultiVarTable set;
    MakeTreatment(set);
    std::unique_ptr<CCalcProgram> program = Parse(
        "if (x > 1000) { a = 1; } elsif (x < 0) { b = \"b\"; } else { c = TRUE; }"
        "while (x < 0) { w = 1; }"
        "repeat { rp = 1; } while (FALSE);"
        "for (i, 100) { f = i + 1; }"
        "later (5) do { l = 1; }"
        "later (5) repeat { lr = 1; }");
    {
        CCheckModeScope check(set);
        CMessageCollector collector;
        EXPECT_TRUE(program->Check(set));
        EXPECT_EQ(collector.GetMessages(), "");
        // Every path has declared what it assigns, with the type of its value.
        for (const char* name : {"a", "b", "c", "w", "rp", "i", "f", "l", "lr"})
            EXPECT_NE(set.GetVariableType(name, 0), 0) << name;
        EXPECT_EQ(set.GetVariableType("b", 0), kTypeString);
        EXPECT_EQ(set.GetVariableType("c", 0), kTypeBoolean);

        // The dry run takes every branch and every body once; nothing is queued.
        Parse("a = 0; b = \"\"; c = FALSE; w = 0; f = 7;")->Execute(set);
        program->Execute(set);
        EXPECT_EQ(Cell(set, g_tableSubjects, "a", 1), "1");
        EXPECT_EQ(Cell(set, g_tableSubjects, "b", 1), "b");
        EXPECT_EQ(Cell(set, g_tableSubjects, "c", 1), "TRUE");
        EXPECT_EQ(Cell(set, g_tableSubjects, "w", 1), "1");
        EXPECT_EQ(Cell(set, g_tableSubjects, "i", 1), "0");  // the counter is 0 in the dry run
        EXPECT_EQ(Cell(set, g_tableSubjects, "f", 1), "1");
        EXPECT_TRUE(host.m_later.empty());
    }

    // Outside check mode a false condition runs nothing.
    Parse("w = 0;")->Execute(set);
    Parse("while (x < 0) { w = 1; }")->Execute(set);
    EXPECT_EQ(Cell(set, g_tableSubjects, "w", 1), "0");
}

TEST(StatementExecution, AssignmentChecksTypesAndReadOnlyStandardVariables)
{
    ExpectChecks(
        {
            {"y = x * 2;", ""},
            {"only = \"t\";", ""},
            {"x = 1;", ""},
            {"only = 5;", "Wrong type: only"},
            {"y = nothere;", "Unknown variable: nothere"},
            {"TotalProfit = 3;", "Variable \"TotalProfit\" is read only."},
            {":NumPeriods = 3;", "Variable \"NumPeriods\" is read only."},
            {"NumPeriods = 3;", ""},  // in "subjects" it is a variable like any other
            {"Profit = 3;", ""},
            // Numbers are real: an int variable does not take them.
            {"Subject = 3;", "Wrong type: Subject"},
            // A counter is written on every pass: a read-only variable cannot count.
            {"for (TotalProfit, 3) { }", "Variable \"TotalProfit\" is read only."},
        },
        [](CMultiVarTable& set) {
            set.FindTable(g_tableSubjects)->AddVariable(g_varTotalProfit, CValueReal(0));
            set.FindTable(g_tableGlobals)->AddVariable(g_varNumPeriods, CValueReal(0));
        });

    // A checked assignment has declared its variable with the value's type.
    CMultiVarTable set;
    MakeTreatment(set);
    EXPECT_TRUE(Parse("s = \"a\"; r = 2 > 1;")->Check(set));
    EXPECT_EQ(set.GetVariableType("s", 0), kTypeString);
    EXPECT_EQ(set.GetVariableType("r", 0), kTypeBoolean);

    // A for over an array element fails without a message.
    {
        CMessageCollector collector;
        EXPECT_FALSE(Parse("for (offer[1], 3) { }")->Check(set));
        EXPECT_EQ(collector.GetMessages(), "");
    }
}

TEST(StatementExecution, ArrayDeclarations)
{
    ProgramRun run(
        "array y[]; string array names[0, 4, 2]; y[2] = 5; names[2] = \"two\";"
        "names[3] = \"three\";");
    // array y[] runs from 1 to the number of subjects.
    for (const char* name : {"y[1]", "y[2]", "y[3]"})
        EXPECT_NE(run.Subject(name), "<none>") << name;
    EXPECT_EQ(run.Subject("y[4]"), "<none>");
    EXPECT_EQ(run.Subject("y[2]"), "5");
    // Indices go to the nearest element (3 to names[4]).
    EXPECT_EQ(run.Subject("names[0]"), "");
    EXPECT_EQ(run.Subject("names[2]"), "two");
    EXPECT_EQ(run.Subject("names[4]"), "three");
    EXPECT_EQ(run.Subject("names[1]"), "<none>");

    ExpectChecks({
        {"array z[0, 1, 0];", "Increment of array variable must be strictly positive"},
        {"array z[1, 3, -1];", "Increment of array variable must be strictly positive"},
        {"array z[1, 3, \"a\"];",
         "array variable already defined z: Iterator increment has wrong type"},
        {"array z[nothere];", "array variable already defined z: Unknown variable: nothere"},
        {"array z[2, 6, 2]; z[4] = 1;", ""},
    });
}

TEST(StatementExecution, ALargeArrayIsDefinedInOneStep)
{
    // 288888 element columns in a table of three records: checked and run, the columns are
    // added in one pass (a definition that added them one by one, touching every record each
    // time, took seconds).
    const std::string text = "real array v[288888]; v[288888] = 4; v[1] = 2;";
    {
        CMultiVarTable set;
        MakeTreatment(set);
        CCheckModeScope check(set);
        CMessageCollector collector;
        EXPECT_TRUE(Parse(text)->Check(set));
        EXPECT_EQ(collector.GetMessages(), "");
    }
    ProgramRun run(text);
    EXPECT_EQ(run.messages, "");
    const CVarTable& subjects = *run.set.FindTable(g_tableSubjects);
    ASSERT_TRUE(subjects.IsArray("v"));
    EXPECT_EQ(subjects.GetArrayInfo(subjects.FindArray("v")).GetElementCount(), 288888);
    EXPECT_EQ(subjects.GetVariableName(subjects.GetColumnCount() - 1), "v[288888]");
    EXPECT_EQ(run.Subject("v[1]"), "2");
    EXPECT_EQ(run.Subject("v[144444]"), "0");
    EXPECT_EQ(run.Subject("v[288888]"), "4");
    EXPECT_EQ(Cell(run.set, g_tableSubjects, "v[288888]", 0), "0");
}

TEST(StatementExecution, NewAddsARecordOfTheCurrentPeriod)
{
    ProgramRun run("contracts.new { price = 7; seller = Subject; }");
    const CVarTable& contracts = *run.set.FindTable(g_tableContracts);
    ASSERT_EQ(contracts.GetRecordCount(), 2);
    // The new record takes the period of the outermost level ("globals": 2).
    EXPECT_EQ(Cell(run.set, g_tableContracts, g_varPeriod, 1), "2");
    EXPECT_EQ(Cell(run.set, g_tableContracts, "price", 1), "7");
    EXPECT_EQ(Cell(run.set, g_tableContracts, "seller", 1), "2");
    EXPECT_EQ(Cell(run.set, g_tableContracts, "price", 0), "4");
    // The record is listed as new (the new variable seller is a change of the other record);
    // the level of the new record is gone again.
    EXPECT_EQ(Changes(run.set), "contracts new[1] changed[0] vars[seller]");
    EXPECT_EQ(run.set.GetContextCount(), 2);
    EXPECT_EQ(run.messages, "");
}

TEST(StatementExecution, NewIsRefusedOnTheStandardTables)
{
    ExpectChecks(
        {
            {"globals.new { }", "Table \"globals\" does not allow \"new\"."},
            {"subjects.new { }", "Table \"subjects\" does not allow \"new\"."},
            {"summary.new { }", "Table \"summary\" does not allow \"new\"."},
            {"contracts.new { z = 1; }", ""},
            {"prices.new { }", "No DB \"prices\" available."},
        },
        [](CMultiVarTable& set) { set.AddTable(g_tableSummary); });
}

TEST(StatementExecution, DoRunsTheProgramInEveryRecord)
{
    ProgramRun run("subjects.do { Profit = x * 2 + \\x; }");
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(Cell(run.set, g_tableSubjects, g_varProfit, s),
                  std::to_string(20 * (s + 1) + 100));

    // do without a table name works on the current table.
    ProgramRun current("do { Profit = 1; }");
    EXPECT_EQ(Cell(current.set, g_tableSubjects, g_varProfit, 0), "1");
    EXPECT_EQ(Cell(current.set, g_tableSubjects, g_varProfit, 2), "1");

    // A body that adds records to the table it walks visits only the records it began with.
    ProgramRun growing("n = 0; contracts.do { contracts.new { price = 1; } :n = :n + 1; }");
    EXPECT_EQ(growing.set.FindTable(g_tableContracts)->GetRecordCount(), 2);
    EXPECT_EQ(growing.Subject("n"), "1");
    EXPECT_EQ(growing.set.GetContextCount(), 2);
}

TEST(StatementExecution, DoChecksItsBodyInEveryRecordAndRefusesIterators)
{
    CMultiVarTable set;
    MakeTreatment(set);
    CCheckModeScope check(set);
    {
        CMessageCollector collector;
        EXPECT_TRUE(Parse("subjects.do { q = x; }")->Check(set));
        EXPECT_FALSE(Parse("prices.do { }")->Check(set));
        EXPECT_EQ(collector.GetMessages(), "No DB \"prices\" available.");
    }
    {
        CMessageCollector collector;
        EXPECT_FALSE(Parse("contracts.do { q = nothere; }")->Check(set));
        EXPECT_EQ(collector.GetMessages(), "Unknown variable: nothere");
        EXPECT_EQ(set.GetContextCount(), 2);  // the iteration's level is gone
    }
    CMessageCollector collector;
    CStatementDO loop(new CVarTableExpression(CVarTableExpression::LoopVariable{"i"}, 4), nullptr);
    EXPECT_FALSE(loop.Check(set));
    EXPECT_EQ(collector.GetMessages(),
              "In this version, iterators are not supported. Please use "
              "for( i, ... ) { statements } instead.");
}

TEST(StatementExecution, LaterQueuesItsProgramWithTheContexts)
{
    CRecordingLanguageHost host;
    CMultiVarTable set;
    MakeTreatment(set);
    const int64_t before = GetMonotonicMilliseconds();
    Parse("later (2.5) repeat { n = 1; } later (-5) do { m = 1; } later (1.0e300) do { }")
        ->Execute(set);
    const int64_t after = GetMonotonicMilliseconds();

    ASSERT_EQ(host.m_later.size(), 3u);
    const auto& first = host.m_later[0];
    EXPECT_EQ(first.treatmentNumber, 7);
    EXPECT_GE(first.due, before + 2500);
    EXPECT_LE(first.due, after + 2500);
    EXPECT_EQ(first.names, (std::vector<std::string>{"globals", "subjects"}));
    EXPECT_EQ(first.records, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(first.kind, CStatementLATER::kRepeat);
    EXPECT_EQ(first.secondsText, "2.5");
    EXPECT_EQ(first.program->GetSize(), 1);
    // Nothing ran yet.
    EXPECT_EQ(Cell(set, g_tableSubjects, "n", 1), "<none>");

    // A negative delay is due at once; a huge one lies far ahead without overflowing.
    EXPECT_EQ(host.m_later[1].kind, CStatementLATER::kOnce);
    EXPECT_LE(host.m_later[1].due, after - 5000);
    EXPECT_GT(host.m_later[2].due, after + (int64_t(1) << 60));

    // Under a temporary iterator level the contexts cannot be restored later: nothing is queued.
    CVarTableExpression iterator(CVarTableExpression::LoopVariable{"k"}, new CCalcNumber(1, 2), 1);
    BeginIteration(set, iterator);
    ASSERT_TRUE(set.NextIteration());
    Parse("later (1) do { }")->Execute(set);
    set.EndIteration();
    EXPECT_EQ(host.m_later.size(), 3u);
}

TEST(StatementExecution, LaterAndGettimeTakeTheEventLoopsClock)
{
    CManualEventLoop loop;
    loop.AdvanceClock(4000);
    const CLoopThreadScope scope(loop);
    CRecordingLanguageHost host;
    CMultiVarTable set;
    MakeTreatment(set);
    Parse("later (2.5) do { } later (-1) do { } t = gettime();")->Execute(set);
    ASSERT_EQ(host.m_later.size(), 2u);
    EXPECT_EQ(host.m_later[0].due, 6500);
    EXPECT_EQ(host.m_later[1].due, 3000);
    EXPECT_EQ(Cell(set, g_tableSubjects, "t", 1), "4");

    // The compiled gettime() reads the same clock.
    loop.AdvanceClock(500);
    const std::unique_ptr<CCalcExpression> gettime = ParseExpression("gettime()");
    const std::unique_ptr<CPrecompiledRealExpression> compiled(gettime->CompileReal(set));
    ASSERT_NE(compiled, nullptr);
    EXPECT_EQ(compiled->Evaluate(set), 4.5);
}

TEST(StatementExecution, LaterChecksItsSecondsAndProgram)
{
    ExpectChecks({
        {"later (x) do { y = 1; }", ""},
        {"later (\"5\") do { }", "Later expression has wrong type"},
        {"later (TRUE) repeat { }", "Later expression has wrong type"},
        {"later (1) do { y = nothere; }", "Unknown variable: nothere"},
    });
}

TEST(StatementExecution, ClientRemovalChecksWhereItRunsAndHandsTheClientOver)
{
    const char* const treatmentMessage =
        "In treatments, dropout commands (clientrelease,...) have to run in the subjects or in "
        "the clients table";
    const char* const questionnaireMessage =
        "In questionnaires, dropout commands (clientrelease,...) have to run in the clients table";
    const struct {
        bool treatment;  // the set has "subjects"
        const char* table;
        const char* text;
        const char* messages;
    } cases[] = {
        {true, "subjects", "clientremove();", ""},
        {true, "clients", "clientremove();", ""},
        {true, "globals", "clientremove();", treatmentMessage},
        {false, "clients", "clientremove();", ""},
        {false, "globals", "clientremove();", questionnaireMessage},
        {true, "subjects", "clientreplace();", "clientreplace not yet implemented"},
    };
    for (const auto& c : cases) {
        CMultiVarTable set;
        set.AddTable(g_tableGlobals);
        set.AddTable(g_tableClients);
        if (c.treatment)
            set.AddTable(g_tableSubjects);
        set.SetContext1(c.table, 0);
        CMessageCollector collector;
        EXPECT_EQ(Parse(c.text)->Check(set), c.messages[0] == 0) << c.table << c.text;
        EXPECT_EQ(collector.GetMessages(), c.messages) << c.table << c.text;
    }
    {
        CMessageCollector collector;
        CMultiVarTable set;
        EXPECT_FALSE(CStatementClientDropout(CStatementClientDropout::kRelease).Check(set));
        EXPECT_EQ(collector.GetMessages(), "clientrelease not yet implemented");
    }

    // The run hands the client of the current record to the session.
    CRecordingLanguageHost host;
    CMultiVarTable set;
    MakeTreatment(set);
    set.FindTable(g_tableSubjects)->AddVariable(g_varClientNumber, CValueInt(0));
    set.FindTable(g_tableSubjects)->SetValueByName(g_varClientNumber, 1, CValueInt(5));
    set.AddTable(g_tableClients);
    CVarTable& clients = *set.FindTable(g_tableClients);
    clients.AddVariable(g_varTreatmentNumber, CValueInt(0));
    for (int number : {3, -1, 3})
        clients.SetValueByName(g_varTreatmentNumber, clients.AddRecord(), CValueInt(number));
    std::unique_ptr<CCalcProgram> remove = Parse("clientremove();");

    remove->Execute(set);  // subject 2 sits at client 5
    set.SetContext2(g_tableGlobals, 0, g_tableClients, 2);
    remove->Execute(set);  // the third client
    set.SetContext2(g_tableGlobals, 0, g_tableClients, 1);
    remove->Execute(set);  // a client in no treatment: nothing
    {
        CCheckModeScope check(set);
        set.SetContext2(g_tableGlobals, 0, g_tableClients, 0);
        remove->Execute(set);  // the dry run removes nobody
    }
    ASSERT_EQ(host.m_removals.size(), 2u);
    EXPECT_EQ(host.m_removals[0].clientIndex, 4);
    EXPECT_EQ(host.m_removals[0].flag, 1);
    EXPECT_EQ(host.m_removals[1].clientIndex, 2);
    EXPECT_EQ(set.GetContextCount(), 2);
}

TEST(StatementExecution, CheckDefinesWantsTheVariableAfterTheProgram)
{
    CMultiVarTable set;
    MakeTreatment(set);
    CCheckModeScope check(set);
    CMessageCollector collector;
    EXPECT_TRUE(Parse("x2 = 1;")->CheckDefines("x2", set));
    EXPECT_TRUE(Parse("")->CheckDefines(g_varProfit, set));
    // Found from the innermost level outward: "globals" has TreatmentNumber.
    EXPECT_TRUE(Parse("")->CheckDefines(g_varTreatmentNumber, set));
    EXPECT_EQ(collector.GetMessages(), "");
    EXPECT_FALSE(Parse("y2 = 1;")->CheckDefines("x3", set));
    EXPECT_EQ(collector.GetMessages(), "You must define variable: x3");
    // A program that fails its check adds no message of its own.
    CMessageCollector second;
    EXPECT_FALSE(Parse("y2 = nothere;")->CheckDefines("y2", set));
    EXPECT_EQ(second.GetMessages(), "Unknown variable: nothere");
}

TEST(StatementExecution, CollectingDeclaresWhatTheProgramUsesInItsTables)
{
    CMultiVarTable source;
    MakeTreatment(source);
    std::unique_ptr<CCalcProgram> program = Parse(
        "subjects.do { Profit = x + \\x; array a[2]; }"
        "for (i, 3) { contracts.new { price = i; } }"
        "later (1) do { if (only == \"s\") { z = 1; } }");
    {
        CCheckModeScope check(source);
        ASSERT_TRUE(program->Check(source));
    }

    CMultiVarTable collector;
    for (const std::string& name : {g_tableGlobals, g_tableSubjects, g_tableContracts})
        collector.AddTable(name);
    collector.SetContext2(g_tableGlobals, 0, g_tableSubjects, 0);
    program->CollectVariables(collector, source);

    const CVarTable& subjects = *collector.FindTable(g_tableSubjects);
    for (const char* name : {"Profit", "x", "i", "only", "z"})
        EXPECT_GE(subjects.FindColumn(name), 0) << name;
    EXPECT_TRUE(subjects.IsArray("a"));
    EXPECT_GE(collector.FindTable(g_tableGlobals)->FindColumn("x"), 0);
    EXPECT_GE(collector.FindTable(g_tableContracts)->FindColumn("price"), 0);
    EXPECT_EQ(collector.FindTable(g_tableGlobals)->FindColumn("Profit"), -1);
    EXPECT_EQ(collector.GetContextCount(), 2);
}

#ifndef NDEBUG
TEST(StatementExecutionDeathTest, TheLanguageHostOffTheLoopsThreadEndsTheProcessInDebugBuilds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            CManualEventLoop loop;
            const CLoopThreadScope loopThread(loop);
            std::thread other([] { GetLanguageHost(); });
            other.join();
        },
        "The language host called off the event loop's thread");
}
#endif
