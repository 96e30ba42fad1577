// The box, item, button and slide forms on the real FormDialog under the offscreen platform:
// each opens with its controls, the buttons' position is a three by three grid, the item's
// Input check shows and hides its fields through real clicks, and the multimedia box's aspect
// ratio follows the fit options.

#include "dialogs/DialogTestSupport.h"

#include "FormDialogChecks.h"
#include "dialogs/BoxForms.h"
#include "dialogs/DialogHost.h"
#include "dialogs/ItemForms.h"
#include "treatment/elements/Boxes.h"
#include "treatment/elements/Chatterbox.h"
#include "treatment/elements/ContractBoxes.h"
#include "treatment/elements/ContractButton.h"
#include "treatment/elements/InfoItem.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/Multimedia.h"
#include "treatment/elements/SlideShow.h"
#include "ui/FormDialog.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

namespace {
// Every element with a form of this family.
struct CBoxAndItemElements {
    // Context() hands out pointers into this member and m_path, so the struct has to outlive every
    // form built from that context.
    CEditTables m_edit;
    EEXStageTreeItemPath m_path;
    EEXContainerWindow m_container;
    EEXButtonWindow m_calculator;
    EEXDialogWindow m_standard;
    EEXGridWindow m_grid;
    EEXHeaderWindow m_header;
    EEXHelpWindow m_help;
    EEXHistoryWindow m_history;
    EEXMessageWindow m_message;
    EEXChatterbox m_chat;
    EEXMakeContractWindow m_maker;
    // One class in its two table layouts. Both are expected to open the same form, resource 185 in
    // the test below.
    EEXShowContractWindow m_list{tableLayoutList};
    EEXShowContractWindow m_table{tableLayoutVertical};
    EEXSlideShowWindow m_show;
    EEXMultimediaWindow m_multimedia;
    EEXInfoItem m_item;
    EEXContractButton m_button;
    EEXSlide m_slide;
    EEXSlideSequence m_sequence;

    CElementEditContext Context()
    {
        return {&m_path, &m_edit.m_genParam.m_tables, &m_edit.m_tables};
    }
};

// An item of the variable "x" in the tables of a new treatment.
struct CItemOfX {
    // Sets the variable and its format and leaves the rest of the item at its defaults. The tests
    // rely on this: Input starts unchecked.
    explicit CItemOfX(const char* format)
    {
        m_item.variable = "x";
        m_item.format = format;
    }
    CElementEditContext Context()
    {
        return {&m_path, &m_edit.m_genParam.m_tables, &m_edit.m_tables};
    }

    CEditTables m_edit;
    EEXStageTreeItemPath m_path;
    EEXInfoItem m_item;
};
}  // namespace

TEST(BoxFormsDialog, EveryFormOpensWithItsControls)
{
    CBoxAndItemElements all;
    // Declared after the elements, so the forms are destroyed first, while the elements and tables
    // behind their contexts still exist.
    std::vector<std::unique_ptr<CForm>> forms;
    // The element type is spelled out because the addresses are of different classes and need one
    // common base pointer. The order here is the order of the resource ids expected below.
    for (EEXStageTreeItem* element : std::initializer_list<EEXStageTreeItem*>{
             &all.m_container, &all.m_calculator, &all.m_standard, &all.m_grid, &all.m_header,
             &all.m_help, &all.m_history, &all.m_message, &all.m_chat, &all.m_maker, &all.m_list,
             &all.m_table, &all.m_show, &all.m_multimedia, &all.m_item, &all.m_button, &all.m_slide,
             &all.m_sequence})
        forms.push_back(CDialogHost::CreateElementForm(*element, all.Context()));
    const std::vector<int32_t> resources = ExpectEveryFormShown(forms);
    // One id per element in the order above: container and calculator share 169, the two contract
    // windows share 185. A form that could not be created is reported and skipped by
    // ExpectEveryFormShown, so this list would be one shorter too. The parentheses keep the macro
    // from splitting its arguments at the commas in the braces.
    EXPECT_EQ(resources, (std::vector<int32_t>{169, 169, 166, 181, 167, 165, 215, 186, 229, 184,
                                               185, 185, 232, 228, 164, 187, 231, 230}));
}

// The header box's texts (long in German, the language of a new session) show whole, from
// their beginning, in fields wide enough for them.
TEST(BoxFormsDialog, TheHeaderBoxsTextsShowWhole)
{
    CBoxAndItemElements all;
    const std::unique_ptr<CForm> form = CDialogHost::CreateElementForm(all.m_header, all.Context());
    FormDialog dialog(*form);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    int fields = 0;
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
        // An empty field would pass both checks below without showing anything, as its only cursor
        // position, 0, is also its length.
        if (!edit->isVisible() || edit->text().isEmpty())
            continue;
        ++fields;
        // QLineEdit puts the cursor at the end when a text is set and scrolls a long one to it.
        // Position 0 means the beginning is in view, which the next check needs: a scrolled field
        // would also have the text's end at its right edge.
        EXPECT_EQ(edit->cursorPosition(), 0) << edit->text().toStdString();
        // The field's right end is at the text's end: nothing of it is cut off.
        EXPECT_EQ(edit->cursorPositionAt(QPoint(edit->width() - 1, edit->height() / 2)),
                  edit->text().size())
            << edit->text().toStdString();
    }
    // Without this count the test would pass even if the loop had met no filled field.
    EXPECT_GE(fields, 5) << "its five texts";
}

