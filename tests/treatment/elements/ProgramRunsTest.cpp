// Programs run the same by the interpreter and compiled, and external programs start as
// argument lists.

#include "ProcessTestSupport.h"
#include "RunTestSupport.h"

#include "calc/lang/statements/CalcProgram.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "treatment/params/GenParam.h"
#include "treatment/elements/ProgramRunners.h"
#include "treatment/elements/Stage.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

using run_test::Program;
using run_test::Records;
using run_test::Structure;

namespace {
// The tables of treatment 7 in its second period: three subjects, their offers, the session's
// treatments and clients, and a summary.
void MakePeriodTables(CMultiVarTable& set)
{
    set.SetNumSubjects(3);
    // Adds one table whose columns are reals starting at 0, then its records. Each inner list is
    // matched to the variable names by position, so it may be shorter than the name list but not
    // longer: the value's place indexes variables directly.
    const auto fill = [&](const std::string& name, const std::vector<std::string>& variables,
                          const std::vector<std::vector<double>>& records) {
        set.AddTable(name);
        CVarTable& table = *set.FindTable(name);
        for (const std::string& variable : variables)
            table.AddVariable(variable, CValueReal(0));
        for (const auto& values : records) {
            const int record = table.AddRecord();
            for (size_t v = 0; v < values.size(); ++v)
                table.SetValueByName(variables[v], record, CValueReal(values[v]));
        }
    };
    fill(g_tableGlobals, {g_varTreatmentNumber, g_varPeriod}, {{7, 2}});
    fill(g_tableSubjects, {g_varSubject, g_varGroup, "Contribution"},
         {{1, 1, 4}, {2, 1, 9}, {3, 2, 1}});
    fill("offers", {"Owner", "Value"}, {{2, 5}, {3, 7}, {1, 2}, {2.9, 4}});
    fill(g_tableSummary, {g_varPeriod}, {{1}, {2}});
    fill(g_tableTreatments, {g_varTreatmentNumber}, {{5}, {7}});
    fill(g_tableClients, {g_varTreatmentNumber, g_varSubject}, {{7, 3}, {7, 1}, {5, 2}});
}

// Background programs over every kind of table, with conditions, loops, table functions and
// the outward search.
void AddPrograms(EEXStageTreeItemArray& list)
{
    // The order matters: Profit is made by the second program and read by the third, by Best and
    // by the last one, which also compares with the Limit set here.
    list.Add(Program("globals", "Total = 0; Limit = 5;"));
    // GroupSum is 4 + 9 = 13 for subjects 1 and 2 and 1 for subject 3. Profit is then 20 - 4 + 6.5
    // = 22.5, 17.5 and 19.5, so only subject 1 passes Profit > 20 in the next program. The loop
    // adds up 1 to Subject, which makes Steps 1, 3 and 6.
    list.Add(Program("subjects",
                     "GroupSum = sum(same(Group), Contribution); "
                     "Profit = 20 - Contribution + 0.5 * GroupSum; "
                     "Steps = 0; i = 0; while (i < Subject) { i = i + 1; Steps = Steps + i; }"));
    list.Add(Program("subjects", "Rich = 1;", "", "Profit > 20"));
    // Contribution and Subject are no columns of offers; they are found through the record's
    // owner. Record 1 has Owner 3 and Value 7, so Price = 14 + 1 = 15. An Owner of 2.9 leads to
    // subject 2, which is the Mine expected in record 3.
    list.Add(Program("offers", "Price = Value * 2 + Contribution; Mine = Subject;", "Owner",
                     "Value > 2"));
    list.Add(Program("summary", "Best = subjects.maximum(Profit);"));
    list.Add(Program("treatments", "Seen = Seen + 1;"));
    list.Add(Program("clients", "Client = Subject * 100 + Contribution;", "", "Subject != 1"));
    // Total becomes 22.5 + 17.5 + 19.5 = 59.5, above the limit of 5, so Over is 1.
    list.Add(Program("globals",
                     "Total = subjects.sum(Profit); if (Total > Limit) { Over = 1; } "
                     "else { Over = 0; }"));
}

// Puts names, column types and display texts of the whole set in one string, in the set's own
// order, so a single comparison also catches a column of another type or in another place.
std::string AllTables(const CMultiVarTable& set)
{
    std::string text;
    for (int i = 0; i < set.GetTableCount(); ++i) {
        const std::string& name = set.GetTableName(i);
        text += name + " {" + Structure(set, name) + "} " + Records(set, name) + "\n";
    }
    return text;
}
}  // namespace

