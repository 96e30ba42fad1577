// Checking, declaring and handing over treatment launches, in a session's tables.

#include "calc/RecordingLanguageHost.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/lang/statements/TreatmentLaunch.h"
#include "calc/lang/terminals/CalcTerminals.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
using Option = CLaunchSpecification;

// The session's tables: "sessionglobals" (x real 1, s string), "treatments" (FileName string,
// NumberOfSubjects real 4, one record), "clients" (ClientName string, Participate real, two
// records); the session's programs run in ("sessionglobals", 0).
void MakeSession(CMultiVarTable& set)
{
    set.AddTable(g_tableSessionGlobals);
    CVarTable& globals = *set.FindTable(g_tableSessionGlobals);
    globals.AddVariable("x", CValueReal(0));
    globals.AddVariable("s", CValueString(""));
    // AddRecord gives the index of the new record, which is used at once as the row to write. It
    // is the only record of the table and has index 0, the one the context below points to.
    globals.SetValueByName("x", globals.AddRecord(), CValueReal(1));

    set.AddTable(g_tableTreatments);
    CVarTable& treatments = *set.FindTable(g_tableTreatments);
    treatments.AddVariable(g_varFileName, CValueString(""));
    treatments.AddVariable(g_varNumberOfSubjects, CValueReal(0));
    // The value 4 is what the conditions in the tests are checked against, for example
    // NumberOfSubjects > 2.
    treatments.SetValueByName(g_varNumberOfSubjects, treatments.AddRecord(), CValueReal(4));

    set.AddTable(g_tableClients);
    CVarTable& clients = *set.FindTable(g_tableClients);
    clients.AddVariable(g_varClientName, CValueString(""));
    clients.AddVariable(g_varParticipate, CValueReal(0));
    clients.AddRecord();
    clients.AddRecord();
    // Needs the table and its record to exist. This single level is the starting point that the
    // tests expect to find again as "sessionglobals:0 ".
    set.SetContext1(g_tableSessionGlobals, 0);
}

// Parses a text that must hold exactly one treatment launch and hands that statement to the
// caller. On a failure it records the error and returns an empty launch, never null, so callers
// can use the result directly.
std::unique_ptr<CStatementTreatmentLaunch> ParseLaunch(const std::string& text)
{
    std::unique_ptr<CCalcProgram> program(ParseProgram(text));
    EXPECT_TRUE(program && program->GetSize() == 1) << text;
    if (!program || program->GetSize() != 1)
        return std::make_unique<CStatementTreatmentLaunch>();
    // Gives null when the single statement is of another class, which is reported below.
    auto* launch = dynamic_cast<CStatementTreatmentLaunch*>(program->GetStatement(0));
    EXPECT_TRUE(launch) << text;
    if (!launch)
        return std::make_unique<CStatementTreatmentLaunch>();
    // Takes the statement out of the program without deleting it. Otherwise the program would
    // delete it on return, and the caller would hold a dangling pointer.
    program->RemoveAll();
    return std::unique_ptr<CStatementTreatmentLaunch>(launch);
}

// Writes the current levels as name:record pairs, each followed by a space, so that one string
// comparison covers their number, order and records.
std::string Contexts(const CMultiVarTable& set)
{
    std::vector<std::string> names;
    CLongArray records;
    // Fills two parallel lists: the record at a position belongs to the table name at the same
    // position.
    set.GetContexts(names, records);
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += names[i] + ":" + std::to_string(records[int(i)]) + " ";
    return text;
}
}  // namespace

