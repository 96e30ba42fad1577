// Numbering a treatment's tree and finding elements by their ids.

#include "core/messages/Message.h"
#include "platform/Exceptions.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/ElementNumbering.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/plots/PlotItems.h"
#include "treatment/plots/PlotWindow.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/SlideShow.h"
#include "treatment/elements/Stage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// The parts of a background that are numbered, in the shape the background holds them.
struct CBackground {
    EEXStageTreeItemArray programs;
    EEXStageTreeItemArray connectors;
    EEXScreen activeScreen;
    EEXScreen waitingScreen;
    EEXStageTreeItemArray stages;
    // The index holds plain pointers and owns nothing; the lists and screens above own the
    // elements. After an element is deleted, its entry can't be used until the next Number() call.
    EEXStageTreeItemRefArray index;

    CBackground() { waitingScreen.m_isActiveScreen = 0; }
    // Returns how many ids were given out, which is also one past the last id: nine elements give
    // 9 and the ids 0 to 8. Each call writes the ids into the elements and refills the index.
    int32_t Number()
    {
        return NumberBackground(index, programs, connectors, activeScreen, waitingScreen, stages);
    }
};

// The elements of the list in id order, each as its class name.
std::vector<std::string> ClassesById(const EEXStageTreeItemRefArray& index)
{
    // The result has one name per entry, so a comparison with an expected list checks count, order
    // and class at once.
    std::vector<std::string> classes;
    for (int id = 0; id < index.GetSize(); ++id) {
        const EEXStageTreeItem* element = index.GetItem(id);
        // An empty entry becomes a visible "<null>" instead of being skipped, so the later names
        // keep their positions in the list.
        classes.push_back(element ? element->GetRuntimeClass()->m_lpszClassName : "<null>");
        if (element) {
            // An element must carry the id of the position it is found at. The check doesn't stop
            // the walk, so a wrong id still leaves the full list of names for the caller to
            // compare.
            EXPECT_EQ(element->GetId(), id);
        }
    }
    return classes;
}
}  // namespace

// Smallest tree with something in each numbered part except the connectors. The count of 9 is one
// program, the active screen and its header, the waiting screen with its box and item, and the
// stage with its own two screens.
TEST(ElementNumbering, TheBackgroundExampleGivesItsIds)
{
    CMessageCollector quiet;
    CBackground bg;
    auto* program = bg.programs.Add(std::make_unique<EEXProgram>());
    auto* header = bg.activeScreen.AddBox(std::make_unique<EEXHeaderWindow>());
    auto box = std::make_unique<EEXDialogWindow>();
    // The item's address is taken before the box is moved into the screen. Only ownership moves,
    // not the box object, so the pointer stays good for the checks below.
    auto* item = box->m_items.Add(std::make_unique<EEXInfoItem>());
    auto* standard = bg.waitingScreen.AddBox(std::move(box));
    auto* stage = bg.stages.Add(std::make_unique<EEXStage>());

    EXPECT_EQ(bg.Number(), 9);
    EXPECT_EQ(program->GetId(), 0);
    EXPECT_EQ(bg.activeScreen.GetId(), 1);
    EXPECT_EQ(header->GetId(), 2);
    EXPECT_EQ(bg.waitingScreen.GetId(), 3);
    EXPECT_EQ(standard->GetId(), 4);
    EXPECT_EQ(item->GetId(), 5);
    EXPECT_EQ(stage->GetId(), 6);
    EXPECT_EQ(stage->m_activeScreen.GetId(), 7);
    EXPECT_EQ(stage->m_waitingScreen.GetId(), 8);
    // A fatal check, since the entry at position 5 is read next and needs a list that is long
    // enough.
    ASSERT_EQ(bg.index.GetSize(), 9);
    EXPECT_EQ(bg.index.GetItem(5), item);
    EXPECT_EQ(ClassesById(bg.index),
              (std::vector<std::string>{"EEXProgram", "EEXScreen", "EEXHeaderWindow", "EEXScreen",
                                        "EEXDialogWindow", "EEXInfoItem", "EEXStage", "EEXScreen",
                                        "EEXScreen"}));

    // Numbering again gives the same ids and the same list.
    const std::vector<EEXStageTreeItem*> before = bg.index.Items();
    EXPECT_EQ(bg.Number(), 9);
    EXPECT_EQ(bg.index.Items(), before);
    EXPECT_EQ(stage->m_waitingScreen.GetId(), 8);
}

