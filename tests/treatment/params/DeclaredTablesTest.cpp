// The declared tables at run time and the three prepared table sets of a run.

#include "treatment/elements/RunFixture.h"
#include "TempDir.h"

#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "platform/StdioFile.h"

#include <gtest/gtest.h>

using run_test::ContextText;
using run_test::Records;
using run_test::Structure;

namespace {
// Follows declared tables from a single declaration up to the prepared sets of a treatment.
// Declarations create tables with their standard variables; preparing a treatment then yields a
// background, a declaration and a client set, which differ in the variables they hold but not in
// their tables. The tests compare structures and records as text, where an empty string prints as
// nothing and leaves only its separating blank. Sets exist only after preparation, whereas running
// the background programs needs none.
const char* const kSubjectVariables =
    "Period:real Subject:real ClientNumber:real "
    "LastClientNumber:real Group:real Profit:real "
    "TotalProfit:real Participate:real";
}  // namespace

// Each declaration is applied to an empty set, so the resulting table shows just what CreateTable
// itself contributes: the variables in order and one record of starting values.
TEST(DeclaredTables, CreateTableGivesEachTableItsStandardVariables)
{
    // The listed uses matter only for a session lifetime: "offers" and "history" both list a, yet
    // neither gets it. Within a session list, blanks around names are ignored and a name without a
    // type word becomes real.
    const struct {
        const char* name;
        int32_t lifetime;  // -1: the standard table's own
        const char* uses;
        const char* structure;
        const char* records;
    } cases[] = {
        {"globals", -1, "", "Period:real NumPeriods:real RepeatTreatment:real Repetition:real",
         "[0 10 0 1]"},
        {"subjects", -1, "", kSubjectVariables, "[0 0 0 0 0 0 0 0]"},
        {"clients", -1, "",
         "ClientNumber:real LastClientNumber:real ClientName:string TreatmentNumber:real "
         "Subject:real StateString:string RemainingSeconds:real FinalProfit:real "
         "MoneyAdded:real ShowUpFee:real ShowUpFeeInvested:real MoneyToPay:real "
         "MoneyEarned:real",
         "[0 0  0 0  0 0 0 0 0 0 0]"},
        {"treatments", -1, "",
         "TreatmentID:real BaseTreatment:real StartMethod:string FileName:string "
         "BackupFileName:string NumberOfSubjects:real StartTimeString:string "
         "EndTimeString:string ErrorString:string",
         "[0 0    0   ]"},
        {"summary", -1, "", "Period:real", "[0]"},
        {"contracts", -1, "", "Period:real", "[0]"},
        {"sessionglobals", -1, "", "", "[]"},
        {"offers", lifetimePeriod, "a", "Period:real", "[0]"},
        {"history", lifetimeTreatment, "a", "", "[]"},
        // A session table declares its listed variables; a type word that names no type
        // declares nothing.
        {"pool", lifetimeSession, " a , string b,c, color d, int e, bogus f",
         "a:real b:string c:real d:color e:int", "[0  0 rgb255(0,0,0) 0]"},
    };
    // Reaches the table as NumPeriods, the 10 in the record "[0 10 0 1]" of globals.
    CGenParam background;
    background.numactualperiods = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EEXDatabaseInfo declaration(c.name);
        // A negative lifetime in the table above leaves the one that the constructor gave for this
        // name, so standard tables are tested with their own.
        if (c.lifetime >= 0)
            declaration.lifetime = c.lifetime;
        declaration.SetUses(c.uses);
        CMultiVarTable set;
        declaration.CreateTable(set, background);
        EXPECT_EQ(Structure(set, c.name), c.structure);
        EXPECT_EQ(Records(set, c.name), c.records);
        // After creation the context names the new table at record 0.
        EXPECT_EQ(ContextText(set), std::string(c.name) + ":0");
    }
}

