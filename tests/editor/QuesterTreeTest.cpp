// The questionnaire tree without a window: placement of the five New commands and of Paste, a
// cancelled dialog, the variables the dialogs check against, and the screens written back.

#include "editor/QuesterTree.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "core/objects/TreePosition.h"
#include "editor/TreeClipboard.h"
#include "session/questionnaire/QuesterHandler.h"
#include "treatment/questionnaire/Quester.h"

#include "TreeTestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace {

// Gives every element it edits a name ("new" and a number) and answers from a list (OK when
// the list is empty).
class CNamingEditHost : public IElementEditHost {
public:
    // The path size is recorded before the answer is known, so a refused call leaves an entry too.
    // A refusal returns before the naming: the element stays untouched and m_count does not
    // advance.
    bool EditElement(EEXStageTreeItem& element, const CElementEditContext& context) override
    {
        // A null path is noted as -1, which keeps it apart from a path that is there but empty.
        m_pathSizes.push_back(context.path ? context.path->GetSize() : -1);
        // The test for empty has to come first, since front() on an empty deque is undefined.
        const bool ok = m_answers.empty() || m_answers.front();
        if (!m_answers.empty())
            m_answers.pop_front();
        if (!ok)
            return false;
        const std::string name = "new" + std::to_string(++m_count);
        // The member that takes the name depends on the type, so it turns up in different places
        // of the tree labels: a question becomes "new1", a ruler "...label=new1". An element of
        // another type gets no name, but the answer is still true.
        if (auto* form = dynamic_cast<EEXQuesterQuestionnaire*>(&element))
            form->name = name;
        else if (auto* address = dynamic_cast<EEXQuesterAdress*>(&element))
            address->name = name;
        else if (auto* item = dynamic_cast<EEXQuesterItem*>(&element))
            item->label = name;
        else if (auto* button = dynamic_cast<EEXQuesterButton*>(&element))
            button->name = name;
        else if (auto* ruler = dynamic_cast<EEXQuesterRuler*>(&element))
            ruler->labelsize = name;
        return true;
    }
    bool EditGeneralParameters(CGenParam&) override { return false; }

    std::deque<bool> m_answers;
    std::vector<int> m_pathSizes;
    int m_count = 0;
};

std::unique_ptr<EEXQuesterItem> Question(const std::string& label)
{
    auto item = std::make_unique<EEXQuesterItem>();
    item->label = label;
    return item;
}

// A document with two screens and the tree built from it. Some tests call SetUp again in the
// middle to start afresh; that replaces the screens and the tree but leaves the host, the beep
// counter and the clipboard as they are, so these carry over from one round to the next.
class QuesterTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTreeTestClasses();
        ASSERT_TRUE(m_document.OnNewDocument());
        EEXStageTreeItemArray& screens = m_document.GetQuester()->GetScreens();
        // The expected texts list the whole tree, so no screen that came with the new document may
        // remain.
        screens.DeleteAll();
        auto form = std::make_unique<EEXQuesterQuestionnaire>();
        form->name = "f1";
        form->title = "First";
        // The ruler and the button keep their default values; kRuler and the "OK" in kStart are
        // the labels that result from these.
        form->children.Add(std::make_unique<EEXQuesterRuler>());
        form->children.Add(Question("q1"));
        form->children.Add(std::make_unique<EEXQuesterButton>());
        screens.Add(std::move(form));
        auto address = std::make_unique<EEXQuesterAdress>();
        address->name = "adr";
        address->children.Add(Question("a1"));
        screens.Add(std::move(address));
        // Cleared after the screens are filled but before the tree is built, so a set flag in a
        // test comes from the tree or its commands.
        m_document.SetModifiedFlag(false);
        m_tree = std::make_unique<CQuesterTree>(m_document);
    }
    // The clipboard lives outside the fixture; without this an element copied in one test could
    // still be pasted in the next.
    void TearDown() override { SetClipboard(nullptr); }

    // The tree as lines of labels, children indented by two blanks.
    std::string Shape() const
    {
        std::string text;
        // The indent tells only whether a node has a parent, not how deep it lies, which is enough
        // for screens and their elements.
        for (CTreeNode* node : m_tree->PreOrder())
            text += std::string(node->GetParent() ? "  " : "") + node->GetLabel() + "\n";
        return text;
    }
    // The node with that label (null: none).
    CTreeNode* Node(const std::string& label) const
    {
        // With equal labels the first in tree order wins, as with the two "f1: First" nodes after
        // a paste.
        for (CTreeNode* node : m_tree->PreOrder())
            if (node->GetLabel() == label)
                return node;
        return nullptr;
    }
    void Select(const std::string& label)
    {
        CTreeNode* node = label.empty() ? nullptr : Node(label);
        // An empty label clears the selection; a label that is not in the tree fails here. The
        // assertion leaves only this helper, so the calling test runs on with the old selection.
        ASSERT_TRUE(label.empty() || node) << label;
        m_tree->SelectItem(node);
    }

    static constexpr const char* kRuler = "l=5p; r=5p; s=7p; label=61%";
    const std::string kStart = std::string("f1: First\n  ") + kRuler + "\n  q1\n  OK\nadr\n  a1\n";

    // Members are destroyed in reverse order: the tree goes before the document it works on, and
    // the host scope before the host it points to.
    EEXQuesterDoc m_document;
    std::unique_ptr<CQuesterTree> m_tree;
    CNamingEditHost m_host;
    CElementEditHostScope m_hostScope{&m_host};
    CBeepCounter m_beeps;
};

