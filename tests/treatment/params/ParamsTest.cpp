// The parameters of a treatment: defaults, copies, the bankruptcy rules' check and the cell
// operations of the parameter table.

#include "ParamTestSupport.h"
#include "ScopedLanguage.h"
#include "TempDir.h"

#include "calc/lang/statements/CalcProgram.h"
#include "core/services/EEXApp.h"
#include "core/messages/Message.h"
#include "core/messages/MessageTexts.h"
#include "platform/Exceptions.h"
#include "platform/StdioFile.h"
#include "treatment/params/BancruptRules.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/params/GenParam.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/params/ParamTable.h"
#include "treatment/params/Params.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/Stage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {
// The caller owns the new cell. Passing the pointer itself to SetCell hands the cell over, while
// passing *Cell(...) lends a temporary that dies at the end of the statement, so the table has to
// keep a clone of it.
std::unique_ptr<CSubjectParam> Cell(int group, const std::string& name = {})
{
    auto cell = std::make_unique<CSubjectParam>();
    cell->SetGroup(group);
    cell->SetName(name);
    return cell;
}

// A 2 x 3 table whose cell (r, c) has the group 10 r + c + 11.
CParamTable NumberedTable()
{
    CParamTable table(2, 3);
    // The groups encode the position, so a moved cell can be recognised later: row 1, column 2
    // gets 10 * 1 + 2 + 11 = 23, and the whole table reads "11 12 13" and "21 22 23".
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            table.SetCell(r, c, Cell(10 * r + c + 11));
    return table;
}
}  // namespace

TEST(Params, NewParametersHaveEmptyTextsAndAnEmptyProgram)
{
    CPeriodParam period;
    CRole role;
    CSubjectParam cell;
    // The casts give the braced list one element type, without which the loop could not deduce it.
    // All three kinds are then checked through their common base.
    for (const CProgramParam* param :
         {static_cast<CProgramParam*>(&period), static_cast<CProgramParam*>(&role),
          static_cast<CProgramParam*>(&cell)}) {
        EXPECT_EQ(param->GetName(), "");
        EXPECT_EQ(param->GetProgram(), "");
        // A parameter without text has an empty program, not a null one. Null is what a text that
        // does not parse leaves behind, as the copy test below shows. The assertion stops the test
        // before the next line would dereference null.
        ASSERT_NE(param->GetParsedProgram(), nullptr);
        EXPECT_EQ(param->GetParsedProgram()->GetSize(), 0);
    }
    EXPECT_EQ(period.m_prompt, "");
    // Groups count from 1, so a cell nobody has set belongs to group 1 and not to 0.
    EXPECT_EQ(cell.GetGroup(), 1);
}