// Applying a declaration to a table that already exists adds what is missing behind the present
// variables and appends a record. Standard variables are reset, others keep their values.
TEST(DeclaredTables, CreateTableSetsTheStandardValuesAndKeepsTheOthers)
{
    CGenParam background;
    // A name set here makes the subjects table gain a string variable of that name, the last one
    // in the expected structure.
    background.startofperiodtime = "PeriodStart";
    CMultiVarTable set;
    set.AddTable(g_tableSubjects);
    CVarTable& subjects = *set.FindTable(g_tableSubjects);
    subjects.AddVariable("Profit", CValueReal(0));
    subjects.AddVariable("mine", CValueReal(0));
    subjects.AddRecord();
    // Profit is a standard variable and mine is not: the 12 must return to 0 while the 3 survives,
    // which gives the leading "0 3" of record 0.
    subjects.SetValueByName("Profit", 0, CValueReal(12));
    subjects.SetValueByName("mine", 0, CValueReal(3));

    EEXDatabaseInfo(g_tableSubjects).CreateTable(set, background);
    // A second record; the standard variables take their values in record 0.
    EXPECT_EQ(Structure(set, g_tableSubjects),
              "Profit:real mine:real Period:real Subject:real ClientNumber:real "
              "LastClientNumber:real Group:real TotalProfit:real Participate:real "
              "PeriodStart:string");
    EXPECT_EQ(Records(set, g_tableSubjects), "[0 3 0 0 0 0 0 0 0 ][0 0 0 0 0 0 0 0 0 ]");

    // A session table's listed variable that exists keeps its value.
    EEXDatabaseInfo pool("pool");
    pool.lifetime = lifetimeSession;
    pool.SetUses("a, b");
    set.AddTable("pool");
    // Deliberately a string, although the plain name a in the list would declare a real: the
    // existing type wins over the declared one. Only b is added, and the appended second record
    // holds an empty a.
    set.FindTable("pool")->AddVariable("a", CValueString(""));
    set.FindTable("pool")->AddRecord();
    set.FindTable("pool")->SetValueByName("a", 0, CValueString("kept"));
    pool.CreateTable(set, background);
    EXPECT_EQ(Structure(set, "pool"), "a:string b:real");
    EXPECT_EQ(Records(set, "pool"), "[kept 0][ 0]");
}

// One preparation fills three sets with the same tables in the same order. Their structures grow
// from the background set to the declaration set, while the client set is chosen separately from
// what the screens need.
TEST(DeclaredTables, PrepareVariableTablesBuildsTheThreeSets)
{
    // Collects messages raised while the programs are processed; the text must still be empty
    // after preparation, so the treatment is known to be free of complaints before its structures
    // are compared.
    CMessageCollector quiet;
    const std::unique_ptr<CGenParam> background = run_test::SmallTreatment();
    EXPECT_EQ(background->GetBackgroundTables(), nullptr);
    ASSERT_TRUE(background->PrepareVariableTables());
    const CMultiVarTable& declared = *background->GetBackgroundTables();
    const CMultiVarTable& declaration = *background->GetDeclarationTables();
    const CMultiVarTable& client = *background->GetClientTables();
    EXPECT_EQ(quiet.GetMessages(), "");

    // The order counts, since the tables are compared by index. Standard tables come first,
    // followed by the treatment's own offers and pool.
    const std::vector<std::string> tableNames = {
        "globals", "subjects",       "summary",        "contracts", "clients", "treatments",
        "logfile", "sessionglobals", "participations", "offers",    "pool"};
    for (const CMultiVarTable* set : {&declared, &declaration, &client}) {
        ASSERT_EQ(set->GetTableCount(), int(tableNames.size()));
        for (int i = 0; i < set->GetTableCount(); ++i) {
            EXPECT_EQ(set->GetTableName(i), tableNames[size_t(i)]);
            // One record per table also holds in the client set, where most tables have no
            // variables at all.
            EXPECT_EQ(set->GetTable(i)->GetRecordCount(), 1) << tableNames[size_t(i)];
        }
        EXPECT_EQ(set->GetNumSubjects(), 3);
        // None of the finished sets may be left in check mode.
        EXPECT_FALSE(set->IsCheckMode());
    }

    // The background set: the declared tables and what the background programs assign.
    EXPECT_EQ(Structure(declared, "globals"),
              "Period:real NumPeriods:real RepeatTreatment:real Repetition:real Budget:real");
    EXPECT_EQ(Records(declared, "globals"), "[0 10 0 1 100]");
    // Endowment follows the standard variables because the background programs assign it after the
    // table was created; Budget in globals arises the same way.
    EXPECT_EQ(Structure(declared, "subjects"), std::string(kSubjectVariables) + " Endowment:real");
    EXPECT_EQ(Structure(declared, "pool"), "note:string level:real");
    EXPECT_EQ(Structure(declared, "offers"), "Period:real");

    // The declaration set: also what the stage's programs assign, the input item's variable
    // and the button's time variable.
    EXPECT_EQ(Structure(declaration, "subjects"),
              std::string(kSubjectVariables) +
                  " Endowment:real Hidden:real Contribution:real TimeOKStageOK:real");
    EXPECT_EQ(Structure(declaration, "globals"), Structure(declared, "globals"));

    // The client set: only what the subjects' screens show or evaluate: the item limits and
    // variables, the label's and the checker message's inserts; not the checker's condition
    // nor what only programs use.
    EXPECT_EQ(Structure(client, "subjects"), "Endowment:real Contribution:real");
    EXPECT_EQ(Structure(client, "globals"), "Budget:real");
    // These nine and the two tables above make up all eleven: a table that no screen uses is still
    // present in the client set, but without variables, not even Period.
    for (const char* name : {"summary", "contracts", "clients", "treatments", "logfile",
                             "sessionglobals", "participations", "offers", "pool"})
        EXPECT_EQ(Structure(client, name), "") << name;
}