TEST_F(QuesterTreeTest, TheTreeShowsTheScreensWithTheirElements)
{
    EXPECT_EQ(Shape(), kStart);
    EXPECT_EQ(Node("f1: First")->GetImage(), ETreeImage::QuestionForm);
    EXPECT_EQ(Node("adr")->GetImage(), ETreeImage::AdressForm);
    EXPECT_EQ(Node(kRuler)->GetImage(), ETreeImage::QuesterRuler);
    EXPECT_EQ(Node("q1")->GetImage(), ETreeImage::Question);
    EXPECT_EQ(Node("OK")->GetImage(), ETreeImage::QuesterButton);
    EXPECT_FALSE(m_document.IsModified());
}

TEST_F(QuesterTreeTest, NewCommandsFindTheirPlaceNextToTheSelection)
{
    // Here expected is only a marker, null or not. The text to compare is the string paired with
    // the case, because it is put together at run time from kRuler.
    struct Case {
        const char* selected;  // "" for nothing
        int command;
        const char* expected;  // the tree afterwards; null: a beep, nothing changed
    };
    const std::string r = kRuler;
    // A selected form takes a new ruler, question or button as its first child, while a selected
    // question gets the new question right behind it. New forms go behind the selected form, or to
    // the end with nothing selected. A new question form reads "new1: " since its title is still
    // empty; an address form shows the name alone.
    const std::vector<std::pair<Case, std::string>> cases = {
        {{"f1: First", cmdNewRuler, ""},
         "f1: First\n  l=5p; r=5p; s=7p; label=new1\n  " + r + "\n  q1\n  OK\nadr\n  a1\n"},
        {{"adr", cmdNewRuler, nullptr}, ""},
        {{"a1", cmdNewQuestion, ""}, "f1: First\n  " + r + "\n  q1\n  OK\nadr\n  a1\n  new1\n"},
        {{"q1", cmdNewQuestion, ""}, "f1: First\n  " + r + "\n  q1\n  new1\n  OK\nadr\n  a1\n"},
        {{"adr", cmdNewQuestion, ""}, "f1: First\n  " + r + "\n  q1\n  OK\nadr\n  new1\n  a1\n"},
        {{"q1", cmdNewQuestionForm, nullptr}, ""},
        {{"f1: First", cmdNewQuestionForm, ""},
         "f1: First\n  " + r + "\n  q1\n  OK\nnew1: \nadr\n  a1\n"},
        {{"", cmdNewQuestionForm, ""}, kStart + "new1: \n"},
        {{"", cmdNewAdressForm, ""}, kStart + "new1\n"},
        {{"", cmdNewQuestion, nullptr}, ""},
        {{"f1: First", cmdNewQuesterButton, ""},
         "f1: First\n  new1\n  " + r + "\n  q1\n  OK\nadr\n  a1\n"},
        {{"a1", cmdNewQuesterButton, nullptr}, ""},
    };
    for (const auto& [c, expected] : cases) {
        SetUp();
        Select(c.selected);
        // The counter runs on through all cases, so the beep is measured as a difference.
        const int beeps = m_beeps.m_beeps;
        // Starting from 0 makes the element of each case "new1", whatever the cases before it
        // created.
        m_host.m_count = 0;
        m_tree->OnNewElement(c.command);
        const std::string where = std::string(c.selected) + " / " + std::to_string(c.command);
        if (!c.expected) {
            EXPECT_EQ(m_beeps.m_beeps, beeps + 1) << where;
            EXPECT_EQ(Shape(), kStart) << where;
            EXPECT_FALSE(m_document.IsModified()) << where;
            continue;
        }
        EXPECT_EQ(Shape(), expected) << where;
        ASSERT_NE(m_tree->GetSelectedItem(), nullptr) << where;
        // A search, not a comparison, because the name can be just a part of the label, as in
        // "label=new1" or "new1: ".
        EXPECT_NE(m_tree->GetSelectedItem()->GetLabel().find("new1"), std::string::npos) << where;
        EXPECT_TRUE(m_document.IsModified()) << where;
    }
}