TEST(ProgramRuns, CompiledRunsGiveWhatTheInterpreterGives)
{
    EEXStageTreeItemArray programs;
    AddPrograms(programs);
    // The declared structure first (as a period has it after AddDeclaredTables), so that both
    // runs start from the same tables.
    CMultiVarTable declared;
    MakePeriodTables(declared);
    {
        CCheckModeScope check(declared);
        RunProgramsOverRecords(programs, declared, CallRun);
    }
    CMultiVarTable tree;
    MakePeriodTables(tree);
    tree.AddTablesFrom(declared);
    // The copy is taken before either real run. Taken after the interpreter's run, Seen would
    // already be 1 for treatment 7 and the compiled run would count on to 2.
    CMultiVarTable compiled(tree);

    CMessageCollector messages;
    RunProgramsOverRecords(programs, tree, CallRun);
    ApplyToProgramsInTableContext(
        programs, compiled,
        [](EEXAnyProgram& program, CMultiVarTable& tables) { program.Precompile(tables, 0); });
    RunProgramsOverRecords(programs, compiled, CallRunPrecompiled);
    EXPECT_EQ(messages.GetMessages(), "");

    EXPECT_EQ(AllTables(compiled), AllTables(tree));
    // The runs did their work.
    EXPECT_EQ(run_test::Value(tree, "subjects", "Profit", 1), "17.5");
    EXPECT_EQ(run_test::Value(tree, "subjects", "Steps", 2), "6");
    EXPECT_EQ(run_test::Value(tree, "offers", "Price", 1), "15");
    EXPECT_EQ(run_test::Value(tree, "offers", "Mine", 3), "2");
    EXPECT_EQ(run_test::Value(tree, "treatments", "Seen", 1), "1");
    EXPECT_EQ(run_test::Value(tree, "treatments", "Seen", 0), "0");
    // Subject 3 gives 3 * 100 + 1 = 301, while the condition Subject != 1 keeps record 1 at its
    // starting 0.
    EXPECT_EQ(run_test::Value(tree, "clients", "Client", 0), "301");
    EXPECT_EQ(run_test::Value(tree, "clients", "Client", 1), "0");
    EXPECT_EQ(run_test::Value(tree, "globals", "Over", 0), "1");
}

TEST(ProgramRuns, BackgroundProgramsRunCompiledAfterPrecompile)
{
    CGenParam background;
    AddPrograms(background.m_programs);
    CMultiVarTable declared;
    MakePeriodTables(declared);
    {
        CCheckModeScope check(declared);
        RunProgramsOverRecords(background.m_programs, declared, CallRun);
    }
    CMultiVarTable tree;
    MakePeriodTables(tree);
    tree.AddTablesFrom(declared);
    CMultiVarTable compiled(tree);
    CMessageCollector messages;
    RunProgramsOverRecords(background.m_programs, tree, CallRun);
    background.Precompile(compiled, 0);
    background.RunBackgroundProgramsPrecompiled(compiled);
    EXPECT_EQ(AllTables(compiled), AllTables(tree));
    // Equal tables alone would not tell whether compiled statements exist, so each program must
    // also hold them. The cast to a reference throws if an item is no EEXProgram.
    for (int i = 0; i < background.m_programs.GetSize(); ++i)
        EXPECT_TRUE(dynamic_cast<EEXProgram&>(*background.m_programs.GetItem(i))
                        .GetParsedProgram()
                        ->IsCompiled());
}