// Preparation can be repeated after a program has been added, and the new variable must then
// appear. The sets belong to the treatment that prepared them; a copy begins without any.
TEST(DeclaredTables, PreparingAgainReplacesTheSetsAndACopyHasNone)
{
    CMessageCollector quiet;
    const std::unique_ptr<CGenParam> background = run_test::SmallTreatment();
    background->PrepareVariableTables();
    const CMultiVarTable* first = background->GetClientTables();
    ASSERT_NE(first, nullptr);
    background->m_programs.Add(run_test::Program("globals", "Extra = 1;"));
    background->PrepareVariableTables();
    // The set is fetched anew after the second preparation; the pointer taken before it is not
    // used again.
    EXPECT_NE(Structure(*background->GetDeclarationTables(), "globals").find("Extra"),
              std::string::npos);
    CGenParam copy(*background);
    EXPECT_EQ(copy.GetBackgroundTables(), nullptr);
    EXPECT_EQ(copy.GetDeclarationTables(), nullptr);
    EXPECT_EQ(copy.GetClientTables(), nullptr);
}

// Merging into a set that already has content keeps that content in front and brings only
// structure from the declaration set.
TEST(DeclaredTables, AddDeclaredTablesGivesASetTheDeclaredStructure)
{
    CMessageCollector quiet;
    const std::unique_ptr<CGenParam> background = run_test::SmallTreatment();
    CMultiVarTable period(1);
    // Nothing before the sets are prepared.
    background->AddDeclaredTables(period);
    // Without prepared sets the call is a harmless no-op and not an error.
    EXPECT_EQ(period.GetTableCount(), 0);

    background->PrepareVariableTables();
    period.AddTable(g_tableSubjects);
    period.FindTable(g_tableSubjects)->AddVariable("Own", CValueReal(0));
    background->AddDeclaredTables(period);
    // Subjects existed before and is merged, not added twice, so the count is 11 and not 12. The
    // set was constructed with 1 but now reports the treatment's 3 subjects.
    EXPECT_EQ(period.GetTableCount(), 11);
    EXPECT_EQ(period.GetNumSubjects(), 3);
    EXPECT_EQ(Structure(period, g_tableSubjects),
              "Own:real " + Structure(*background->GetDeclarationTables(), g_tableSubjects));
    // Structure only: no records come along.
    EXPECT_EQ(period.FindTable(g_tableGlobals)->GetRecordCount(), 0);
}

// Works on a set supplied by the caller and without a preceding PrepareVariableTables: tables are
// created first, then the programs run, so Budget holds its computed 100 and not just a
// declaration.
TEST(DeclaredTables, RunBackgroundProgramsCreatesTheTablesAndRunsThePrograms)
{
    const std::unique_ptr<CGenParam> background = run_test::SmallTreatment();
    CMultiVarTable set(3);
    background->RunBackgroundPrograms(set);
    // Two contexts remain, globals and subjects, each at record 0.
    EXPECT_EQ(ContextText(set), "globals:0 subjects:0");
    EXPECT_EQ(run_test::Value(set, "globals", "Budget"), "100");
    EXPECT_EQ(Structure(set, "subjects"), std::string(kSubjectVariables) + " Endowment:real");
    EXPECT_EQ(set.GetTableCount(), 11);
}

// Settings left at their defaults are written too, such as startEndowment and firstBoxesOnTop.
// Reals appear with six decimals and flags as yes or no.
TEST(DeclaredTables, DumpWritesTheNumbersAsTabSeparatedLines)
{
    CGenParam background;
    background.numsubjects = 4;
    background.numgroups = 2;
    background.numpracticeperiods = 1;
    background.numactualperiods = 10;
    background.exchangerate = 0.5;
    background.showupfee = 5;
    background.startofperiodtime = "Start";
    background.noAutoscope = 1;
    CTempDir dir;
    {
        CStdioFile file(dir.File("dump.txt"),
                        CStdioFile::modeCreate | CStdioFile::modeWrite | CStdioFile::typeText);
        background.Dump(file, ">");
        // Closed before the text is read back, so that buffered output has reached the disk.
        file.Close();
    }
    // The layout is fixed byte for byte: the prefix first stands alone on a line, so the
    // numSubjects line begins with a tab and no prefix, while each later line starts with it.
    EXPECT_EQ(dir.Read("dump.txt"),
              ">\r\n\tnumSubjects\t4\r\n"
              ">\tnumGroups\t2\r\n"
              ">\tnumPracticePeriods\t1\r\n"
              ">\tnumActualPeriods\t10\r\n"
              ">\texchangeRate\t0.500000\r\n"
              ">\tstartEndowment\t0.000000\r\n"
              ">\tshowUpFee\t5.000000\r\n"
              ">\tstartofperiodtime\tStart\r\n"
              ">\tnoAutoscope\tyes\r\n"
              ">\tfirstBoxesOnTop\tno\r\n");
}