TEST(Params, CopiesHoldEveryFieldAndShareTheProgramUntilOneIsSetAnew)
{
    CPeriodParam period;
    period.SetName("Trial 1");
    period.m_prompt = "Think";
    period.SetProgram("x = 1;");
    std::unique_ptr<CPeriodParam> periodCopy(period.Clone());
    EXPECT_EQ(periodCopy->GetName(), "Trial 1");
    EXPECT_EQ(periodCopy->m_prompt, "Think");
    EXPECT_EQ(periodCopy->GetProgram(), "x = 1;");
    ASSERT_NE(periodCopy->GetParsedProgram(), nullptr);
    EXPECT_EQ(periodCopy->GetParsedProgram()->GetSize(), 1);
    // Cloning does not parse the text again: both parameters refer to the same parsed program.
    EXPECT_TRUE(periodCopy->SharesProgramWith(period));
    // Setting a program must replace the copy's reference and leave the shared program unmodified.
    // Otherwise the original, checked next, would also change from one statement to two.
    periodCopy->SetProgram("x = 2; y = 3;");
    EXPECT_EQ(period.GetProgram(), "x = 1;");
    EXPECT_EQ(period.GetParsedProgram()->GetSize(), 1);
    EXPECT_EQ(periodCopy->GetParsedProgram()->GetSize(), 2);

    CSubjectParam cell;
    cell.SetGroup(4);
    cell.SetName("buyer");
    {
        // The text below does not parse, so the collector is in place before SetProgram runs and
        // goes away with the block.
        CMessageCollector quiet;
        cell.SetProgram("x = ;");
    }
    // A failed parse keeps the text but leaves no parsed program, so a user of GetParsedProgram
    // has to allow for null.
    EXPECT_EQ(cell.GetParsedProgram(), nullptr);
    std::unique_ptr<CSubjectParam> cellCopy(cell.CloneWithoutChildren());
    EXPECT_EQ(cellCopy->GetGroup(), 4);
    EXPECT_EQ(cellCopy->GetName(), "buyer");
    EXPECT_EQ(cellCopy->GetProgram(), "x = ;");
    // The failed state is copied as it is: the clone has the faulty text and a null program, just
    // like its source.
    EXPECT_EQ(cellCopy->GetParsedProgram(), nullptr);
    // Giving the clone a valid program must not repair the original, which keeps its own text and
    // its null program.
    cellCopy->SetProgram("z = 1;");
    EXPECT_EQ(cell.GetProgram(), "x = ;");
    EXPECT_EQ(cell.GetParsedProgram(), nullptr);

    CRole role;
    role.SetName("S 2");
    role.SetProgram("y = 2;");
    std::unique_ptr<CRole> roleCopy(role.Clone());
    EXPECT_EQ(roleCopy->GetName(), "S 2");
    EXPECT_EQ(roleCopy->GetProgram(), "y = 2;");
    // Clearing the text leads back to the empty program, not to null, and cuts the tie to the
    // original's "y = 2;".
    roleCopy->SetProgram("");
    EXPECT_EQ(role.GetProgram(), "y = 2;");
    ASSERT_NE(roleCopy->GetParsedProgram(), nullptr);
    EXPECT_EQ(roleCopy->GetParsedProgram()->GetSize(), 0);
    // Every parameter without a program shares the one empty program.
    EXPECT_TRUE(roleCopy->SharesProgramWith(CRole()));
    // The sharing goes across classes: a cell and a period, both newly made, refer to the same
    // empty program.
    EXPECT_TRUE(CSubjectParam().SharesProgramWith(CPeriodParam()));

    // The plain parameter's clone is of its own class, with the name only.
    CParam plain;
    plain.SetName("p");
    std::unique_ptr<CParam> plainCopy(plain.Clone());
    // Comparing the runtime class exactly, instead of testing for a base, would also catch a clone
    // that came out as a derived class.
    EXPECT_EQ(plainCopy->GetRuntimeClass(), VX_RUNTIME_CLASS(CParam));
    EXPECT_EQ(plainCopy->GetName(), "p");
}

// The bars written between the dumps show where each one ends. The period's dump starts with a tab
// and leaves out the prefix, the cell's puts "pre" directly before m_group and m_program, and the
// role's adds nothing after the second bar.
TEST(Params, DumpsWriteThePromptOrGroupAndTheProgramOnOneLine)
{
    CPeriodParam period;
    period.m_prompt = "Think";
    // The line break and tab between the statements come out as three blanks, and the "\r\n" of
    // the cell's program below as two, so that each program stays on one line of the dump.
    period.SetProgram("x = 1;\n\ty = 2;");
    CSubjectParam cell;
    cell.SetGroup(3);
    cell.SetProgram("a = 1;\r\nb = 2;");
    CRole role;
    role.SetProgram("r = 1;");
    CTempDir dir;
    {
        CStdioFile file(dir.File("dump.txt"), CStdioFile::modeCreate | CStdioFile::modeWrite);
        period.Dump(file, "pre");
        file.WriteString("|");
        cell.Dump(file, "pre");
        file.WriteString("|");
        role.Dump(file, "pre");
        // The file is closed before dir.Read opens it, so that everything written has reached the
        // disk.
        file.Close();
    }
    EXPECT_EQ(dir.Read("dump.txt"),
              "\tThink\tx = 1;   y = 2;|prem_group\t3\r\nprem_programa = 1;  b = 2;|");
}

