// The program editor's window under the offscreen platform: the caret after a refused OK, the
// anchors of a resize, the size grip, the geometry kept between openings (in the test process's
// own settings folder, UiTestMain), the length limit, and the dialog host opening it.

#include "dialogs/DialogTestSupport.h"

#include "dialogs/DialogHost.h"
#include "dialogs/ProgramForm.h"
#include "treatment/elements/Programs.h"
#include "ui/FormDialog.h"
#include "ui/ProgramDialog.h"
#include "AltKeys.h"
#include "TabChain.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSizeGrip>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

namespace {
template <class T = QWidget>
T* Control(QDialog& dialog, const QString& name)
{
    T* control = dialog.findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name.toStdString();
    return control;
}

class ProgramDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        QSettings().remove(QLatin1String(kProgramDialogGeometryKey));
        m_program.table = "subjects";
        m_program.SetProgramText("x = 1;");
    }
    void TearDown() override { QSettings().remove(QLatin1String(kProgramDialogGeometryKey)); }

    CElementEditContext Context()
    {
        return {nullptr, &m_edit.m_genParam.m_tables, &m_edit.m_tables};
    }
    // A shown window of a new form.
    std::unique_ptr<ProgramDialog> Open()
    {
        m_form = std::make_unique<CProgramForm>(m_program, Context());
        auto dialog = std::make_unique<ProgramDialog>(*m_form);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }

    CEditTables m_edit;
    EEXProgram m_program;
    std::unique_ptr<CProgramForm> m_form;
    CShownMessages m_shown;
};
}  // namespace

TEST_F(ProgramDialogTest, AnErrorOnLineThreePutsTheCaretAtItsStart)
{
    const auto dialog = Open();
    auto* program = Control<QPlainTextEdit>(*dialog, "c1149");
    EXPECT_EQ(program->toPlainText(), "x = 1;");
    program->setPlainText("x = 1;\ny = 2;\nz = = 3;\nw = 4;");
    QTextCursor cursor = program->textCursor();
    cursor.movePosition(QTextCursor::End);
    program->setTextCursor(cursor);
    Control<QLineEdit>(*dialog, "c1022")->setFocus();
    QTest::mouseClick(Control<QPushButton>(*dialog, "c1"), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible()) << "a syntax error keeps the editor open";
    EXPECT_EQ(m_shown.Shown(), std::vector<std::string>{"syntax error: line 3 (or above)"});
    EXPECT_EQ(program->textCursor().blockNumber(), 2);
    EXPECT_EQ(program->textCursor().positionInBlock(), 0);
    EXPECT_EQ(dialog->focusWidget(), program);
    EXPECT_EQ(m_program.GetProgramText(), "x = 1;");

    // A bad condition leaves the caret where it is.
    m_shown.Shown().clear();
    program->setPlainText("x = 1;\ny = 2;");
    cursor = program->textCursor();
    cursor.movePosition(QTextCursor::End);
    program->setTextCursor(cursor);
    const int position = program->textCursor().position();
    Control<QLineEdit>(*dialog, "c1022")->setText("x >");
    QTest::mouseClick(Control<QPushButton>(*dialog, "c1"), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(m_shown.Shown(), std::vector<std::string>{"syntax error: line 1 (or above)"});
    EXPECT_EQ(program->textCursor().position(), position);

    // Fixed, OK takes the text with its line ends as stored.
    Control<QLineEdit>(*dialog, "c1022")->setText("");
    QTest::mouseClick(Control<QPushButton>(*dialog, "c1"), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(m_program.GetProgramText(), "x = 1;\r\ny = 2;");
}

TEST_F(ProgramDialogTest, AResizeMovesAndStretchesByTheAnchors)
{
    const auto dialog = Open();
    QWidget* program = Control(*dialog, "c1149");
    const QStringList names = {"c1191", "c1192", "c1022", "c1149", "c1",
                               "c2",    "l1191", "l1192", "l1022", "l1149"};
    // Places in the dialog (OK and Cancel stand in a row of buttons).
    const auto place = [&](const QString& name) {
        QWidget* control = Control(*dialog, name);
        return QRect(control->mapTo(dialog.get(), QPoint(0, 0)), control->size());
    };
    std::map<QString, QRect> before;
    for (const QString& name : names)
        before[name] = place(name);
    const QSize size = dialog->size();
    dialog->resize(size.width() + 100, size.height() + 50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return program->height() != before["c1149"].height(); }));

    auto expect = [&](const QString& name, int dx, int dy, int dw, int dh) {
        const QRect& old = before[name];
        EXPECT_EQ(place(name),
                  QRect(old.x() + dx, old.y() + dy, old.width() + dw, old.height() + dh))
            << name.toStdString();
    };
    expect("c1149", 0, 0, 100, 50);
    expect("c1192", 0, 0, 100, 0);
    expect("c1022", 0, 0, 100, 0);
    // OK and Cancel below the program, at the right, as in every dialog.
    expect("c1", 100, 50, 0, 0);
    expect("c2", 100, 50, 0, 0);
    EXPECT_GT(before["c1"].top(), before["c1149"].bottom());
    for (const char* stays : {"c1191", "l1191", "l1192", "l1022", "l1149"})
        expect(stays, 0, 0, 0, 0);
    auto* grip = Control<QSizeGrip>(*dialog, "sizeGrip");
    EXPECT_EQ(grip->geometry().bottomRight(), dialog->rect().bottomRight());

    // Maximised, the grip is hidden; back to normal, it shows again.
    dialog->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isMaximized(); }));
    EXPECT_FALSE(grip->isVisible());
    dialog->showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isMaximized(); }));
    EXPECT_TRUE(grip->isVisible());
}

