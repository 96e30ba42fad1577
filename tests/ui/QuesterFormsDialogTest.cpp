// The questionnaire's five dialogs on the real FormDialog under the offscreen platform: each
// opens with its controls "c<id>" and their labels, and the question dialog shows and hides its
// fields, each with its label, as the layout table says when the type buttons, Input and Wide
// are clicked.

#include "dialogs/DialogTestSupport.h"
#include "FormDialogChecks.h"

#include "dialogs/DialogHost.h"
#include "dialogs/QuesterForms.h"
#include "editor/QuesterItemLayout.h"
#include "editor/QuesterTree.h"
#include "treatment/questionnaire/Quester.h"
#include "ui/FormDialog.h"
#include "ui/QtText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

namespace {
// Builds the questionnaire's forms from default elements that share one variable table and drives
// them as a user would, by clicks and typed keys. The first test lets the dialog host pick the
// form for each element; the others build a form by hand and give it to a FormDialog. Each goes
// element and table, then form, then dialog, and what is declared first is destroyed last.
// Expected visibility comes from ApplyTypeLayout rather than from lists kept here, while the OK
// test reads the element itself to see when the dialog's values reach it.
struct CQuesterElements {
    std::unique_ptr<CMultiVarTable> m_tables = CQuesterTree::BuildVariableTable(nullptr);
    EEXQuesterRuler m_ruler;
    EEXQuesterButton m_button;
    EEXQuesterAdress m_adress;
    EEXQuesterQuestionnaire m_questionnaire;
    EEXQuesterItem m_item;

    // The forms are made from this struct's own elements and table, so the struct has to outlive
    // them. Their order matters: the first test compares the resource numbers as a sequence, 188
    // for the ruler to 192 for the question.
    std::vector<std::unique_ptr<CForm>> Forms()
    {
        const CElementEditContext context{nullptr, nullptr, m_tables.get()};
        std::vector<std::unique_ptr<CForm>> forms;
        // The list's type is spelled out because the five pointers have different types, from
        // which no common one would be deduced.
        for (EEXStageTreeItem* element : std::initializer_list<EEXStageTreeItem*>{
                 &m_ruler, &m_button, &m_adress, &m_questionnaire, &m_item})
            forms.push_back(CDialogHost::CreateElementForm(*element, context));
        return forms;
    }
};
}  // namespace

TEST(QuesterFormsDialog, EveryDialogOpensWithItsControlsAndLabels)
{
    CQuesterElements elements;
    const std::vector<int32_t> resources = ExpectEveryFormShown(elements.Forms());
    EXPECT_EQ(resources, (std::vector<int32_t>{188, 189, 190, 191, 192}));
    // The address form shows its element's texts; the question form its program.
    EEXQuesterAdress adress;
    adress.furtherexpquestiontext = "More experiments?";
    // The dialog is not shown for this check: the field has its text as soon as the dialog is
    // constructed.
    CQuesterAdressForm adressForm(adress, {nullptr, nullptr, elements.m_tables.get()});
    FormDialog adressDialog(adressForm);
    EXPECT_EQ(Control<QLineEdit>(adressDialog, CQuesterAdressForm::idFurtherQuestion)->text(),
              QStringLiteral("More experiments?"));
    EEXQuesterQuestionnaire questionnaire;
    questionnaire.SetProgramText("a = 1;\nb = 2;");
    CQuesterQuestionnaireForm questionnaireForm(questionnaire,
                                                {nullptr, nullptr, elements.m_tables.get()});
    FormDialog questionnaireDialog(questionnaireForm);
    EXPECT_EQ(Control<QPlainTextEdit>(questionnaireDialog, CQuesterQuestionnaireForm::idProgram)
                  ->toPlainText(),
              QStringLiteral("a = 1;\nb = 2;"));
}