TEST(Params, BancruptRulesTakeTheTextsOfTheCurrentLanguage)
{
    for (int language : {0, 1}) {
        // The language has to be set before the rules are constructed, because their texts are
        // taken at construction.
        CScopedLanguage scope(language);
        const EEXBancruptRules rules;
        // Both arrays follow the same field order: question, yes and no for the showup fee, the
        // same three for continuing with losses, then the waiting text. The two questions share
        // the messages for yes and no. A field added to one array needs its partner in the other,
        // and the 7 in the loop has to follow.
        const std::string expected[] = {GetApp().GetMessage(msgInvestShowupFee),
                                        GetApp().GetMessage(msgYes),
                                        GetApp().GetMessage(msgNo),
                                        GetApp().GetMessage(msgContinueWithLosses),
                                        GetApp().GetMessage(msgYes),
                                        GetApp().GetMessage(msgNo),
                                        GetApp().GetMessage(msgWaitForUnlock)};
        const std::string actual[] = {rules.showupfeeawaytext,   rules.showupfeeawayyestext,
                                      rules.showupfeeawaynotext, rules.moneyawaytext,
                                      rules.moneyawayyestext,    rules.moneyawaynotext,
                                      rules.bancruptwaittext};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(actual[i], expected[i]) << "language " << language << " text " << i;
    }
    // The loop above compares the rules with the same message lookup they are expected to use, so
    // it could not notice a changed message. These literals pin the English wording itself.
    CScopedLanguage english(0);
    const EEXBancruptRules rules;
    EXPECT_EQ(rules.showupfeeawaytext,
              "You are making losses. Do you want to invest the showupfee in order to continue?");
    // The two blanks after "are" belong to the expected text. Tidying them up here makes the
    // comparison fail.
    EXPECT_EQ(rules.moneyawaytext, "You are  making losses. Do you want to continue?");
    EXPECT_EQ(rules.moneyawaynotext, "No");
    EXPECT_EQ(rules.bancruptwaittext, "Please wait until the experimenter unlocks your PC.");
}

TEST(Params, BancruptRulesCheckReportsTheFirstProblem)
{
    struct Case {
        // Applied to newly constructed rules, in which both questions and all four answers are
        // filled, so a case only has to clear what it is about.
        std::function<void(EEXBancruptRules&)> change;
        const char* message;  // null: the rules pass
    };
    const Case cases[] = {
        {[](EEXBancruptRules&) {}, nullptr},
        {[](EEXBancruptRules& r) {
             // With both answers empty the question could not be answered, which is refused even
             // though the question itself is present.
             r.showupfeeawayyestext.clear();
             r.showupfeeawaynotext.clear();
         },
         "Bankruptcy rule, showupfee question: One of the two answers must be non empty."},
        {[](EEXBancruptRules& r) {
             r.moneyawayyestext.clear();
             r.moneyawaynotext.clear();
         },
         "Bankruptcy rule,  \"continue\"-question: One of the two answers must be non empty."},
        {[](EEXBancruptRules& r) { r.showupfeeawaytext.clear(); },
         "Bankruptcy rule, showupfee question: If the question is empty then only one answer "
         "may be non empty."},
        {[](EEXBancruptRules& r) { r.moneyawaytext.clear(); },
         "Bankruptcy rule,  \"continue\"-question: If the question is empty then only one "
         "answer may be non empty."},
        // An empty question with one answer passes.
        {[](EEXBancruptRules& r) {
             // This leaves an empty question with "Yes" as its single answer. Clearing the
             // question alone, as in the case before, leaves two answers and is refused.
             r.moneyawaytext.clear();
             r.moneyawaynotext.clear();
         },
         nullptr},
        // Only the first problem is reported.
        {[](EEXBancruptRules& r) {
             // The rules now break two conditions: the showupfee question is empty but has two
             // answers, and the other question has no answer. The second is the one reported, so
             // the missing answers of both questions are checked before either empty question.
             // Swapping these checks in Check would change the message.
             r.showupfeeawaytext.clear();
             r.moneyawayyestext.clear();
             r.moneyawaynotext.clear();
         },
         "Bankruptcy rule,  \"continue\"-question: One of the two answers must be non empty."},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EEXBancruptRules rules;
        cases[i].change(rules);
        // Each case gets its own recorder, so messages of an earlier case cannot be counted here.
        // It is declared before the scope that refers to it and therefore outlives it.
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        // Check returns true exactly when the case names no message. The index i is printed on
        // failure to tell the cases apart.
        EXPECT_EQ(rules.Check(), cases[i].message == nullptr) << i;
        // Comparing the whole list also fails when a second message is shown after the right one.
        if (cases[i].message)
            EXPECT_EQ(ui.m_shown, std::vector<std::string>{cases[i].message}) << i;
        else
            EXPECT_TRUE(ui.m_shown.empty()) << i;
    }
}

