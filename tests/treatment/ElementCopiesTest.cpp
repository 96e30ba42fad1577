// Copies of the elements: a copy holds everything its source holds and shares nothing with it.

#include "ElementFields.h"

#include "calc/lang/CalcExpression.h"
#include "calc/values/Value.h"
#include "core/Message.h"
#include "treatment/Boxes.h"
#include "treatment/Checker.h"
#include "treatment/ContractButton.h"
#include "treatment/DatabaseInfo.h"
#include "treatment/InfoItem.h"
#include "treatment/ItemBoxes.h"
#include "treatment/Programs.h"
#include "treatment/Stage.h"

#include <gtest/gtest.h>

namespace {
// An item with every field set, a layout value, options and children.
std::unique_ptr<EEXInfoItem> FullItem()
{
    // A field that a copy forgets shows up only where its value is not the default, so these
    // values depart from those of a new item: input goes from 0 to 1, and layoutKind from 1 to
    // layoutKindRadio, which is described as 2.
    auto item = std::make_unique<EEXInfoItem>(std::string("Price"));
    item->variable = "Price";
    item->input = 1;
    item->showdefault = 1;
    item->emptyallowed = 1;
    item->min = "0";
    item->max = "100";
    item->format = "!radio: 1=\"low\"; 2=\"high\";";
    item->defaultvalue = "1";
    item->eventtime = "TimePrice";
    item->layoutValue.reset(CreateValue(kTypeReal));
    item->layoutText = "low";
    item->layoutReals[2] = 0.5;
    item->layoutKind = layoutKindRadio;
    item->layoutValueType = kTypeReal;
    item->optionValues.Add(CreateValue(kTypeInt));
    item->optionValueTexts = {"1", "2"};
    item->optionLabels = {"low", "high"};
    item->m_checkers.Add(std::make_unique<EEXChecker>())->message = "no";
    item->m_programs.Add(std::make_unique<EEXProgram>())->SetProgramText("x = 1;");
    item->SetId(7);
    return item;
}

// Fills the program list with two kinds of program, the active screen with a box and a checker,
// and the waiting screen with its default content. The texts go through setters, which also make
// the parsed forms that the tests compare.
std::unique_ptr<EEXStage> FullStage()
{
    auto stage = std::make_unique<EEXStage>();
    stage->SetId(3);
    stage->m_name = "Offer";
    stage->SetTimeout("60 + 5");
    stage->SetStartCondition("Period > 1");
    stage->startwaitforall = 0;
    stage->singleentry = 1;
    stage->timeouttype = timeoutNever;
    stage->m_programs.Add(std::make_unique<EEXProgram>())->SetProgramText("y = 2;");
    stage->m_programs.Add(std::make_unique<EEXTableLoader>())->inputappendfilename = "a.txt";
    stage->m_activeScreen.AddBox(std::make_unique<EEXHeaderWindow>())->SetId(9);
    stage->m_activeScreen.m_checkers.Add(std::make_unique<EEXChecker>());
    // Set before the default content is made, and a later test expects wait.usesbg to be 0 still,
    // so MakeDefaultWaitingScreen must leave it alone.
    stage->m_waitingScreen.usesbg = 0;
    stage->m_waitingScreen.MakeDefaultWaitingScreen();
    return stage;
}
} // namespace

// Collects elements of many classes behind one base type, clones each through a base reference and
// compares the field descriptions of copy and source. The description includes the class name, so
// a clone that came back as a base class would fail even for the elements left at their defaults.
TEST(ElementCopies, CloneHoldsEverythingOfItsSource)
{
    CMessageCollector quiet;
    std::vector<std::unique_ptr<EEXStageTreeItem>> sources;
    sources.push_back(FullItem());
    sources.push_back(FullStage());
    auto grid = std::make_unique<EEXGridWindow>();
    grid->m_items.Add(FullItem());
    grid->m_buttons.Add(std::make_unique<EEXContractButton>())->m_name = "Buy";
    grid->numrows = 3;
    grid->firstrowheight = 12.5;
    grid->SetDisplayCondition("Period > 2");
    grid->SetId(11);
    sources.push_back(std::move(grid));
    auto container = std::make_unique<EEXContainerWindow>();
    container->m_boxes.Add(std::make_unique<EEXHistoryWindow>())->showcurrentperiod = 0;
    container->m_checkers.Add(std::make_unique<EEXChecker>());
    sources.push_back(std::move(container));
    auto program = std::make_unique<EEXProgram>();
    program->SetCondition("Group == 1");
    program->table = "contracts";
    program->ownervariable = "Seller";
    program->SetProgramText("Price = 3;");
    program->SetId(5);
    sources.push_back(std::move(program));
    auto external = std::make_unique<EEXExternalProgram>();
    external->runonclient = 1;
    external->commandline = "notepad <Subject|1>.txt";
    sources.push_back(std::move(external));
    auto dumper = std::make_unique<EEXTableDumper>();
    dumper->outputfilename = "\"dump.txt\"";
    sources.push_back(std::move(dumper));
    auto button = std::make_unique<EEXContractButton>();
    button->SetId(12);
    button->terminatestage = 1;
    button->buttoncolor = 0x00FF00;
    button->m_programs.Add(std::make_unique<EEXTableDumper>());
    sources.push_back(std::move(button));
    auto table = std::make_unique<EEXDatabaseInfo>("prices");
    table->SetUses("a, string b");
    table->lifetime = lifetimeSession;
    sources.push_back(std::move(table));
    sources.push_back(std::make_unique<EEXHelpWindow>());
    sources.push_back(std::make_unique<EEXMessageWindow>());
    sources.push_back(std::make_unique<EEXButtonWindow>());
    sources.push_back(std::make_unique<EEXInfoItemGroupWindow>());
    sources.push_back(std::make_unique<EEXItemButtonWindow>());
    sources.push_back(std::make_unique<EEXDialogWindow>());
    sources.push_back(std::make_unique<EEXWindow>());
    sources.push_back(std::make_unique<EEXTableLoader>());
    sources.push_back(std::make_unique<EEXAnyProgram>());

    for (const auto& source : sources) {
        const std::unique_ptr<EEXStageTreeItem> copy = CloneElement(*source);
        EXPECT_EQ(DescribeElement(*copy), DescribeElement(*source))
            << source->GetRuntimeClass()->m_lpszClassName;
    }
    EXPECT_EQ(quiet.GetMessages(), "");
}

