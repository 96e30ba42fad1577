// The plot box and plot element dialogs on the real FormDialog under the offscreen platform:
// each opens with its controls and picker buttons, clicks follow the plot input's and the
// rectangle's rules, and the picker buttons run Qt's colour and font dialogs.

#include "dialogs/DialogTestSupport.h"
#include "FormDialogChecks.h"

#include "dialogs/DialogHost.h"
#include "dialogs/Pickers.h"
#include "dialogs/PlotForms.h"
#include "ui/FormDialog.h"
#include "ui/QtPickers.h"
#include "ui/QtText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {
// Checks the plot forms by clicking their controls and reading back visibility, enabling, text and
// the stored element. One bundle holds an element of each plot kind with the tables the forms
// need, and each test builds a form on one of them and a dialog on the form. The forms work on the
// bundle's elements by reference, so it is declared first and outlives them. The dialogs are shown
// without blocking, whereas a picker button blocks until its dialog closes, so its answer is
// scheduled before the click.
struct CPlotElements {
    CEditTables m_edit;
    EEXPlotWindow m_box;
    EEXPlotAxis m_axis;
    EEXPlotGraph m_graph;
    EEXPlotInput m_input;
    EEXPlotLine m_line;
    EEXPlotPie m_pie;
    EEXPlotPoint m_point;
    EEXPlotRect m_rect;
    EEXPlotText m_text;

    CElementEditContext Context()
    {
        // Holds pointers into m_edit, so a context must not be used after this struct is gone.
        return {nullptr, &m_edit.m_genParam.m_tables, &m_edit.m_tables};
    }
    std::vector<std::unique_ptr<CForm>> Forms()
    {
        std::vector<std::unique_ptr<CForm>> forms;
        // The list type is spelled out because the pointers have different types. Its order fixes
        // the order of the ids expected from ExpectEveryFormShown.
        for (EEXStageTreeItem* element : std::initializer_list<EEXStageTreeItem*>{
                 &m_box, &m_axis, &m_graph, &m_input, &m_line, &m_pie, &m_point, &m_rect, &m_text})
            forms.push_back(CDialogHost::CreateElementForm(*element, Context()));
        return forms;
    }
};

// Answers the next modal dialog of type T once it is shown.
template <class T>
void AnswerNextDialog(std::function<void(T&)> answer)
{
    // The zero timer fires only when an event loop runs, which is the one of the modal dialog
    // opened by the following click. The answer is captured by value, as this function has
    // returned by then.
    QTimer::singleShot(0, [answer] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<T*>(widget); dialog && dialog->isVisible()) {
                answer(*dialog);
                return;
            }
        }
        // There is a single look and no retry, so a picker that did not open is reported here.
        ADD_FAILURE() << "no dialog to answer";
    });
}
}  // namespace

TEST(PlotFormsDialog, EveryPlotDialogOpensWithItsControlsAndPickerButtons)
{
    CPlotElements all;
    // The ids follow the order in Forms(): 218 is the box, 226 the axis, and so on to 222 for the
    // text.
    EXPECT_EQ(ExpectEveryFormShown(all.Forms()),
              (std::vector<int32_t>{218, 226, 221, 220, 223, 224, 219, 225, 222}));
}