TEST(TreatmentLaunchCheck, OptionsAndProgramsAreCheckedWithTheirMessages)
{
    // Welcome and dropout each refuse other options. When both are present, the message names the
    // later one: "welcome(); dropout();" complains about dropout, "dropout(2); welcome();" about
    // welcome. The variable x shows which levels a part sees: afterend(x + 1) passes, as it is
    // checked at the statement's own levels, while when(x > 0) fails in the launch's row.
    const struct {
        // Goes between the braces of a complete launch, so "if(5);" is tested as t =
        // treatment("a.vxt") { if(5); }.
        const char* options;
        const char* messages;  // empty: the check passes
    } cases[] = {
        {"", ""},
        {"welcome(); if(1 == 1);", "Welcome cannot be combined with other options"},
        {"dropout(); when(TRUE);", "Dropout cannot be combined with other options"},
        {"attime(\"10:00\"); dropout();", "Dropout cannot be combined with other options"},
        {"welcome(); dropout();", "Dropout cannot be combined with other options"},
        {"dropout(2); welcome();", "Welcome cannot be combined with other options"},
        // A preselection program goes with anything.
        {"welcome(); preselectionprogram { y = 1; }", ""},
        {"dropout(); preselectionprogram { }", ""},
        // if, when and whenever are checked in the launch's "treatments" row, wherever the
        // statement stands.
        {"if(NumberOfSubjects > 2); when(TRUE); whenever(NumberOfSubjects == 4); attime(\"12:00\");"
         "afterstart(1); afterend(x + 1);",
         ""},
        {"when(x > 0);", "error in \"when\" parameter: Unknown variable: x"},
        {"if(5);", "error in \"if\" parameter"},
        {"whenever(\"a\");", "error in \"whenever\" parameter"},
        {"dropout(\"a\");", "error in dropout parameter"},
        {"attime(5);", "error in attime parameter"},
        {"afterstart(\"a\");", "error in \"afterstart\" parameter"},
        {"afterend(TRUE);", "error in \"afterend\" parameter"},
        {"preselectionprogram { y = x; }", "error in preselectionprogram: Unknown variable: x"},
        // The do-now programs run in the launch's row on top of the statement's levels.
        {"donowintreatment { y = FileName; z = x; }", ""},
        {"donowintreatment { y = nothere; }",
         "Error in donowintreatment program: Unknown variable: nothere"},
        // The selection sees the launch's row and the clients.
        {"select(ClientName == \"a\" & NumberOfSubjects > 1) sortedby(Participate);", ""},
        {"select(5);", "Error in selection condition"},
        {"select(TRUE) sortedby(\"a\");", "Error in selection condition"},
        // The post-treatment programs see the launch's row only.
        {"posttreatmentprogram { y = FileName; }", ""},
        {"posttreatmentprogram { y = x; }",
         "Error in posttreatmentprogram   program: Unknown variable: x"},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("t = treatment(\"a.vxt\") { ") + c.options + " }";
        // Each case gets new tables, because a check declares variables such as t and would
        // otherwise affect the next case.
        CMultiVarTable set;
        MakeSession(set);
        // Check mode lasts until this object is destroyed at the end of the pass.
        CCheckModeScope check(set);
        // Must exist before the check starts, as it gathers the messages reported from then on.
        CMessageCollector collector;
        // An empty message text stands for a check that passes, so one column gives both the
        // expected result and the expected messages.
        EXPECT_EQ(ParseLaunch(text)->Check(set), c.messages[0] == 0) << text;
        EXPECT_EQ(collector.GetMessages(), c.messages) << text;
        // The statement's levels are back whatever the check did.
        EXPECT_EQ(Contexts(set), "sessionglobals:0 ") << text;
    }
}

TEST(TreatmentLaunchCheck, TargetAndFileName)
{
    // The target may be new, like t, or an existing real, like x. The existing string s is
    // refused, since the result of a launch is a number.
    const struct {
        const char* text;
        const char* messages;
    } cases[] = {
        {"t = treatment(\"a\" ) { }", ""},
        {"x = treatment(\"a\") { }", ""},
        {"s = treatment(\"a\") { }", "Error in treatment result: Wrong type: s"},
        {"t = treatment(5) { }", "Error in file name"},
        {"t = treatment(nothere) { }", "Error in file name: Unknown variable: nothere"},
    };
    for (const auto& c : cases) {
        CMultiVarTable set;
        MakeSession(set);
        CCheckModeScope check(set);
        CMessageCollector collector;
        EXPECT_EQ(ParseLaunch(c.text)->Check(set), c.messages[0] == 0) << c.text;
        EXPECT_EQ(collector.GetMessages(), c.messages) << c.text;
    }
    // The check declares the target as a real.
    CMultiVarTable set;
    // A session of its own, in which t does not exist before the check.
    MakeSession(set);
    EXPECT_TRUE(ParseLaunch("t = treatment(\"a\") { }")->Check(set));
    EXPECT_EQ(set.GetVariableType("t", 0), kTypeReal);
}

TEST(TreatmentLaunchCheck, OptionsTheParserCannotWrite)
{
    // The options are built directly to give them too many or too few parts. The parts that are
    // present are of a usable kind where possible, so the message is about their number and not
    // about their type.
    const struct {
        // A function, because each launch needs an option object of its own to take over.
        std::function<Option*()> build;
        const char* messages;
    } cases[] = {
        {[] { return new Option(Option::kWelcome, new CCalcNumber(1, 1)); },
         "welcome option has no parameters"},
        {[] { return new Option(Option::kDropout, nullptr, new CCalcNumber(1, 1)); },
         "dropout has one parameters"},
        {[] {
             return new Option(Option::kAtTime, new CCalcString(1, "1"), nullptr, new CCalcProgram);
         },
         "attime has one parameters"},
        {[] { return new Option(Option::kIf, new CCalcVar(1, "x"), new CCalcNumber(1, 1)); },
         "\"if\" has one parameters"},
        {[] { return new Option(Option::kWhenever, nullptr, nullptr, new CCalcProgram); },
         "\"whenever\" has one parameters"},
        {[] { return new Option(Option::kAfterStart); }, "\"afterstart\" has one parameters"},
        {[] { return new Option(Option::kAfterEnd); }, "\"afterend\" has one parameters"},
    };
    for (const auto& c : cases) {
        auto* options = new EEXObArray;
        options->Add(c.build());
        // The target and the file name are valid, so the option is the only thing that can fail.
        // The launch receives the array together with the option in it, and nothing is deleted
        // here.
        CStatementTreatmentLaunch launch(new CCalcVar(1, "t"), new CCalcString(1, "a"), options);
        CMultiVarTable set;
        MakeSession(set);
        CMessageCollector collector;
        EXPECT_FALSE(launch.Check(set)) << c.messages;
        EXPECT_EQ(collector.GetMessages(), c.messages);
    }
}