TEST(BoxFormsDialog, TheButtonPositionIsAGridOfThreeByThree)
{
    CEditTables edit;
    EEXDialogWindow box;
    // Position and sequence start at values other than those clicked later, so the final checks
    // can only hold if the clicks reached the box.
    box.buttonposition = buttonBottomRight;
    box.buttonsequence = sequenceVertical;
    CStandardBoxForm form(box, edit.m_tables);
    FormDialog dialog(form);
    dialog.show();
    // The three buttons are the first, fifth and ninth of the ids 1230 to 1238, which is the
    // diagonal of the grid. Comparing neighbours on it covers three distinct columns and three
    // distinct rows.
    auto* topLeft = Control<QRadioButton>(dialog, 1230);
    auto* bottomRight = Control<QRadioButton>(dialog, 1238);
    auto* middle = Control<QRadioButton>(dialog, 1234);
    ASSERT_TRUE(topLeft && bottomRight && middle);
    EXPECT_TRUE(bottomRight->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(dialog, CButtonPlacement::idInColumns)->isChecked());
    EXPECT_LT(topLeft->x(), middle->x());
    EXPECT_LT(middle->x(), bottomRight->x());
    EXPECT_LT(topLeft->y(), middle->y());
    EXPECT_LT(middle->y(), bottomRight->y());
    // The label "Buttons" stands over the grid.
    QLabel* buttons = nullptr;
    // The caption is compared without its Alt key mark, which the dialog may have put into the
    // label's text.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (WithoutAltKey(label->text()) == QStringLiteral("Buttons"))
            buttons = label;
    ASSERT_NE(buttons, nullptr);
    // Both places are mapped to the dialog because x() and y() count from a widget's own parent.
    // The rectangle runs from the origin of the first button to the origin of the last, so its
    // right side is where the last column begins.
    const QRect grid(topLeft->mapTo(&dialog, QPoint()), bottomRight->mapTo(&dialog, QPoint()));
    const QRect label(buttons->mapTo(&dialog, QPoint()), buttons->size());
    EXPECT_LE(label.bottom(), grid.top());
    // Rules out a label that is higher than the grid but stands beside it on the right.
    EXPECT_LT(label.left(), grid.right());

    Click(middle);
    Click(Control<QRadioButton>(dialog, CButtonPlacement::idInRows));
    EXPECT_FALSE(bottomRight->isChecked());
    // Control 1 is OK. The box is examined after this click, when the dialog has been accepted.
    QTest::mouseClick(Control<QAbstractButton>(dialog, 1), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(box.buttonposition, buttonMiddleMiddle);
    EXPECT_EQ(box.buttonsequence, sequenceHorizontal);
}

TEST(BoxFormsDialog, TheItemsInputCheckShowsAndHidesItsFields)
{
    CItemOfX x("0.01");
    EEXInfoItem& item = x.m_item;
    item.max = "10";
    CItemForm form(item, x.Context());
    FormDialog dialog(form);
    dialog.show();
    const int32_t inputOnly[] = {CItemForm::idMinimum,     CItemForm::idMaximum,
                                 CItemForm::idShowDefault, CItemForm::idEmptyAllowed,
                                 CItemForm::idDefault,     CItemForm::idEventTime};
    // isVisible() is true only if the parents are visible as well, so the dialog must be shown
    // before this is called. An ASSERT in here leaves the lambda, not the test. The label "l<id>"
    // is optional, since a check box carries its own caption.
    auto expectShown = [&](bool shown) {
        for (int32_t id : inputOnly) {
            QWidget* control = Control(dialog, id);
            ASSERT_NE(control, nullptr) << id;
            EXPECT_EQ(control->isVisible(), shown) << id;
            if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("l%1").arg(id))) {
                EXPECT_EQ(label->isVisible(), shown) << id;
            }
        }
    };
    auto* input = Control<QCheckBox>(dialog, CItemForm::idInput);
    ASSERT_NE(input, nullptr);
    expectShown(false);
    Click(input);
    EXPECT_TRUE(input->isChecked());
    expectShown(true);
    auto* maximum = Control<QLineEdit>(dialog, CItemForm::idMaximum);
    // Selects the stored 10 so that the typed 20 replaces it instead of being added to it.
    maximum->selectAll();
    QTest::keyClicks(maximum, "20");
    Click(input);
    expectShown(false);

    // Created before the click on OK so that it covers what that click brings up. An empty list
    // means that the values were accepted without a message, the hidden maximum included.
    CShownMessages shown;
    QTest::mouseClick(Control<QAbstractButton>(dialog, 1), Qt::LeftButton);
    EXPECT_EQ(shown.Shown(), std::vector<std::string>{});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Input was clicked twice, on and off again, so it ends at 0 while the maximum keeps its new
    // value.
    EXPECT_EQ(item.input, 0);
    EXPECT_EQ(item.max, "20") << "the value typed before hiding is stored";
}