// ---- External programs --------------------------------------------------------------------------

namespace {
// A set whose "globals" record holds the texts inserted into command lines.
void MakeInsertTables(CMultiVarTable& set, const std::string& directory)
{
    set.AddTable(g_tableGlobals);
    CVarTable& globals = *set.FindTable(g_tableGlobals);
    globals.AddVariable("dir", CValueString(""));
    globals.AddVariable("word", CValueString(""));
    globals.AddRecord();
    globals.SetValueByName("dir", 0, CValueString(directory));
    // A shell would act on the semicolon, the pipe and $(true); even within double quotes it would
    // replace $(true) by its empty output. Text that arrives unchanged therefore shows that no
    // shell read it.
    globals.SetValueByName("word", 0, CValueString("two words; $(true) | x"));
    set.SetContext1(g_tableGlobals, 0);
}

// True when this process has a child that was not waited for.
bool HasUnreapedChild()
{
    // With WNOHANG a process id comes back only for a child that has already ended, and the call
    // reaps it. A child still running gives 0 and no child at all gives -1, so both answer false.
    int status = 0;
    return ::waitpid(-1, &status, WNOHANG) > 0;
}
}  // namespace

TEST(ProgramRuns, AnExternalProgramExpandsItsTextsAndStartsWithoutAShell)
{
    CTempDir dir;
    WriteRecorderScript(dir, "record.sh");
    CMultiVarTable set;
    MakeInsertTables(set, dir.Path());
    EEXExternalProgram external;
    external.commandline = "<><dir|-1>/record.sh first \"<word|-1>\"";
    external.currentdirectory = "<><dir|-1>";

    std::string commandLine;
    std::string workingDirectory;
    std::string error;
    ASSERT_TRUE(external.ExpandCommandLine(commandLine, workingDirectory, set, error));
    // Inserts are filled in first and the quotes stay in the text. The later split into arguments
    // takes them off and keeps the blanks within word from breaking it up.
    EXPECT_EQ(commandLine, dir.Path() + "/record.sh first \"two words; $(true) | x\"");
    EXPECT_EQ(workingDirectory, dir.Path());

    EEXStageTreeItemArray list;
    list.Add(std::make_unique<EEXExternalProgram>(external));
    RunProgramsOverRecords(list, set, CallRun);
    CRecordedRun run;
    ASSERT_TRUE(WaitForRecord(dir, run));
    EXPECT_EQ(run.arguments, std::vector<std::string>({"first", "two words; $(true) | x"}));
    EXPECT_EQ(run.directory, std::filesystem::canonical(dir.Path()).string());
    EXPECT_FALSE(HasUnreapedChild());
}

TEST(ProgramRuns, AnExternalProgramWithoutCommandOrWithABrokenInsertStartsNothing)
{
    CMultiVarTable set;
    MakeInsertTables(set, "/nonexistent");
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    EEXExternalProgram empty;
    // The text is a single insert, and with word emptied it expands to nothing: no program starts
    // and no message is shown.
    empty.commandline = "<><word|-1>";
    set.FindTable(g_tableGlobals)->SetValueByName("word", 0, CValueString(""));
    empty.Run(set);
    EXPECT_EQ(ui.m_shown, std::vector<std::string>());

    EEXExternalProgram broken;
    broken.commandline = "<>touch <nothere + |-1>";
    broken.Run(set);
    ASSERT_FALSE(ui.m_shown.empty());
    // Position 0 in rfind makes this a test of the beginning only. The message quotes the command
    // line before expansion, and the reason after the colon is left open.
    EXPECT_EQ(ui.m_shown.back().rfind("The external program \"<>touch <nothere + |-1>\" is not "
                                      "started: ",
                                      0),
              0u)
        << ui.m_shown.back();
    EXPECT_FALSE(HasUnreapedChild());
}