// Every class numbers itself first, then its children in its own order (which is not the
// order of the tree: a stage numbers its connectors before its programs, the background its
// programs before its connectors).
TEST(ElementNumbering, EveryClassNumbersItsChildrenInItsOwnOrder)
{
    CMessageCollector quiet;
    CBackground bg;
    // A dumper instead of a plain program gives this entry a class name that no other element of
    // the tree has, so its place before the connector can't be confused.
    bg.programs.Add(std::make_unique<EEXTableDumper>());
    auto connector = std::make_unique<EEXConnector>();
    auto inlet = std::make_unique<EEXConnectorIn>();
    inlet->m_items.Add(std::make_unique<EEXInfoItem>());
    inlet->m_programs.Add(std::make_unique<EEXProgram>());
    connector->m_inlets.Add(std::move(inlet));
    auto outlet = std::make_unique<EEXConnectorOut>();
    outlet->m_items.Add(std::make_unique<EEXInfoItem>());
    connector->m_outlets.Add(std::move(outlet));
    bg.connectors.Add(std::move(connector));

    auto stage = std::make_unique<EEXStage>();
    // The program is added first on purpose: the expected list has the connector before it, so the
    // order comes from the stage's numbering and not from the order of the calls.
    stage->m_programs.Add(std::make_unique<EEXProgram>());
    stage->m_connectors.Add(std::make_unique<EEXConnector>());
    // Active screen: a container (trigger, box, checker), a contract list (trigger, item,
    // button), a chat box (checker, program), a slide show (sequence with a slide holding a
    // plot box), then a screen checker.
    auto container = std::make_unique<EEXContainerWindow>();
    auto trigger = std::make_unique<EEXOnOffTrigger>();
    trigger->m_checkers.Add(std::make_unique<EEXChecker>());
    trigger->m_programs.Add(std::make_unique<EEXProgram>());
    // Checker, box and trigger are added in the reverse of the order they are numbered in, so a
    // numbering that followed the order of adding would fail.
    container->m_checkers.Add(std::make_unique<EEXChecker>());
    container->m_boxes.Add(std::make_unique<EEXHistoryWindow>());
    container->m_triggers.Add(std::move(trigger));
    stage->m_activeScreen.AddBox(std::move(container));
    auto list = std::make_unique<EEXShowContractWindow>();
    auto button = std::make_unique<EEXContractButton>();
    button->m_programs.Add(std::make_unique<EEXExternalProgram>());
    button->m_checkers.Add(std::make_unique<EEXChecker>());
    list->m_buttons.Add(std::move(button));
    auto item = std::make_unique<EEXInfoItem>();
    // These two are the exception in this tree: an item inside a contract list gets an id, but its
    // own checker and program don't. The last checks of the test look at them again.
    item->m_checkers.Add(std::make_unique<EEXChecker>());
    item->m_programs.Add(std::make_unique<EEXProgram>());
    list->m_items.Add(std::move(item));
    list->m_triggers.Add(std::make_unique<EEXOnOffTrigger>());
    stage->m_activeScreen.AddBox(std::move(list));
    auto chat = std::make_unique<EEXChatterbox>();
    chat->m_programs.Add(std::make_unique<EEXProgram>());
    chat->m_checkers.Add(std::make_unique<EEXChecker>());
    stage->m_activeScreen.AddBox(std::move(chat));
    auto show = std::make_unique<EEXSlideShowWindow>();
    auto sequence = std::make_unique<EEXSlideSequence>();
    auto slide = std::make_unique<EEXSlide>();
    // The plot box lies three levels below the show, through sequence and slide, so its place in
    // the list shows that the numbering descends through nested slides.
    slide->m_boxes.Add(std::make_unique<EEXPlotWindow>());
    sequence->m_members.Add(std::move(slide));
    show->m_slides.Add(std::move(sequence));
    stage->m_activeScreen.AddBox(std::move(show));
    stage->m_activeScreen.m_checkers.Add(std::make_unique<EEXChecker>());
    bg.stages.Add(std::move(stage));

    bg.Number();
    EXPECT_EQ(ClassesById(bg.index),
              (std::vector<std::string>{
                  "EEXTableDumper", "EEXConnector", "EEXConnectorIn", "EEXInfoItem", "EEXProgram",
                  "EEXConnectorOut", "EEXInfoItem", "EEXScreen", "EEXScreen", "EEXStage",
                  "EEXConnector", "EEXProgram", "EEXScreen",
                  // container: triggers (with their checkers and programs), boxes, checkers
                  "EEXContainerWindow", "EEXOnOffTrigger", "EEXChecker", "EEXProgram",
                  "EEXHistoryWindow", "EEXChecker",
                  // contract list: trigger, item (its checker and program unnumbered), button
                  // (checkers before programs)
                  "EEXShowContractWindow", "EEXOnOffTrigger", "EEXInfoItem", "EEXContractButton",
                  "EEXChecker", "EEXExternalProgram",
                  // chat box: checkers, programs
                  "EEXChatterbox", "EEXChecker", "EEXProgram", "EEXSlideShowWindow",
                  "EEXSlideSequence", "EEXSlide", "EEXPlotWindow",
                  // the screen's checker, then the waiting screen
                  "EEXChecker", "EEXScreen"}));
    // Box 1 is the contract list, as the container was added before it as box 0. The tree now owns
    // the list, so it has to be looked up again; the local pointers were moved from.
    const auto* listBox = dynamic_cast<const EEXShowContractWindow*>(
        dynamic_cast<EEXStage*>(bg.stages.GetItem(0))->m_activeScreen.m_boxes.GetItem(1));
    const auto& listItem = dynamic_cast<const EEXInfoItem&>(*listBox->m_items.GetItem(0));
    // An element that no numbering has reached keeps the id -1, which no lookup accepts.
    EXPECT_EQ(listItem.m_checkers.GetItem(0)->GetId(), -1);
    EXPECT_EQ(listItem.m_programs.GetItem(0)->GetId(), -1);
}