TEST_F(QuesterTreeTest, ACancelledNewElementLeavesTreeAndDocumentAsTheyWere)
{
    Select("q1");
    m_host.m_answers = {false};
    m_tree->OnNewElement(cmdNewQuestion);
    EXPECT_EQ(Shape(), kStart);
    EXPECT_EQ(m_tree->GetSelectedItem(), Node("q1"));
    EXPECT_FALSE(m_document.IsModified());
    // Writing the tree back shows that the cancelled question did not stay behind in it: the form
    // still has its ruler, question and button.
    m_tree->UpdateModel();
    EXPECT_EQ(
        static_cast<EEXQuesterQuestionnaire*>(m_document.GetQuester()->GetScreens().GetItem(0))
            ->children.GetSize(),
        3);
}

TEST_F(QuesterTreeTest, EditingRelabelsTheNodeAndMarksTheDocument)
{
    Select("q1");
    EXPECT_TRUE(m_tree->EditItem());
    EXPECT_EQ(m_tree->GetSelectedItem()->GetLabel(), "new1");
    EXPECT_EQ(m_host.m_pathSizes, std::vector<int>{1});  // the form above it
    EXPECT_TRUE(m_document.IsModified());
    m_tree->SelectItem(nullptr);
    // The host has no answers listed and would say OK, so the false comes from the missing
    // selection.
    EXPECT_FALSE(m_tree->EditItem());
}

TEST_F(QuesterTreeTest, PasteOfAFormWithChildrenAndOfAQuestion)
{
    struct Case {
        const char* selected;
        std::string expected;
    };
    const std::string f1 = std::string("f1: First\n  ") + kRuler + "\n  q1\n  OK\n";
    const std::vector<Case> formCases = {
        {"adr", f1 + "adr\n  a1\n" + f1},
        {"f1: First", f1 + f1 + "adr\n  a1\n"},
        {"q1", kStart},
        {"", kStart + f1},
    };
    for (const Case& c : formCases) {
        Select("f1: First");
        m_tree->OnEditCopy();
        // The form is pasted into a rebuilt document and tree, so what was copied must not depend
        // on the ones it came from.
        SetUp();
        Select(c.selected);
        m_tree->OnEditPaste();
        EXPECT_EQ(Shape(), c.expected) << c.selected;
    }

    // A question pastes next to a question, never with nothing selected.
    SetUp();
    Select("q1");
    m_tree->OnEditCopy();
    m_tree->SelectItem(nullptr);
    m_tree->OnEditPaste();
    EXPECT_EQ(Shape(), kStart);
    EXPECT_FALSE(m_document.IsModified());
    // The refused paste has left the clipboard filled, so the same copy can now go behind a1, from
    // a question form into an address form.
    Select("a1");
    m_tree->OnEditPaste();
    EXPECT_EQ(Shape(), std::string("f1: First\n  ") + kRuler + "\n  q1\n  OK\nadr\n  a1\n  q1\n");
    EXPECT_TRUE(m_document.IsModified());
}