TEST(ElementCopies, CopiesShareNothingWithTheirSource)
{
    // CloneElement returns a pointer to the static type of its argument, so the lists can be
    // reached without a cast. The checks below compare addresses, not contents: equal values in
    // two places pass, one value held by both fails.
    auto item = FullItem();
    auto copy = CloneElement(*item);
    EXPECT_NE(copy->layoutValue.get(), item->layoutValue.get());
    EXPECT_NE(copy->optionValues[0], item->optionValues[0]);
    EXPECT_NE(copy->m_checkers.GetItem(0), item->m_checkers.GetItem(0));
    // The program list holds a base type, so reading the parsed program needs a cast. On a
    // reference, dynamic_cast throws instead of giving null, which fails the test if the copy has
    // changed class.
    const auto& program = dynamic_cast<const EEXProgram&>(*item->m_programs.GetItem(0));
    const auto& copiedProgram = dynamic_cast<const EEXProgram&>(*copy->m_programs.GetItem(0));
    EXPECT_NE(copiedProgram.GetParsedProgram(), program.GetParsedProgram());

    auto stage = FullStage();
    // Taken as plain field values while the source is alive, since the source is destroyed before
    // the last comparison. A copy that still pointed into its source would then be describing
    // freed objects instead of its own.
    const CElementFields before = DescribeElement(*stage);
    auto stageCopy = CloneElement(*stage);
    EXPECT_NE(stageCopy->GetParsedTimeout(), stage->GetParsedTimeout());
    EXPECT_NE(stageCopy->m_activeScreen.m_boxes.GetItem(0), stage->m_activeScreen.m_boxes.GetItem(0));
    stage.reset();
    EXPECT_EQ(DescribeElement(*stageCopy), before);
}

