// The Tools menu and its dialogs under the offscreen platform: each dialog stays open with the
// model's message and closes on valid input; the menu runs the tools with the real forms; a
// tool failing inside is one message and the main window goes on.

#include "app/AppTestSupport.h"
#include "app/CommandTestSupport.h"
#include "app/SrvrApp.h"
#include "MainFrameFixture.h"
#include "tools/AppendFiles.h"
#include "tools/ExpandTimefile.h"
#include "tools/JoinFiles.h"
#include "ui/MainFrame.h"
#include "ui/QtText.h"
#include "ui/ToolDialogs.h"
#include "ui/ConnectionMonitor.h"
#include "ui/FindDialog.h"
#include "editor/FindInfo.h"
#include "AltKeys.h"
#include "TabChain.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

namespace {

using Texts = std::vector<std::string>;

// Drives the tool dialogs by control number: each tool form names its widgets with the number as
// decimal text, and Control, Click and SetText find them by it. The first fixture builds a model
// and its form directly and opens the form without blocking, so a test can click, read the
// messages in m_ui and then the model's fields. The second runs the main window's commands, where
// an open dialog holds the command until a timer acts inside it. In both, file choosers are
// answered by m_files, whose answers must be set before the click that asks for them.
template <typename Widget>
Widget* Control(QWidget& dialog, int id)
{
    // The search is by class and name together, so a control that has the number but another class
    // also gives null. The expectation below does not stop the test; a caller that goes on has to
    // check the pointer itself.
    Widget* widget = dialog.findChild<Widget*>(QString::number(id));
    EXPECT_NE(widget, nullptr) << "control " << id;
    return widget;
}

// Sends a real press and release, so a disabled button does not react. In the tool forms 1 is OK
// and 2 is Cancel.
void Click(QWidget& dialog, int id)
{
    // A missing button is already reported by Control; the condition only keeps null away from
    // QTest.
    if (QPushButton* button = Control<QPushButton>(dialog, id))
        QTest::mouseClick(button, Qt::LeftButton);
}

// Replaces the whole content of a line edit, so a loop can set the same field again without
// clearing it. The multi-line variable lists are QPlainTextEdit and cannot be set through here.
void SetText(QWidget& dialog, int id, const std::string& text)
{
    if (QLineEdit* edit = Control<QLineEdit>(dialog, id))
        edit->setText(PathToQString(text));
}

class ToolDialogsTest : public CAppTest {
protected:
    // Shows the form as the menu would (not blocking the test).
    static void Open(QDialog& dialog)
    {
        // Modality has to be set before show(), since Qt does not apply a change to a visible
        // window. show() returns at once, where exec() would hold the test until the dialog
        // closed.
        dialog.setModal(true);
        dialog.show();
    }

