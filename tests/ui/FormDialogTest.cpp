// The property dialogs on the real FormDialog under the offscreen platform: every form opens
// with a control "c<id>" per row and its label, clicks reach the form's rules, and OK closes
// only when the form's OK rule passes.

#include "dialogs/DialogTestSupport.h"
#include "FormDialogChecks.h"

#include "dialogs/DialogHost.h"
#include "dialogs/ElementForms.h"
#include "dialogs/ParamForms.h"
#include "treatment/elements/Checker.h"
#include "treatment/elements/Connectors.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/elements/OnOffTrigger.h"
#include "treatment/params/Params.h"
#include "treatment/elements/Programs.h"
#include "treatment/elements/Screen.h"
#include "treatment/elements/Stage.h"
#include "editor/TreatmentTree.h"
#include "session/documents/ServerDoc.h"
#include "ui/FormDialog.h"
#include "ui/QtText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

#include <functional>

namespace {
// Every element and parameter of the dialogs, with the forms they open.
struct CAllForms {
    CEditTables m_edit;
    EEXStage m_stage;
    EEXScreen m_screen;
    EEXDatabaseInfo m_table{"mine"};
    EEXChecker m_checker;
    EEXConnector m_connector;
    EEXConnectorIn m_inlet;
    EEXConnectorOut m_outlet;
    EEXOnOffTrigger m_trigger;
    EEXExternalProgram m_program;
    EEXTableLoader m_loader;
    EEXTableDumper m_dumper;
    CPeriodParam m_period;
    CRole m_role;
    CSubjectParam m_cell;
    EEXBancruptRules m_rules;

    std::vector<std::unique_ptr<CForm>> Forms()
    {
        const CElementEditContext context{nullptr, &m_edit.m_genParam.m_tables, &m_edit.m_tables};
        std::vector<std::unique_ptr<CForm>> forms;
        for (EEXStageTreeItem* element : std::initializer_list<EEXStageTreeItem*>{
                 &m_stage, &m_screen, &m_table, &m_checker, &m_inlet, &m_outlet, &m_program,
                 &m_loader, &m_dumper})
            forms.push_back(CDialogHost::CreateElementForm(*element, context));
        for (EEXStageTreeItem* element :
             std::initializer_list<EEXStageTreeItem*>{&m_connector, &m_trigger})
            forms.push_back(CDialogHost::CreateConnectorForm(*element, nullptr, m_edit.m_tables));
        CGenParam& g = m_edit.m_genParam;
        forms.push_back(CDialogHost::CreateParamForm(g, g, nullptr, nullptr));
        forms.push_back(CDialogHost::CreateParamForm(m_period, g, &m_period, &m_role));
        forms.push_back(CDialogHost::CreateParamForm(m_role, g, &m_period, &m_role));
        forms.push_back(CDialogHost::CreateParamForm(m_cell, g, &m_period, &m_role));
        forms.push_back(std::make_unique<CBancruptRulesForm>(m_rules));
        return forms;
    }
};

// A stage that waits for nobody in its shown dialog.
struct CWaitlessStage {
    CWaitlessStage() { stage.startwaitforall = 0; }
    CEditTables edit;
    EEXStage stage;
};
struct CStageDialog : CWaitlessStage {
    CStageDialog() { dialog.show(); }
    CStageForm form{stage, edit.m_tables};
    FormDialog dialog{form};
};
}  // namespace

TEST(FormDialog, EveryFormOpensWithItsControlsAndLabels)
{
    CAllForms all;
    const std::vector<int32_t> resources = ExpectEveryFormShown(all.Forms());
    EXPECT_EQ(resources, (std::vector<int32_t>{168, 227, 195, 180, 240, 239, 233, 234, 235, 237,
                                               236, 163, 161, 172, 162, 193}));
}