TEST(BoxFormsDialog, MaintainAspectRatioFollowsTheFitChecks)
{
    CEditTables edit;
    EEXMultimediaWindow box;
    // Shrink alone is on at the start. Clicking it off leaves no fit option, so the aspect check
    // is disabled and cleared; clicking enlarge on enables it again.
    box.shrinktofit = 1;
    box.maintainaspectratio = 1;
    CMultimediaBoxForm form(box, {nullptr, &edit.m_genParam.m_tables, &edit.m_tables});
    FormDialog dialog(form);
    dialog.show();
    auto* aspect = Control<QCheckBox>(dialog, CMultimediaBoxForm::idMaintainAspectRatio);
    auto* shrink = Control<QCheckBox>(dialog, CMultimediaBoxForm::idShrinkToFit);
    auto* enlarge = Control<QCheckBox>(dialog, CMultimediaBoxForm::idEnlargeToFit);
    ASSERT_TRUE(aspect && shrink && enlarge);
    EXPECT_TRUE(aspect->isEnabled());
    EXPECT_TRUE(aspect->isChecked());
    Click(shrink);
    EXPECT_FALSE(aspect->isEnabled());
    EXPECT_FALSE(aspect->isChecked());
    Click(enlarge);
    EXPECT_TRUE(aspect->isEnabled());
    // This also shows that the mark does not come back with enabling: had it returned, the click
    // would clear it and the next check would fail.
    Click(aspect);
    EXPECT_TRUE(aspect->isChecked());
}

TEST(BoxFormsDialog, TheButtonDialogBreaksItsLongChoiceIntoLines)
{
    CEditTables edit;
    EEXStageTreeItemPath path;
    EEXContractButton button;
    CButtonForm form(button, {&path, &edit.m_genParam.m_tables, &edit.m_tables});
    FormDialog dialog(form);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* normal = Control<QRadioButton>(dialog, CButtonForm::idLeaveNormal);
    ASSERT_NE(normal, nullptr);
    // Two line breaks make at least three lines.
    EXPECT_GE(normal->text().count(QLatin1Char('\n')), 2) << FromQString(normal->text());
    // As wide as a dialog of a few fields, not as wide as the sentence, in whatever font the
    // machine has: no line is wider than 48 x's.
    const QFontMetrics metrics = normal->fontMetrics();
    for (const QString& line : normal->text().split(QLatin1Char('\n')))
        EXPECT_LE(metrics.horizontalAdvance(line), 48 * metrics.horizontalAdvance(QLatin1Char('x')))
            << FromQString(line);
    // Unwrapped() turns the breaks back into spaces, which gives the width the caption would need
    // on a single line.
    EXPECT_LT(dialog.width(), metrics.horizontalAdvance(Unwrapped(normal->text())));
    // The size hint includes the indicator beside the text, so the whole button fits, not just its
    // longest line.
    EXPECT_LE(normal->sizeHint().width(), dialog.width());
}

TEST(BoxFormsDialog, TabLeavesTheItemsLabelAndEnterInALineConfirms)
{
    CItemOfX x("1");
    EEXInfoItem& item = x.m_item;
    CItemForm form(item, x.Context());
    FormDialog dialog(form);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // Focus moves only take effect in an active window; without the wait focusWidget() could be
    // null and the check after Tab would fail.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto* label = Control<QPlainTextEdit>(dialog, CItemForm::idLabel);
    auto* variable = Control<QLineEdit>(dialog, CItemForm::idVariable);
    ASSERT_TRUE(label && variable);

    // The label takes several lines; Tab moves on, Ctrl+Tab types a tab.
    label->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(label, "Your offer");
    // Return has to break the line here and not press OK, unlike in the one-line field further
    // down.
    QTest::keyClick(label, Qt::Key_Return);
    QTest::keyClicks(label, "in points");
    QTest::keyClick(label, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), variable);
    EXPECT_EQ(label->toPlainText(), QStringLiteral("Your offer\nin points"));
    label->setFocus(Qt::TabFocusReason);
    // The cursor is still behind "points" when the focus returns, so the tab is added at the end
    // of the text.
    QTest::keyClick(label, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(label->toPlainText(), QStringLiteral("Your offer\nin points\t"));
    EXPECT_TRUE(dialog.isVisible());

    // Enter in a field of one line presses OK.
    label->setPlainText(QStringLiteral("Your offer"));
    variable->setFocus(Qt::TabFocusReason);
    CShownMessages shown;
    QTest::keyClick(variable, Qt::Key_Return);
    EXPECT_EQ(shown.Shown(), std::vector<std::string>{});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    // The label is stored although Enter was pressed in the variable's field: confirming takes
    // over the other fields too. The text was reset above, so the tab and second line are gone.
    EXPECT_EQ(item.label, "Your offer");
}