TEST(ElementCopies, TheCopyRulesOfEachKind)
{
    CMessageCollector collector;
    // A copied checker keeps the id -1 of a new element.
    EEXChecker checker;
    // Some other elements do keep their id, such as the grid with 8 further down. The checkers in
    // FullItem and FullStage stay at the initial -1, so this rule does not disturb the comparisons
    // above.
    checker.SetId(4);
    checker.SetCondition("x > 1");
    auto checkerCopy = CloneElement(checker);
    EXPECT_EQ(checkerCopy->GetId(), -1);
    EXPECT_EQ(checkerCopy->GetCondition(), "x > 1");
    EXPECT_NE(checkerCopy->GetParsedCondition(), nullptr);

    // A program whose text does not parse copies without a parsed program (and without
    // parsing it again).
    {
        // An inner collector takes the expected syntax error, which keeps the outer one empty for
        // the check at the end of the test. The message must still appear just once after two
        // clones; a clone that parsed the text again would add to it.
        CMessageCollector parse;
        EEXProgram program;
        program.SetProgramText("x = ;");
        EXPECT_EQ(parse.GetMessages(), "syntax error: line 1 (or above)");
        EXPECT_EQ(program.GetParsedProgram(), nullptr);
        EXPECT_EQ(CloneElement(program)->GetParsedProgram(), nullptr);
        EXPECT_EQ(CloneElement(program)->GetProgramText(), "x = ;");
        EXPECT_EQ(parse.GetMessages(), "syntax error: line 1 (or above)");
    }

    // An empty start condition copies without a parsed condition; the timeout is parsed again.
    EEXStage stage;
    auto stageCopy = CloneElement(stage);
    EXPECT_EQ(stageCopy->GetParsedStartCondition(), nullptr);
    ASSERT_NE(stageCopy->GetParsedTimeout(), nullptr);

    // A box with an empty display condition copies with a parsed "TRUE".
    EEXDialogWindow box;
    auto boxCopy = CloneElement(box);
    EXPECT_EQ(boxCopy->GetDisplayCondition(), "");
    ASSERT_NE(boxCopy->GetParsedDisplayCondition(), nullptr);
    EXPECT_EQ(boxCopy->GetParsedDisplayCondition()->GetText(), "TRUE");

    // A screen copied from a waiting screen is a waiting screen.
    EEXScreen waiting;
    // A new screen starts with 1 here, so a copy constructor that left the field at its default
    // would turn a waiting screen into an active one.
    waiting.m_isActiveScreen = 0;
    EXPECT_EQ(EEXScreen(waiting).m_isActiveScreen, 0);

    // An item with no layout value copies with none; assigning an item to itself changes
    // nothing.
    EEXInfoItem item;
    EXPECT_EQ(CloneElement(item)->layoutValue, nullptr);
    auto full = FullItem();
    const CElementFields fields = DescribeElement(*full);
    // The second name leads to an assignment whose source and target are one object. An operator
    // that cleared its lists or freed the layout value before reading the source would lose them,
    // and the saved description would no longer match.
    EEXInfoItem& same = *full;
    *full = same;
    EXPECT_EQ(DescribeElement(*full), fields);

    // Assigning a table declaration splits its variable list again.
    EEXDatabaseInfo table;
    EEXDatabaseInfo globals("globals");
    globals.SetUses("a, b");
    table = globals;
    EXPECT_EQ(table.m_name, "globals");
    EXPECT_EQ(table.m_isStandard, 1);
    EXPECT_EQ(table.GetDeclaredNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(collector.GetMessages(), "");
}

TEST(ElementCopies, CopiesWithoutChildrenKeepEveryOption)
{
    auto grid = std::make_unique<EEXGridWindow>();
    grid->SetId(8);
    grid->m_name = "Offers";
    grid->numcolumns = 4;
    grid->m_items.Add(FullItem());
    grid->m_buttons.Add(std::make_unique<EEXContractButton>());
    std::unique_ptr<EEXObject> shallow(grid->CloneWithoutChildren());
    CElementFields expected = DescribeElement(*grid);
    CElementFields actual = DescribeElement(*shallow);
    EXPECT_EQ(actual["id"], "8");
    EXPECT_EQ(actual["m_name"], "Offers");
    EXPECT_EQ(actual["numcolumns"], "4");
    EXPECT_EQ(actual["items"], "0");
    EXPECT_EQ(actual["buttons"], "0");
    // The description of the full grid also has the children's fields, under names with a bracket,
    // and counts of 1 for items and buttons. Removing the former and setting the counts to 0 gives
    // what the shallow copy must show, so the other options are compared without being listed.
    std::erase_if(expected, [](const auto& f) { return f.first.find('[') != std::string::npos; });
    expected["items"] = "0";
    expected["buttons"] = "0";
    EXPECT_EQ(actual, expected);

    auto item = FullItem();
    std::unique_ptr<EEXObject> shallowItem(item->CloneWithoutChildren());
    EXPECT_EQ(DescribeElement(*shallowItem)["checkers"], "0");
    EXPECT_EQ(DescribeElement(*shallowItem)["layoutKind"], "2");

    auto stage = FullStage();
    // The two screens are parts of the stage, not children, so they stay with their options while
    // their own boxes and checkers go. The source has two programs and, on the active screen, one
    // box and one checker; the copy has 0 of each.
    std::unique_ptr<EEXObject> shallowStage(stage->CloneWithoutChildren());
    CElementFields stageFields = DescribeElement(*shallowStage);
    EXPECT_EQ(stageFields["m_name"], "Offer");
    EXPECT_EQ(stageFields["timeout"], "60 + 5");
    EXPECT_EQ(stageFields["programs"], "0");
    EXPECT_EQ(stageFields["action.boxes"], "0");
    EXPECT_EQ(stageFields["action.checkers"], "0");
    EXPECT_EQ(stageFields["wait.usesbg"], "0");
    EXPECT_EQ(stageFields["wait.m_isActiveScreen"], "0");

    EEXScreen screen;
    screen.SetId(2);
    screen.withalertscreen = 1;
    screen.MakeDefaultActiveScreen();
    std::unique_ptr<EEXObject> shallowScreen(screen.CloneWithoutChildren());
    CElementFields screenFields = DescribeElement(*shallowScreen);
    // The shallow copy of a screen falls back to the id -1, although its source has 2; the grid
    // above kept its 8.
    EXPECT_EQ(screenFields["id"], "-1");
    EXPECT_EQ(screenFields["withalertscreen"], "1");
    EXPECT_EQ(screenFields["boxes"], "0");

    // The plain box keeps its triggers even then.
    EEXWindow plain;
    plain.m_triggers.Add(std::make_unique<EEXChecker>());
    std::unique_ptr<EEXObject> shallowPlain(plain.CloneWithoutChildren());
    EXPECT_EQ(DescribeElement(*shallowPlain)["triggers"], "1");
}
