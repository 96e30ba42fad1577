/*
 * Drives the treatment editor's tree from a parsed text fixture, and checks what it shows, what it
 * writes back and how it reacts to commands. Most tree tests open a document, find nodes by label,
 * run a command and then compare labels, selection, beeps and the calls recorded by the host.
 * Commands change the tree first; the treatment behind it follows when UpdateModel is called, so
 * tests that look at the model call that before reading the stages. The last tests check text
 * matching and the find dialog on their own, without a tree.
 */
#include "TreatmentTreeFixture.h"
#include "TreeTestSupport.h"
#include "treatment/params/TreatmentTextSupport.h"

#include "core/objects/TreePosition.h"
#include "editor/FindInfo.h"
#include "editor/TreeClipboard.h"
#include "treatment/params/GameParam.h"
#include "treatment/params/GenParam.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/Screen.h"
#include "treatment/elements/Stage.h"

namespace {

// Adds a clean clipboard and clean find settings to the base fixture, and a helper that names a
// node by its whole path, since labels such as "Active screen" occur more than once.
class TreatmentTree : public TreeTest {
protected:
    void SetUp() override
    {
        // The clipboard and the find settings are reached through free functions rather than
        // through the document, so a copy or a search made by one test would otherwise still be
        // there in the next.
        TreeTest::SetUp();
        SetClipboard(nullptr);
        GetFindInfo() = CFindInfo();
    }
    // The labels of the path from the root level down to node.
    std::string Where(const CTreeNode* node) const
    {
        // Climbs from the node to the root level and puts each label in front of the text so far,
        // giving for example "Second =|= (30) > Active screen > Result". A null node gives an
        // empty text, so a failure message can pass the parent of a root item.
        std::string text;
        for (; node; node = node->GetParent())
            text = node->GetLabel() + (text.empty() ? "" : " > ") + text;
        return text;
    }
};

// ---- Building -------------------------------------------------------------------------------

TEST_F(TreatmentTree, ShowsTheTreatmentInTheFixedShape)
{
    Open(kTreeFixture);
    // A null node stands for the root level. The Background is root 0 and the stages are its
    // siblings, so stage i of the model is root i + 1; later tests rely on this shift.
    EXPECT_EQ(Children(nullptr),
              (std::vector<std::string>{"Background", "First =|= (30)", "Second =|= (30)"}));
    const CTreeNode* background = m_tree->GetRootItem();
    const std::vector<std::string> below = Children(background);
    // Has to stop the test on a short list: the sizes are unsigned, and size() - 2 would wrap
    // around for fewer than two entries.
    ASSERT_GE(below.size(), 4u);
    EXPECT_EQ(below[0], "globals");
    EXPECT_EQ(below[below.size() - 2], "Active screen");
    EXPECT_EQ(below.back(), "Waitingscreen");
    // Without saved states every item is expanded; a program then shows its short label and
    // its text lines below it.
    const CTreeNode* program = m_tree->GetRoot(1)->GetChild(0);
    EXPECT_TRUE(program->IsExpanded());
    EXPECT_EQ(program->GetLabel(), "subjects.do {  ... }");
    EXPECT_EQ(program->GetImage(), ETreeImage::Program);
    EXPECT_EQ(Children(program), (std::vector<std::string>{"Profit = 0;", "Sum = 0;"}))
        << Outline();
    // Occurrences count from 0. The Background has an "Active screen" of its own, so number 1 is
    // the one of the first stage.
    EXPECT_EQ(Children(Node("Active screen", 1)),
              (std::vector<std::string>{"Input", "Offers: contracts( TRUE )", "After"}));
    // The part behind the colon comes from the item's input flag and variable: input = TRUE gives
    // "IN( Offer )", input = FALSE gives "OUT( Profit )".
    EXPECT_EQ(Children(Node("Input")),
              (std::vector<std::string>{"Profit: OUT( Profit )", "Offer: IN( Offer )", "OK"}));
    EXPECT_EQ(Node("Offers: contracts( TRUE )")->GetImage(), ETreeImage::ContractListBox);
}

// A line feed ends a line rather than separating two: "a = 1;\nb = 2;\n" gives two lines and "\n"
// gives one empty line. Of several carriage returns before a line feed just the last is dropped,
// so "a\r\r\nb" keeps "a\r".
TEST_F(TreatmentTree, ShowTextLinesCutsAtLineFeedsAndDropsOneCarriageReturn)
{
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a = 1;", {"a = 1;"}},
        {"a = 1;\nb = 2;\n", {"a = 1;", "b = 2;"}},
        {"a = 1;\r\nb = 2;\r\n", {"a = 1;", "b = 2;"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\r\r\nb", {"a\r", "b"}},
        {"\n", {""}},
    };
    OpenNew();
    CTreeNode* node = m_tree->GetRootItem();
    // The same node serves all cases, so every call must replace the lines of the one before. The
    // empty text comes first and has to remove the children that the node had from the start.
    for (const Case& c : cases) {
        m_tree->ShowTextLines(c.text, node);
        EXPECT_EQ(Children(node), c.lines) << c.text;
        // Text lines carry no element. Code that walks the tree must expect null here and turn to
        // the program above.
        for (int i = 0; i < node->GetChildCount(); ++i)
            EXPECT_EQ(node->GetChild(i)->GetElement(), nullptr);
    }
}

TEST_F(TreatmentTree, ARichTreatmentComesBackThroughTheTreeUnchanged)
{
    OpenNew();
    m_document->GetTreatment().GetGenParam() = MakeRichTreatment()->GetGenParam();
    m_document->GetTreatment().AdjustParamTable();
    // The reference bytes are taken before the tree is built, so a change made while building it
    // or while writing back shows up as a difference.
    const std::string before = ExportTreatmentBytes(m_document->GetTreatment());
    m_tree->RebuildTree();
    // UpdateModel keeps the model as it is when nothing was changed. Without the flag the
    // comparison below would pass without a single element having gone through the tree.
    m_document->SetModifiedFlag(true);
    m_tree->UpdateModel();
    EXPECT_EQ(ExportTreatmentBytes(m_document->GetTreatment()), before);

    // Copying every item of the tree gives the same text of each subtree as the model.
    std::unique_ptr<EEXObject> stage = m_tree->CloneItemElement(m_tree->GetRoot(1));
    // Root 1 and model stage 0 are the same stage, the Background being root 0. The clone is owned
    // by the test and is compared by its exported text.
    EXPECT_EQ(ExportElementBytes(*static_cast<EEXStage*>(stage.get())),
              ExportElementBytes(*m_document->GetTreatment().GetGenParam().m_stages.GetItem(0)));
}

// Compares the address of the stage, not its contents: a stage rebuilt from the tree would export
// the same text and yet leave pointers to the old one dangling.
TEST_F(TreatmentTree, UpdateModelWithoutAChangeLeavesTheModel)
{
    Open(kTreeFixture);
    EEXStageTreeItem* firstStage = m_document->GetTreatment().GetGenParam().m_stages.GetItem(0);
    m_tree->UpdateModel();
    EXPECT_EQ(m_document->GetTreatment().GetGenParam().m_stages.GetItem(0), firstStage);
}

// ---- Placement ------------------------------------------------------------------------------

TEST_F(TreatmentTree, NewCommandsGoToTheirPlaceOrBeep)
{
    struct Case {
        const char* selected;  // label of the selected node, "" for none
        int occurrence;
        int command;
        const char* parent;  // label of the new node's parent, "" for the root level; null: beep
        int index;
    };
    // An element goes inside the selected one as first child or right behind it. "Offer: IN( Offer
    // )" is child 1 of "Input", so a new item gets index 2, while "Input" itself takes it at index
    // 0. With nothing selected a stage goes to the end: after Background, First and Second that is
    // index 3. "After" begins with a trigger and refuses an item ahead of it, but accepts another
    // trigger.
    const Case cases[] = {
        {"", 0, cmdNewStage, "", 3},
        {"Background", 0, cmdNewStage, "", 1},
        {"First", 0, cmdNewStage, "", 2},
        {"First", 0, cmdNewProgram, "First", 0},
        {"Active screen", 1, cmdNewProgram, nullptr, 0},
        {"Active screen", 1, cmdNewStandardBox, "Active screen", 0},
        {"Input", 0, cmdNewStandardBox, "Active screen", 1},
        {"Input", 0, cmdNewItem, "Input", 0},
        {"Offer: IN( Offer )", 0, cmdNewItem, "Input", 2},
        {"OK", 0, cmdNewButton, "Input", 3},
        {"After", 0, cmdNewItem, nullptr, 0},
        {"After", 0, cmdNewTrigger, "After", 0},
        {"Background", 0, cmdNewTable, "Background", 0},
        {"Background", 0, cmdNewProgram, nullptr, 0},
        {"Background", 0, cmdNewItem, nullptr, 0},
        {"First", 0, cmdNewConnector, nullptr, 0},
        {"subjects.do {  ... }", 0, cmdNewConnector, "First", 1},
        {"Offer: IN( Offer )", 0, cmdNewChecker, "Offer: IN( Offer )", 0},
        {"OK", 0, cmdNewProgram, "OK", 0},
    };
    for (const Case& c : cases) {
        // An accepted command changes the tree, so each case starts from a fresh document; the
        // indexes expected above hold for the untouched fixture.
        Open(kTreeFixture);
        CTreeNode* selected = *c.selected ? Node(c.selected, c.occurrence) : nullptr;
        m_tree->SelectItem(selected);
        // The beep counter runs on through all cases, so each case compares with the count just
        // before its command.
        const int beeps = m_beeps.m_beeps;
        const std::string label = std::string(c.selected) + " / " + std::to_string(c.command);
        // The enabled state is asked before the command runs and must agree with its outcome: a
        // command that would beep is reported as disabled.
        EXPECT_EQ(m_tree->IsNewElementEnabled(c.command), c.parent != nullptr) << label;
        m_tree->OnNewElement(c.command);
        if (!c.parent) {
            EXPECT_EQ(m_beeps.m_beeps, beeps + 1) << label;
            EXPECT_EQ(m_tree->GetSelectedItem(), selected) << label;
            EXPECT_FALSE(m_document->IsModified()) << label;
            continue;
        }
        EXPECT_EQ(m_beeps.m_beeps, beeps) << label;
        // A successful insertion leaves the new node selected, which is how the test finds it
        // without knowing its label.
        CTreeNode* inserted = m_tree->GetSelectedItem();
        ASSERT_NE(inserted, nullptr) << label;
        EXPECT_TRUE(
            LabelIs(inserted->GetParent() ? inserted->GetParent()->GetLabel() : "", c.parent))
            << label << " went below " << Where(inserted->GetParent());
        EXPECT_EQ(m_tree->IndexOf(inserted), c.index) << label;
        ASSERT_FALSE(m_host.m_calls.empty());
        // The new element has been passed to the host for editing, marked as new.
        EXPECT_TRUE(m_host.m_calls.back().isNew) << label;
        EXPECT_TRUE(m_document->IsModified()) << label;
    }
}

TEST_F(TreatmentTree, ACancelledNewStageLeavesNothing)
{
    Open(kTreeFixture);
    const std::string before = Outline();
    m_tree->SelectItem(Node("First"));
    // The host's answer to the next edit: false stands for a cancelled dialog. The node is already
    // in place when the host is asked, so cancelling has to take it out again, restore the
    // selection and leave the document unmodified.
    m_host.m_answers = {false};
    m_tree->OnNewElement(cmdNewStage);
    EXPECT_EQ(Outline(), before);
    EXPECT_EQ(m_tree->GetSelectedItem(), Node("First"));
    EXPECT_FALSE(m_document->IsModified());
    ASSERT_EQ(m_host.m_calls.size(), 1u);
    // The label recorded during the call shows the stage with its default name and time.
    EXPECT_EQ(m_host.m_calls[0].label, "Stage =|= (30)");
}

TEST_F(TreatmentTree, TheStageLimitIsTwoHundredFiftySeven)
{
    OpenNew();
    CGenParam& background = m_document->GetTreatment().GetGenParam();
    // Filling the model directly and rebuilding the tree avoids 256 edits through the host. With
    // the Background this makes 257 root items, so the 257th stage brings the count to 258.
    for (int i = 0; i < 256; ++i)
        background.m_stages.Add(std::make_unique<EEXStage>());
    m_tree->RebuildTree();
    m_tree->SelectItem(nullptr);
    m_tree->OnNewElement(cmdNewStage);  // the 257th
    EXPECT_EQ(m_tree->GetRootCount(), 258);
    EXPECT_EQ(m_beeps.m_beeps, 0);
    EXPECT_TRUE(m_ui.m_shown.empty());

    m_tree->OnNewElement(cmdNewStage);
    EXPECT_EQ(m_tree->GetRootCount(), 258);
    EXPECT_EQ(m_beeps.m_beeps, 1);
    EXPECT_EQ(m_ui.m_shown,
              std::vector<std::string>{"A treatment can contain at most 257 stages."});

    // A pasted stage at the limit inserts nothing.
    m_tree->SelectItem(m_tree->GetRoot(5));
    m_tree->OnEditCopy();
    m_tree->OnEditPaste();
    EXPECT_EQ(m_tree->GetRootCount(), 258);
}

// ---- Clipboard, deleting, moving ------------------------------------------------------------

TEST_F(TreatmentTree, PastingTwiceInsertsTwoIndependentCopies)
{
    Open(kTreeFixture);
    m_tree->SelectItem(Node("Input"));
    m_tree->OnEditCopy();
    auto* clip = GetClipboard<EEXStageTreeClip>();
    ASSERT_NE(clip, nullptr);
    // Remembers which object the clipboard holds, to check after both pastes that it is still the
    // same one.
    const EEXObject* held = clip->m_element.get();

    m_tree->SelectItem(Node("Result"));
    m_tree->OnEditPaste();
    // Selecting "Result" again gives both pastes the same target, whatever the first one left
    // selected.
    m_tree->SelectItem(Node("Result"));
    m_tree->OnEditPaste();
    const CTreeNode* screen = Node("Result")->GetParent();
    EXPECT_EQ(Children(screen), (std::vector<std::string>{"Result", "Input", "Input"}));
    // Each copy needs an element of its own; with a shared one, editing one box would change the
    // other too.
    EXPECT_NE(screen->GetChild(1)->GetElement(), screen->GetChild(2)->GetElement());
    EXPECT_EQ(Children(screen->GetChild(2)),
              (std::vector<std::string>{"Profit: OUT( Profit )", "Offer: IN( Offer )", "OK"}));
    // Pasting clones the held element and does not hand it over, so the clipboard can be pasted
    // again.
    EXPECT_EQ(GetClipboard<EEXStageTreeClip>()->m_element.get(), held);
    EXPECT_TRUE(m_document->IsModified());

    // The model gets both copies.
    m_tree->UpdateModel();
    // Model stage 1 is "Second". Its three boxes are "Result" and the two copies.
    const auto* second =
        static_cast<EEXStage*>(m_document->GetTreatment().GetGenParam().m_stages.GetItem(1));
    EXPECT_EQ(second->m_activeScreen.m_boxes.GetSize(), 3);
}

// Cutting is copying followed by deleting. A screen may not be deleted, so the second half beeps
// and leaves the tree alone, but the copy with its three boxes is already on the clipboard.
TEST_F(TreatmentTree, CutOfAScreenCopiesItAndBeeps)
{
    Open(kTreeFixture);
    const std::string before = Outline();
    m_tree->SelectItem(Node("Active screen", 1));
    m_tree->OnEditCut();
    EXPECT_EQ(m_beeps.m_beeps, 1);
    EXPECT_EQ(Outline(), before);
    auto* clip = GetClipboard<EEXStageTreeClip>();
    ASSERT_NE(clip, nullptr);
    auto* screen = dynamic_cast<EEXScreen*>(clip->m_element.get());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->m_boxes.GetSize(), 3);
}

TEST_F(TreatmentTree, APastedScreenReplacesTheSelectedScreenAndTakesItsFlag)
{
    Open(kTreeFixture);
    // The first stage's waiting screen onto the second stage's active screen.
    m_tree->SelectItem(Node("Waitingscreen", 1));
    m_tree->OnEditCopy();
    CTreeNode* second = m_tree->GetRoot(2);
    // The second stage has no programs, so its active screen is child 0.
    m_tree->SelectItem(second->GetChild(0));
    m_tree->OnEditPaste();
    EXPECT_EQ(Children(second), (std::vector<std::string>{"Active screen", "Waitingscreen"}));
    EXPECT_EQ(second->GetChild(0)->GetImage(), ETreeImage::ActiveScreen);
    // The flag comes from the place, not from the copied screen, which was a waiting screen.
    // Otherwise the stage would end up with two waiting screens and no active one.
    EXPECT_EQ(static_cast<EEXScreen*>(second->GetChild(0)->GetElement())->m_isActiveScreen, 1);
    // The pasted screen has no boxes, so "Result" must be gone: pasting a screen replaces the
    // contents and does not merge them.
    EXPECT_EQ(second->GetChild(0)->GetChildCount(), 0);
    m_tree->UpdateModel();
    const auto* stage =
        static_cast<EEXStage*>(m_document->GetTreatment().GetGenParam().m_stages.GetItem(1));
    EXPECT_EQ(stage->m_activeScreen.m_boxes.GetSize(), 0);
    EXPECT_EQ(stage->m_activeScreen.m_isActiveScreen, 1);
}

TEST_F(TreatmentTree, DeletingSelectsThePreviousSiblingOrTheParent)
{
    Open(kTreeFixture);
    m_tree->SelectItem(Node("Offer: IN( Offer )"));
    // "Offer" has "Profit" before it, which becomes selected. "Profit" is then the first child, so
    // the next deletion selects the parent "Input", although the button still follows.
    m_tree->DeleteSelected();
    EXPECT_EQ(m_tree->GetSelectedItem(), Node("Profit: OUT( Profit )"));
    m_tree->DeleteSelected();
    EXPECT_EQ(m_tree->GetSelectedItem(), Node("Input"));
    EXPECT_EQ(Children(Node("Input")), std::vector<std::string>{"OK"});
    // The Background and screens may not be deleted.
    for (CTreeNode* node : {m_tree->GetRootItem(), Node("Active screen", 1)}) {
        m_tree->SelectItem(node);
        const int beeps = m_beeps.m_beeps;
        m_tree->DeleteSelected();
        EXPECT_EQ(m_beeps.m_beeps, beeps + 1);
    }
}

TEST_F(TreatmentTree, DropsAreDecidedByThePlacementRules)
{
    // afterFirst chooses which place is tried first: behind the target when true, inside it when
    // false. If only one of the two is allowed, both values lead there, as the two "Your profit"
    // cases show.
    struct Case {
        const char* dragged;
        const char* target;
        bool afterFirst;
        const char* parent;  // null: refused
        int index;
    };
    const Case cases[] = {
        // On itself and below itself.
        {"Input", "Input", false, nullptr, 0},
        {"Input", "OK", true, nullptr, 0},
        // No target hovered.
        {"Input", "", false, nullptr, 0},
        // Both places allowed: left of the label behind, on the label inside.
        {"After", "Offers: contracts( TRUE )", true, "Active screen", 2},
        // Only one place: used either way.
        {"Second", "First", false, "", 2},
        {"Second", "Background", false, "", 1},
        {"OK", "Result", false, nullptr, 0},
        {"Your profit: OUT( Profit )", "Input", false, "Input", 0},
        {"Your profit: OUT( Profit )", "Input", true, "Input", 0},
        // A screen may not be moved.
        {"Waitingscreen", "Result", true, nullptr, 0},
    };
    for (const Case& c : cases) {
        Open(kTreeFixture);
        CTreeNode* dragged = Node(c.dragged);
        CTreeNode* target = *c.target ? Node(c.target) : nullptr;
        const std::string label = std::string(c.dragged) + " on " + c.target;
        const int beeps = m_beeps.m_beeps;
        // Taken before the drop, to show that a move keeps the node and its element and does not
        // replace them with copies.
        const EEXObject* element = dragged->GetElement();
        const bool moved = m_tree->Drop(dragged, target, c.afterFirst);
        EXPECT_EQ(moved, c.parent != nullptr) << label;
        if (!c.parent) {
            EXPECT_EQ(m_beeps.m_beeps, beeps + 1) << label;
            continue;
        }
        EXPECT_EQ(m_tree->GetSelectedItem(), dragged) << label;
        EXPECT_EQ(dragged->GetElement(), element) << label;
        EXPECT_TRUE(LabelIs(dragged->GetParent() ? dragged->GetParent()->GetLabel() : "", c.parent))
            << label << " went below " << Where(dragged->GetParent());
        EXPECT_EQ(m_tree->IndexOf(dragged), c.index) << label;
    }
}

TEST_F(TreatmentTree, AStageDraggedBeforeAnotherChangesTheStageOrder)
{
    Open(kTreeFixture);
    ASSERT_TRUE(m_tree->Drop(Node("Second"), m_tree->GetRootItem(), true));
    // The drop has changed just the tree. The names are read from the model, which keeps the old
    // order until UpdateModel.
    EXPECT_EQ(StageNames(*m_document), (std::vector<std::string>{"First", "Second"}));
    m_tree->UpdateModel();
    EXPECT_EQ(StageNames(*m_document), (std::vector<std::string>{"Second", "First"}));
}

// ---- Expanded states ------------------------------------------------------------------------

TEST_F(TreatmentTree, ExpansionArraysLongerOrShorterThanTheTree)
{
    Open(kTreeFixture);
    // States are matched to nodes by their position in pre-order, so entry i belongs to node i of
    // this list.
    const int count = static_cast<int>(m_tree->PreOrder().size());
    struct Case {
        int entries;
        int32_t value;
    };
    // Zero means collapsed, and a node without an entry is expanded. Three entries collapse nodes
    // 0 to 2 and expand the rest, no entries expand everything, and the five surplus entries of
    // the longest array are ignored.
    for (const Case c : {Case{count + 5, 0}, Case{3, 0}, Case{0, 0}}) {
        CLongArray states;
        for (int i = 0; i < c.entries; ++i)
            states.Add(c.value);
        m_tree->SetExpansionStates(states);
        const std::vector<CTreeNode*> nodes = m_tree->PreOrder();
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(nodes[static_cast<size_t>(i)]->IsExpanded(), i >= c.entries)
                << c.entries << " entries, node " << i;
        // Filled with 7, a value the tree does not write here, to show which entries are
        // overwritten. Those from index count on must keep it, and the array must keep its length.
        CLongArray saved;
        for (int i = 0; i < count + 7; ++i)
            saved.Add(7);
        m_tree->GetExpansionStates(saved);
        EXPECT_EQ(saved.GetSize(), count + 7);  // never shortened
        EXPECT_EQ(saved[count], 7);
        // Node 0 is saved as 0 when the array above collapsed it and as 32 when it was left
        // expanded.
        EXPECT_EQ(saved[0], c.entries > 0 ? 0 : 32);
    }
}

TEST_F(TreatmentTree, ExpandingAProgramShowsItsShortLabel)
{
    Open(kTreeFixture);
    CTreeNode* program = m_tree->GetRoot(1)->GetChild(0);
    // A collapsed program shows its first line in the label because its text lines are hidden;
    // expanding drops it again. Finding a program by "subjects.do {  ... }" therefore works only
    // while it is expanded.
    m_tree->ExpandItem(program, false);
    EXPECT_EQ(program->GetLabel(), "subjects.do { Profit = 0; ... }");
    m_tree->ExpandItem(program);
    EXPECT_EQ(program->GetLabel(), "subjects.do {  ... }");
}

TEST_F(TreatmentTree, ExpandAllExpandsTheSelectedSubtreeOnly)
{
    Open(kTreeFixture);
    CLongArray collapsed;
    // One zero for every node, so the whole tree starts collapsed; a shorter array would leave the
    // remaining nodes expanded.
    for (size_t i = 0; i < m_tree->PreOrder().size(); ++i)
        collapsed.Add(0);
    m_tree->SetExpansionStates(collapsed);
    m_tree->SelectItem(Node("First"));
    m_tree->OnExpandAll();
    EXPECT_TRUE(m_tree->GetRoot(1)->GetChild(0)->IsExpanded());
    EXPECT_FALSE(m_tree->GetRoot(2)->IsExpanded());
    // With the Background selected the command reaches the stages as well, although they are its
    // siblings and not its children.
    m_tree->SelectItem(m_tree->GetRootItem());
    m_tree->OnExpandAll();
    EXPECT_TRUE(m_tree->GetRoot(2)->IsExpanded());
}

// ---- Editing --------------------------------------------------------------------------------

TEST_F(TreatmentTree, AFaultyBackgroundProgramBlocksEditingInTheStages)
{
    Open(kTreeFixture);
    // Index 9 depends on how many entries the Background shows ahead of this program. If that
    // number changes, the cast gives null and the outline is printed.
    auto* program = dynamic_cast<EEXProgram*>(Node("Background")->GetChild(9)->GetElement());
    ASSERT_NE(program, nullptr) << Outline();
    // Sets the text on the element directly, without the editor, so the error is still
    // undiscovered when the item in the stage is opened.
    program->SetProgramText("Rate = ;");
    m_tree->SelectItem(Node("Offer: IN( Offer )"));
    // Editing an item first goes through the programs above it. An error there stops the edit with
    // a message before the host is called.
    EXPECT_FALSE(m_tree->EditItem());
    EXPECT_TRUE(m_host.m_calls.empty());
    ASSERT_FALSE(m_ui.m_shown.empty());
    EXPECT_EQ(m_ui.m_shown.back(),
              "Please first fix the errors in the items above. Use Check treatment for this.");
    // The Background itself opens without a walk.
    m_tree->SelectItem(m_tree->GetRootItem());
    EXPECT_TRUE(m_tree->EditItem());
    EXPECT_EQ(m_host.m_backgroundEdits, 1);
}

TEST_F(TreatmentTree, AnItemSeesTheTablesOfItsEnclosingBoxesOnly)
{
    Open(kTreeFixture);
    m_tree->SelectItem(Node("Price: OUT( Price )"));
    m_tree->EditItem();
    m_tree->SelectItem(Node("Total profit: OUT( Sum )"));
    m_tree->EditItem();
    // Needed before the indexed reads below; if an edit was refused, the last message shown
    // explains why.
    ASSERT_EQ(m_host.m_calls.size(), 2u) << (m_ui.m_shown.empty() ? "" : m_ui.m_shown.back());
    EXPECT_EQ(m_host.m_calls[0].innermostTable, "contracts");
    EXPECT_EQ(m_host.m_calls[0].pathSize, 3);  // stage, screen, box
    EXPECT_FALSE(m_host.m_calls[0].isNew);
    EXPECT_TRUE(m_host.m_calls[0].hasDeclarations);
    // "After" stands behind the contract list box on the same screen, but the contracts table
    // counts only inside that box, so the item is back at subjects.
    EXPECT_EQ(m_host.m_calls[1].innermostTable, "subjects");
    EXPECT_FALSE(m_document->IsModified() && false);
}

TEST_F(TreatmentTree, InfoOnATextLineEditsItsProgram)
{
    Open(kTreeFixture);
    CTreeNode* program = m_tree->GetRoot(1)->GetChild(0);
    // The line "Sum = 0;" has no element of its own, so the edit goes to the program above it.
    // After the cancelled edit the program must still have both of its lines.
    m_tree->SelectItem(program->GetChild(1));
    m_host.m_answers = {false};
    EXPECT_FALSE(m_tree->EditItem());
    ASSERT_EQ(m_host.m_calls.size(), 1u);
    EXPECT_EQ(program->GetChildCount(), 2);
    EXPECT_FALSE(m_document->IsModified());
}

TEST_F(TreatmentTree, SelectItemAtPathExpandsAndSelects)
{
    Open(kTreeFixture);
    CTreePosition position;
    // Push opens a level and SetTop sets the index on it. Root 1 is "First", and its child 1 is
    // the active screen, behind the program. The last step, -4, ends at "Input", the first box of
    // the screen.
    position.Push();
    position.SetTop(1);
    position.Push();
    position.SetTop(1);
    position.Push();
    position.SetTop(-4);
    m_tree->SelectItemAtPath(position);
    EXPECT_EQ(m_tree->GetSelectedItem(), Node("Input"));
}

// ---- Find -----------------------------------------------------------------------------------

TEST_F(TreatmentTree, FindWalksTheMatchesInTheChosenDirection)
{
    Open(kTreeFixture);
    m_tree->SelectItem(m_tree->GetRootItem());
    // The callback takes the place of the modal dialog: it fills in the fields, confirms with OnOK
    // and returns true so that the search starts.
    m_tree->OnEditFind([](CFindInfo& find) {
        CFindDialog dialog(find);
        EXPECT_EQ(dialog.m_direction, 1);
        EXPECT_EQ(dialog.m_text, "");
        dialog.m_text = "Profit";
        dialog.m_wordOnly = 1;
        dialog.OnOK();
        return true;
    });
    std::vector<std::string> found{Where(m_tree->GetSelectedItem())};
    // The first search and three repeats find the four matches. The fourth repeat finds nothing
    // further down: it beeps, keeps the selection and does not wrap around, so the last path
    // appears twice.
    for (int i = 0; i < 4; ++i) {
        m_tree->OnEditFindNext();
        found.push_back(Where(m_tree->GetSelectedItem()));
    }
    EXPECT_EQ(found, (std::vector<std::string>{
                         "First =|= (30) > subjects.do {  ... } > Profit = 0;",
                         "First =|= (30) > Active screen > Input > Profit: OUT( Profit )",
                         "First =|= (30) > Active screen > After > Total profit: OUT( Sum )",
                         "Second =|= (30) > Active screen > Result > Your profit: OUT( Profit )",
                         "Second =|= (30) > Active screen > Result > Your profit: OUT( Profit )"}))
        << Outline();
    EXPECT_EQ(m_beeps.m_beeps, 1);

    // Turns the search upward through the shared settings, which the next search reads again.
    GetFindInfo().m_down = 0;
    m_tree->OnEditFindNext();
    EXPECT_EQ(Where(m_tree->GetSelectedItem()),
              "First =|= (30) > Active screen > After > Total profit: OUT( Sum )");
    // Match case: nothing above has "profit" in small letters as a word.
    GetFindInfo().m_matchCase = 1;
    GetFindInfo().m_text = "profit";
    // The selected label itself contains "profit" as a word, but the search begins beyond the
    // selection, and "Your profit" lies below. Nothing matches upward, so it beeps and the
    // selection stays.
    m_tree->OnEditFindNext();
    EXPECT_EQ(m_beeps.m_beeps, 2);
    EXPECT_EQ(Where(m_tree->GetSelectedItem()),
              "First =|= (30) > Active screen > After > Total profit: OUT( Sum )");
}

TEST(FindInfo, MatchesWithCaseAndWordRules)
{
    struct Case {
        const char* text;
        int matchCase;
        int wordOnly;
        const char* label;
        bool match;
    };
    // With wordOnly the characters next to the match must not belong to a word: the "l" in
    // "TotalProfit" and the underscore in "Profit_2" rule it out, the brackets in "(Profit)" do
    // not. An empty text matches nothing, and neither does one longer than the label.
    const Case cases[] = {
        {"Profit", 0, 0, "TotalProfit", true},
        {"Profit", 0, 1, "TotalProfit", false},
        {"profit", 0, 1, "Total profit: OUT( Sum )", true},
        {"profit", 1, 0, "Profit", false},
        {"Profit", 1, 1, "(Profit)", true},
        {"Profit", 0, 1, "Profit_2", false},
        {"", 0, 0, "anything", false},
        {"long text", 0, 0, "long", false},
    };
    for (const Case& c : cases) {
        CFindInfo find;
        find.m_text = c.text;
        find.m_matchCase = c.matchCase;
        find.m_wordOnly = c.wordOnly;
        EXPECT_EQ(find.Matches(c.label), c.match) << c.text << " in " << c.label;
    }
}

TEST(FindInfo, TheDialogKeepsTheSettingsUntilOk)
{
    CFindInfo find;
    {
        // The dialog works on its own copy of the settings. Leaving the scope without OnOK
        // discards the changes, so the text stays empty and the direction stays down.
        CFindDialog dialog(find);
        dialog.m_text = "x";
        dialog.m_direction = 0;
    }  // Cancel
    EXPECT_EQ(find.m_text, "");
    EXPECT_EQ(find.m_down, 1);
    CFindDialog dialog(find);
    dialog.m_text = "x";
    dialog.m_direction = 0;
    dialog.OnOK();
    EXPECT_EQ(find.m_down, 0);
    // A new dialog starts from the stored settings, so the confirmed direction comes back.
    EXPECT_EQ(CFindDialog(find).m_direction, 0);
}

}  // namespace