TEST(Params, NewBackgroundHoldsTheStandardTablesAndScreens)
{
    CScopedLanguage english(0);
    const CGenParam background;
    EXPECT_EQ(background.numsubjects, 1);
    EXPECT_EQ(background.numgroups, 1);
    EXPECT_EQ(background.numpracticeperiods, 0);
    EXPECT_EQ(background.numactualperiods, 1);
    EXPECT_EQ(background.exchangerate, 1.0);
    EXPECT_EQ(background.startendowment, 0.0);
    EXPECT_EQ(background.showupfee, 0.0);
    EXPECT_EQ(background.startofperiodtime, "");
    EXPECT_EQ(background.firstBoxesOnTop, 0);
    EXPECT_EQ(background.noAutoscope, 0);
    EXPECT_FALSE(background.IsPrecompiled());
    std::vector<std::string> tables;
    // The names are collected in list order, so the comparison below fixes the order of the
    // standard tables as well as their presence.
    for (int i = 0; i < background.m_tables.GetSize(); ++i)
        tables.push_back(static_cast<EEXDatabaseInfo*>(background.m_tables.GetItem(i))->m_name);
    EXPECT_EQ(tables, (std::vector<std::string>{"globals", "subjects", "summary", "contracts",
                                                "clients", "treatments", "logfile",
                                                "sessionglobals", "participations"}));
    // The flag tells the two screens apart: 1 on the active screen, 0 on the waiting screen.
    // Copies have to keep it, as the next test checks.
    EXPECT_EQ(background.m_activeScreen.m_isActiveScreen, 1);
    ASSERT_EQ(background.m_activeScreen.m_boxes.GetSize(), 1);
    // The list hands out its items by a base type, so the cast is what shows the kind of box: a
    // header window on the active screen, a dialog window on the waiting one.
    EXPECT_NE(dynamic_cast<EEXHeaderWindow*>(background.m_activeScreen.m_boxes.GetItem(0)),
              nullptr);
    EXPECT_EQ(background.m_waitingScreen.m_isActiveScreen, 0);
    ASSERT_EQ(background.m_waitingScreen.m_boxes.GetSize(), 1);
    EXPECT_NE(dynamic_cast<EEXDialogWindow*>(background.m_waitingScreen.m_boxes.GetItem(0)),
              nullptr);
    EXPECT_TRUE(background.m_programs.IsEmpty());
    EXPECT_TRUE(background.m_connectors.IsEmpty());
    EXPECT_TRUE(background.m_stages.IsEmpty());
}