TEST(FormDialog, StageClicksShowAndHideAsTheFormSays)
{
    CStageDialog open;
    EEXStage& stage = open.stage;
    FormDialog& dialog = open.dialog;
    auto* condition = Control<QLineEdit>(dialog, CStageForm::idCondition);
    auto* single = Control<QCheckBox>(dialog, CStageForm::idSingleEntry);
    auto* continuation = Control<QCheckBox>(dialog, CStageForm::idSingleEntryContinuation);
    ASSERT_TRUE(condition && single && continuation);
    EXPECT_TRUE(Control<QRadioButton>(dialog, CStageForm::idStartIfPossible)->isChecked());
    EXPECT_TRUE(condition->isHidden());
    EXPECT_TRUE(continuation->isHidden());

    Click(Control<QRadioButton>(dialog, CStageForm::idStartIf));
    EXPECT_FALSE(condition->isHidden());
    Click(single);
    EXPECT_TRUE(single->isChecked());
    EXPECT_FALSE(continuation->isHidden());
    Click(continuation);
    EXPECT_TRUE(continuation->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(dialog, CStageForm::idStartIfPossible)->isChecked())
        << "the continuation switches to Start if possible";
    EXPECT_TRUE(condition->isHidden());
    Click(Control<QRadioButton>(dialog, CStageForm::idWaitForAll));
    EXPECT_FALSE(continuation->isChecked());
    Click(single);
    EXPECT_TRUE(continuation->isHidden());

    // OK with "Start if..." and no condition stays open; with a condition it closes.
    Click(Control<QRadioButton>(dialog, CStageForm::idStartIf));
    CShownMessages shown;
    QTest::mouseClick(Control<QAbstractButton>(dialog, 1), Qt::LeftButton);
    EXPECT_EQ(shown.Shown(), std::vector<std::string>{"You must enter a start condition."});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(stage.startwaitforall, 0);
    QTest::keyClicks(condition, "x > 1");
    QTest::mouseClick(Control<QAbstractButton>(dialog, 1), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(stage.GetStartCondition(), "x > 1");
}

// Alt and a check box's or radio button's key presses it, as a click does (the form's rules
// follow); Alt and a label's key moves to its field.
TEST(FormDialog, AltKeysPressButtonsAndMoveToFields)
{
    CStageDialog open;
    FormDialog& dialog = open.dialog;
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    const auto press = [&](QWidget* control) {
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            text = button->text();
        else if (auto* label = qobject_cast<QLabel*>(control))
            text = label->text();
        const qsizetype key = AltKeyIndex(text);
        ASSERT_GE(key, 0) << text.toStdString();
        QTest::keyClick(&dialog, Qt::Key(text[key].toUpper().unicode()), Qt::AltModifier);
    };
    auto* single = Control<QCheckBox>(dialog, CStageForm::idSingleEntry);
    auto* startIf = Control<QRadioButton>(dialog, CStageForm::idStartIf);
    auto* condition = Control<QLineEdit>(dialog, CStageForm::idCondition);
    ASSERT_TRUE(single && startIf && condition);
    press(single);
    QTRY_VERIFY(single->isChecked());
    QTRY_VERIFY(!Control(dialog, CStageForm::idSingleEntryContinuation)->isHidden());
    press(startIf);
    QTRY_VERIFY(startIf->isChecked());
    QTRY_VERIFY(!condition->isHidden());
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("l%1").arg(CStageForm::idTimeout));
    ASSERT_NE(label, nullptr);
    press(label);
    EXPECT_EQ(QApplication::focusWidget(), Control(dialog, CStageForm::idTimeout));
}

TEST(FormDialog, ListsRealsAndReadOnlyFieldsFollowTheForm)
{
    CEditTables edit;
    EEXConnector connector;
    CConnectorForm form(connector, {nullptr, nullptr, &edit.m_tables});
    FormDialog dialog(form);
    auto* host = Control<QLineEdit>(dialog, CConnectorForm::idHost);
    QTest::keyClicks(host, "lab");
    Click(Control<QCheckBox>(dialog, CConnectorForm::idPassive));
    EXPECT_TRUE(host->isReadOnly());
    EXPECT_EQ(host->text(), QString());

    EEXConnectorIn inlet;
    inlet.table = "contracts";
    CConnectorInForm in(inlet, {nullptr, &edit.m_genParam.m_tables, &edit.m_tables});
    FormDialog inDialog(in);
    auto* list = Control<QComboBox>(inDialog, CConnectorInForm::idTable);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentText(), QStringLiteral("contracts"));

    CGenParam genParam;
    genParam.exchangerate = 0.1;
    CGenParamForm general(genParam);
    FormDialog generalDialog(general);
    EXPECT_EQ(Control<QLineEdit>(generalDialog, CGenParamForm::idExchangeRate)->text(),
              QStringLiteral("0.1"));
}

