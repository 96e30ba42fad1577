// The real treatment tree window under the offscreen platform, with a scripted dialog host: the
// New commands through the command route, drag and drop with the mouse, double click, Find,
// Check from the main window, and the expanded items kept by the document's file.

#include "MainFrameFixture.h"
#include "app/AppTestSupport.h"
#include "app/CommandTestSupport.h"
#include "app/SrvrApp.h"
#include "editor/TreatmentTreeFixture.h"
#include "editor/TreeCommands.h"
#include "editor/TreeTestSupport.h"
#include "editor/FindInfo.h"
#include "session/documents/ServerDoc.h"
#include "treatment/params/GameParam.h"
#include "treatment/params/GenParam.h"
#include "treatment/elements/Stage.h"
#include "ui/FindDialog.h"
#include "ui/MainFrame.h"
#include "ui/QtText.h"
#include "ui/TreeView.h"
#include "TabChain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Acts on the treatment tree window by mouse, keys and commands, and compares the tree, the widget
// and the document afterwards. In TreeViewTest a document imported from text gets a widget of its
// own; commands go through a route with that widget alone, CTreeTestDoubles supplies the dialog
// host and the beeps, and m_findScript answers Find. TreeFrameTest opens the same fixture in the
// main window, where action states, shortcuts and the check reach the tree through the frame. The
// widget refers to its document, so it has to be destroyed before the document is replaced or
// released.
class TreeViewTest : public ::testing::Test, protected CTreeTestDoubles {
protected:
    // The search settings are shared beyond a single test; without this a text or direction left
    // by one test would open in the next one's Find dialog.
    void SetUp() override { GetFindInfo() = CFindInfo(); }
    void TearDown() override
    {
        // Spelled out because the order matters: the widget goes while its document still exists.
        m_widget.reset();
        m_document.reset();
    }

    // A document read from text with its window.
    void Open(const std::string& text)
    {
        // A test may open a second document, so the old window goes before the assignment below
        // destroys the document it shows.
        m_widget.reset();
        m_document = std::make_unique<CServerDoc>();
        const std::string path = m_dir.Path("treatment.txt");
        CTempDir::WriteBytes(path, text);
        // A failed import leaves only this helper, without a widget; the test itself goes on.
        ASSERT_TRUE(m_document->ImportTextFile(path));
        // Cleared after the import, so that a modified flag seen later comes from what the test
        // did.
        m_document->SetModifiedFlag(false);
        Show();
    }
    void Show()
    {
        // The script is looked up when Find runs, not when the window is built, so a test can set
        // or change it after Open. Without a script the answer is false, as if Find had been
        // cancelled.
        m_widget = std::make_unique<CStageTreeWidget>(*m_document, [this](CFindInfo& find) {
            return m_findScript ? m_findScript(find) : false;
        });
        // The mouse tests aim at item rectangles, so the window needs a size and a finished layout
        // before they ask for positions.
        m_widget->resize(400, 700);
        m_widget->show();
        QTest::qWait(10);
    }
    CTreatmentTree& Tree() const { return m_widget->GetTree(); }
    CTreeNode* Node(const std::string& label, int occurrence = 0) const
    {
        return FindNode(Tree(), label, occurrence);
    }
    // Runs a command of the window's route.
    void Command(int id)
    {
        // Only the widget's own commands are in the route, so no main window is needed. The wait
        // lets queued updates run before the test looks.
        CCommandRoute({&m_widget->GetCommands()}).Execute(id, "test");
        QTest::qWait(10);
    }
    // What the widget shows of a node (its label and its expanded state).
    QString Shown(const CTreeNode* node) const
    {
        // Asks the item model as the widget does, so a change in the tree that did not reach the
        // model shows up.
        return m_widget->GetModel().data(m_widget->IndexOf(node), Qt::DisplayRole).toString();
    }
    QPoint Center(const CTreeNode* node) const
    {
        // In viewport coordinates, as QTest needs them. The item must not lie under a collapsed
        // parent: its rectangle would be empty and the centre meaningless.
        return m_widget->visualRect(m_widget->IndexOf(node)).center();
    }

    CTempDir m_dir;
    std::function<bool(CFindInfo&)> m_findScript;
    std::unique_ptr<CServerDoc> m_document;
    std::unique_ptr<CStageTreeWidget> m_widget;
};