TEST(Params, BackgroundCopiesAreDeepAndTheClientsCopyIsWhole)
{
    CGenParam background;
    background.SetName("Market");
    background.numsubjects = 8;
    background.numgroups = 2;
    background.showupfee = 5.5;
    background.startofperiodtime = "Start";
    background.noAutoscope = 1;
    background.m_bancruptRules.bancruptwaittext = "Wait.";
    // Add takes over the new element and returns access to it, which lets the program text be set
    // in the same statement.
    background.m_programs.Add(std::make_unique<EEXProgram>())->SetProgramText("x = 1;");
    background.m_stages.Add(std::make_unique<EEXStage>())->m_name = "Offer";

    // The clone sent to the clients is a whole copy.
    std::unique_ptr<CGenParam> clone(background.Clone());
    CGenParam assigned;
    assigned = background;
    // Cloning and assignment are separate ways to copy, so both results go through the same
    // checks.
    const CGenParam* const copies[] = {clone.get(), &assigned};
    for (const CGenParam* copy : copies) {
        EXPECT_EQ(copy->GetName(), "Market");
        EXPECT_EQ(copy->numsubjects, 8);
        EXPECT_EQ(copy->numgroups, 2);
        EXPECT_EQ(copy->showupfee, 5.5);
        EXPECT_EQ(copy->startofperiodtime, "Start");
        EXPECT_EQ(copy->noAutoscope, 1);
        EXPECT_EQ(copy->m_bancruptRules.bancruptwaittext, "Wait.");
        ASSERT_EQ(copy->m_programs.GetSize(), 1);
        // Different addresses show that the copy has elements of its own. Equal contents alone
        // would not reveal a list that merely refers to the source's elements.
        EXPECT_NE(copy->m_programs.GetItem(0), background.m_programs.GetItem(0));
        ASSERT_EQ(copy->m_stages.GetSize(), 1);
        EXPECT_EQ(static_cast<EEXStage*>(copy->m_stages.GetItem(0))->m_name, "Offer");
        EXPECT_NE(copy->m_stages.GetItem(0), background.m_stages.GetItem(0));
        // The nine standard tables and the default box of the active screen were not touched
        // above, but they have to arrive in the copy too.
        EXPECT_EQ(copy->m_tables.GetSize(), 9);
        EXPECT_EQ(copy->m_activeScreen.m_boxes.GetSize(), 1);
        EXPECT_EQ(copy->m_waitingScreen.m_isActiveScreen, 0);
    }
    // Assigning a background to itself must not lose its children. An assignment that emptied the
    // target first would have nothing left to copy, and the stage would be gone.
    assigned = assigned;
    EXPECT_EQ(assigned.m_stages.GetSize(), 1);

    // The copy without children keeps the parameters and the screens' flags only.
    std::unique_ptr<CGenParam> shallow(background.CloneWithoutChildren());
    EXPECT_EQ(shallow->numsubjects, 8);
    EXPECT_EQ(shallow->m_bancruptRules.bancruptwaittext, "Wait.");
    EXPECT_TRUE(shallow->m_tables.IsEmpty());
    EXPECT_TRUE(shallow->m_programs.IsEmpty());
    EXPECT_TRUE(shallow->m_stages.IsEmpty());
    EXPECT_TRUE(shallow->m_activeScreen.m_boxes.IsEmpty());
    EXPECT_TRUE(shallow->m_waitingScreen.m_boxes.IsEmpty());
    // The screens themselves are members and still exist in the shallow copy. They lose their
    // boxes but keep the flag that tells them apart.
    EXPECT_EQ(shallow->m_activeScreen.m_isActiveScreen, 1);
    EXPECT_EQ(shallow->m_waitingScreen.m_isActiveScreen, 0);
    EXPECT_TRUE(shallow->GetElementIndex().IsEmpty());
}

// True when the background's element-by-id list holds, at each index, an element of the
// background with that id, and every element of the background is in it.
static void ExpectNumbered(const CGenParam& background, int expectedCount, const char* what)
{
    const EEXStageTreeItemRefArray& index = background.GetElementIndex();
    // The loop below only looks at the entries that are present, so completeness rests on the
    // count the caller passes in.
    EXPECT_EQ(index.GetSize(), expectedCount) << what;
    for (int i = 0; i < index.GetSize(); ++i) {
        // The assertion leaves this helper only. The calling test goes on after it.
        ASSERT_NE(index.GetItem(i), nullptr) << what << " " << i;
        // An element's id is its position in the list, which is what makes a lookup by id a plain
        // index.
        EXPECT_EQ(index.GetItem(i)->GetId(), i) << what;
    }
}

TEST(Params, BackgroundCopiesAreNumberedIntoTheirOwnList)
{
    CScopedLanguage english(0);
    CGenParam background;
    // The standard screens and boxes already exist at this point, yet the list is empty:
    // construction assigns no ids.
    ExpectNumbered(background, 0, "a new background is not numbered yet");
    background.m_programs.Add(std::make_unique<EEXProgram>());
    background.m_stages.Add(std::make_unique<EEXStage>());
    // Numbering comes after the program and the stage have been added, so that both are in the
    // list.
    background.AssignIds();
    // The program, the two screens with their boxes, the stage with its two screens and boxes.
    const int count = background.GetElementIndex().GetSize();
    ExpectNumbered(background, count, "numbered");
    // Programs come first in the numbering, so the only program has id 0.
    EXPECT_EQ(background.GetElementIndex().FindElement<EEXProgram>(0),
              background.m_programs.GetItem(0));
    // One program, two screens and their two default boxes make five, so a larger count requires
    // the stage to be numbered as well.
    EXPECT_GT(count, 5);

    // Copy construction and assignment both have to build a list for the new background. No call
    // to AssignIds follows here.
    const CGenParam copy(background);
    CGenParam assigned;
    assigned = background;
    for (const CGenParam* c : {&copy, static_cast<const CGenParam*>(&assigned)}) {
        ExpectNumbered(*c, count, "copy");
        EXPECT_EQ(c->GetElementIndex().GetItem(0), c->m_programs.GetItem(0));
        // No entry of the copy may also occur in the source's list. Copying the pointers would
        // give matching ids and the right count, but the entries would belong to the other
        // background.
        for (EEXStageTreeItem* element : c->GetElementIndex().Items())
            EXPECT_EQ(std::count(background.GetElementIndex().Items().begin(),
                                 background.GetElementIndex().Items().end(), element),
                      0);
    }
    std::unique_ptr<CGenParam> shallow(background.CloneWithoutChildren());
    // The source is numbered here, unlike in the test before, and the shallow copy still starts
    // with an empty list because it has no children to put in it.
    EXPECT_TRUE(shallow->GetElementIndex().IsEmpty());
}