    // Declared before the scope that takes it by reference: members end in reverse order, so the
    // scope is gone before the object it points to.
    CScriptedCommandDialog m_files;
    CScopedFileDialogUi m_scopedFiles{m_files};
};

// One form goes through all the refusals to its acceptance, so the later steps rely on the files
// that the earlier ones filled in.
TEST_F(ToolDialogsTest, JoinDialogStaysOpenUntilBothFilesNameTheirVariables)
{
    // The link variable is "id" in the data file and "nr" in the key file; the two names differ so
    // that a mix-up of the two variable lists would be refused.
    m_dir.Write("data.xls", "id\tx\t\r\n1\ta\t\r\n");
    m_dir.Write("key.xls", "nr\ty\t\r\n1\tb\t\r\n");
    CToolJoinDialog model;
    CQtToolJoinDialog form(model);
    Open(form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Dialog"));

    // With no data file entered, one press of OK gives two messages and leaves the form open.
    Click(form, 1);
    EXPECT_EQ(m_ui.m_shown, (Texts{"Error: Could not open file ", "cannot open data file"}));
    EXPECT_TRUE(form.isVisible());

    // The file buttons fill their fields.
    m_files.m_one = Wd("data.xls");
    // Both input buttons ask for a single file and take the answer from m_one, so it is set anew
    // before each click. 1282 fills 1023, 1281 fills 1024 and 1277 fills 1022.
    Click(form, 1282);
    m_files.m_one = Wd("key.xls");
    Click(form, 1281);
    m_files.m_save = Wd("out.xls");
    Click(form, 1277);
    EXPECT_EQ(Control<QLineEdit>(form, 1023)->text(), PathToQString(Wd("data.xls")));
    EXPECT_EQ(Control<QLineEdit>(form, 1024)->text(), PathToQString(Wd("key.xls")));
    EXPECT_EQ(Control<QLineEdit>(form, 1022)->text(), PathToQString(Wd("out.xls")));
    // Two questions for an existing file, then one for a file to save. The blanks after the kind
    // have nothing between them here; "save .txt errors.txt" in the Fix File test shows them
    // filled.
    EXPECT_EQ(m_files.m_asked, (Texts{"one  ", "one  ", "save  "}));

    // Each row spoils one side only. The second gives the right "id" for the data file, so the
    // check gets past it and reaches the key file.
    const std::vector<std::pair<std::pair<const char*, const char*>, std::string>> refused = {
        {{"nope", "nr"}, "cannot find variables in data file"},
        {{"id", "nope"}, "cannot find variables in key file"},
    };
    for (const auto& [variables, message] : refused) {
        // Cleared for each row, so that back() cannot be the message of the row before.
        m_ui.m_shown.clear();
        Control<QPlainTextEdit>(form, 1025)->setPlainText(QString::fromLatin1(variables.first));
        Control<QPlainTextEdit>(form, 1026)->setPlainText(QString::fromLatin1(variables.second));
        Click(form, 1);
        EXPECT_EQ(m_ui.m_shown.back(), message);
        EXPECT_TRUE(form.isVisible()) << message;
    }

    m_ui.m_shown.clear();
    Control<QPlainTextEdit>(form, 1025)->setPlainText(QStringLiteral("id"));
    Control<QPlainTextEdit>(form, 1026)->setPlainText(QStringLiteral("nr"));
    // Two of the three boxes are checked and 1402 is left alone, so a flag tied to the wrong box
    // shows up in the model's three flags below.
    Control<QCheckBox>(form, 1404)->setChecked(true);
    Control<QCheckBox>(form, 1403)->setChecked(true);
    Click(form, 1);
    EXPECT_TRUE(m_ui.m_shown.empty());
    EXPECT_FALSE(form.isVisible());
    // A form closed by Cancel would be hidden as well; only the result tells the two apart.
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(model.m_dataFile, Wd("data.xls"));
    EXPECT_EQ(model.m_keyFile, Wd("key.xls"));
    EXPECT_EQ(model.m_outputFile, Wd("out.xls"));
    EXPECT_EQ(model.m_linkVariables, "id");
    EXPECT_EQ(model.m_keyVariables, "nr");
    EXPECT_TRUE(model.m_storeLinesWithoutKey && model.m_ignoreLeadingZeros);
    EXPECT_FALSE(model.m_ignoreWhiteSpace);
}

// The model works on the caller's vector: Add and Remove can be seen in inputs at once, before OK
// is pressed. The vector therefore has to outlive the model and its form.
TEST_F(ToolDialogsTest, FileListDialogKeepsTheModelsListAndNeedsInputsAndAnOutput)
{
    std::vector<std::string> inputs;
    CFileListDialog model(inputs);
    CQtFileListDialog form(model);
    Open(form);
    QListWidget* list = Control<QListWidget>(form, 1273);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Control<QLabel>(form, 1276)->text(), QString());

    // Inputs and output are both missing here, yet only the inputs are named: they are checked
    // first.
    Click(form, 1);
    EXPECT_EQ(m_ui.m_shown, Texts{"Please add some input files"});
    EXPECT_TRUE(form.isVisible());

    // Add appends the chosen files (several in ascending order); Cancel adds none.
    m_files.m_open = {Wd("b.xls"), Wd("a.xls")};
    // The scripted choice comes as b, a and is listed as a, b. The next choice, c, goes behind
    // them.
    Click(form, 1274);
    m_files.m_open = {Wd("c.xls")};
    Click(form, 1274);
    // An empty m_open plays the part of a cancelled chooser.
    m_files.m_open = {};
    Click(form, 1274);
    EXPECT_EQ(inputs, (Texts{Wd("a.xls"), Wd("b.xls"), Wd("c.xls")}));
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(2)->text(), PathToQString(Wd("c.xls")));

