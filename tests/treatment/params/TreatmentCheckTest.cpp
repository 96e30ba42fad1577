// The check of a treatment before it runs: the walk over the background and the stages with
// the tree position of the first error, the numbers of groups and stages, and the group
// numbers of the parameter table period by period.

#include "treatment/elements/TreePositions.h"
#include "ScopedLanguage.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/messages/Languages.h"
#include "core/messages/Message.h"
#include "core/containers/NumberArrays.h"
#include "core/objects/TreePosition.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/params/GameParam.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/Stage.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {
// Elements whose own check fails with a message, as the element checks will.
class CFailingProgram : public EEXProgram {
public:
    // Writes nothing to the tree position, so the place a test finds there comes from the walk
    // that called this check.
    bool Check(EEXStageTreeItemPath*, CMultiVarTable&, CTreePosition&) override
    {
        ShowMessage("Error in program.");
        return false;
    }
};
// Replaces the stage's whole check, so the error is placed at the stage itself and the expected
// position ends there, {3} for a third stage.
class CFailingStage : public EEXStage {
public:
    bool Check(EEXStageTreeItemPath*, CMultiVarTable&, CTreePosition&) override
    {
        ShowMessage("Error in timeout.");
        return false;
    }
};
// Overrides CheckDeclaredTypes and not Check, for the test that calls the pass over the declared
// types directly.
class CFailingDeclaration : public EEXDatabaseInfo {
public:
    CFailingDeclaration() : EEXDatabaseInfo("market") {}
    bool CheckDeclaredTypes(CMultiVarTable&, CTreePosition&) override
    {
        ShowMessage("Variable \"x\" does not exist in table \"market\"");
        return false;
    }
};

// A program that notes the table set its check is given.
class CNotingProgram : public EEXProgram {
public:
    // Copies names and numbers out instead of keeping the reference, because the test reads them
    // after the check has returned, when the table set may no longer exist.
    bool Check(EEXStageTreeItemPath*, CMultiVarTable& tables, CTreePosition&) override
    {
        // Emptied first, since the loop below only appends and a second check would otherwise add
        // its names to the first one's.
        m_tables.clear();
        for (int i = 0; i < tables.GetTableCount(); ++i)
            m_tables += (i ? " " : "") + tables.GetTableName(i);
        // Without a table "market" the list keeps what it held, which is nothing for a new
        // program.
        if (const CVarTable* market = tables.FindTable("market"))
            m_market = market->GetVariableNames();
        m_autoscope = tables.IsAutoscope();
        m_subjects = tables.GetNumSubjects();
        return true;
    }
    std::string m_tables;
    std::vector<std::string> m_market;
    bool m_autoscope = false;
    int m_subjects = 0;
};

// A treatment with the numbers asked for, every cell in group 1.
std::unique_ptr<CGameParam> Treatment(int subjects, int groups, int practice, int actual)
{
    auto treatment = std::make_unique<CGameParam>();
    CGenParam& g = treatment->GetGenParam();
    g.numsubjects = subjects;
    g.numgroups = groups;
    g.numpracticeperiods = practice;
    g.numactualperiods = actual;
    // Sizes the table from the numbers set above, so it has to come after them. SetGroups relies
    // on the cells it makes.
    treatment->AdjustParamTable();
    return treatment;
}

// The default argument is evaluated anew for each call, so no two stages share an object. A test
// passes its own stage when it needs one whose check fails.
void AddStage(CGameParam& treatment, const std::string& name,
              std::unique_ptr<EEXStage> stage = std::make_unique<EEXStage>())
{
    stage->m_name = name;
    treatment.GetGenParam().m_stages.Add(std::move(stage));
}

// The row counts periods from 0 with the practice periods first, and the column counts subjects
// from 0. A list shorter than the row leaves the remaining cells as they were; a longer one is not
// allowed, as the cell pointer is used without a test.
void SetGroups(CGameParam& treatment, int row, const std::vector<int>& groups)
{
    for (int c = 0; c < int(groups.size()); ++c)
        treatment.GetParamTable().GetCell(row, c)->SetGroup(groups[c]);
}

// The common ending of the questions about empty groups, so the cases need to spell out only the
// first line while the whole text is still compared.
const std::string kAskAgain =
    "\n\nIf this is a problem and therefore the treatment should not start, press 'Cancel'."
    "\n\nIf that does not matter, press 'Ignore'.";