TEST(QuesterFormsDialog, QuestionFieldsAppearAndVanishPerTypeAsTheLayoutSays)
{
    using Q = CQuesterItemForm;
    // Indexed by the question type's value, so the buttons must stand in the order of the
    // questType constants; a new type needs its button at its own index.
    const int32_t typeButtons[] = {Q::idNumber,    Q::idText,      Q::idRadio,
                                   Q::idRadioLine, Q::idButtons,   Q::idCheckbox,
                                   Q::idSlider,    Q::idScrollbar, Q::idRadioLineHeader};
    std::unique_ptr<CMultiVarTable> tables = CQuesterTree::BuildVariableTable(nullptr);
    EEXQuesterItem item;  // text, input, not wide
    CQuesterItemForm form(item, {nullptr, nullptr, tables.get()});
    FormDialog dialog(form);
    dialog.show();
    // A child widget counts as visible only while its window is shown, so the visibility checks
    // need the dialog open first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    // Each field's control and, for edit fields, its label, shown as the layout says.
    const auto expectLayout = [&](int32_t type, bool input, bool wide) {
        CQuestionDialogLayout expected;
        ApplyTypeLayout(type, input, wide, expected);
        for (int field = 0; field < questionFieldCount; ++field) {
            const int32_t id = Q::ControlOf(EQuestionField(field));
            const bool shown = expected.IsShown(EQuestionField(field));
            QWidget* control = Control(dialog, id);
            // Inside the lambda this assertion leaves only the lambda; the test itself goes on
            // with its next step.
            ASSERT_NE(control, nullptr) << id;
            EXPECT_EQ(control->isVisible(), shown) << "control " << id;
            // A field without a label of its own is no failure; only the labels found are checked.
            if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("l%1").arg(id))) {
                EXPECT_EQ(label->isVisible(), shown) << "label " << id;
            }
        }
    };
    // Checked before any click, so this covers the state the form takes from a default item.
    expectLayout(questTypeText, true, false);

    auto* input = Control<QCheckBox>(dialog, Q::idInput);
    auto* wide = Control<QCheckBox>(dialog, Q::idWide);
    // Four settings of Input and Wide, each with nine types, make 36 layouts.
    for (const bool inputOn : {true, false})
        for (const bool wideOn : {false, true}) {
            // Input can be clicked only where it is shown: not for the header.
            Click(Control<QRadioButton>(dialog, Q::idNumber));
            ASSERT_TRUE(input->isVisible());
            // A click toggles, so a box is clicked only when it differs from the wanted state. The
            // first round (Input on, Wide off) clicks neither, the second only Wide, the third
            // both, the fourth only Wide.
            if (input->isChecked() != inputOn)
                Click(input);
            if (wide->isChecked() != wideOn)
                Click(wide);
            ASSERT_EQ(input->isChecked(), inputOn);
            ASSERT_EQ(wide->isChecked(), wideOn);
            for (int32_t type = questTypeNumber; type <= questTypeRadioLineHeader; ++type) {
                SCOPED_TRACE("type " + std::to_string(type) + " input " + std::to_string(inputOn) +
                             " wide " + std::to_string(wideOn));
                Click(Control<QRadioButton>(dialog, typeButtons[type]));
                ASSERT_TRUE(Control<QRadioButton>(dialog, typeButtons[type])->isChecked());
                expectLayout(type, inputOn, wideOn);
                // Showing and hiding fields leaves the new layout pending; activating it now makes
                // the sizes current before they are measured.
                dialog.layout()->activate();
                ExpectDialogFits(dialog);
                EXPECT_TRUE(dialog.screen()->availableGeometry().contains(dialog.frameGeometry()))
                    << "it stays on the screen as it grows";
            }
        }

    // Wide switches the options of a slider on and off; the header's hidden Input stays set.
    Click(Control<QRadioButton>(dialog, Q::idSlider));
    // The last round left Input off and Wide on, so the options show here and the next click turns
    // Wide off.
    auto* options = Control<QPlainTextEdit>(dialog, Q::idOptions);
    EXPECT_TRUE(options->isVisible());
    Click(wide);
    EXPECT_FALSE(options->isVisible());
    // This turns Input on again, and has to come before the header is chosen, which hides the box.
    Click(input);
    Click(Control<QRadioButton>(dialog, Q::idRadioLineHeader));
    EXPECT_FALSE(input->isVisible());
    EXPECT_TRUE(input->isChecked());
}

TEST(QuesterFormsDialog, OkStaysOpenOnARefusedCheckAndClosesWhenItPasses)
{
    using Q = CQuesterItemForm;
    std::unique_ptr<CMultiVarTable> tables = CQuesterTree::BuildVariableTable(nullptr);
    EEXQuesterItem item;
    CQuesterItemForm form(item, {nullptr, nullptr, tables.get()});
    FormDialog dialog(form);
    dialog.show();
    // Checkbox is chosen while the options are still empty, which is what the first OK is refused
    // for.
    Click(Control<QRadioButton>(dialog, Q::idCheckbox));
    CShownMessages shown;
    QTest::mouseClick(Control<QAbstractButton>(dialog, 1), Qt::LeftButton);
    EXPECT_EQ(shown.Shown(),
              std::vector<std::string>{"Checkboxes must have at least one option text."});
    EXPECT_TRUE(dialog.isVisible());
    // A refused OK writes nothing back: the item still has its initial type although the dialog
    // shows another.
    EXPECT_EQ(item.type, questTypeText);
    // One typed line becomes one option text, enough for the same check to pass on the second OK.
    QTest::keyClicks(Control<QPlainTextEdit>(dialog, Q::idOptions), "yes");
    QTest::mouseClick(Control<QAbstractButton>(dialog, 1), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(item.type, questTypeCheckbox);
    EXPECT_EQ(item.texts, std::vector<std::string>{"yes"});
}
