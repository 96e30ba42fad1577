// The questionnaire window in the real main window under the offscreen platform: New and Open
// of a questionnaire show its tree with the menu of questionnaires; New Question Form through
// its real dialog shows the form's "name: title"; a cancelled new element leaves tree and
// document as they were; Check, Save, Export and Start Treatment reach the document and work
// on the tree's order after a drag.

#include "MainFrameFixture.h"
#include "app/CommandTestSupport.h"
#include "dialogs/DialogHost.h"
#include "editor/ElementEditHost.h"
#include "editor/QuesterTree.h"
#include "editor/QuesterTreeCommands.h"
#include "editor/TreeTestSupport.h"
#include "session/documents/QuesterDoc.h"
#include "session/questionnaire/QuesterHandler.h"
#include "treatment/questionnaire/Quester.h"
#include "ui/FormDialog.h"
#include "ui/MainFrame.h"
#include "ui/QtText.h"
#include "ui/QuesterTreeView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// The dialogs of the questionnaire's elements as a script: each edit takes the next answer
// (OK when none is left); on OK a form or button gets the next of the given names, a question
// the next name as its variable.
class CQuesterScriptHost : public IElementEditHost {
public:
    bool EditElement(EEXStageTreeItem& element, const CElementEditContext& context) override
    {
        m_edited.push_back(element.GetDescription());
        m_newFlags.push_back(context.isNew);
        const bool ok = m_answers.empty() || m_answers.front();
        if (!m_answers.empty())
            m_answers.pop_front();
        if (!ok || m_names.empty())
            return ok;
        const auto [name, title] = m_names.front();
        m_names.pop_front();
        if (auto* form = dynamic_cast<EEXQuesterQuestionnaire*>(&element)) {
            form->name = name;
            form->title = title;
        } else if (auto* address = dynamic_cast<EEXQuesterAdress*>(&element)) {
            address->name = name;
        } else if (auto* button = dynamic_cast<EEXQuesterButton*>(&element)) {
            button->name = name;
        } else if (auto* item = dynamic_cast<EEXQuesterItem*>(&element)) {
            item->variable = name;
        }
        return true;
    }
    bool EditGeneralParameters(CGenParam&) override { return false; }

    std::deque<bool> m_answers;
    std::deque<std::pair<std::string, std::string>> m_names;
    std::vector<std::string> m_edited;
    std::vector<bool> m_newFlags;
};