    // Remove takes the selected entry; with none selected it does nothing.
    list->setCurrentRow(1);
    // Row 1 of a, b, c is b, which leaves a and c.
    Click(form, 1275);
    // Removing an entry can make a neighbour current in Qt, so the current row is cleared
    // explicitly before the second click.
    list->setCurrentRow(-1);
    Click(form, 1275);
    // The vector and the list widget are checked separately, because a change to one does not by
    // itself reach the other.
    EXPECT_EQ(inputs, (Texts{Wd("a.xls"), Wd("c.xls")}));
    EXPECT_EQ(list->count(), 2);

    // The messages were not cleared, so the first one is still in the expected list. The same
    // holds for the size of 2 after the last OK: the accepted press added nothing.
    Click(form, 1);
    EXPECT_EQ(m_ui.m_shown, (Texts{"Please add some input files", "Please select an output file"}));
    EXPECT_TRUE(form.isVisible());

    m_files.m_save = Wd("all.xls");
    Click(form, 1277);
    // The output file is shown in a label here, not in a line edit as in the join dialog.
    EXPECT_EQ(Control<QLabel>(form, 1276)->text(), PathToQString(Wd("all.xls")));
    Click(form, 1);
    EXPECT_EQ(m_ui.m_shown.size(), 2u);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(model.m_outputFile, Wd("all.xls"));
}

// The files are checked before the typed fields, and the fields in the order of the rows below;
// each press of OK reports the first failure only.
TEST_F(ToolDialogsTest, ExpandTimefileDialogChecksItsFieldsInOrder)
{
    // One line of text is enough for both files, since the dialog accepts them without a table
    // inside.
    m_dir.Write("s_time.xls", "x\r\n");
    m_dir.Write("s.xls", "x\r\n");
    CToolExpandTimefileDialog model;
    CQtToolExpandTimefileDialog form(model);
    Open(form);

    Click(form, 1);
    EXPECT_EQ(m_ui.m_shown, Texts{"cannot open timefile."});
    // The time file's button 1356 fills 1022, and the data file's button 1282 fills 1023.
    m_files.m_one = Wd("s_time.xls");
    Click(form, 1356);
    m_files.m_one = Wd("s.xls");
    Click(form, 1282);
    EXPECT_EQ(Control<QLineEdit>(form, 1022)->text(), PathToQString(Wd("s_time.xls")));
    EXPECT_EQ(Control<QLineEdit>(form, 1023)->text(), PathToQString(Wd("s.xls")));

    // Each row: the fields typed (treatment, subject, start treatment, trigger count, step) and
    // the message that keeps the dialog open.
    struct Case {
        const char* fields[5];
        const char* message;
    };
    // Each row is valid up to the field its message names, and what follows is left empty. In
    // {"1", "-1", "", "", ""} the treatment passes, the sign makes the subject fail, and the empty
    // fields after it are not mentioned.
    const Case cases[] = {
        {{"", "1", "", "", ""}, "treatment not entered"},
        {{"1a", "1", "", "", ""}, "treatment must be an positiv numeric value"},
        {{"1", "", "", "", ""}, "subject not entered"},
        {{"1", "-1", "", "", ""}, "subject must be an positiv numeric value"},
        {{"1", "1", "x", "", ""}, "start treatment must be an positiv numeric value"},
        {{"1", "1", "1", "2,", ""}, "start trigger must be an positiv numeric value"},
        {{"1", "1", "1", "2", "1,5"}, "trigger step must be an positiv numeric value"},
    };
    // Runs parallel to the five entries of a row: the subject's 1066 stands second, out of numeric
    // order.
    const int ids[5] = {1024, 1066, 1026, 1027, 1028};
    for (const Case& c : cases) {
        for (int i = 0; i < 5; ++i)
            SetText(form, ids[i], c.fields[i]);
        // Cleared before each press, because the comparison wants exactly one message, not just
        // the right one at the end.
        m_ui.m_shown.clear();
        Click(form, 1);
        EXPECT_EQ(m_ui.m_shown, Texts{c.message});
        EXPECT_TRUE(form.isVisible()) << c.message;
    }

    m_ui.m_shown.clear();
    // The step takes a decimal point: "1.5" passes where "1,5" was refused above.
    const char* valid[5] = {"2", "3", "1", "4", "1.5"};
    for (int i = 0; i < 5; ++i)
        SetText(form, ids[i], valid[i]);
    Click(form, 1);
    EXPECT_TRUE(m_ui.m_shown.empty());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(model.m_timeFile, Wd("s_time.xls"));
    EXPECT_EQ(model.m_dataFile, Wd("s.xls"));
    // The model keeps the fields as the text that was typed, so "1.5" is compared as a string and
    // not as a number.
    EXPECT_EQ(model.m_treatment, "2");
    EXPECT_EQ(model.m_subject, "3");
    EXPECT_EQ(model.m_startTreatment, "1");
    EXPECT_EQ(model.m_triggerCount, "4");
    EXPECT_EQ(model.m_triggerStep, "1.5");
}