TEST_F(ProgramDialogTest, AReopenedEditorHasItsLastGeometryAndAWrongValueIsIgnored)
{
    QRect first;
    {
        const auto dialog = Open();
        first = dialog->geometry();
        dialog->setGeometry(first.x() + 30, first.y() + 20, first.width() + 140,
                            first.height() + 60);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->width() == first.width() + 140; }));
        dialog->reject();
    }
    const QByteArray stored =
        QSettings().value(QLatin1String(kProgramDialogGeometryKey)).toByteArray();
    EXPECT_FALSE(stored.isEmpty()) << "closing stores the geometry";
    {
        const auto dialog = Open();
        EXPECT_EQ(dialog->geometry(),
                  QRect(first.x() + 30, first.y() + 20, first.width() + 140, first.height() + 60));
        dialog->reject();
    }
    for (const QByteArray& wrong : {QByteArray("not a geometry"), stored.left(stored.size() - 4)}) {
        QSettings().setValue(QLatin1String(kProgramDialogGeometryKey), wrong);
        const auto dialog = Open();
        EXPECT_EQ(dialog->size(), first.size()) << "a wrong stored value is ignored";
        dialog->reject();
        EXPECT_EQ(QSettings().value(QLatin1String(kProgramDialogGeometryKey)).toByteArray(),
                  dialog->saveGeometry());
    }
}

TEST_F(ProgramDialogTest, TheProgramTextTakesAtMostTheLimit)
{
    const auto dialog = Open();
    auto* program = Control<QPlainTextEdit>(*dialog, "c1149");
    // Stored, every line end counts as CR LF: 10381 lines of 99 + 2 and 94 more, one short of
    // the limit.
    QString text;
    for (int i = 0; i < 10381; ++i)
        text += QString(99, 'a') + '\n';
    text += QString(94, 'b');
    program->setPlainText(text);
    QTextCursor cursor = program->textCursor();
    cursor.movePosition(QTextCursor::End);
    program->setTextCursor(cursor);
    program->insertPlainText("xyz");
    EXPECT_TRUE(program->toPlainText().endsWith("bx"));
    // A line end (two stored characters) no longer fits, and nothing before it is cut.
    program->insertPlainText("\n");
    EXPECT_TRUE(program->toPlainText().endsWith("bx"));
    EXPECT_EQ(program->toPlainText().size(), text.size() + 1);
}

TEST_F(ProgramDialogTest, TheDialogHostOpensTheEditorForAProgram)
{
    CQtFormRunner runner;
    CDialogHost host(runner);
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<ProgramDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        auto* table = Control<QComboBox>(*dialog, "c1191");
        table->setCurrentIndex(table->findText("globals"));
        Control<QPlainTextEdit>(*dialog, "c1149")->setPlainText("g = 5;");
        QTest::mouseClick(Control<QPushButton>(*dialog, "c1"), Qt::LeftButton);
    });
    EXPECT_TRUE(host.Edit(m_program, Context()));
    EXPECT_TRUE(seen);
    EXPECT_EQ(m_program.table, "globals");
    EXPECT_EQ(m_program.GetProgramText(), "g = 5;");
}