TEST(TreatmentLaunchCheck, TheDryRunDeclaresAndTheRunHandsOverToTheScheduler)
{
    // Has to be in place before the first Execute, because it records the launches that are handed
    // over.
    CRecordingLanguageHost host;
    std::unique_ptr<CStatementTreatmentLaunch> launch = ParseLaunch(
        "t = treatment(\"a.vxt\") { if(NumberOfSubjects > 0); afterstart(2);"
        " posttreatmentprogram { p = 1; } donowintreatment { d = x; } }");
    CMultiVarTable set;
    MakeSession(set);
    {
        // The inner block limits check mode to the first Execute. Without it the second one would
        // be a dry run as well and nothing would be handed over.
        CCheckModeScope check(set);
        launch->Execute(set);
    }
    // In check mode the statement runs its programs but does not reach the scheduler.
    EXPECT_TRUE(host.m_launches.empty());
    // The target is 0; the programs ran in the launch's row ("treatments", its last record).
    EXPECT_EQ(set.FindTable(g_tableSessionGlobals)->GetValueCellByName("t", 0)->GetText(), "0");
    EXPECT_EQ(set.FindTable(g_tableTreatments)->GetValueCellByName("p", 0)->GetText(), "1");
    // The program assigns d = x. The value 1 comes from "sessionglobals", but d is created in
    // "treatments", because the launch's row lies on top of the statement's level.
    EXPECT_EQ(set.FindTable(g_tableTreatments)->GetValueCellByName("d", 0)->GetText(), "1");
    EXPECT_EQ(Contexts(set), "sessionglobals:0 ");

    // Outside check mode the statement goes to the scheduler as it is.
    launch->Execute(set);
    // Stops the test if nothing was handed over, since the next lines read the first entry.
    ASSERT_EQ(host.m_launches.size(), 1u);
    // Compares addresses: the scheduler gets this very statement and these very tables, not
    // copies, so both must stay alive while it uses them.
    EXPECT_EQ(host.m_launches[0].statement, launch.get());
    EXPECT_EQ(host.m_launches[0].tables, &set);
    EXPECT_EQ(Contexts(set), "sessionglobals:0 ");

    // What the scheduler reads of it.
    launch->GetCondition(1)->SetNumber(1);
    // The text shows the if condition as an expression and not as its value, and it leaves out the
    // two programs.
    EXPECT_EQ(launch->GetConditionsText(set), "if(NumberOfSubjects>0);afterstart( 2 );");
    EXPECT_EQ(launch->EvaluateFileName(set), "a.vxt");
}

TEST(TreatmentLaunchCheck, CollectingUsesTheLevelsOfEachPart)
{
    CMultiVarTable source;
    MakeSession(source);
    std::unique_ptr<CStatementTreatmentLaunch> launch = ParseLaunch(
        "t = treatment(\"a\") { if(NumberOfSubjects > 0); select(ClientName == \"a\");"
        " posttreatmentprogram { p = FileName; } donowintreatment { d = x; } }");
    {
        // The check comes first because it declares the target in the source tables, which are
        // then passed to the collecting step.
        CCheckModeScope check(source);
        ASSERT_TRUE(launch->Check(source));
    }
    CMultiVarTable collector;
    // The collector gets the same table names but no variables, so a column found in it later can
    // only come from collecting.
    for (const std::string& name : {g_tableSessionGlobals, g_tableTreatments, g_tableClients})
        collector.AddTable(name);
    // Collecting starts from the level the statement runs in, which is where t and x are expected
    // to end up.
    collector.SetContext1(g_tableSessionGlobals, 0);
    launch->CollectVariables(collector, source);

    // A column index of 0 or more means that the variable was collected into that table.
    EXPECT_GE(collector.FindTable(g_tableSessionGlobals)->FindColumn("t"), 0);
    // Only the donowintreatment program reads x. It is found in the level below the launch's row
    // and must be collected there, not in "treatments".
    EXPECT_GE(collector.FindTable(g_tableSessionGlobals)->FindColumn("x"), 0);
    // The selection adds the clients to the levels, so ClientName is collected into their table.
    EXPECT_GE(collector.FindTable(g_tableClients)->FindColumn(g_varClientName), 0);
    for (const std::string& name : {std::string("p"), std::string("d"), g_varFileName})
        EXPECT_GE(collector.FindTable(g_tableTreatments)->FindColumn(name), 0) << name;
    // Each part sets up levels of its own while collecting, and they must be gone again
    // afterwards.
    EXPECT_EQ(Contexts(collector), "sessionglobals:0 ");
}