TEST(PlotFormsDialog, PlotInputClicksFollowTheEventAndActionRules)
{
    using F = CPlotInputForm;
    CPlotElements all;
    F form(all.m_input, all.Context());
    FormDialog dialog(form);
    dialog.show();
    auto* table = Control<QComboBox>(dialog, F::idTable);
    auto* key = Control<QLineEdit>(dialog, F::idKeyText);
    auto* program = Control(dialog, F::idSnapProgram);
    ASSERT_TRUE(table && key && program);
    // isHidden tells whether the widget itself was hidden, so these checks follow the form's
    // switching of panels.
    EXPECT_FALSE(table->isHidden()) << "a new input makes records: the New panel";
    EXPECT_TRUE(key->isHidden());
    EXPECT_TRUE(program->isHidden());

    // Drag swaps the panels: the table of New goes and the snap program comes.
    Click(Control<QRadioButton>(dialog, F::idDrag));
    EXPECT_TRUE(table->isHidden());
    EXPECT_FALSE(program->isHidden());
    // Changing the event while Drag is chosen makes the form fall back to New, which also brings
    // the table back.
    Click(Control<QRadioButton>(dialog, F::idKey));
    EXPECT_FALSE(key->isHidden());
    EXPECT_TRUE(Control<QRadioButton>(dialog, F::idNew)->isChecked()) << "Key allows no Drag";
    EXPECT_FALSE(Control<QRadioButton>(dialog, F::idDrag)->isEnabled());
    EXPECT_FALSE(table->isHidden());

    // Mouse Enters leaves Select as the sole action, so the choice moves from New to Select and
    // the x variable appears.
    Click(Control<QRadioButton>(dialog, F::idMouseEnters));
    EXPECT_TRUE(Control<QRadioButton>(dialog, F::idSelect)->isChecked());
    EXPECT_TRUE(table->isHidden());
    EXPECT_TRUE(key->isHidden());
    EXPECT_FALSE(Control<QRadioButton>(dialog, F::idNew)->isEnabled());
    EXPECT_TRUE(Control<QRadioButton>(dialog, F::idSelect)->isEnabled());
    EXPECT_FALSE(Control<QRadioButton>(dialog, F::idDrag)->isEnabled());
    EXPECT_FALSE(Control(dialog, F::idXVariable)->isHidden());

    // The other actions become available again, but the choice stays on Select, as the stored
    // action shows at the end.
    Click(Control<QRadioButton>(dialog, F::idLeftClick));
    EXPECT_TRUE(Control<QRadioButton>(dialog, F::idNew)->isEnabled());
    EXPECT_TRUE(Control<QRadioButton>(dialog, F::idDrag)->isEnabled());

    // Select with x and y set passes the check; OK closes and stores.
    QTest::keyClicks(Control<QLineEdit>(dialog, F::idXVariable), "px");
    QTest::keyClicks(Control<QLineEdit>(dialog, F::idYVariable), "py");
    QTest::mouseClick(Control<QAbstractButton>(dialog, 1), Qt::LeftButton);
    // A dialog's result starts as Rejected, so Accepted proves that the button passed the form's
    // check.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(all.m_input.action, plotInputSelect);
    EXPECT_EQ(all.m_input.event, plotEventLeftClick);
    EXPECT_EQ(all.m_input.xvariable, "px");
}

TEST(PlotFormsDialog, RectangleClicksFollowThePictureOptions)
{
    using F = CPlotRectForm;
    CPlotElements all;
    // Set before the form is built, since the form takes its initial state from the element.
    all.m_rect.centered = 1;
    F form(all.m_rect, all.Context());
    FormDialog dialog(form);
    dialog.show();
    auto* resize = Control<QCheckBox>(dialog, F::idResizeToFit);
    auto* maintain = Control<QCheckBox>(dialog, F::idMaintainAspectRatio);
    auto* centered = Control<QCheckBox>(dialog, F::idCentered);
    ASSERT_TRUE(resize && maintain && centered);
    EXPECT_FALSE(resize->isEnabled());
    EXPECT_FALSE(maintain->isEnabled());
    EXPECT_TRUE(centered->isEnabled());

    // Unchecks the box: centring and resizing exclude each other, so resize becomes available,
    // while the aspect ratio still waits for resize.
    Click(centered);
    EXPECT_TRUE(resize->isEnabled());
    EXPECT_FALSE(maintain->isEnabled());
    // Now the exclusion works the other way, and centring is disabled.
    Click(resize);
    EXPECT_TRUE(maintain->isEnabled());
    EXPECT_FALSE(centered->isEnabled());
    Click(maintain);
    EXPECT_TRUE(maintain->isChecked());
    // Taking resize away also clears the aspect ratio check, so no checked but disabled option
    // remains.
    Click(resize);
    EXPECT_FALSE(maintain->isChecked());
    EXPECT_FALSE(maintain->isEnabled());
    EXPECT_TRUE(centered->isEnabled());
}