class TreatmentCheckTest : public ::testing::Test {
protected:
    // The check's result, with its messages and questions, each question answered "Ignore".
    bool Check(CGameParam& treatment)
    {
        // The recorder is assigned over and not exchanged for another object, because m_scope was
        // set up with this one.
        m_ui = CRecordingMessageUi();
        // A queued false stands for "Ignore" and true for "Cancel". Ten answers are more than
        // enough, as the longest case asks two questions.
        for (int i = 0; i < 10; ++i)
            m_ui.QueueAnswer(false);
        // A new position for each check, so that steps left by an earlier one cannot pass for the
        // result.
        m_position = std::make_unique<CTreePosition>();
        return treatment.CheckTreatment(*m_position);
    }

    // The expected messages are English literals, so the language is fixed for the length of a
    // test.
    CScopedLanguage m_language{languageEnglish};
    CRecordingMessageUi m_ui;
    // Has to be declared after m_ui: members are built in order and destroyed in reverse, so the
    // recorder exists for as long as the scope refers to it.
    CScopedMessageUi m_scope{m_ui};
    std::unique_ptr<CTreePosition> m_position;
};
}  // namespace

TEST_F(TreatmentCheckTest, FaultyTreatmentsGiveTheirMessageAndPlace)
{
    // The position lists the steps down the tree. A first step of 0 is the background and 1 upward
    // are the stages, so {3} is the third stage. Below the background the next step counts table
    // declarations and then programs, with -1 for the bankruptcy rules. An empty position goes
    // with a message that is tied to no element.
    struct Case {
        const char* what;
        std::function<void(CGameParam&)> spoil;
        std::string message;
        std::vector<int> position;
    };
    const Case cases[] = {
        {"stages without subjects",
         [](CGameParam& t) {
             // The subjects change after Treatment() has sized the table, so the table is adjusted
             // again before the stage is added.
             t.GetGenParam().numsubjects = 0;
             t.AdjustParamTable();
             AddStage(t, "a");
         },
         "Treatment with zero subjects cannot have stages.",
         {}},
        {"bankruptcy rules",
         [](CGameParam& t) {
             t.GetGenParam().m_bancruptRules.moneyawayyestext.clear();
             t.GetGenParam().m_bancruptRules.moneyawaynotext.clear();
         },
         "Bankruptcy rule,  \"continue\"-question: One of the two answers must be non empty.",
         {0, -1}},
        // The nine table declarations stand at 0 to 8, the background programs after them.
        {"a background program",
         [](CGameParam& t) {
             // The program that passes takes place 9, which puts the failing one at 10 and shows
             // that the walk counts elements that passed.
             t.GetGenParam().m_programs.Add(std::make_unique<EEXProgram>());
             t.GetGenParam().m_programs.Add(std::make_unique<CFailingProgram>());
         },
         "Error in program.",
         {0, 10}},
        {"the third stage",
         [](CGameParam& t) {
             AddStage(t, "a");
             AddStage(t, "b");
             AddStage(t, "c", std::make_unique<CFailingStage>());
         },
         "Error in timeout.",
         {3}},
        {"two stages of one name",
         [](CGameParam& t) {
             // The error is placed at the later of the two equal names, the third stage, and not
             // at the first.
             AddStage(t, "a");
             AddStage(t, "b");
             AddStage(t, "a");
         },
         "Stages with identical names.",
         {3}},
        {"no groups",
         [](CGameParam& t) { t.GetGenParam().numgroups = 0; },
         "The number of groups must be at least 1.",
         {}},
        {"too many stages",
         [](CGameParam& t) {
             // Running from 0 to 257 inclusive adds 258 stages, one above the limit. The names
             // differ, so the message about identical names cannot come first.
             for (int i = 0; i <= 257; ++i)
                 AddStage(t, "s" + std::to_string(i));
         },
         "A treatment can contain at most 257 stages.",
         {}},
        // With 2 practice periods the periods are numbered -1, 0, 1, ...
        {"group too high in the first practice period",
         [](CGameParam& t) {
             // With two practice periods row 0 is period 0 - 2 + 1 = -1, row 1 is period 0 and row
             // 2 is period 1. Column 1 is subject 2, and its group 3 exceeds the 2 groups.
             SetGroups(t, 0, {1, 3});
         },
         "Group ID too high: Period -1, subject 2",
         {}},
        {"group too high in the second practice period",
         [](CGameParam& t) {
             SetGroups(t, 1, {3, 1});
         },
         "Group ID too high: Period 0, subject 1",
         {}},
        {"group below zero in the first actual period",
         [](CGameParam& t) {
             SetGroups(t, 2, {1, -1});
         },
         "Group ID below zero: Period 1, subject 2",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new treatment for each case keeps one case's change out of the next. Two practice and
        // two actual periods make the four rows filled below, where groups 1 and 2 both have a
        // subject, so nothing but the spoiled place can cause a message.
        std::unique_ptr<CGameParam> treatment = Treatment(2, 2, 2, 2);
        for (int r = 0; r < 4; ++r)
            SetGroups(*treatment, r, {1, 2});
        c.spoil(*treatment);
        EXPECT_FALSE(Check(*treatment));
        // Exactly one message, since the check ends at the first error. The assertion stops the
        // test here because the next line reads element 0.
        ASSERT_EQ(m_ui.m_shown.size(), 1u);
        EXPECT_EQ(m_ui.m_shown[0], c.message);
        EXPECT_TRUE(m_ui.m_asked.empty());
        EXPECT_EQ(Positions(*m_position), c.position);
    }
}

TEST_F(TreatmentCheckTest, GroupsWithoutSubjectsAreAskedAbout)
{
    struct Case {
        const char* what;
        int groups;
        std::vector<std::vector<int>> periods;  // the groups of each period's subjects
        std::vector<std::string> asked;
    };
    // Group 0 is allowed and takes the place of one group: of 2 groups, 0 and 1 pass without a
    // question, while 0 and 2 leave group 1 to be asked about. Without group 0 the groups from 1
    // to the number given are expected, so a period with only group 1 of 2 is asked about group 2.
    const Case cases[] = {
        {"groups 1 and 2 of 2", 2, {{1, 2, 2, 1}}, {}},
        {"groups 0 and 1 of 2", 2, {{0, 1, 1, 0}}, {}},
        {"groups 1 and 3 of 3", 3, {{1, 3, 3, 1}}, {"Group without subjects: Period 1, group 2."}},
        {"group 0 and 2 of 2", 2, {{0, 2, 2, 0}}, {"Group without subjects: Period 1, group 1."}},
        {"every period on its own",
         2,
         {{1, 2, 1, 2}, {1, 1, 1, 1}},
         {"Group without subjects: Period 2, group 2."}},
        {"two gaps",
         4,
         {{1, 1, 4, 4}},
         {"Group without subjects: Period 1, group 2.",
          "Group without subjects: Period 1, group 3."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // There are no practice periods, so row 0 is period 1 in the questions.
        std::unique_ptr<CGameParam> treatment = Treatment(4, c.groups, 0, int(c.periods.size()));
        for (int r = 0; r < int(c.periods.size()); ++r)
            SetGroups(*treatment, r, c.periods[r]);
        // Answered "Ignore", the check goes on and passes.
        EXPECT_TRUE(Check(*treatment));
        ASSERT_EQ(m_ui.m_asked.size(), c.asked.size());
        for (size_t i = 0; i < c.asked.size(); ++i)
            EXPECT_EQ(m_ui.m_asked[i], c.asked[i] + kAskAgain);
        EXPECT_TRUE(m_ui.m_shown.empty());
        if (c.asked.empty())
            continue;
        // Answered "Cancel", the check ends at the first question.
        m_ui = CRecordingMessageUi();
        // One answer is enough even for the case with two gaps, because the check must not get as
        // far as the second question.
        m_ui.QueueAnswer(true);
        CTreePosition position;
        EXPECT_FALSE(treatment->CheckTreatment(position));
        EXPECT_EQ(m_ui.m_asked.size(), 1u);
        // A collected question counts as "Cancel".
        CMessageCollector collector;
        CTreePosition collected;
        EXPECT_FALSE(treatment->CheckTreatment(collected));
        EXPECT_EQ(collector.GetQuestion(), c.asked[0] + kAskAgain);
    }
}

TEST_F(TreatmentCheckTest, ColumnsOfTheTableAreChecked)
{
    // Without subject columns nothing is asked, whatever the groups.
    std::unique_ptr<CGameParam> none = Treatment(0, 5, 0, 2);
    EXPECT_TRUE(Check(*none));
    EXPECT_TRUE(m_ui.m_asked.empty());
    // An open number of subjects has its one column checked.
    std::unique_ptr<CGameParam> open = Treatment(-1, 1, 0, 1);
    SetGroups(*open, 0, {2});
    EXPECT_FALSE(Check(*open));
    ASSERT_EQ(m_ui.m_shown.size(), 1u);
    EXPECT_EQ(m_ui.m_shown[0], "Group ID too high: Period 1, subject 1");
    // The default treatment passes.
    CGameParam standard;
    EXPECT_TRUE(Check(standard));
    // Check() has reset the recorder, so the message about the open treatment no longer counts
    // here.
    EXPECT_TRUE(m_ui.m_shown.empty());
    EXPECT_TRUE(Positions(*m_position).empty());
}

TEST_F(TreatmentCheckTest, DeclaredTypesAreCheckedForEveryDeclaration)
{
    std::unique_ptr<CGameParam> treatment = Treatment(1, 1, 0, 1);
    CMultiVarTable session(1);
    CTreePosition passed;
    // The declarations that a treatment starts with pass on their own, so the later failure can
    // only come from the added one.
    EXPECT_TRUE(treatment->CheckDeclaredTypes(session, passed));
    EXPECT_TRUE(Positions(passed).empty());
    treatment->GetGenParam().m_tables.Add(std::make_unique<CFailingDeclaration>());
    CTreePosition failed;
    EXPECT_FALSE(treatment->CheckDeclaredTypes(session, failed));
    // The added declaration follows those at 0 to 8 and so stands at 9 below the background.
    EXPECT_EQ(Positions(failed), (std::vector<int>{0, 9}));
    ASSERT_EQ(m_ui.m_shown.size(), 1u);
}

TEST_F(TreatmentCheckTest, CursorsOfChatAndContractListAreChecked)
{
    CMultiVarTable tables(1);
    tables.AddTable("offers");
    tables.AddRecord("offers");
    // SetVariable is given no table name, so this context decides that price goes to the record
    // just added. It is cleared before the cursors are checked, so they do not depend on it.
    tables.SetContext1("offers", 0);
    tables.SetVariable("price", CValueReal(5.0), 0);
    tables.ClearContexts();

    EEXChatterbox chat;
    chat.table = "offers";
    chat.condition = "price > 1";
    // The cursor is made from the table and condition, so each change of these fields below is
    // followed by a new CreateCursor before the check.
    chat.CreateCursor();
    EXPECT_TRUE(chat.CheckCursor(tables));
    chat.table = "absent";
    chat.CreateCursor();
    EXPECT_FALSE(chat.CheckCursor(tables));

    EEXShowContractWindow list(tableLayoutList);
    list.table = "offers";
    // The right side of the comparison is missing, so the check has to fail on the condition
    // although the table exists.
    list.condition = "price >";
    list.CreateCursor();
    EXPECT_FALSE(list.CheckCursor(tables));
    list.condition = "price < 10";
    list.sortfields = "-price";
    list.CreateCursor();
    EXPECT_TRUE(list.CheckCursor(tables));
}

// The elements are checked against a set of one subject that holds the declared tables, with
// the treatment's autoscope.
TEST_F(TreatmentCheckTest, ElementsAreCheckedAgainstTheDeclaredTables)
{
    for (const bool noAutoscope : {false, true}) {
        // Three subjects are asked for, so the single subject expected below cannot simply be the
        // treatment's own number.
        std::unique_ptr<CGameParam> treatment = Treatment(3, 1, 0, 1);
        CGenParam& background = treatment->GetGenParam();
        background.noAutoscope = noAutoscope;
        auto market = std::make_unique<EEXDatabaseInfo>("market");
        market->lifetime = lifetimeSession;
        market->SetUses("price, string seller");
        background.m_tables.Add(std::move(market));
        // The list owns the program; this pointer only refers to it and is valid as long as the
        // treatment lives.
        auto* noting = static_cast<CNotingProgram*>(
            background.m_programs.Add(std::make_unique<CNotingProgram>()));
        EXPECT_TRUE(Check(*treatment));
        // The built-in tables come first, in this order, and the declared one follows them.
        EXPECT_EQ(noting->m_tables,
                  "globals subjects summary contracts clients treatments logfile sessionglobals "
                  "participations market");
        // The type word is not part of the name: "string seller" declares seller.
        EXPECT_EQ(noting->m_market, (std::vector<std::string>{"price", "seller"}));
        EXPECT_EQ(noting->m_autoscope, !noAutoscope);
        EXPECT_EQ(noting->m_subjects, 1);
    }
}