// The numbering goes depth first: the graph's point and input, with all that lies below the input,
// come before the axis that follows the graph. The plot's trigger is added last but numbered
// before the plot items.
TEST(ElementNumbering, PlotElementsNumberTheirChildrenThenCheckersThenPrograms)
{
    CMessageCollector quiet;
    CBackground bg;
    auto plot = std::make_unique<EEXPlotWindow>();
    auto graph = std::make_unique<EEXPlotGraph>();
    auto input = std::make_unique<EEXPlotInput>();
    // Program, checker and child are added in the reverse of the expected order, which is text,
    // checker, program.
    input->m_programs.Add(std::make_unique<EEXProgram>());
    input->m_checkers.Add(std::make_unique<EEXChecker>());
    input->m_children.Add(std::make_unique<EEXPlotText>());
    graph->m_children.Add(std::make_unique<EEXPlotPoint>());
    graph->m_children.Add(std::move(input));
    plot->m_plotItems.Add(std::move(graph));
    plot->m_plotItems.Add(std::make_unique<EEXPlotAxis>());
    plot->m_triggers.Add(std::make_unique<EEXOnOffTrigger>());
    bg.activeScreen.AddBox(std::move(plot));
    bg.Number();
    EXPECT_EQ(
        ClassesById(bg.index),
        (std::vector<std::string>{"EEXScreen", "EEXPlotWindow", "EEXOnOffTrigger", "EEXPlotGraph",
                                  "EEXPlotPoint", "EEXPlotInput", "EEXPlotText", "EEXChecker",
                                  "EEXProgram", "EEXPlotAxis", "EEXScreen"}));
}