TEST_F(QuesterTreeTest, TheStoredScreensFollowTheTreeAfterAReorder)
{
    // The first form dragged onto the address form goes behind it.
    ASSERT_TRUE(m_tree->Drop(Node("f1: First"), Node("adr"), true));
    EXPECT_EQ(Shape(), std::string("adr\n  a1\nf1: First\n  ") + kRuler + "\n  q1\n  OK\n");
    // Check stores the tree first (as Save does below).
    CRecordingMessageUi messages;
    // Messages of the check and of the later save and open go to the recorder until the test ends.
    CScopedMessageUi messageScope(messages);
    CTreePosition position;
    // The result does not matter here; the call is made because it stores the tree in the screens
    // read below.
    m_document.CheckQuestionnaire(position);
    const EEXStageTreeItemArray& screens = m_document.GetQuester()->GetScreens();
    ASSERT_EQ(screens.GetSize(), 2);
    EXPECT_EQ(static_cast<EEXQuesterScreen*>(screens.GetItem(0))->name, "adr");
    const auto* form = static_cast<EEXQuesterQuestionnaire*>(screens.GetItem(1));
    EXPECT_EQ(form->name, "f1");
    ASSERT_EQ(form->children.GetSize(), 3);
    // One state per node: two screens, three elements under f1 and one under adr.
    EXPECT_EQ(m_document.GetQuester()->GetExpansionStates().GetSize(), 6);

    // Saved and opened again: the new order.
    CTempDir dir;
    ASSERT_TRUE(m_document.OnSaveDocument(dir.File("q.vxq")));
    EEXQuesterDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(dir.File("q.vxq")));
    CQuesterTree tree(reopened);
    EXPECT_EQ(tree.GetRoot(0)->GetLabel(), "adr");
    EXPECT_EQ(tree.GetRoot(1)->GetChildCount(), 3);
}

TEST(QuesterTreeVariables, TheClientsTableOfTheSessionOrTheStandardOne)
{
    // This test runs without the fixture, so it registers the classes itself.
    RegisterTreeTestClasses();
    {
        std::unique_ptr<CMultiVarTable> tables = CQuesterTree::BuildVariableTable(nullptr);
        ASSERT_EQ(tables->GetTableCount(), 1);
        EXPECT_EQ(tables->GetTableName(0), g_tableClients);
        const CVarTable* clients = tables->GetTable(0);
        EXPECT_EQ(clients->GetRecordCount(), 1);
        const std::vector<std::string> names = {"FinalProfit", "MoneyAdded",      "ShowUpFee",
                                                "MoneyToPay",  "MoneyEarned",     "ClientNumber",
                                                "ClientName",  "TreatmentNumber", "Subject",
                                                "StateString", "RemainingSeconds"};
        // Comparing the vectors checks the order of the variables as well as their names.
        EXPECT_EQ(clients->GetVariableNames(), names);
        std::vector<std::string> contexts;
        CLongArray records;
        ASSERT_TRUE(tables->GetContexts(contexts, records));
        EXPECT_EQ(contexts, std::vector<std::string>{g_tableClients});
        EXPECT_EQ(records[0], 0);
    }
    {
        // The session's table: copied whole, a record added only when it has none.
        CVarTable session;
        session.AddVariable("Own", CValueReal(3));
        std::unique_ptr<CMultiVarTable> tables = CQuesterTree::BuildVariableTable(&session);
        EXPECT_EQ(tables->GetTable(0)->GetRecordCount(), 1);
        // The session's variables stand alone; the standard ones are not mixed in.
        EXPECT_EQ(tables->GetTable(0)->GetVariableNames(), std::vector<std::string>{"Own"});
        session.AddRecord();
        session.AddRecord();
        // Two records also show that the first call added its record to the copy: had it gone into
        // the session's table, there would be three now.
        tables = CQuesterTree::BuildVariableTable(&session);
        EXPECT_EQ(tables->GetTable(0)->GetRecordCount(), 2);
    }
}

}  // namespace