TEST_F(ToolDialogsTest, TabGoesThroughEveryToolDialogInTheOrderOfItsLayout)
{
    // Each dialog with the names of its controls as its layout reads them.
    const auto chainOf = [](QWidget& dialog, std::initializer_list<int> ids) {
        // Looks for plain QWidget, since a chain mixes buttons, edits and boxes. A control missing
        // after the first place gives null, which ExpectTabChain prints as "(none)" instead of
        // stopping.
        std::vector<QWidget*> chain;
        for (int id : ids)
            chain.push_back(dialog.findChild<QWidget*>(QString::number(id)));
        return chain;
    };
    CToolJoinDialog join;
    CQtToolJoinDialog joinForm(join);
    // The order is that of the layout and not of the numbers: each file button comes before its
    // field, and OK and Cancel come last.
    ExpectTabChain(joinForm, chainOf(joinForm, {1282, 1023, 1281, 1024, 1025, 1026, 1404, 1402,
                                                1403, 1277, 1022, 1, 2}));
    // The variable lists take several lines, but Tab leaves them; Ctrl+Tab types a tab.
    auto* link = Control<QPlainTextEdit>(joinForm, 1025);
    link->setFocus(Qt::TabFocusReason);
    // Typed text makes the check sharper: had a plain Tab been inserted, the final text would hold
    // more than the one tab after "id" that Ctrl+Tab puts there.
    QTest::keyClicks(link, "id");
    QTest::keyClick(link, Qt::Key_Tab);
    EXPECT_EQ(NameOf(QApplication::focusWidget()), "1026");
    link->setFocus(Qt::TabFocusReason);
    QTest::keyClick(link, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(link->toPlainText(), QStringLiteral("id\t"));
    // The list of input files takes Tab only while it holds files, on the first of them.
    std::vector<std::string> inputs;
    CFileListDialog list(inputs);
    CQtFileListDialog listForm(list);
    // inputs is empty, so the list 1273 is left out and the chain starts at the Add button 1274.
    ExpectTabChain(listForm, chainOf(listForm, {1274, 1275, 1277, 1, 2}));
    std::vector<std::string> someInputs{"a.xls", "b.xls"};
    CFileListDialog someList(someInputs);
    CQtFileListDialog someListForm(someList);
    ExpectTabChain(someListForm, chainOf(someListForm, {1273, 1274, 1275, 1277, 1, 2}));
    // Reaching the list by Tab also makes its first row current, so Remove has an entry to act on
    // without a mouse.
    EXPECT_EQ(Control<QListWidget>(someListForm, 1273)->currentRow(), 0);
    CToolExpandTimefileDialog expand;
    CQtToolExpandTimefileDialog expandForm(expand);
    // Here each file field comes before its button, the reverse of the join dialog.
    ExpectTabChain(expandForm, chainOf(expandForm, {1022, 1356, 1023, 1282, 1024, 1066, 1026, 1027,
                                                    1028, 1, 2}));
}

TEST_F(ToolDialogsTest, EachFormOpensWithTheFocusOnItsFirstControl)
{
    // Not on OK, where Enter would run the tool on empty fields.
    const auto expectFirst = [](QDialog& dialog, const char* first) {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // Qt reports no focus widget until the window is active, so the wait has to come before
        // the check. A failure leaves only this lambda, and the remaining forms are still tried.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        EXPECT_EQ(NameOf(QApplication::focusWidget()), first);
    };
    CToolJoinDialog join;
    CQtToolJoinDialog joinForm(join);
    expectFirst(joinForm, "1282");
    std::vector<std::string> inputs;
    CFileListDialog list(inputs);
    CQtFileListDialog listForm(list);
    expectFirst(listForm, "1274");
    CToolExpandTimefileDialog expand;
    CQtToolExpandTimefileDialog expandForm(expand);
    expectFirst(expandForm, "1022");
}

// The dialogs built of their own (the tools', Find, the bankruptcy question) give their check
// boxes, radio buttons and field labels Alt keys as the property dialogs do, OK and Cancel
// theirs, and no other Alt key types into a field; the texts read as before.
TEST_F(ToolDialogsTest, DialogsOfTheirOwnGiveAltKeys)
{
    CToolJoinDialog join;
    CQtToolJoinDialog joinForm(join);
    CToolExpandTimefileDialog expand;
    CQtToolExpandTimefileDialog expandForm(expand);
    CFindInfo find;
    CQtFindDialog findForm(find);
    CBancruptContinuationDialog bankruptcy("Subject 3", 0, 0.0);
    std::vector<std::string> inputs;
    CFileListDialog list(inputs);
    CQtFileListDialog listForm(list);
    // All five dialogs exist before the loop, so it can treat them alike through QDialog pointers,
    // whatever their models are.
    for (QDialog* dialog : std::initializer_list<QDialog*>{&joinForm, &expandForm, &findForm,
                                                           &bankruptcy, &listForm}) {
        // Adds the window title to a failure inside the shared checks, which could not otherwise
        // be traced to one of the five.
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        ExpectAltKeys(*dialog);
        ExpectUnownedAltKeysTypeNothing(*dialog);
        // Hidden before the next one's turn, so that it is not still open while the next dialog
        // gets its keys.
        dialog->hide();
    }
    EXPECT_EQ(WithoutAltKey(joinForm.findChild<QCheckBox*>("1404")->text()),
              QStringLiteral("Store lines withtout key"));
    // The Find dialog names its controls with a "c" before the number, so Control, which looks for
    // the bare number, does not find them.
    EXPECT_EQ(WithoutAltKey(findForm.findChild<QCheckBox*>("c1280")->text()),
              QStringLiteral("Match Case"));
    // Labels of fields move to them, and show their texts whole: as wide as the glyphs reach
    // (the "t" of "Treatment" reaches beyond its advance in some fonts).
    expandForm.show();
    // The labels get their real widths from the layout when the form is shown; measured earlier,
    // they would not be the widths on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&expandForm));
    for (QLabel* label : expandForm.findChildren<QLabel*>()) {
        EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
        // The glyphs may start beside the origin, so their right edge is x plus width: with x = 1
        // and width 50 the label needs 51 pixels, although the box is 50 wide.
        const QRect glyphs = label->fontMetrics().boundingRect(WithoutAltKey(label->text()));
        EXPECT_GE(label->contentsRect().width(), glyphs.x() + glyphs.width())
            << label->text().toStdString();
    }
}

TEST_F(ToolDialogsTest, TheFileButtonsTitleTheirDialogsAndOfferTables)
{
    CToolJoinDialog join;
    CQtToolJoinDialog form(join);
    Open(form);
    for (int id : {1282, 1281, 1277})
        Click(form, id);
    const std::string types = kToolFileTypes;
    // Each question is recorded as its title, a bar and the offered types, in the order of the
    // clicks.
    EXPECT_EQ(m_files.m_looks,
              (Texts{"Data File|" + types, "Key File|" + types, "Output file|" + types}));
    // rfind with start position 0 can match only at the beginning, so this asks whether the text
    // starts with the tables' entry.
    EXPECT_EQ(types.rfind("Tables|*.xls|", 0), 0u) << "tables first";
    EXPECT_NE(types.find("All files|*||"), std::string::npos) << "all files kept";
}

// The Tools menu in the real main window, with the real forms as the tools' dialogs.
class ToolsMenuTest : public CMainFrameTest {
protected:
    // Runs the command; step acts in the modal dialog the command opens.
    void RunWithDialog(int command, std::function<void(QWidget&)> step)
    {
        // Set inside the timer's step and checked after the command, so a command that opens no
        // dialog cannot pass unnoticed.
        bool reached = false;
        // Queued before the command starts, because ExecuteCommand returns only after its dialog
        // has closed. The dialog's own event loop fires the timer, and step must close the dialog
        // or the command would go on waiting.
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // A failure here leaves only the lambda; reached stays false and the check after the
            // command fails too.
            ASSERT_NE(modal, nullptr);
            reached = true;
            step(*modal);
        });
        m_frame->ExecuteCommand(command);
        EXPECT_TRUE(reached);
    }

    CScriptedCommandDialog m_files;
    CScopedFileDialogUi m_scopedFiles{m_files};
    // Puts the real Qt forms behind the tools' dialogs, while the file choosers they open stay
    // scripted.
    CQtToolDialogUi m_tools;
    CScopedToolDialogUi m_scopedTools{m_tools};
};