TEST_F(TreeViewTest, ShowsTheTreeWithItsIconsAndExpandedItems)
{
    Open(kTreeFixture);
    const CTreeItemModel& model = m_widget->GetModel();
    ASSERT_EQ(model.rowCount({}), 3);
    EXPECT_EQ(model.data(model.index(0, 0, {}), Qt::DisplayRole).toString(), "Background");
    EXPECT_EQ(model.data(model.index(1, 0, {}), Qt::DisplayRole).toString(), "First =|= (30)");
    EXPECT_FALSE(model.data(model.index(1, 0, {}), Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_TRUE(m_widget->isExpanded(m_widget->IndexOf(Node("Input"))));
    // Root 0 is the Background, so root 1 is the stage "First", and its child 0 is a program.
    EXPECT_TRUE(m_widget->isExpanded(m_widget->IndexOf(Tree().GetRoot(1)->GetChild(0))));
}

TEST_F(TreeViewTest, NewProgramOnAStagePutsItFirstUnderIt)
{
    Open(kTreeFixture);
    m_widget->setCurrentIndex(m_widget->IndexOf(Node("Second")));
    // The current index set in the widget has to arrive in the tree, because the commands work on
    // the tree's selected item.
    EXPECT_EQ(Tree().GetSelectedItem(), Node("Second"));
    // The same selection allows one New command and refuses another: a stage can take a program,
    // but not an item.
    EXPECT_TRUE(CCommandRoute({&m_widget->GetCommands()}).Update(cmdNewProgram).enabled);
    EXPECT_FALSE(CCommandRoute({&m_widget->GetCommands()}).Update(cmdNewItem).enabled);
    Command(cmdNewProgram);
    const CTreeNode* second = Node("Second");
    // Three children with the new program, which stands at index 0 before the others.
    ASSERT_EQ(second->GetChildCount(), 3);
    const CTreeNode* program = second->GetChild(0);
    EXPECT_EQ(program->GetImage(), ETreeImage::Program);
    EXPECT_EQ(m_widget->currentIndex(), m_widget->IndexOf(program));
    // The item model must report the same count as the tree, or the widget would paint rows that
    // do not match the nodes.
    EXPECT_EQ(m_widget->GetModel().rowCount(m_widget->IndexOf(second)), 3);
    EXPECT_TRUE(m_document->IsModified());
}

TEST_F(TreeViewTest, ACancelledNewStageLeavesNothing)
{
    Open(kTreeFixture);
    m_widget->setCurrentIndex(m_widget->IndexOf(Node("First")));
    // The next dialog is answered with Cancel.
    m_host.m_answers = {false};
    Command(cmdNewStage);
    // Nothing may remain of the attempt: the three top rows, the current item and the modified
    // flag are as they were before the command.
    EXPECT_EQ(m_widget->GetModel().rowCount({}), 3);
    EXPECT_EQ(m_widget->currentIndex(), m_widget->IndexOf(Node("First")));
    EXPECT_FALSE(m_document->IsModified());
}

TEST_F(TreeViewTest, AStageDraggedBeforeAnotherChangesTheStageOrder)
{
    Open(kTreeFixture);
    QWidget* viewport = m_widget->viewport();
    const QPoint from = Center(Node("Second"));
    // Released left of the Background's label: behind the Background, before "First".
    const QRect label = m_widget->LabelRect(Tree().GetRootItem());
    const QPoint to(label.left() - 4, label.center().y());
    // The drag needs more than one move: the first, of 12 pixels, exceeds Qt's default start
    // distance of 10, and the second goes to the target.
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport, from + QPoint(0, -12));
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    QTest::qWait(10);
    const CTreeItemModel& model = m_widget->GetModel();
    // Row 0 is still the Background, so "Second" has moved from row 2 to row 1.
    EXPECT_EQ(model.data(model.index(1, 0, {}), Qt::DisplayRole).toString(), "Second =|= (30)");
    EXPECT_EQ(m_beeps.m_beeps, 0);
    // The drop changes the tree; UpdateModel carries the new order into the document's stages,
    // which are read next.
    m_document->UpdateModel();
    EXPECT_EQ(StageNames(*m_document), (std::vector<std::string>{"Second", "First"}));
}

TEST_F(TreeViewTest, DroppingAnItemOnItsOwnChildBeeps)
{
    Open(kTreeFixture);
    QWidget* viewport = m_widget->viewport();
    const QPoint from = Center(Node("Input"));
    const QPoint to = Center(Node("OK"));
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // The child lies below its parent, so this drag starts downwards.
    QTest::mouseMove(viewport, from + QPoint(0, 12));
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    // A drop that went through would make "Input" its own descendant and cut both off from the
    // tree; the refusal is one beep and an unchanged parent.
    EXPECT_EQ(m_beeps.m_beeps, 1);
    EXPECT_EQ(Node("OK")->GetParent(), Node("Input"));
}

TEST_F(TreeViewTest, DoubleClickOrReturnOpensTheDialogWithoutExpanding)
{
    Open(kTreeFixture);
    const CTreeNode* input = Node("Input");
    QTest::mouseDClick(m_widget->viewport(), Qt::LeftButton, {}, Center(input));
    ASSERT_EQ(m_host.m_calls.size(), 1u);
    EXPECT_EQ(m_host.m_calls[0].label, "Input");
    EXPECT_FALSE(m_host.m_calls[0].isNew);
    // A tree view in Qt folds or unfolds an item on double click by default. Both records are
    // checked, the widget's and the node's own, since they could drift apart.
    EXPECT_TRUE(m_widget->isExpanded(m_widget->IndexOf(input)));
    EXPECT_TRUE(input->IsExpanded());

    // Return on the item the keyboard stands on does the same.
    m_widget->setCurrentIndex(m_widget->IndexOf(Node("Second")));
    QTest::keyClick(m_widget.get(), Qt::Key_Return);
    ASSERT_EQ(m_host.m_calls.size(), 2u);
    EXPECT_EQ(m_host.m_calls[1].label, Node("Second")->GetLabel());
    EXPECT_FALSE(m_host.m_calls[1].isNew);
    // Qt has separate key codes for Return and the keypad's Enter, so a handler for one does not
    // cover the other.
    QTest::keyClick(m_widget.get(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(m_host.m_calls.size(), 3u) << "the keypad's Enter too";
}

TEST_F(TreeViewTest, FindThenFindNextWalkTheMatchesDownAndUp)
{
    Open(kTreeFixture);
    // The search goes on from the selected item, so starting at the first root makes the order of
    // the matches below certain.
    m_widget->setCurrentIndex(m_widget->IndexOf(Tree().GetRootItem()));
    // Works the real Find form on the settings it is handed; accept() takes the entries over, and
    // returning true lets the search run.
    m_findScript = [](CFindInfo& find) {
        CQtFindDialog dialog(find);
        EXPECT_TRUE(dialog.findChild<QRadioButton*>("c1249")->isChecked());
        dialog.findChild<QLineEdit*>("c1278")->setText("Profit");
        dialog.findChild<QCheckBox*>("c1279")->setChecked(true);
        dialog.accept();
        return true;
    };
    Command(cmdEditFind);
    EXPECT_EQ(Shown(Tree().GetSelectedItem()), "Profit = 0;");
    EXPECT_EQ(m_widget->currentIndex(), m_widget->IndexOf(Tree().GetSelectedItem()));
    Command(cmdFindNext);
    EXPECT_EQ(Shown(Tree().GetSelectedItem()), "Profit: OUT( Profit )");
    Command(cmdFindNext);
    // Matched by its lower case "profit", since Match Case (c1280) was left unchecked.
    EXPECT_EQ(Shown(Tree().GetSelectedItem()), "Total profit: OUT( Sum )");
    Command(cmdFindNext);
    EXPECT_EQ(Shown(Tree().GetSelectedItem()), "Your profit: OUT( Profit )");
    EXPECT_EQ(m_beeps.m_beeps, 0);
    // Past the last match the search does not start again from the top: it beeps once and the
    // selection stays on "Your profit".
    Command(cmdFindNext);
    EXPECT_EQ(m_beeps.m_beeps, 1);

    // Upwards from here.
    m_findScript = [](CFindInfo& find) {
        CQtFindDialog dialog(find);
        auto* text = dialog.findChild<QLineEdit*>("c1278");
        EXPECT_EQ(text->text(), "Profit");
        // The last search opens selected: typing a new one replaces it.
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        EXPECT_EQ(QApplication::focusWidget(), text);
        // The keys are sent without clearing the field: were the old text not selected, the result
        // would be "Profitprofit" or the like.
        QTest::keyClicks(text, "profit");
        EXPECT_EQ(text->text(), "profit");
        dialog.findChild<QRadioButton*>("c1245")->setChecked(true);
        dialog.accept();
        return true;
    };
    Command(cmdEditFind);
    // One match above "Your profit", where the failed search had left the selection.
    EXPECT_EQ(Shown(Tree().GetSelectedItem()), "Total profit: OUT( Sum )");
    // The direction is kept in the shared settings, so the Find Next that follows goes up without
    // opening the dialog.
    EXPECT_EQ(GetFindInfo().m_down, 0);
    Command(cmdFindNext);
    EXPECT_EQ(Shown(Tree().GetSelectedItem()), "Profit: OUT( Profit )");
    EXPECT_EQ(m_widget->currentIndex(), m_widget->IndexOf(Tree().GetSelectedItem()));
}

TEST_F(TreeViewTest, SaveCloseAndReopenKeepTheExpandedItems)
{
    Open(kTreeFixture);
    m_widget->collapse(m_widget->IndexOf(Node("Input")));
    m_widget->collapse(m_widget->IndexOf(Tree().GetRoot(1)->GetChild(0)));
    m_widget->collapse(m_widget->IndexOf(Node("Second")));
    // Collapsing in the widget has to reach the node's own flag, which is apart from the widget
    // that is destroyed below.
    EXPECT_FALSE(Node("Input")->IsExpanded());
    const std::string path = m_dir.Path("tree.vxt");
    ASSERT_TRUE(m_document->OnSaveDocument(path));
    // The window goes before its document, which the next line replaces.
    m_widget.reset();
    m_document = std::make_unique<CServerDoc>();
    ASSERT_TRUE(m_document->OnOpenDocument(path));
    Show();
    EXPECT_FALSE(m_widget->isExpanded(m_widget->IndexOf(Node("Input"))));
    EXPECT_FALSE(m_widget->isExpanded(m_widget->IndexOf(Node("Second"))));
    const CTreeNode* program = Tree().GetRoot(1)->GetChild(0);
    EXPECT_FALSE(m_widget->isExpanded(m_widget->IndexOf(program)));
    // A collapsed program shows its first statement and dots for the rest.
    EXPECT_EQ(Shown(program), "subjects.do { Profit = 0; ... }");
    // This item was not collapsed; it proves that the file keeps the state of each item and does
    // not just open them folded.
    EXPECT_TRUE(m_widget->isExpanded(m_widget->IndexOf(Node("Offers: contracts( TRUE )"))));
}

TEST_F(TreeViewTest, TabGoesThroughTheFindDialogInTheOrderOfItsLayout)
{
    CFindInfo find;
    CQtFindDialog dialog(find);
    // The text, the two options one under the other, the direction (at its chosen button),
    // then OK and Cancel.
    std::vector<QWidget*> chain;
    // Only the checked direction button c1249 is listed: Tab enters a group of radio buttons at
    // the chosen one and passes the other by.
    for (const char* name : {"c1278", "c1280", "c1279", "c1249", "c1", "c2"})
        chain.push_back(dialog.findChild<QWidget*>(QString::fromLatin1(name)));
    ExpectTabChain(dialog, chain);
}

// The main window opens a treatment in its tree; Ctrl+K selects the item of the check's error.
class TreeFrameTest : public CMainFrameTest {
protected:
    // The window of the fixture's treatment (with its text changed by edit), opened in the
    // main window.
    CStageTreeWidget* OpenTreatment(const std::function<void(std::string&)>& edit = {})
    {
        std::string text = kTreeFixture;
        if (edit)
            edit(text);
        // An empty file is enough for the main window to open a treatment under this path; its
        // content comes from the import further down.
        CTempDir::WriteBytes(m_treeDir.Path("tree.vxt"), "");
        const std::string path = m_treeDir.Path("tree.txt");
        CTempDir::WriteBytes(path, text);
        COpenDocument* document =
            m_frame->GetDocuments().OpenDocumentFile(m_treeDir.Path("tree.vxt"));
        EXPECT_NE(document, nullptr);
        // The expectation above does not stop the helper, so null is handled here and again by the
        // caller's assertion.
        if (!document || !document->GetTreatment()->ImportTextFile(path))
            return nullptr;
        document->GetTreatment()->SetModifiedFlag(false);
        // The window shows the document it was opened with: build it again from the import.
        EEXWEMDIChildWindow* child = m_frame->GetActiveChild();
        auto* widget = child ? dynamic_cast<CStageTreeWidget*>(child->widget()) : nullptr;
        EXPECT_NE(widget, nullptr);
        // The tree was built for the empty document; without rebuilding it would not show the
        // nodes of the import.
        if (widget)
            widget->GetTree().RebuildTree();
        QTest::qWait(10);
        return widget;
    }
    // A click on the node's label, as the experimenter selects it.
    static void ClickNode(CStageTreeWidget& widget, const CTreeNode* node)
    {
        // visualRect is relative to the viewport, so for an item scrolled out of sight the click
        // would land outside it.
        widget.scrollTo(widget.IndexOf(node));
        QTest::mouseClick(widget.viewport(), Qt::LeftButton, {},
                          widget.visualRect(widget.IndexOf(node)).center());
    }

    CTempDir m_treeDir;
    CScriptedCommandDialog m_dialog;
    CScopedFileDialogUi m_scopedDialog{m_dialog};
};

TEST_F(TreeFrameTest, TheKeysOfTheNewCommandsFollowTheSelection)
{
    CScriptedEditHost host;
    // Each dialog is answered with Cancel; the test only counts how often one is asked for.
    host.m_default = false;
    const CElementEditHostScope scope(&host);
    CStageTreeWidget* widget = OpenTreatment();
    ASSERT_NE(widget, nullptr);
    // Shortcuts of the frame's actions work only while their window is active.
    QApplication::setActiveWindow(m_frame.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    QAction* newItem = m_frame->FindActions(cmdNewItem)[0];

    // A stage selected, the Treatment menu opened and closed: no item can go there.
    ClickNode(*widget, FindNode(widget->GetTree(), "First"));
    // Updates the action states as opening the menu does. The later steps do without this call, so
    // there the selection alone has to do it.
    m_frame->UpdateCommandStates();
    EXPECT_FALSE(newItem->isEnabled());
    // An item selected: New Item follows at once, and so does its key.
    ClickNode(*widget, FindNode(widget->GetTree(), "Profit: OUT( Profit )"));
    QTest::qWait(10);
    ASSERT_NE(widget->GetTree().GetSelectedItem(), nullptr);
    EXPECT_EQ(widget->GetTree().GetSelectedItem()->GetLabel(), "Profit: OUT( Profit )");
    EXPECT_TRUE(newItem->isEnabled());
    QTest::keyClick(widget, Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_EQ(host.m_calls.size(), 1u);
    EXPECT_TRUE(host.m_calls[0].isNew);
    // Back on the stage, the key does nothing.
    ClickNode(*widget, FindNode(widget->GetTree(), "First"));
    QTest::qWait(10);
    EXPECT_FALSE(newItem->isEnabled());
    QTest::keyClick(widget, Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
    // Still the one call from before: the shortcut of a disabled action does not fire.
    EXPECT_EQ(host.m_calls.size(), 1u);
}

TEST_F(TreeFrameTest, ControlKOnAFaultyTreatmentSelectsTheFaultyItem)
{
    CStageTreeWidget* widget = OpenTreatment([](std::string& text) {
        // Damages one known expression. Should the fixture no longer contain it, find gives npos
        // and replace throws, so the test cannot go on with a faultless treatment.
        const std::string good = "variable = Sum;";
        text.replace(text.find(good), good.size(), "variable = 1 +;");
    });
    ASSERT_NE(widget, nullptr);

    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    QApplication::setActiveWindow(m_frame.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    // Sent to the main window and not to the tree, so it is the frame's shortcut that starts the
    // check.
    QTest::keyClick(m_frame.get(), Qt::Key_K, Qt::ControlModifier);
    QTest::qWait(10);
    ASSERT_FALSE(ui.m_shown.empty());
    const CTreeNode* selected = widget->GetTree().GetSelectedItem();
    ASSERT_NE(selected, nullptr);
    // The label shows the damaged expression "1 +" in place of "Sum", which identifies the item;
    // on failure the last message is printed with it.
    EXPECT_EQ(selected->GetLabel(), "Total profit: OUT( 1 + )") << ui.m_shown.back();
    // The widget's current item has to follow the tree's selection, or the user would not see
    // where the error is.
    EXPECT_EQ(widget->currentIndex(), widget->IndexOf(selected));
}

}  // namespace