// Multi-line texts end their lines with CR LF in the element and with LF in the control; a text
// left as it was keeps its bytes, whatever line ends it came with.
TEST(FormDialog, MultiLineTextsKeepTheirLineEnds)
{
    struct Case {
        const char* stored;
        const char* typed;  // appended at the end, "" for none
        const char* expected;
    } cases[] = {
        {"one\r\ntwo", "", "one\r\ntwo"},
        {"one\ntwo", "", "one\ntwo"},
        {"one\r\ntwo", "\nthree", "one\r\ntwo\r\nthree"},
        {"", "a\nb", "a\r\nb"},
    };
    for (const Case& c : cases) {
        CEditTables edit;
        EEXChecker checker;
        checker.message = c.stored;
        CCheckerForm form(checker, edit.m_tables);
        FormDialog dialog(form);
        dialog.show();
        auto* message = Control<QPlainTextEdit>(dialog, CCheckerForm::idMessage);
        ASSERT_NE(message, nullptr);
        EXPECT_FALSE(message->toPlainText().contains(QLatin1Char('\r'))) << c.stored;
        if (*c.typed) {
            message->moveCursor(QTextCursor::End);
            message->insertPlainText(QString::fromLatin1(c.typed));
        }
        QTest::mouseClick(Control<QAbstractButton>(dialog, 1), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible()) << c.stored;
        EXPECT_EQ(checker.message, c.expected) << c.stored;
    }
}

namespace {
// A new treatment's tree whose property dialogs are the real ones.
struct CTreeWithDialogs {
    // New Stage; answer is given its dialog, shown and active, with the focus where the dialog
    // put it. False when no dialog opened.
    bool NewStage(const std::function<void(FormDialog&)>& answer)
    {
        bool answered = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<FormDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            QApplication::setActiveWindow(dialog);
            if (!QTest::qWaitForWindowActive(dialog))
                return;
            answered = true;
            answer(*dialog);
        });
        tree.OnNewElement(cmdNewStage);
        return answered;
    }
    // The labels of the stages, after the background.
    std::vector<std::string> Stages()
    {
        std::vector<std::string> labels;
        for (CTreeNode* node : tree.PreOrder())
            if (!node->GetParent())
                labels.push_back(node->GetLabel());
        labels.erase(labels.begin());
        return labels;
    }

    CServerDoc document;
    // The document is new before the tree is built of it.
    bool m_new = document.OnNewDocument();
    CTreatmentTree tree{document};
    CQtFormRunner runner;
    CDialogHost host{runner};
    CElementEditHostScope scope{&host};
};
}  // namespace

TEST(FormDialog, ANewStageFromTheTreeShowsTheNameGivenInItsDialog)
{
    CTreeWithDialogs open;
    ASSERT_TRUE(open.NewStage([](FormDialog& dialog) {
        // The name the tree proposes is selected: typing replaces it.
        auto* name = Control<QLineEdit>(dialog, CStageForm::idName);
        EXPECT_EQ(QApplication::focusWidget(), name);
        EXPECT_FALSE(name->text().isEmpty());
        QTest::keyClicks(QApplication::focusWidget(), "Decision");
        QTest::mouseClick(Control<QAbstractButton>(dialog, 1), Qt::LeftButton);
    })) << "the stage's dialog opened";
    EEXStage named;
    named.m_name = "Decision";
    EXPECT_EQ(open.Stages(), std::vector<std::string>{named.GetDescription()});
    EXPECT_TRUE(open.document.IsModified());
}

// New Stage, then Alt keys in its dialog as the experimenter pressed them: a letter no control
// owns types nothing into the selected name, Alt+C cancels (the new stage goes again), and in
// the next New Stage Alt+O takes the proposed name.
TEST(FormDialog, AltCAndAltOAreCancelAndOKAndNoAltKeyTypesIntoTheName)
{
    CTreeWithDialogs open;
    // In the dialog the keys with Alt, then the closing key.
    const auto newStage = [&open](const std::vector<Qt::Key>& keys, Qt::Key closing) {
        QString proposed, after;
        EXPECT_TRUE(open.NewStage([&](FormDialog& dialog) {
            auto* name = Control<QLineEdit>(dialog, CStageForm::idName);
            proposed = name->text();
            for (Qt::Key key : keys)
                QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
            after = name->text();
            QTest::keyClick(QApplication::focusWidget(), closing, Qt::AltModifier);
        }));
        EXPECT_FALSE(proposed.isEmpty());
        EXPECT_EQ(after, proposed) << "nothing typed";
    };
    newStage({Qt::Key_Q, Qt::Key_Z}, Qt::Key_C);
    EXPECT_TRUE(open.Stages().empty()) << "Alt+C cancelled the new stage";
    newStage({Qt::Key_Q}, Qt::Key_O);
    EXPECT_EQ(open.Stages().size(), 1u) << "Alt+O took it";
}