TEST_F(ToolsMenuTest, EveryToolsEntryIsEnabledInEveryMenu)
{
    // The first round asks with no child window opened by the test, then again with a new
    // questionnaire; the later rounds run with the earlier questionnaires still open.
    for (int id : {cmdSeparateTables, cmdJoinQuestionnairesFile, cmdJoinFiles, cmdAppendFiles,
                   cmdSplitFiles, cmdExpandTimefile, cmdFixFile}) {
        EXPECT_TRUE(m_frame->GetCommandState(id).enabled) << id;
        m_frame->ExecuteCommand(cmdNewQuestionnaire);
        EXPECT_TRUE(m_frame->GetCommandState(id).enabled) << id;
    }
}

TEST_F(ToolsMenuTest, AppendFilesRunsThroughItsDialog)
{
    m_dir.Write("a.xls", "x\ty\t\r\n1\t2\t\r\n");
    m_dir.Write("b.xls", "y\tz\t\r\n3\t4\t\r\n");
    // Cancel writes nothing.
    RunWithDialog(cmdAppendFiles, [](QWidget& dialog) { Click(dialog, 2); });
    m_files.m_open = {Wd("a.xls"), Wd("b.xls")};
    m_files.m_save = Wd("all.xls");
    // Both choices have to come before OK: a refused OK would keep the dialog open, and
    // RunWithDialog would not return.
    RunWithDialog(cmdAppendFiles, [](QWidget& dialog) {
        Click(dialog, 1274);
        Click(dialog, 1277);
        Click(dialog, 1);
    });
    EXPECT_TRUE(m_ui.m_shown.empty());
    // The columns are united by name: x and y from the first file, z added by the second. The row
    // 1, 2 gets an empty z, and the row 3, 4 gets an empty x.
    EXPECT_EQ(m_dir.Read("all.xls"), "x\ty\tz\t\r\n1\t2\t\t\r\n\t3\t4\t\r\n");
}

