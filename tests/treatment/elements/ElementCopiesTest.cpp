// Copies of the elements: a copy holds everything its source holds and shares nothing with it.

#include "ElementFields.h"

#include "calc/lang/CalcExpression.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"
#include "calc/lang/VarTableCursor.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/Multimedia.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/plots/PlotItems.h"
#include "treatment/plots/PlotWindow.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/Stage.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
// Builds the stage that the whole-clone, sharing and without-children tests use as their source.
// The last of these repeats its texts literally ("Offer", "60 + 5", usesbg 0), so a value changed
// here has to be changed there too.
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
    // Add takes over ownership and hands back the stored element under its own class, which is why
    // the program text can be set in the same statement without a cast.
    stage->m_programs.Add(std::make_unique<EEXProgram>())->SetProgramText("y = 2;");
    stage->m_programs.Add(std::make_unique<EEXTableLoader>())->inputappendfilename = "a.txt";
    stage->m_activeScreen.AddBox(std::make_unique<EEXHeaderWindow>())->SetId(9);
    stage->m_activeScreen.m_checkers.Add(std::make_unique<EEXChecker>());
    // Set before the default waiting screen is made. The test of copies without children still
    // expects wait.usesbg to be 0, so MakeDefaultWaitingScreen has to leave this option alone.
    stage->m_waitingScreen.usesbg = 0;
    stage->m_waitingScreen.MakeDefaultWaitingScreen();
    return stage;
}
}  // namespace

// Source and clone are compared through their descriptions, not member by member. A new field is
// therefore covered here once DescribeElement reports it; until then a clone that loses it goes
// unnoticed.
TEST(ElementCopies, CloneHoldsEverythingOfItsSource)
{
    // Declared before the first element is built, so messages raised while conditions and programs
    // are set up count as well as those from cloning. The check at the end expects none from
    // either.
    CMessageCollector quiet;
    // The elements are held through their common base class, so the loop below clones each through
    // a base reference. A clone that followed the static type instead of the real class would lose
    // the fields of the derived class.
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
    // The move leaves the local pointer null, so all settings and children have to be in place
    // before this line. The same order holds for the other elements built here.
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
    // From here on the elements keep what their constructors gave them, so defaults are compared
    // too and empty child lists have to stay empty.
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
        // The class name is streamed into the failure message because one loop serves all classes
        // and the line number alone would not tell which of them failed.
        EXPECT_EQ(DescribeElement(*copy), DescribeElement(*source))
            << source->GetRuntimeClass()->m_lpszClassName;
    }
    EXPECT_EQ(quiet.GetMessages(), "");
}

// Tests separateness in two ways: parts of source and copy must be different objects, and a copied
// stage must still describe itself correctly after its source has been destroyed.
TEST(ElementCopies, CopiesShareNothingWithTheirSource)
{
    auto item = FullItem();
    auto copy = CloneElement(*item);
    // Addresses are compared here, not contents. Equal contents are the subject of the test above;
    // two equal addresses would mean that both items refer to the same layout value.
    EXPECT_NE(copy->layoutValue.get(), item->layoutValue.get());
    EXPECT_NE(copy->optionValues[0], item->optionValues[0]);
    EXPECT_NE(copy->m_checkers.GetItem(0), item->m_checkers.GetItem(0));
    // The program list gives out a base type, so the parsed program is reached by a cast. A cast
    // to a reference throws std::bad_cast on a mismatch, so a first program of another class fails
    // the test instead of yielding null.
    const auto& program = dynamic_cast<const EEXProgram&>(*item->m_programs.GetItem(0));
    const auto& copiedProgram = dynamic_cast<const EEXProgram&>(*copy->m_programs.GetItem(0));
    EXPECT_NE(copiedProgram.GetParsedProgram(), program.GetParsedProgram());

    auto stage = FullStage();
    // The description is taken as a value now, since the stage it describes is gone by the time
    // the copy is compared with it.
    const CElementFields before = DescribeElement(*stage);
    auto stageCopy = CloneElement(*stage);
    EXPECT_NE(stageCopy->GetParsedTimeout(), stage->GetParsedTimeout());
    EXPECT_NE(stageCopy->m_activeScreen.m_boxes.GetItem(0),
              stage->m_activeScreen.m_boxes.GetItem(0));
    // Destroying the source first is the point of this step: a copy that still referred to one of
    // its programs, screens or boxes would now read freed memory or describe something different.
    stage.reset();
    EXPECT_EQ(DescribeElement(*stageCopy), before);
}