TEST(PlotFormsDialog, TheColourButtonRunsQtsColourDialog)
{
    using F = CPlotPointForm;
    CPlotElements all;
    CQtPickers pickers;
    // Installs the Qt pickers for this test; declared after them, it ends before they are
    // destroyed.
    const CPickersScope scope(&pickers);
    // Components run from 0 to 1, so a blue of 1 becomes 255 in the QColor expected below.
    all.m_point.linecolor = "rgb(0,0,1)";
    F form(all.m_point, all.Context());
    FormDialog dialog(form);
    dialog.show();

    QColor preselected;
    AnswerNextDialog<QColorDialog>([&preselected](QColorDialog& colours) {
        preselected = colours.currentColor();
        colours.setCurrentColor(QColor(255, 0, 0));
        colours.accept();
    });
    // Returns only after the colour dialog has closed, so preselected is already filled on the
    // next line.
    QTest::mouseClick(Control<QPushButton>(dialog, idLineColorButton), Qt::LeftButton);
    EXPECT_EQ(preselected, QColor(0, 0, 255));
    EXPECT_EQ(Control<QLineEdit>(dialog, idLineColor)->text(),
              QStringLiteral("rgb(1.00,0.00,0.00)"));

    // A colour is set before rejecting, to show that a cancelled choice does not leak into the
    // empty fill field.
    AnswerNextDialog<QColorDialog>([](QColorDialog& colours) {
        colours.setCurrentColor(QColor(0, 128, 0));
        colours.reject();
    });
    QTest::mouseClick(Control<QPushButton>(dialog, idFillColorButton), Qt::LeftButton);
    EXPECT_EQ(Control<QLineEdit>(dialog, idFillColor)->text(), QString()) << "Cancel";

    // Accepting the form carries the picked text into the element; 255 of 255 is written as 1.00.
    QTest::mouseClick(Control<QAbstractButton>(dialog, 1), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(all.m_point.linecolor, "rgb(1.00,0.00,0.00)");
}

TEST(PlotFormsDialog, TheFontButtonRunsQtsFontDialogAndWritesTheFace)
{
    using F = CPlotTextForm;
    CPlotElements all;
    CQtPickers pickers;
    const CPickersScope scope(&pickers);
    all.m_text.fontsize = "12";
    F form(all.m_text, all.Context());
    FormDialog dialog(form);
    dialog.show();

    QString chosen;
    // Accepts whatever font the dialog starts with and remembers its family, because the installed
    // fonts differ between machines.
    AnswerNextDialog<QFontDialog>([&chosen](QFontDialog& fonts) {
        chosen = fonts.currentFont().family();
        fonts.accept();
    });
    QTest::mouseClick(Control<QPushButton>(dialog, F::idFontButton), Qt::LeftButton);
    EXPECT_FALSE(chosen.isEmpty());
    EXPECT_EQ(Control<QLineEdit>(dialog, F::idFont)->text(), chosen);
    // The size survives the trip through the font dialog unchanged.
    EXPECT_EQ(Control<QLineEdit>(dialog, F::idFontSize)->text(), QStringLiteral("12"));
}

TEST(PlotFormsDialog, ThePlotBoxSettingsStandBesideTheCommonFields)
{
    using F = CPlotBoxForm;
    CPlotElements all;
    F form(all.m_box, all.Context());
    FormDialog dialog(form);
    dialog.show();
    QWidget* name = Control(dialog, idBoxName);
    QWidget* margin = Control(dialog, F::idHorizontalMargin);
    ASSERT_TRUE(name && margin);
    // Both positions are mapped to the dialog, as the two controls need not share a parent. The
    // margin must start to the right of the name field's right edge.
    EXPECT_GT(margin->mapTo(&dialog, QPoint()).x(),
              name->mapTo(&dialog, QPoint()).x() + name->width());
    EXPECT_LT(dialog.height(), 800) << "OK stays on a small screen";
}