// This tool needs no RunWithDialog, because its only dialogs are file choosers, which m_files
// answers at once.
TEST_F(ToolsMenuTest, FixFileOffersItsReportThroughTheSaveDialog)
{
    m_dir.Write("two.xls", "s\t1\tx\r\ns\t2\tx\r\n");
    m_files.m_open = {Wd("two.xls")};
    m_files.m_save = Wd("report.txt");
    m_frame->ExecuteCommand(cmdFixFile);
    EXPECT_EQ(m_ui.m_shown,
              Texts{"There were files with lines to delete: " + Wd("two.xls") + "\n"});
    EXPECT_EQ(m_files.m_asked.back(), "save .txt errors.txt");
    // The report lists the path of the file with such lines; the changed copy goes to a name with
    // an underscore before the extension. In it the first two cells are joined by a hyphen: "s",
    // "1", "x" becomes "s-1", "x".
    EXPECT_EQ(m_dir.Read("report.txt"), Wd("two.xls") + "\r\n");
    EXPECT_EQ(m_dir.Read("two_.xls"), "s-1\tx\r\ns-2\tx\r\n");
}

TEST_F(ToolsMenuTest, AToolFailingInsideIsOneMessageAndTheWindowStays)
{
    class CThrowingDialog : public IFileDialogUi {
    public:
        bool ChooseFilesToOpen(const std::string&, std::vector<std::string>&) override
        {
            // Thrown from inside the chooser, in the middle of the tool's run, so it has to pass
            // through the tool to reach the command's handler.
            throw std::runtime_error("the disk went away");
        }
    } throwing;
    {
        // Takes the place of the fixture's scripted chooser for this one command; the block ends
        // it before the checks.
        CScopedFileDialogUi scope(throwing);
        m_frame->ExecuteCommand(cmdSplitFiles);
    }
    EXPECT_EQ(m_ui.m_shown, Texts{"\"Split Files...\" failed: the disk went away\nThe server "
                                  "goes on."});
    EXPECT_TRUE(m_frame->isVisible());
    // A further command that opens its window shows that the frame still works, and the count of
    // one that the failed tool left no window behind.
    m_frame->ExecuteCommand(cmdNewTreatment);
    EXPECT_EQ(m_frame->GetChildWindows().size(), 1u);
}