TEST_F(ProgramDialogTest, TheProgramReadsAsCodeAndTabMovesOnUnlessWithControl)
{
    const std::unique_ptr<ProgramDialog> dialog = Open();
    auto* program = Control<QPlainTextEdit>(*dialog, QStringLiteral("c1149"));
    ASSERT_NE(program, nullptr);
    // A fixed-width font (ProgramFont, whatever fonts the machine has), a tab stop every four
    // columns, long lines not wrapped.
    EXPECT_EQ(program->font(), ProgramFont());
    EXPECT_DOUBLE_EQ(program->tabStopDistance(),
                     4 * QFontMetricsF(program->font()).horizontalAdvance(QLatin1Char(' ')));
    EXPECT_EQ(program->lineWrapMode(), QPlainTextEdit::NoWrap);

    // Tab goes from the top through the fields, then to OK and Cancel.
    std::vector<QWidget*> chain;
    for (const char* name : {"c1191", "c1192", "c1022", "c1149", "c1", "c2"})
        chain.push_back(Control(*dialog, QString::fromLatin1(name)));
    ExpectTabChain(*dialog, chain);

    // In the program text, Tab leaves it and Ctrl+Tab types a tab.
    program->setFocus(Qt::TabFocusReason);
    program->moveCursor(QTextCursor::End);
    QTest::keyClick(program, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(program->toPlainText(), QStringLiteral("x = 1;\t"));
    EXPECT_EQ(QApplication::focusWidget(), program);
    QTest::keyClick(program, Qt::Key_Tab);
    EXPECT_EQ(program->toPlainText(), QStringLiteral("x = 1;\t"));
    EXPECT_EQ(NameOf(QApplication::focusWidget()), "c1");
}

// The keys of every dialog: each label's Alt key moves to its field, OK and Cancel have O and
// C, and no other Alt key types into the program or the fields.
TEST_F(ProgramDialogTest, ItsAltKeysAreThoseOfEveryDialog)
{
    const std::unique_ptr<ProgramDialog> dialog = Open();
    ExpectAltKeys(*dialog);
    EXPECT_EQ(ExpectUnownedAltKeysTypeNothing(*dialog), 4);
    for (int32_t id : {CProgramForm::idTable, CProgramForm::idOwnerVariable,
                       CProgramForm::idCondition, CProgramForm::idProgram}) {
        auto* label = Control<QLabel>(*dialog, QStringLiteral("l%1").arg(id));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->buddy(), Control(*dialog, QStringLiteral("c%1").arg(id)));
        const qsizetype key = AltKeyIndex(label->text());
        ASSERT_GE(key, 0) << label->text().toStdString();
        QTest::keyClick(QApplication::focusWidget(),
                        Qt::Key(label->text()[key].toUpper().unicode()), Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), label->buddy()) << label->text().toStdString();
    }
    EXPECT_EQ(m_program.GetProgramText(), "x = 1;") << "nothing typed";
    // Alt+C cancels (the button is pressed, and released a moment later).
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }));
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST(ProgramFont, TheSystemsFixedFontOnlyWhenItIsOfFixedPitch)
{
    // Fonts as a machine may have them: the system's fixed font resolving to a proportional
    // face, families of each kind, and none of fixed pitch at all.
    QFont system(QStringLiteral("Monospace Alias"), 11);
    struct CCase {
        const char* what;
        QStringList fixedFamilies;  // what resolves to a font of fixed pitch
        QStringList families;       // the families offered, in order
        QString chosen;
    };
    const CCase cases[] = {
        {"the system's fixed font is fixed",
         {"Monospace Alias", "Mono B"},
         {"Mono B"},
         "Monospace Alias"},
        {"the first fixed family", {"Mono B", "Mono C"}, {"Sans A", "Mono B", "Mono C"}, "Mono B"},
        {"none is fixed", {}, {"Sans A", "Serif A"}, "Monospace Alias"},
        {"no family", {}, {}, "Monospace Alias"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QFont chosen = ChooseFixedPitchFont(system, c.families, [&c](const QFont& font) {
            return c.fixedFamilies.contains(font.families().value(0, font.family()));
        });
        EXPECT_EQ(chosen.families().value(0, chosen.family()), c.chosen);
        EXPECT_EQ(chosen.pointSize(), 11) << "the size of the system's fixed font";
    }
}

TEST(ProgramFont, IsOfFixedPitchWheneverAFamilyOfTheMachineIs)
{
    // Holds on any machine: where some family resolves to a fixed pitch, the program's font does.
    bool anyFixed = false;
    for (const QString& family : QFontDatabase::families())
        anyFixed = anyFixed || QFontInfo(QFont(family)).fixedPitch();
    if (anyFixed) {
        EXPECT_TRUE(QFontInfo(ProgramFont()).fixedPitch()) << ProgramFont().family().toStdString();
    }
}