class QuesterWindowTest : public CMainFrameTest {
protected:
    // The questionnaire window that is active.
    CQuesterTreeWidget& Window()
    {
        EEXWEMDIChildWindow* child = m_frame->GetActiveChild();
        EXPECT_NE(child, nullptr);
        auto* widget = child ? dynamic_cast<CQuesterTreeWidget*>(child->widget()) : nullptr;
        if (!widget)
            throw std::logic_error("no questionnaire window is active");
        return *widget;
    }
    CQuesterTree& Tree() { return Window().GetTree(); }
    EEXQuesterDoc& Document() { return Tree().GetDocument(); }
    // The labels of the tree, children indented by two blanks, as the widget shows them.
    std::string Shown()
    {
        const CTreeItemModel& model = Window().GetModel();
        std::string text;
        for (int i = 0; i < model.rowCount({}); ++i) {
            const QModelIndex form = model.index(i, 0, {});
            text += FromQString(model.data(form, Qt::DisplayRole).toString()) + "\n";
            for (int j = 0; j < model.rowCount(form); ++j)
                text +=
                    "  " +
                    FromQString(model.data(model.index(j, 0, form), Qt::DisplayRole).toString()) +
                    "\n";
        }
        return text;
    }
    QPoint Center(const CTreeNode* node)
    {
        return Window().visualRect(Window().IndexOf(node)).center();
    }
    void Select(const CTreeNode* node) { Window().setCurrentIndex(Window().IndexOf(node)); }
    // A key of the menu bar, sent to the active main window.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        Activate();
        QTest::keyClick(m_frame.get(), key, modifiers);
        QTest::qWait(10);
    }
    void Activate()
    {
        QApplication::setActiveWindow(m_frame.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    }
    // A stored questionnaire: form "a: A" with a question and a button, form "b: B" with an
    // output question whose expression is faulty (the check's error) and a button, the address
    // form "adr" with the earnings, and the last form "end: Thanks".
    std::string WriteQuestionnaire()
    {
        // A question; with a variable, a number the subject is shown.
        const auto question = [](const char* label, const char* shown = nullptr) {
            auto item = std::make_unique<EEXQuesterItem>();
            item->label = label;
            if (shown) {
                item->type = questTypeNumber;
                item->input = 0;
                item->variable = shown;
            }
            return item;
        };
        const auto form = [](const char* name, const char* title) {
            auto screen = std::make_unique<EEXQuesterQuestionnaire>();
            screen->name = name;
            screen->title = title;
            return screen;
        };
        EEXQuesterDoc document;
        document.OnNewDocument();
        EEXStageTreeItemArray& screens = document.GetQuester()->GetScreens();
        auto a = form("a", "A");
        a->children.Add(question("Your age"));
        a->children.Add(std::make_unique<EEXQuesterButton>());
        screens.Add(std::move(a));
        auto b = form("b", "B");
        b->children.Add(question("Shown", "1 +"));
        b->children.Add(std::make_unique<EEXQuesterButton>());
        screens.Add(std::move(b));
        auto address = std::make_unique<EEXQuesterAdress>();
        address->name = "adr";
        address->children.Add(question("Your earnings", "MoneyEarned"));
        screens.Add(std::move(address));
        screens.Add(form("end", "Thanks"));
        const std::string path = Wd("forms.vxq");
        EXPECT_TRUE(document.OnSaveDocument(path));
        return path;
    }
    // The stored questionnaire as the tree shows it.
    static constexpr const char* kFormA = "a: A\n  Your age\n  OK\n";
    static constexpr const char* kFormB = "b: B\n  Shown: OUT( 1 + )\n  OK\n";
    static constexpr const char* kLastForms =
        "adr\n  Your earnings: OUT( MoneyEarned )\nend: Thanks\n";

    // The names of the screens stored in a questionnaire file, in order.
    static Texts StoredScreens(const std::string& path)
    {
        EEXQuesterDoc document;
        EXPECT_TRUE(document.OnOpenDocument(path));
        Texts names;
        const EEXStageTreeItemArray& screens = document.GetQuester()->GetScreens();
        for (int i = 0; i < screens.GetSize(); ++i)
            names.push_back(screens.GetItem(i)->GetDescription());
        return names;
    }

    CQuesterScriptHost m_host;
    CElementEditHostScope m_hostScope{&m_host};
    CBeepCounter m_beeps;
    CScriptedCommandDialog m_files;
    CScopedFileDialogUi m_scopedFiles{m_files};
};