// After the tree has lost elements, the list names only the elements of the new numbering:
// the entries beyond the last id are gone, not left pointing at deleted elements.
TEST(ElementNumbering, TheListIsEmptiedBeforeEachNumbering)
{
    CMessageCollector quiet;
    CBackground bg;
    bg.stages.Add(std::make_unique<EEXStage>());
    bg.stages.Add(std::make_unique<EEXStage>());
    // Two background screens plus three ids for each stage (itself and its two screens) make 2 + 3
    // + 3 = 8. The second stage holds the ids 5 to 7.
    EXPECT_EQ(bg.Number(), 8);
    ASSERT_EQ(bg.index.GetSize(), 8);
    bg.stages.RemoveLast();  // deleted here
    EXPECT_EQ(bg.Number(), 5);
    EXPECT_EQ(bg.index.GetSize(), 5);
    // Id 5 belonged to the removed stage. It now lies just past the end of the list, so the lookup
    // gives null instead of a dangling pointer.
    EXPECT_EQ(bg.index.FindElement(5), nullptr);
    // The remaining stage keeps id 2, behind the background's two screens.
    EXPECT_EQ(bg.index.FindElement<EEXStage>(2), bg.stages.GetItem(0));
}

// The ids here are 0 and 1 for the background's screens, 2 for the stage, 3 for its active screen,
// 4 for the dialog, 5 for the button and 6 for the waiting screen.
TEST(ElementNumbering, ALookupByIdChecksRangeEntryAndKind)
{
    CMessageCollector quiet;
    CBackground bg;
    auto* stage = bg.stages.Add(std::make_unique<EEXStage>());
    auto* button = stage->m_activeScreen.AddBox(std::make_unique<EEXDialogWindow>());
    auto* okButton = dynamic_cast<EEXDialogWindow*>(button)->m_buttons.Add(
        std::make_unique<EEXContractButton>());
    bg.Number();
    const int32_t id = okButton->GetId();
    EXPECT_EQ(bg.index.FindElement<EEXContractButton>(id), okButton);
    EXPECT_EQ(bg.index.FindElement(id), okButton);
    // Another kind at that id, an id out of range or negative, an empty entry: nothing.
    EXPECT_EQ(bg.index.FindElement<EEXChecker>(id), nullptr);
    EXPECT_EQ(bg.index.FindElement<EEXContractButton>(stage->GetId()), nullptr);
    // The kind asked for may be a base class: the dialog is found as an EEXWindow.
    EXPECT_EQ(bg.index.FindElement<EEXWindow>(button->GetId()), button);
    EXPECT_EQ(bg.index.FindElement(-1), nullptr);
    // The size is one past the last id, so it is the first value out of range on the upper side.
    EXPECT_EQ(bg.index.FindElement(bg.index.GetSize()), nullptr);
    EXPECT_EQ(bg.index.FindElement(INT32_MAX), nullptr);
    EXPECT_EQ(bg.index.FindElement(INT32_MIN), nullptr);
    // Writing at 5 + 3 = 8 stretches the list from 7 entries to 9 and leaves position 7 empty.
    // That gap is in range but must be found as null.
    bg.index.SetAtGrow(id + 3, okButton);
    EXPECT_EQ(bg.index.FindElement(id + 2), nullptr);
    // Growing works only upwards; a negative position is refused with an exception.
    EXPECT_THROW(bg.index.SetAtGrow(-1, okButton), CInvalidArgException);
}

TEST(ElementNumbering, RemoveLastHandsTheMemberOverWithoutDeletingIt)
{
    EEXStageTreeItemArray list;
    list.Add(std::make_unique<EEXChecker>());
    list.Add(std::make_unique<EEXChecker>());
    EEXChecker* third = list.Add(std::make_unique<EEXChecker>());
    // The message marks the third checker, so reading it after the removal shows that the object
    // is still alive and is the one added last.
    third->message = "third";
    std::unique_ptr<EEXStageTreeItem> removed = list.RemoveLast();
    EXPECT_EQ(removed.get(), third);
    EXPECT_EQ(dynamic_cast<EEXChecker&>(*removed).message, "third");
    EXPECT_EQ(list.GetSize(), 2);
    // Here the returned owner is dropped, so each call deletes its checker at the end of the
    // statement. The list is then empty, and one more removal must throw.
    list.RemoveLast();
    list.RemoveLast();
    EXPECT_THROW(list.RemoveLast(), CInvalidArgException);
}