TEST(ParamTable, CellOperationsMoveCellsWithTheirRowsAndColumns)
{
    struct Case {
        const char* name;
        std::function<void(CParamTable&)> operation;
        // The expected rows in the notation of Groups. Their number is also the expected row
        // count, so an empty list stands for a table without rows.
        std::vector<std::string> groups;
    };
    // The second argument of the insert and remove operations is a count, not an end position.
    // InsertColumns(1, 1) puts one empty column before 12 and moves 12 and 13 to the right, and
    // RemoveColumns(0, 2) drops columns 0 and 1, leaving 13 and 23.
    const Case cases[] = {
        {"AddRows", [](CParamTable& t) { t.AddRows(1); }, {"11 12 13", "21 22 23", "- - -"}},
        {"AddColumns", [](CParamTable& t) { t.AddColumns(2); }, {"11 12 13 - -", "21 22 23 - -"}},
        {"InsertRows at 0",
         [](CParamTable& t) { t.InsertRows(0, 1); },
         {"- - -", "11 12 13", "21 22 23"}},
        {"InsertRows in the middle",
         [](CParamTable& t) { t.InsertRows(1, 2); },
         {"11 12 13", "- - -", "- - -", "21 22 23"}},
        {"InsertColumns at 1",
         [](CParamTable& t) { t.InsertColumns(1, 1); },
         {"11 - 12 13", "21 - 22 23"}},
        {"RemoveColumns", [](CParamTable& t) { t.RemoveColumns(0, 2); }, {"13", "23"}},
        {"RemoveColumns in the middle",
         [](CParamTable& t) { t.RemoveColumns(1, 1); },
         {"11 13", "21 23"}},
        {"RemoveRows", [](CParamTable& t) { t.RemoveRows(0, 1); }, {"21 22 23"}},
        {"nothing added",
         [](CParamTable& t) {
             t.AddRows(0);
             // Position 3 is one past the last column and is accepted, and a count of 0 changes
             // nothing.
             t.InsertColumns(3, 0);
         },
         {"11 12 13", "21 22 23"}},
        {"CopyCell", [](CParamTable& t) { t.CopyCell(0, 0, 1, 2); }, {"11 12 13", "21 22 11"}},
        {"CopyCell from an empty position",
         [](CParamTable& t) {
             t.AddRows(1);
             // Row 2 has just been added and holds no cells. Copying from it leaves the target
             // alone, so (0, 0) keeps 11 and is not emptied.
             t.CopyCell(2, 0, 0, 0);
         },
         {"11 12 13", "21 22 23", "- - -"}},
        {"CopyCell to an empty position",
         [](CParamTable& t) {
             t.AddRows(1);
             // An empty target stays empty: CopyCell creates no cell there, although the source
             // holds 11.
             t.CopyCell(0, 0, 2, 0);
         },
         {"11 12 13", "21 22 23", "- - -"}},
        {"SetCell", [](CParamTable& t) { t.SetCell(1, 1, *Cell(7)); }, {"11 12 13", "21 7 23"}},
        {"RemoveAll", [](CParamTable& t) { t.RemoveAll(); }, {}},
    };
    for (const Case& c : cases) {
        // Each operation starts from a new 2 x 3 table, so the cases do not depend on their order.
        CParamTable table = NumberedTable();
        c.operation(table);
        EXPECT_EQ(Groups(table), c.groups) << c.name;
        // Checks the row count apart from the texts, which for RemoveAll means 0 rows.
        EXPECT_EQ(table.GetRows(), int(c.groups.size())) << c.name;
    }
}