TEST_F(QuesterWindowTest, NewQuestionFormWithItsDialogConfirmedShowsNameAndTitle)
{
    m_frame->ExecuteCommand(cmdNewQuestionnaire);
    EXPECT_EQ(m_frame->GetShownMenu(), menuQuestionnaire);
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(m_frame->GetActiveChild()->m_viewCommands, &Window().GetCommands());

    // Ctrl+Alt+Q of the Questionnaire menu opens the question form's dialog: a name and a
    // title typed, OK.
    {
        CQtFormRunner runner;
        CDialogHost host(runner);
        CElementEditHostScope realDialogs(&host);
        bool answered = false;
        Activate();
        QTimer::singleShot(0, [&answered] {
            auto* dialog = dynamic_cast<FormDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            for (const auto& [id, text] : {std::pair<int, const char*>{1067, "intro"},
                                           std::pair<int, const char*>{1068, "Welcome"}}) {
                auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("c%1").arg(id));
                if (!edit) {
                    dialog->reject();
                    return;
                }
                edit->selectAll();
                QTest::keyClicks(edit, QString::fromLatin1(text));
            }
            answered = true;
            QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("c1")),
                              Qt::LeftButton);
        });
        Key(Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier);
        ASSERT_TRUE(answered) << "the question form's dialog opened";
    }
    EXPECT_EQ(m_ui.m_shown, Texts{});
    EXPECT_EQ(Shown(), "intro: Welcome\n");
    const CTreeItemModel& model = Window().GetModel();
    const QModelIndex form = model.index(0, 0, {});
    EXPECT_FALSE(model.data(form, Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_EQ(Window().currentIndex(), form);
    EXPECT_TRUE(Document().IsModified());

    // A question inside it (its dialog learns that it is new), then an address form behind it.
    m_frame->ExecuteCommand(cmdNewQuestion);
    ASSERT_EQ(m_host.m_newFlags, std::vector<bool>{true});
    m_host.m_names = {{"adr", ""}};
    Select(Tree().GetRoot(0));
    m_frame->ExecuteCommand(cmdNewAdressForm);
    EXPECT_EQ(Shown(), "intro: Welcome\n  \nadr\n");
    EXPECT_EQ(m_beeps.m_beeps, 0);
    // Each kind has its own picture.
    EXPECT_NE(GetTreeIcon(ETreeImage::QuestionForm).cacheKey(),
              GetTreeIcon(ETreeImage::AdressForm).cacheKey());
}

TEST_F(QuesterWindowTest, ACancelledNewElementLeavesTreeAndDocumentAsTheyWere)
{
    ASSERT_NE(m_frame->GetDocuments().OpenDocumentFile(WriteQuestionnaire()), nullptr);
    const std::string before = std::string(kFormA) + kFormB + kLastForms;
    EXPECT_EQ(Shown(), before);
    CTreeNode* a = Tree().GetRoot(0);
    Select(a);
    m_host.m_answers = {false, false};
    m_frame->ExecuteCommand(cmdNewRuler);
    m_frame->ExecuteCommand(cmdNewQuestionForm);
    EXPECT_EQ(m_host.m_edited.size(), 2u);
    EXPECT_EQ(Shown(), before);
    EXPECT_EQ(Tree().GetSelectedItem(), a);
    EXPECT_EQ(Window().currentIndex(), Window().IndexOf(a));
    EXPECT_FALSE(Document().IsModified());
    EXPECT_FALSE(m_frame->GetDocuments().GetDocuments()[0]->IsModified());

    // No place for a ruler in an address form: a beep, no dialog.
    Select(Tree().GetRoot(2));
    m_frame->ExecuteCommand(cmdNewRuler);
    EXPECT_EQ(m_beeps.m_beeps, 1);
    EXPECT_EQ(m_host.m_edited.size(), 2u);
    EXPECT_EQ(Shown(), before);
}

TEST_F(QuesterWindowTest, TheDocumentsCommandsWorkOnTheTreeAfterADrag)
{
    const std::string path = WriteQuestionnaire();
    ASSERT_NE(m_frame->GetDocuments().OpenDocumentFile(path), nullptr);
    EXPECT_EQ(m_frame->GetShownMenu(), menuQuestionnaire);

    // Form "a" dragged onto form "b" goes behind it.
    QWidget* viewport = Window().viewport();
    const QPoint from = Center(Tree().GetRoot(0));
    const QRect label = Window().LabelRect(Tree().GetRoot(1));
    const QPoint to(label.left() - 4, label.center().y());
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport, from + QPoint(0, 12));
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    QTest::qWait(10);
    EXPECT_EQ(Shown(), std::string(kFormB) + kFormA + kLastForms);
    EXPECT_EQ(m_beeps.m_beeps, 0);

    // Check (Ctrl+K) stores the tree first: the faulty question is selected where it is now.
    Select(Tree().GetRoot(2));
    Key(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(m_ui.m_shown, (Texts{"syntax error: line 1 (or above)",
                                   "In questionnaire \"b\", error in expression \"1 +\"."}));
    const CTreeNode* faulty = Tree().GetRoot(0)->GetChild(0);
    EXPECT_EQ(Tree().GetSelectedItem(), faulty);
    EXPECT_EQ(Window().currentIndex(), Window().IndexOf(faulty));

    // Save writes the new order.
    m_frame->ExecuteCommand(cmdFileSave);
    EXPECT_EQ(StoredScreens(path), (Texts{"b: B", "a: A", "adr", "end: Thanks"}));

    // Export > Questionnaire... asks for the name (proposing "export.txt") and writes the
    // tree's order.
    m_files.m_save = Wd("forms.txt");
    m_frame->ExecuteCommand(cmdExportQuestionnaire);
    EXPECT_EQ(m_files.m_asked.back(), "save .txt export.txt");
    const std::string text = m_dir.Read("forms.txt");
    ASSERT_NE(text.find("questionnaire \"b\""), std::string::npos) << text;
    EXPECT_LT(text.find("questionnaire \"b\""), text.find("questionnaire \"a\"")) << text;

    // A double click opens the question's dialog, which mends its expression; then Start
    // Treatment passes the check and finds no subjects.
    m_host.m_names = {{"MoneyEarned", ""}};
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, Center(faulty));
    EXPECT_EQ(m_host.m_edited, Texts{"Shown: OUT( 1 + )"});
    EXPECT_FALSE(m_host.m_newFlags[0]);
    EXPECT_EQ(Shown(),
              std::string("b: B\n  Shown: OUT( MoneyEarned )\n  OK\n") + kFormA + kLastForms);
    m_ui.m_shown.clear();
    m_frame->ExecuteCommand(cmdStartTreatment);
    EXPECT_EQ(m_ui.m_shown, Texts{"You have to start a treatment first.\n\n"});
}

}  // namespace