// A session data file cut into its tables from the menu, then a table joined with the
// questionnaires file that the first step wrote beside it.
TEST_F(ToolsMenuTest, SeparatedTablesAreJoinedWithTheirQuestionnaires)
{
    // The directory has to exist before the session file is written into it.
    MakeDir("data");
    // Each line starts with the session and a treatment number. A table opens with a line of its
    // column names, and "<<  end" closes each treatment. Treatment 1 holds the subjects, treatment
    // 2 the questionnaire answers.
    m_dir.Write(
        "data/" + std::string(kSession) + ".xls",
        std::string(kSession) + "\t1\tsubjects\tPeriod\tSubject\tClientNumber\tProfit\t\r\n" +
            kSession + "\t1\tsubjects\t1\t1\t2\t5\t\r\n" + kSession +
            "\t1\tsubjects\t1\t2\t1\t7\t\r\n" + kSession + "\t1\t<<  end\t\r\n" + kSession +
            "\t2\tQ.quest\tClientNumber\tage\t\r\n" + kSession + "\t2\tQ.quest\t1\t33\t\r\n" +
            kSession + "\t2\tQ.quest\t2\t44\t\r\n" + kSession + "\t2\t<<  end\t\r\n");
    m_files.m_open = {Wd("data/" + std::string(kSession) + ".xls")};
    m_frame->ExecuteCommand(cmdSeparateTables);
    // The name is put together from the session, the treatment number 1 and the table's name.
    const std::string subjects = Wd("data/" + std::string(kSession) + "_1_subjects.xls");
    ASSERT_TRUE(std::filesystem::exists(subjects));
    ASSERT_TRUE(
        std::filesystem::exists(Wd("data/" + std::string(kSession) + "_questionnaires.xls")));

    // Only the subjects table is chosen; the tool finds the questionnaires file beside it without
    // asking.
    m_files.m_open = {subjects};
    m_frame->ExecuteCommand(cmdJoinQuestionnairesFile);
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(m_ui.m_shown.empty()) << m_ui.m_shown.front();
    EXPECT_TRUE(m_ui.m_asked.empty());
    const std::string s = kSession;
    // Rows are matched by ClientNumber, not by position: subject 1 has client 2 and gets age 44,
    // subject 2 has client 1 and gets 33. The answers stand in the opposite order in the session
    // file.
    EXPECT_EQ(m_dir.Read("data/" + s + "_1_subjects+Q.xls"),
              "SessionID\tTreatmentNumber\tTable\tPeriod\tSubject\tClientNumber\tProfit\t" + s +
                  "\tClientNumber\tage\t\r\n" + s + "\t1\tsubjects\t1\t1\t2\t5\t" + s +
                  "\t2\t44\t\r\n" + s + "\t1\tsubjects\t1\t2\t1\t7\t" + s + "\t1\t33\t\r\n");
}

}  // namespace