TEST(ParamTable, EdgesOfTheTable)
{
    // Without columns, adding rows only counts them; without rows, adding columns.
    CParamTable table;
    // There is no cell to create at a width of 0, but the table must still remember the 3 rows.
    table.AddRows(3);
    EXPECT_EQ(table.GetRows(), 3);
    EXPECT_EQ(table.GetColumns(), 0);
    CParamTable columnsOnly;
    columnsOnly.AddColumns(2);
    EXPECT_EQ(columnsOnly.GetColumns(), 2);
    EXPECT_EQ(columnsOnly.GetRows(), 0);
    // The two columns counted earlier take effect now: the new row has two positions, both empty.
    columnsOnly.AddRows(1);
    EXPECT_EQ(Groups(columnsOnly), std::vector<std::string>{"- -"});

    // SetCell keeps the caller's cell; a copy of the table holds clones.
    CParamTable numbered = NumberedTable();
    const auto mine = Cell(5);
    numbered.SetCell(0, 0, *mine);
    // The cell was passed by reference and still belongs to the test, so the table must hold a
    // different object. Keeping the address would have both sides own the same cell.
    EXPECT_NE(numbered.GetCell(0, 0), mine.get());
    const CParamTable copy(numbered);
    // Cloned cells have different addresses but equal groups, so the copy can be changed or
    // destroyed without touching the source.
    EXPECT_NE(copy.GetCell(0, 1), numbered.GetCell(0, 1));
    EXPECT_EQ(Groups(copy), Groups(numbered));

    // Every position outside the table, and every shape beyond the limits, is refused before
    // anything changes.
    const std::function<void(CParamTable&)> refused[] = {
        [](CParamTable& t) { t.GetCell(2, 0); },
        [](CParamTable& t) { t.GetCell(0, 3); },
        [](CParamTable& t) { t.GetCell(-1, 0); },
        [](CParamTable& t) { t.GetCell(1, -1); },
        [](CParamTable& t) { t.SetCell(0, 3, *Cell(1)); },
        [](CParamTable& t) { t.CopyCell(0, 0, 0, 3); },
        [](CParamTable& t) { t.InsertRows(3, 1); },
        [](CParamTable& t) { t.InsertColumns(-1, 1); },
        [](CParamTable& t) { t.AddRows(-1); },
        [](CParamTable& t) { t.RemoveRows(1, 2); },
        [](CParamTable& t) { t.RemoveColumns(2, 2); },
        [](CParamTable& t) { t.RemoveColumns(0, -1); },
        [](CParamTable& t) { t.AddRows(kMaxParamTableDimension); },
        [](CParamTable& t) { t.AddColumns(kMaxParamTableCells / 2); },
        [](CParamTable& t) { t.SetCell(0, 0, std::unique_ptr<CSubjectParam>()); },
    };
    CParamTable square(32, 32);
    // The added columns bring the width exactly to kMaxParamTableDimension and not beyond it, so
    // this call is aimed at the limit on cells: 32 rows times that width. The column count checked
    // next must still be 32.
    EXPECT_THROW(square.AddColumns(kMaxParamTableDimension - 32), CInvalidArgException);
    EXPECT_EQ(square.GetColumns(), 32);
    // The refused calls include ranges that start inside the table but end outside: RemoveRows(1,
    // 2) would reach 3 of 2 rows, RemoveColumns(2, 2) would reach 4 of 3 columns.
    // AddColumns(kMaxParamTableCells / 2) gives two rows of that many plus 3 columns, which
    // exceeds the cell limit. A null cell is refused as well, so SetCell cannot be used to empty a
    // position.
    for (size_t i = 0; i < std::size(refused); ++i) {
        CParamTable t = NumberedTable();
        EXPECT_THROW(refused[i](t), CInvalidArgException) << i;
        // The table has to be unchanged after the exception, so arguments must be checked before
        // the first cell is moved.
        EXPECT_EQ(Groups(t), Groups(NumberedTable())) << i;
    }
}