// Each block checks one rule that comparing descriptions does not state outright, mostly where a
// copy deliberately differs from its source or where a parsed form has to be made anew.
TEST(ElementCopies, TheCopyRulesOfEachKind)
{
    // Collects for the whole test, but the syntax error provoked below goes to the collector
    // nested in that block. That is why this one is still expected to be empty at the end.
    CMessageCollector collector;
    // A copied checker keeps the id -1 of a new element.
    EEXChecker checker;
    // An id other than -1 is needed for the check to mean something: the source has 4, so a copy
    // with -1 shows that the id was left out and not just copied.
    checker.SetId(4);
    checker.SetCondition("x > 1");
    auto checkerCopy = CloneElement(checker);
    EXPECT_EQ(checkerCopy->GetId(), -1);
    EXPECT_EQ(checkerCopy->GetCondition(), "x > 1");
    // The copy needs the parsed form as well as the text, since a copied condition text alone
    // could not be evaluated.
    EXPECT_NE(checkerCopy->GetParsedCondition(), nullptr);

    // A program whose text does not parse copies without a parsed program (and without
    // parsing it again).
    {
        // Takes the expected syntax error in place of the outer collector, and lives just as long
        // as the block.
        CMessageCollector parse;
        EEXProgram program;
        program.SetProgramText("x = ;");
        EXPECT_EQ(parse.GetMessages(), "syntax error: line 1 (or above)");
        EXPECT_EQ(program.GetParsedProgram(), nullptr);
        EXPECT_EQ(CloneElement(program)->GetParsedProgram(), nullptr);
        EXPECT_EQ(CloneElement(program)->GetProgramText(), "x = ;");
        // Two clones have been made since the first check and the text still holds a single
        // message. Had cloning parsed "x = ;" again, further syntax errors would have been
        // collected.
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
    // ASSERT and not EXPECT, because the line after next dereferences this pointer; the test has
    // to stop here if it is null.
    ASSERT_NE(boxCopy->GetParsedDisplayCondition(), nullptr);
    EXPECT_EQ(boxCopy->GetParsedDisplayCondition()->GetText(), "TRUE");

    // A screen copied from a waiting screen is a waiting screen.
    EEXScreen waiting;
    waiting.m_isActiveScreen = 0;
    // Uses the copy constructor directly, without CloneElement. The flag must come from the
    // source, since a screen that fell back to being an active one would be treated as the wrong
    // kind within its stage.
    EXPECT_EQ(EEXScreen(waiting).m_isActiveScreen, 0);

    // An item with no layout value copies with none; assigning an item to itself changes
    // nothing.
    EEXInfoItem item;
    EXPECT_EQ(CloneElement(item)->layoutValue, nullptr);
    auto full = FullItem();
    // Taken before the self-assignment because source and target are one object. An assignment
    // that cleared its lists before reading them would lose the children, and only an earlier
    // description can show that.
    const CElementFields fields = DescribeElement(*full);
    // Assigning through a second name keeps the statement from being a literal self-assignment,
    // which some compilers warn about.
    EEXInfoItem& same = *full;
    *full = same;
    EXPECT_EQ(DescribeElement(*full), fields);

    // Assigning a table declaration splits its variable list again.
    EEXDatabaseInfo table;
    EEXDatabaseInfo globals("globals");
    globals.SetUses("a, b");
    // The target starts without the name, so the name, the standard flag and the declared names
    // all have to arrive through this assignment.
    table = globals;
    EXPECT_EQ(table.m_name, "globals");
    EXPECT_EQ(table.m_isStandard, 1);
    // The text "a, b" gives exactly two names and the blank after the comma belongs to neither.
    // Checking the split names shows more than checking the text, which could be copied without
    // being split.
    EXPECT_EQ(table.GetDeclaredNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(collector.GetMessages(), "");
}

// CloneWithoutChildren has to keep an element's own options and leave its child lists empty. The
// grid is compared completely; item, stage and screen are checked by chosen fields.
TEST(ElementCopies, CopiesWithoutChildrenKeepEveryOption)
{
    auto grid = std::make_unique<EEXGridWindow>();
    grid->SetId(8);
    grid->m_name = "Offers";
    grid->numcolumns = 4;
    grid->m_items.Add(FullItem());
    grid->m_buttons.Add(std::make_unique<EEXContractButton>());
    // CloneWithoutChildren returns a raw pointer that the caller owns, so it is wrapped at once;
    // otherwise a failing step further on would leak the copy.
    std::unique_ptr<EEXObject> shallow(grid->CloneWithoutChildren());
    CElementFields expected = DescribeElement(*grid);
    CElementFields actual = DescribeElement(*shallow);
    EXPECT_EQ(actual["id"], "8");
    EXPECT_EQ(actual["m_name"], "Offers");
    EXPECT_EQ(actual["numcolumns"], "4");
    EXPECT_EQ(actual["items"], "0");
    EXPECT_EQ(actual["buttons"], "0");
    // Fields of children carry an index in their key, as in "items[0]...", while the number of
    // children stands under the plain key "items". Dropping the keys with a bracket and setting
    // the two counts to 0 turns the full description into that of an empty grid.
    std::erase_if(expected, [](const auto& f) { return f.first.find('[') != std::string::npos; });
    expected["items"] = "0";
    expected["buttons"] = "0";
    EXPECT_EQ(actual, expected);

    auto item = FullItem();
    std::unique_ptr<EEXObject> shallowItem(item->CloneWithoutChildren());
    EXPECT_EQ(DescribeElement(*shallowItem)["checkers"], "0");
    // The layout is one of the item's own settings and not a child, so layoutKind stays 2 while
    // the number of checkers goes to 0.
    EXPECT_EQ(DescribeElement(*shallowItem)["layoutKind"], "2");

    auto stage = FullStage();
    std::unique_ptr<EEXObject> shallowStage(stage->CloneWithoutChildren());
    CElementFields stageFields = DescribeElement(*shallowStage);
    EXPECT_EQ(stageFields["m_name"], "Offer");
    EXPECT_EQ(stageFields["timeout"], "60 + 5");
    EXPECT_EQ(stageFields["programs"], "0");
    // The two screens are parts of the stage, not children to be dropped. They are still there in
    // the copy with their options, such as usesbg, but their own lists of boxes and checkers are
    // empty.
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
    // The screen had id 2 and its copy has -1, unlike the grid above, which keeps its 8. Code that
    // looks up a copied screen by the id of its source will not find it.
    EXPECT_EQ(screenFields["id"], "-1");
    EXPECT_EQ(screenFields["withalertscreen"], "1");
    EXPECT_EQ(screenFields["boxes"], "0");

    // The plain box keeps its triggers even then.
    EEXWindow plain;
    plain.m_triggers.Add(std::make_unique<EEXChecker>());
    std::unique_ptr<EEXObject> shallowPlain(plain.CloneWithoutChildren());
    EXPECT_EQ(DescribeElement(*shallowPlain)["triggers"], "1");
}

// ---- The contract boxes, chat, multimedia, slides, connectors, triggers and plots ---------------

namespace {
// FullBox puts one of these into each box it fills, and FullElements also lists one on its own.
// The trigger has children itself, so copying a box has to go at least two levels deep.
std::unique_ptr<EEXOnOffTrigger> FullTrigger()
{
    auto trigger = std::make_unique<EEXOnOffTrigger>();
    trigger->SetId(21);
    trigger->what = triggerOff;
    trigger->m_name = "Hide";
    trigger->SetCondition("Period > 3");
    trigger->eventtime = "HideTime";
    trigger->m_checkers.Add(std::make_unique<EEXChecker>())->message = "sure?";
    trigger->m_programs.Add(std::make_unique<EEXProgram>())->SetProgramText("Hidden = 1;");
    return trigger;
}

// The box part with every option set and a trigger.
template <class T>
std::unique_ptr<T> FullBox(std::unique_ptr<T> box)
{
    // Uses only members that the box classes have in common. The box goes in and comes out under
    // its own class, so callers can go on to set the special members without a cast.
    box->SetId(30);
    box->m_name = "Box";
    box->hasframe = 0;
    // The four distances are all different, 1p to 4p, and so are width and height. A copy that
    // mixed up two sides would therefore not match its source.
    box->left = "1p";
    box->right = "2p";
    box->width = "50%";
    box->top = "3p";
    box->bottom = "4p";
    box->height = "20%";
    box->cutleft = 1;
    box->cutbottom = 1;
    box->SetDisplayCondition("Period >= 2");
    box->m_triggers.Add(FullTrigger());
    return box;
}

// Used on its own and as a child of the plot point in FullPlotBox. It has children of its own in
// three lists, so it also tests copying below the level of a plot item.
std::unique_ptr<EEXPlotInput> FullPlotInput()
{
    auto input = std::make_unique<EEXPlotInput>();
    input->SetId(40);
    input->m_name = "click";
    input->displaycondition = "Active";
    input->action = plotInputDrag;
    input->event = plotEventKeyPressed;
    input->table = "points";
    input->xvariable = "px";
    input->yvariable = "py[2]";
    input->m_reserved = 77;
    input->leavestage = 1;
    input->eventtime = "ClickTime";
    // The character 0 is the awkward case for a key: handled as a C string it would look like no
    // key at all. The last check on plot inputs expects the description of a clone to say "0".
    input->key = '\0';
    // Two flags joined in one value, so a copy that kept just one modifier would be noticed.
    input->keymodifier = keyModifierShift | keyModifierCtrl;
    input->dragsnapx0 = "x0";
    input->dragsnapy0 = "y0";
    input->dragsnapx = "x";
    input->dragsnapy = "y";
    input->dragsnapxcorrected = "xc";
    input->dragsnapycorrected = "yc";
    input->dragsnapprogram = "xc = x; yc = y;";
    input->m_children.Add(std::make_unique<EEXPlotText>())->text = "dragging";
    input->m_checkers.Add(std::make_unique<EEXChecker>());
    input->m_programs.Add(std::make_unique<EEXTableDumper>());
    return input;
}

// A plot box with every setting and one plot item of each kind, nested.
std::unique_ptr<EEXPlotWindow> FullPlotBox()
{
    // The common box settings come first, then those of the plot. In total seven items go directly
    // into the plot's list, and the slide show test relies on that number.
    auto box = FullBox(std::make_unique<EEXPlotWindow>());
    box->bgcolor = "rgb(255,255,255)";
    box->xborderdist = "10";
    box->yborderdist = "12";
    box->maintainaspectratio = 1;
    // The two axes get different scales, so that a copy which confused x with y would show. The y
    // range runs from 1 to 1000 because a logarithmic scale has no place for zero.
    box->xaxistype = plotScaleCategorical;
    box->yaxistype = plotScaleLogarithmic;
    box->xleft = "0";
    box->xright = "10";
    box->ybottom = "1";
    box->ytop = "1000";
    box->movepointertox = "5";
    box->movepointertoy = "6";
    auto axis = std::make_unique<EEXPlotAxis>();
    axis->axis = plotAxisY;
    axis->position = "0";
    axis->from = "1";
    axis->to = "1000";
    axis->tickdistance = "10";
    axis->gridfrom = "1";
    axis->gridto = "100";
    axis->gridincrement = "10";
    axis->datalabeldistance = "100";
    axis->datalabelformat = "!number";
    axis->caption = "Price";
    axis->linecolor = "rgb(1,2,3)";
    axis->linewidth = "2";
    box->m_plotItems.Add(std::move(axis));
    auto graph = std::make_unique<EEXPlotGraph>();
    graph->m_name = "offers";
    graph->table = "offers";
    graph->condition = "Price > 0";
    graph->sorting = "-Price; Time";
    graph->connectioncolor = "rgb(0,0,255)";
    graph->connectionwidth = "2";
    graph->fillcolor = "rgb(0,255,0)";
    graph->filltoxaxis = 1;
    graph->connecttopreviouspoint = 1;
    auto point = std::make_unique<EEXPlotPoint>();
    point->x = "Time";
    point->y = "Price";
    point->size = "3";
    point->numedges = "5";
    point->startat = "0";
    point->isstar = 1;
    point->linecolor = "rgb(9,9,9)";
    point->linewidth = "0";
    point->fillcolor = "rgb(8,8,8)";
    point->m_children.Add(FullPlotInput());
    // The nesting is built from the inside out: the input goes into the point, the point into the
    // graph and the graph into the box. The box therefore counts the graph as one item, whatever
    // lies below it.
    graph->m_children.Add(std::move(point));
    box->m_plotItems.Add(std::move(graph));
    auto line = std::make_unique<EEXPlotLine>();
    line->x1 = "0";
    line->y1 = "1";
    line->x2 = "2";
    line->y2 = "3";
    line->arrowsize1 = "4";
    line->arrowsize2 = "5";
    line->arrowwidth = "6";
    line->arrowclosed = 1;
    line->linecolor = "rgb(7,7,7)";
    line->linewidth = "8";
    box->m_plotItems.Add(std::move(line));
    auto pie = std::make_unique<EEXPlotPie>();
    pie->x = "1";
    pie->y = "2";
    pie->xradius = "3";
    pie->yradius = "4";
    pie->anglestart = "90";
    pie->anglesize = "180";
    pie->linecolor = "rgb(1,1,1)";
    pie->linewidth = "2";
    pie->fillcolor = "rgb(3,3,3)";
    pie->nocenterlines = 1;
    box->m_plotItems.Add(std::move(pie));
    auto rect = std::make_unique<EEXPlotRect>();
    rect->x = "1";
    rect->y = "2";
    rect->width = "3";
    rect->height = "4";
    rect->left = "5";
    rect->right = "6";
    rect->top = "7";
    rect->bottom = "8";
    rect->linecolor = "rgb(0,0,1)";
    rect->linewidth = "9";
    rect->fillcolor = "rgb(0,1,0)";
    rect->picture = "<>pic<Subject|1>.png";
    rect->resizetofit = 1;
    rect->maintainaspectratio = 1;
    rect->centered = 1;
    box->m_plotItems.Add(std::move(rect));
    auto text = std::make_unique<EEXPlotText>();
    text->x = "1";
    text->y = "2";
    text->width = "100";
    text->text = "<>Price <Price|0.01>";
    text->horizontalalignment = alignRight;
    text->verticalalignment = alignBottom;
    text->orientation = "90";
    text->textcolor = "rgb(200,0,0)";
    text->font = "Arial";
    text->fontsize = "12";
    text->bold = "TRUE";
    text->italic = "Period > 1";
    text->underline = "FALSE";
    box->m_plotItems.Add(std::move(text));
    // The base class itself, with no settings beyond a name but with a child. It shows that name
    // and children are copied by the base part and do not depend on a derived kind.
    auto bare = std::make_unique<EEXPlotItem>();
    bare->m_name = "bare";
    bare->m_children.Add(std::make_unique<EEXPlotInput>());
    box->m_plotItems.Add(std::move(bare));
    return box;
}

// Builds a show with two entries at the top: the sequence "outer" and a plain slide. "outer" holds
// the sequence "inner" and an empty slide, and "inner" holds the slide "first" with a full plot
// box.
std::unique_ptr<EEXSlideShowWindow> FullSlideShow()
{
    auto show = FullBox(std::make_unique<EEXSlideShowWindow>());
    show->vsync = 1;
    show->skipdelayed = 1;
    auto inner = std::make_unique<EEXSlideSequence>();
    inner->SetId(51);
    inner->m_name = "inner";
    inner->displaycondition = "TRUE";
    inner->table = "offers";
    inner->condition = "Price > 1";
    inner->sorting = "Price";
    inner->repetition = "2";
    auto slide = std::make_unique<EEXSlide>();
    slide->SetId(52);
    slide->m_name = "first";
    slide->displaycondition = "Period == 1";
    slide->duration = "2.5";
    // A complete plot box inside a slide makes this the deepest tree of the tests: show, outer,
    // inner, slide, box, graph, point, input and the input's own children.
    slide->m_boxes.Add(FullPlotBox());
    inner->m_members.Add(std::move(slide));
    auto outer = std::make_unique<EEXSlideSequence>();
    outer->m_name = "outer";
    outer->m_members.Add(std::move(inner));
    outer->m_members.Add(std::make_unique<EEXSlide>());
    show->m_slides.Add(std::move(outer));
    show->m_slides.Add(std::make_unique<EEXSlide>())->duration = "1";
    return show;
}

// The connector, its inlet and its outlet get the ids 60, 61 and 62 and different conditions or
// tables, so that values which ended up in the wrong one of the three would show in the
// description.
std::unique_ptr<EEXConnector> FullConnector()
{
    auto connector = std::make_unique<EEXConnector>();
    connector->SetId(60);
    connector->m_name = "market";
    connector->SetCondition("Period > 0");
    connector->host = "example.org";
    connector->port = "8000";
    connector->autoreconnectsecs = "5";
    connector->passive = 1;
    auto inlet = std::make_unique<EEXConnectorIn>();
    inlet->SetId(61);
    inlet->messageid = "quote";
    inlet->eventtime = "QuoteTime";
    inlet->table = "quotes";
    inlet->m_items.Add(FullItem());
    inlet->m_programs.Add(std::make_unique<EEXProgram>())->SetProgramText("n = n + 1;");
    connector->m_inlets.Add(std::move(inlet));
    auto outlet = std::make_unique<EEXConnectorOut>();
    outlet->SetId(62);
    outlet->messageid = "order";
    outlet->SetCondition("Sent == 0");
    outlet->table = "orders";
    outlet->recordcondition = "Price > 0";
    outlet->m_items.Add(std::make_unique<EEXInfoItem>(std::string("Price")));
    connector->m_outlets.Add(std::move(outlet));
    return connector;
}

// One element of every class of this group, with every field set and children in every list.
std::vector<std::unique_ptr<EEXStageTreeItem>> FullElements()
{
    // Each call builds a fresh, independent set, so a test may change or destroy its elements
    // without affecting another. A class added here also needs a branch in the self-assignment
    // test below, which fails for a class it does not know.
    std::vector<std::unique_ptr<EEXStageTreeItem>> elements;
    auto maker = FullBox(std::make_unique<EEXMakeContractWindow>());
    maker->table = "offers";
    maker->buttonposition = buttonTopLeft;
    maker->buttonsequence = sequenceVertical;
    maker->emptyallowed = 1;
    maker->allemptyallowed = 1;
    maker->m_items.Add(FullItem());
    maker->m_buttons.Add(std::make_unique<EEXContractButton>())->m_name = "Offer";
    maker->SetNumRecords("Group + 1");
    maker->tablelayout = tableLayoutList;
    elements.push_back(std::move(maker));
    auto list = FullBox(std::make_unique<EEXShowContractWindow>(tableLayoutList));
    list->table = "offers";
    list->allemptyallowed = 1;
    list->m_items.Add(FullItem());
    list->m_buttons.Add(std::make_unique<EEXContractButton>())->norecordmadeorselected = 1;
    list->ownervariable = "Seller";
    list->condition = "Price < 10";
    list->sortfields = "-Price";
    list->scrollatstart = 1;
    list->scrollatEnd = 0;
    list->selectbest = 0;
    // Comes after table, condition and sort fields have been set, since the cursor works from
    // these texts; called earlier, it would be made from whatever they held before.
    list->CreateCursor();
    elements.push_back(std::move(list));
    auto work = FullBox(std::make_unique<EEXContractWorkWindow>());
    work->m_items.Add(FullItem());
    work->emptyallowed = 1;
    elements.push_back(std::move(work));
    auto chat = FullBox(std::make_unique<EEXChatterbox>());
    chat->table = "chat";
    chat->inputvariable = "Message";
    chat->inputlength = "80";
    chat->inputnumlines = "3";
    chat->condition = "Group == :Group";
    chat->outputtext = "<>Subject <Subject|1>: <Message|-1>";
    chat->outputtextwrap = 1;
    chat->outputtextcentered = 1;
    chat->CreateCursor();
    chat->m_checkers.Add(std::make_unique<EEXChecker>());
    chat->m_programs.Add(std::make_unique<EEXProgram>())->SetProgramText("Sent = 1;");
    elements.push_back(std::move(chat));
    auto media = FullBox(std::make_unique<EEXMultimediaWindow>());
    media->m_content = std::make_unique<EEXMultimediaContent>();
    media->startafter = "2";
    media->volumestr = "50";
    media->dorepeat = 1;
    media->maintainaspectratio = 1;
    media->enlargetofit = 1;
    media->shrinktofit = 1;
    media->allowusercontrol = 1;
    media->rewind = 1;
    elements.push_back(std::move(media));
    // A second multimedia box, this time with a URL and no content object. The first has a content
    // object, so both states of m_content pass through the copying.
    auto video = FullBox(std::make_unique<EEXMultimediaWindow>());
    video->URL = "\"video.avi\"";
    elements.push_back(std::move(video));
    elements.push_back(FullSlideShow());
    elements.push_back(FullConnector());
    elements.push_back(FullTrigger());
    elements.push_back(FullPlotBox());
    elements.push_back(FullPlotInput());
    return elements;
}

// The fields of a copy without children: every child list empty, every option kept.
CElementFields WithoutChildren(CElementFields fields)
{
    // The map was passed by value, so it can be edited while it is walked. Setting a count does
    // not disturb the iterator of a map, and erase returns the next one, so the loop must not
    // advance by itself after an erase.
    for (auto it = fields.begin(); it != fields.end();) {
        const size_t bracket = it->first.find('[');
        if (bracket == std::string::npos) {
            ++it;
            continue;
        }
        // Cutting at the first bracket leads nested children back to the outermost list:
        // "members[0].members[0].boxes[0].plotItems" sets "members" to "0". A list without
        // children has no such keys and already has the count 0.
        fields[it->first.substr(0, bracket)] = "0";
        it = fields.erase(it);
    }
    return fields;
}
}  // namespace

TEST(ElementCopies, EveryBoxAndElementClonesWholeAndAssignsToItselfUnchanged)
{
    CMessageCollector quiet;
    for (const auto& source : FullElements()) {
        // Described before cloning, so that the copy is measured against the source as it was and
        // not as cloning may have left it.
        const CElementFields fields = DescribeElement(*source);
        const std::unique_ptr<EEXStageTreeItem> copy = CloneElement(*source);
        EXPECT_EQ(DescribeElement(*copy), fields) << fields.at("class");
    }
    // Assigning an element to itself changes nothing.
    auto each = FullElements();
    // The assignment belongs to the concrete classes, so the element is tried against one class
    // after another and copied onto itself by that class's own operator or CopyFrom. The eleven
    // elements need ten branches, as two of them are multimedia boxes.
    auto selfAssign = [](EEXStageTreeItem& element) {
        const CElementFields before = DescribeElement(element);
        if (auto* box = dynamic_cast<EEXMakeContractWindow*>(&element))
            *box = *box;
        else if (auto* list = dynamic_cast<EEXShowContractWindow*>(&element))
            *list = *list;
        else if (auto* work = dynamic_cast<EEXContractWorkWindow*>(&element))
            work->CopyFrom(*work, false);
        else if (auto* chat = dynamic_cast<EEXChatterbox*>(&element))
            *chat = *chat;
        else if (auto* media = dynamic_cast<EEXMultimediaWindow*>(&element))
            media->CopyFrom(*media, false);
        else if (auto* show = dynamic_cast<EEXSlideShowWindow*>(&element))
            *show = *show;
        else if (auto* connector = dynamic_cast<EEXConnector*>(&element))
            connector->CopyFrom(*connector, false);
        else if (auto* trigger = dynamic_cast<EEXOnOffTrigger*>(&element))
            trigger->CopyFrom(*trigger, false);
        else if (auto* plot = dynamic_cast<EEXPlotWindow*>(&element))
            plot->CopyFrom(*plot, false);
        else if (auto* input = dynamic_cast<EEXPlotInput*>(&element))
            input->CopyFrom(*input);
        else
            ADD_FAILURE() << before.at("class");
        // The description from before the copy is the reference. Lists that were emptied before
        // being read, or children that were doubled, would both make it differ.
        EXPECT_EQ(DescribeElement(element), before) << before.at("class");
    };
    for (const auto& element : each)
        selfAssign(*element);
    EXPECT_EQ(quiet.GetMessages(), "");
}

// The expectation is computed from the full description by WithoutChildren, so no list of fields
// has to be kept up to date here for each class.
TEST(ElementCopies, CopiesWithoutChildrenKeepTheOwnSettingsOfEveryClass)
{
    CMessageCollector quiet;
    for (const auto& source : FullElements()) {
        const CElementFields fields = DescribeElement(*source);
        const std::unique_ptr<EEXObject> shallow(source->CloneWithoutChildren());
        EXPECT_EQ(DescribeElement(*shallow), WithoutChildren(fields)) << fields.at("class");
    }
    // The members of the slide show, each on its own.
    auto show = FullSlideShow();
    // These references point into the show, which has to stay alive until the end of their use.
    // The cast at each step is needed because the lists give out a base type that has no
    // m_members.
    const EEXStageTreeItem& outer = *show->m_slides.GetItem(0);
    const EEXStageTreeItem& inner =
        *dynamic_cast<const EEXSlideSequence&>(outer).m_members.GetItem(0);
    const EEXStageTreeItem& slide =
        *dynamic_cast<const EEXSlideSequence&>(inner).m_members.GetItem(0);
    for (const EEXStageTreeItem* element : {&outer, &inner, &slide}) {
        const std::unique_ptr<EEXObject> shallow(element->CloneWithoutChildren());
        EXPECT_EQ(DescribeElement(*shallow), WithoutChildren(DescribeElement(*element)));
    }
    // Only the description is kept. The temporary owner deletes the copy at the end of this
    // statement, after DescribeElement has returned its result by value.
    const CElementFields sequenceFields =
        DescribeElement(*std::unique_ptr<EEXObject>(inner.CloneWithoutChildren()));
    // Literal values from FullSlideShow, because the loop above only compares two descriptions
    // with each other. They also show that a sequence keeps its id in such a copy, unlike a
    // screen.
    EXPECT_EQ(sequenceFields.at("id"), "51");
    EXPECT_EQ(sequenceFields.at("repetition"), "2");
    // Every plot item kind.
    auto plot = FullPlotBox();
    // The copy of the plot box made above has an empty item list, so it says nothing about the
    // items. Each of them is therefore copied on its own here.
    for (int i = 0; i < plot->m_plotItems.GetSize(); ++i) {
        const EEXStageTreeItem& item = *plot->m_plotItems.GetItem(i);
        const std::unique_ptr<EEXObject> shallow(item.CloneWithoutChildren());
        EXPECT_EQ(DescribeElement(*shallow), WithoutChildren(DescribeElement(item)));
    }
    EXPECT_EQ(quiet.GetMessages(), "");
}

TEST(ElementCopies, TheCopyRulesOfTheBoxesAndElementsOfThisGroup)
{
    CMessageCollector quiet;
    // Conditions that hold when left empty copy as the empty text with a parsed "TRUE".
    EEXPlotWindow plot;
    EEXConnector connector;
    EEXConnectorIn inlet;
    EEXConnectorOut outlet;
    EEXOnOffTrigger trigger;
    // The list type is written out because the five addresses have five different pointer types
    // and a bare braced list could not settle on one. In the loop over the slide show members
    // above, all pointers already have the same type.
    for (const EEXStageTreeItem* element : std::initializer_list<const EEXStageTreeItem*>{
             &plot, &connector, &inlet, &outlet, &trigger}) {
        const CElementFields copy = DescribeElement(*CloneElement(*element));
        // The classes describe their condition under different keys, so the one that is present is
        // used. If neither were there, at() would throw, so a class without a condition cannot
        // pass unnoticed.
        const std::string condition = copy.count("condition") ? "condition" : "displaycondition";
        const std::string parsed =
            copy.count("parsedCondition") ? "parsedCondition" : "parsedDisplayCondition";
        EXPECT_EQ(copy.at(condition), "") << copy.at("class");
        EXPECT_EQ(copy.at(parsed), "TRUE") << copy.at("class");
    }

    // The chat box's copy has a new cursor over its table and condition, never sorted.
    EEXChatterbox chat;
    chat.table = "chat";
    chat.condition = "Group == 1";
    // The source gets a sort text on purpose. The copy's cursor and its own m_sortText are both
    // expected to be empty, which shows that sorting is dropped and not just missing in the
    // source.
    chat.m_sortText = "Time";
    chat.CreateCursor();
    auto chatCopy = CloneElement(chat);
    ASSERT_NE(chatCopy->GetCursor(), nullptr);
    EXPECT_NE(chatCopy->GetCursor(), chat.GetCursor());
    EXPECT_EQ(chatCopy->GetCursor()->GetTableName(), "chat");
    EXPECT_EQ(chatCopy->GetCursor()->GetConditionText(), "Group == 1");
    EXPECT_EQ(chatCopy->GetCursor()->GetSortListText(), "");
    EXPECT_EQ(chatCopy->m_sortText, "");

    // The contract list's copy makes its cursor from the copied texts.
    EEXShowContractWindow list(tableLayoutList);
    list.table = "offers";
    list.condition = "Price > 2";
    list.sortfields = "-Price";
    // CreateCursor is not called on the source here, unlike in FullElements. The cursor text
    // expected below, "offers|Price > 2|-Price", therefore has to come from the copying itself.
    auto listCopy = CloneElement(list);
    EXPECT_NE(listCopy->GetCursor(), list.GetCursor());
    EXPECT_EQ(DescribeElement(*listCopy).at("cursor"), "offers|Price > 2|-Price");

    // The number of records of a creation box is cloned, not shared.
    EEXMakeContractWindow maker;
    maker.SetNumRecords("2 * Group");
    auto makerCopy = CloneElement(maker);
    ASSERT_NE(makerCopy->GetParsedNumRecords(), nullptr);
    EXPECT_NE(makerCopy->GetParsedNumRecords(), maker.GetParsedNumRecords());
    // The parsed expression writes itself without blanks: "2 * Group" comes back as "2*Group". The
    // check thus looks at the cloned expression and not at the text that was entered.
    EXPECT_EQ(makerCopy->GetParsedNumRecords()->GetText(), "2*Group");

    // A multimedia box without content description copies without one; with one, the copy
    // has its own.
    EEXMultimediaWindow media;
    EXPECT_EQ(CloneElement(media)->m_content, nullptr);
    media.m_content = std::make_unique<EEXMultimediaContent>();
    auto mediaCopy = CloneElement(media);
    ASSERT_NE(mediaCopy->m_content, nullptr);
    EXPECT_NE(mediaCopy->m_content.get(), media.m_content.get());

    // A slide sequence nested in a slide sequence is copied with all its slides.
    auto show = FullSlideShow();
    const auto& outer = *show->m_slides.GetItem(0);
    const CElementFields outerFields = DescribeElement(outer);
    // Following the path from "outer": members[0] is "inner", its members[0] the slide "first",
    // its boxes[0] the plot box. The 7 counts axis, graph, line, pie, rectangle, text and the bare
    // item; the point and the inputs lie deeper and are not included.
    EXPECT_EQ(outerFields.at("members[0].members[0].boxes[0].plotItems"), "7");
    EXPECT_EQ(DescribeElement(*CloneElement(outer)), outerFields);

    // Assigning another element replaces every child by clones.
    EEXSlideShowWindow target;
    // Gives the target a slide of its own before the assignment. The show has two entries, so a
    // target that kept its old slide would end up with three and not match.
    target.m_slides.Add(std::make_unique<EEXSlide>());
    target = *show;
    EXPECT_EQ(DescribeElement(target), DescribeElement(*show));
    EXPECT_NE(target.m_slides.GetItem(0), show->m_slides.GetItem(0));

    // A plot input whose key is the character 0 keeps it.
    EXPECT_EQ(DescribeElement(*CloneElement(*FullPlotInput())).at("key"), "0");
    EXPECT_EQ(quiet.GetMessages(), "");
}

TEST(ElementCopies, OldBoxSizesBecomeGeometryTexts)
{
    // The flag decides the unit, not the size of the value: zero becomes "0.0 %" or "0 p".
    // Fractions are multiplied by 100 and keep one decimal, so 0.333 gives "33.3 %". Points are
    // rounded to whole numbers; 2.75 gives 3, while the exact half 2.5 goes to the even 2.
    const struct {
        float value;
        bool isFraction;
        const char* text;
    } kCases[] = {
        {0.25f, true, "25.0 %"},  {0.5f, true, "50.0 %"}, {1.0f, true, "100.0 %"},
        {0.333f, true, "33.3 %"}, {0.0f, true, "0.0 %"},  {300.0f, false, "300 p"},
        {120.0f, false, "120 p"}, {2.5f, false, "2 p"},   {2.75f, false, "3 p"},
        {0.0f, false, "0 p"},
    };
    for (const auto& c : kCases) {
        // Starts with a text already in place, so the comparison also shows that the conversion
        // replaces the old geometry and neither appends to it nor leaves it as it was.
        std::string text = "10%";
        ConvertOldBoxSize(text, c.value, c.isFraction);
        EXPECT_EQ(text, c.text) << c.value << (c.isFraction ? " as a fraction" : "");
    }
}
