// The real main window under the offscreen platform: its menus against the command table, the
// menu bar following the active window, Open, Import, the window list and the quit path.

#include "app/AppTestSupport.h"
#include "app/CommandTestSupport.h"
#include "AltKeys.h"
#include "MainFrameFixture.h"
#include "app/SrvrApp.h"
#include "session/documents/ServerDoc.h"
#include "ui/MainFrame.h"
#include "ui/QtDialogs.h"
#include "ui/QtText.h"

#include "TempDir.h"
#include "app/CommandsApplication.h"
#include "core/services/FileDialog.h"

#include "ui/ToolDialogs.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <utility>

namespace {

bool IsDynamic(int id)
{
    return id >= cmdFirstTablesEntry && id < cmdFirstWindowEntry + kMaxDynamicEntries;
}

// Compares a Qt menu with the table's entries: texts, keys, ids, separators and submenus.
void ExpectMenuMatches(const QMenu& menu, const CMenuItem& table, const std::string& path)
{
    std::vector<QAction*> actions;
    for (QAction* action : menu.actions())
        if (!IsDynamic(action->data().toInt()) || action->menu() || action->isSeparator())
            actions.push_back(action);
    std::vector<const CMenuItem*> items;
    for (const CMenuItem& item : table.items)
        if (!IsDynamic(item.id) || item.kind != CMenuItem::itemCommand)
            items.push_back(&item);
    ASSERT_EQ(actions.size(), items.size()) << path;
    for (size_t i = 0; i < items.size(); ++i) {
        const CMenuItem& item = *items[i];
        QAction* action = actions[i];
        const std::string where = path + " > " + item.text;
        switch (item.kind) {
        case CMenuItem::itemSeparator: EXPECT_TRUE(action->isSeparator()) << where; break;
        case CMenuItem::itemSubmenu:
            ASSERT_NE(action->menu(), nullptr) << where;
            EXPECT_EQ(action->text(), ToQString(item.text)) << where;
            ExpectMenuMatches(*action->menu(), item, where);
            break;
        case CMenuItem::itemCommand:
            EXPECT_EQ(action->data().toInt(), item.id) << where;
            EXPECT_EQ(action->text(), ToQString(item.GetLabel())) << where;
            EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(item.GetKey().c_str()),
                                                       QKeySequence::PortableText))
                << where;
            break;
        }
    }
}

void ExpectMenuBarMatches(CMainFrame& frame, EMenuResource resource)
{
    const CMenuItem& bar = GetMenuResource(resource);
    const QList<QAction*> tops = frame.menuBar()->actions();
    ASSERT_EQ(size_t(tops.size()), bar.items.size());
    for (size_t i = 0; i < bar.items.size(); ++i) {
        ASSERT_NE(tops[int(i)]->menu(), nullptr);
        EXPECT_EQ(tops[int(i)]->text(), ToQString(bar.items[i].text));
        ExpectMenuMatches(*tops[int(i)]->menu(), bar.items[i], bar.items[i].text);
    }
}

class MainFrameTest : public CMainFrameTest {
protected:
    void SetUp() override
    {
        CMainFrameTest::SetUp();
        m_frame->m_onQuit = [this] { m_quit = true; };
    }
    // Lets queued closes and activations happen.
    static void Settle() { QTest::qWait(20); }

    CScriptedCommandDialog m_dialog;
    CScopedFileDialogUi m_scopedDialog{m_dialog};
    bool m_quit = false;
};

}  // namespace

TEST_F(MainFrameTest, MenusFollowTheActiveWindowAndMatchTheCommandTable)
{
    EXPECT_EQ(m_frame->GetShownMenu(), menuNoDocument);
    ExpectMenuBarMatches(*m_frame, menuNoDocument);
    // Run > all Tables holds the placeholder before any rebuild.
    ASSERT_EQ(m_frame->FindActions(cmdFirstTablesEntry).size(), 1u);
    EXPECT_EQ(m_frame->FindActions(cmdFirstTablesEntry)[0]->text(), QStringLiteral("table"));
    EXPECT_FALSE(m_frame->FindActions(cmdFirstTablesEntry)[0]->isEnabled());

    m_frame->ExecuteCommand(cmdNewTreatment);
    EXPECT_EQ(m_frame->GetShownMenu(), menuStageTree);
    ExpectMenuBarMatches(*m_frame, menuStageTree);
    EXPECT_EQ(WindowEntries(*m_frame), std::vector<std::string>{"Treatment1"});
    // The rebuild on activation lists the session-level tables.
    ASSERT_EQ(m_frame->FindActions(cmdFirstTablesEntry).size(), 1u);
    EXPECT_EQ(m_frame->FindActions(cmdFirstTablesEntry)[0]->text(), QStringLiteral("treatments"));

    m_frame->ExecuteCommand(cmdNewQuestionnaire);
    EXPECT_EQ(m_frame->GetShownMenu(), menuQuestionnaire);
    ExpectMenuBarMatches(*m_frame, menuQuestionnaire);
    EXPECT_EQ(WindowEntries(*m_frame), (std::vector<std::string>{"Treatment1", "Questionnaire1"}));

    // Commands of the document are enabled, those of windows still to come are not.
    EXPECT_TRUE(m_frame->FindActions(cmdFileSave)[0]->isEnabled());
    EXPECT_TRUE(m_frame->FindActions(cmdCheck)[0]->isEnabled());
    EXPECT_TRUE(m_frame->FindActions(cmdRestoreSession)[0]->isEnabled());
    EXPECT_TRUE(m_frame->FindActions(cmdSeparateTables)[0]->isEnabled());
    EXPECT_FALSE(m_frame->FindActions(cmdFilePrint)[0]->isEnabled());
    EXPECT_TRUE(m_frame->FindActions(32868)[0]->isChecked());  // Deutsch, the default

    // Language > English: the check mark moves in whatever menu is shown.
    m_frame->ExecuteCommand(32867);
    EXPECT_TRUE(m_frame->FindActions(32867)[0]->isChecked());
    EXPECT_FALSE(m_frame->FindActions(32868)[0]->isChecked());

    // Both windows close: the menu of no document comes back.
    m_frame->ExecuteCommand(cmdFileClose);
    Settle();
    m_frame->ExecuteCommand(cmdFileClose);
    Settle();
    EXPECT_TRUE(m_frame->GetChildWindows().empty());
    EXPECT_EQ(m_frame->GetShownMenu(), menuNoDocument);
    EXPECT_TRUE(WindowEntries(*m_frame).empty());
}

TEST_F(MainFrameTest, ControlNCreatesATreatment)
{
    QApplication::setActiveWindow(m_frame.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    QTest::keyClick(m_frame.get(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(m_frame->GetChildWindows().size(), 1u);
    EXPECT_EQ(m_frame->GetShownMenu(), menuStageTree);
}

TEST_F(MainFrameTest, ImportOfACapitalTreatmentIsRefused)
{
    const std::string path = Wd("capital.txt");
    std::ofstream(path, std::ios::binary) << "Treatment {\r\n}\r\n";
    m_dialog.m_one = path;
    m_frame->ExecuteCommand(cmdImport);
    EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{"Importfiles must start with either "
                                                     "\"treatment\" or \"questionnaires\"."});
    EXPECT_TRUE(m_frame->GetChildWindows().empty());
}

TEST_F(MainFrameTest, OpenOfTwoFilesOneMissingShowsFileNotFound)
{
    WriteEmptyTreatment(Wd("pd.vxt"));
    m_dialog.m_open = {Wd("gone.vxt"), Wd("pd.vxt")};
    m_frame->ExecuteCommand(cmdFileOpen);
    ASSERT_EQ(m_ui.m_shown.size(), 1u);
    EXPECT_EQ(m_ui.m_shown[0].rfind("File not found", 0), 0u) << m_ui.m_shown[0];
    ASSERT_EQ(m_frame->GetChildWindows().size(), 1u);
    EXPECT_EQ(m_frame->GetChildWindows()[0]->windowTitle(), QStringLiteral("pd.vxt[*]"));
    EXPECT_FALSE(m_frame->GetChildWindows()[0]->isWindowModified());
    // A change shows the modified mark in the window's title.
    m_frame->GetChildWindows()[0]->GetDocument()->GetTreatment()->SetModifiedFlag(true);
    m_frame->UpdateCommandStates();
    EXPECT_TRUE(m_frame->GetChildWindows()[0]->isWindowModified());
    // The recent file stands in File and opens the same document again (activated).
    m_frame->ExecuteCommand(cmdFileMru1);
    EXPECT_EQ(m_frame->GetChildWindows().size(), 1u);
    ASSERT_EQ(m_frame->FindActions(cmdFileMru1).size(), 1u);
    EXPECT_TRUE(m_frame->FindActions(cmdFileMru1)[0]->text().endsWith(QStringLiteral("pd.vxt")));
}

namespace {

// A drag from a file manager, whose data is a list of URIs ("text/uri-list", each line a URI
// ending with CR LF), entering the widget and dropped on its middle; whether the drag was
// taken when it entered and whether the drop was.
std::pair<bool, bool> DropUris(QWidget* target, const std::vector<std::string>& uris)
{
    QMimeData mime;
    QByteArray list;
    for (const std::string& uri : uris)
        list += QByteArray::fromStdString(uri) + "\r\n";
    mime.setData(QStringLiteral("text/uri-list"), list);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    return {enter.isAccepted(), drop.isAccepted()};
}

std::string FileUri(const std::string& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path)).toString().toStdString();
}

}  // namespace

// Documents dragged from a file manager onto the main window open as File > Open opens them:
// several at once, onto the window area or onto a document's window, a missing file with Open's
// message; a drag of no local file is refused.
TEST_F(MainFrameTest, DocumentsDroppedOnTheWindowOpenAsFileOpenOpensThem)
{
    WriteEmptyTreatment(Wd("first.vxt"));
    WriteEmptyTreatment(Wd("second.vxt"));
    WriteEmptyTreatment(Wd("third.vxt"));
    EXPECT_EQ(DropUris(m_frame->GetMdiArea()->viewport(),
                       {FileUri(Wd("first.vxt")), FileUri(Wd("second.vxt"))}),
              std::make_pair(true, true));
    ASSERT_EQ(m_frame->GetChildWindows().size(), 2u);
    EXPECT_EQ(m_frame->GetChildWindows()[0]->windowTitle(), QStringLiteral("first.vxt[*]"));
    EXPECT_EQ(m_frame->GetChildWindows()[1]->windowTitle(), QStringLiteral("second.vxt[*]"));
    EXPECT_TRUE(m_ui.m_shown.empty());
    // They are recent files, as opened ones are.
    ASSERT_EQ(m_frame->FindActions(cmdFileMru1).size(), 1u);
    EXPECT_TRUE(
        m_frame->FindActions(cmdFileMru1)[0]->text().endsWith(QStringLiteral("second.vxt")));

    // Onto a treatment's tree: a missing file says so, the other one opens; one open already
    // comes to the front.
    QWidget* tree = m_frame->GetChildWindows()[0]->widget();
    if (auto* area = qobject_cast<QAbstractScrollArea*>(tree))
        tree = area->viewport();
    EXPECT_EQ(DropUris(tree, {FileUri(Wd("gone.vxt")), FileUri(Wd("third.vxt")),
                              FileUri(Wd("first.vxt"))}),
              std::make_pair(true, true));
    ASSERT_EQ(m_ui.m_shown.size(), 1u);
    EXPECT_EQ(m_ui.m_shown[0].rfind("File not found", 0), 0u) << m_ui.m_shown[0];
    ASSERT_EQ(m_frame->GetChildWindows().size(), 3u);
    EXPECT_EQ(m_frame->GetActiveChild()->windowTitle(), QStringLiteral("first.vxt[*]"));

    // A drag of no local file is not taken.
    EXPECT_EQ(DropUris(m_frame->GetMdiArea()->viewport(), {"http://example.org/x.vxt"}),
              std::make_pair(false, false));
    EXPECT_EQ(m_frame->GetChildWindows().size(), 3u);
}

// A check that finds no errors says so in the status bar, which shows itself for it.
TEST_F(MainFrameTest, ACheckThatFindsNoErrorsSaysSoInTheStatusBar)
{
    m_frame->ExecuteCommand(cmdNewTreatment);
    ASSERT_FALSE(m_frame->statusBar()->isVisible()) << "hidden at the start";
    m_frame->ExecuteCommand(cmdCheck);
    EXPECT_TRUE(m_ui.m_shown.empty());
    EXPECT_TRUE(m_frame->statusBar()->isVisible());
    EXPECT_EQ(FromQString(m_frame->statusBar()->currentMessage()),
              "Treatment1: the check found no errors.");
    // A check that finds an error shows it, and the status bar says nothing of it.
    m_frame->ExecuteCommand(cmdNewQuestionnaire);
    m_frame->ExecuteCommand(cmdCheck);
    EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{"There must be at least one question form."});
    EXPECT_EQ(FromQString(m_frame->statusBar()->currentMessage()),
              "Treatment1: the check found no errors.");
    // A questionnaire without errors.
    ASSERT_NE(m_frame->GetDocuments().OpenDocumentFile(VX_SOURCE_DIR "/examples/payment.vxq"),
              nullptr);
    m_frame->ExecuteCommand(cmdCheck);
    EXPECT_EQ(FromQString(m_frame->statusBar()->currentMessage()),
              "payment.vxq: the check found no errors.");
}

TEST_F(MainFrameTest, TheWindowListNeverActivatesAClosedWindow)
{
    m_frame->ExecuteCommand(cmdNewTreatment);
    m_frame->ExecuteCommand(cmdNewTreatment);
    EXPECT_EQ(WindowEntries(*m_frame), (std::vector<std::string>{"Treatment1", "Treatment2"}));
    // The experimenter closes the first window with its close button.
    m_frame->GetChildWindows()[0]->close();
    Settle();
    ASSERT_EQ(m_frame->GetChildWindows().size(), 1u);
    EXPECT_EQ(WindowEntries(*m_frame), std::vector<std::string>{"Treatment2"});
    // An entry remembered from before names a window that is gone: nothing happens.
    EXPECT_FALSE(m_frame->ActivateWindow(1));
    EXPECT_TRUE(m_frame->ActivateWindow(2));
}

TEST_F(MainFrameTest, QuitAsksTheSaveQuestionOfAModifiedDocument)
{
    m_frame->ExecuteCommand(cmdNewTreatment);
    m_frame->GetDocuments().GetDocuments()[0]->GetTreatment()->SetModifiedFlag(true);
    // No: nothing is saved and the frame closes.
    m_ui.QueueAnswer(false);
    m_frame->ExecuteCommand(cmdFileQuit);
    EXPECT_EQ(m_ui.m_asked, std::vector<std::string>{"Save changes to Treatment1?"});
    EXPECT_TRUE(m_quit);
}

TEST_F(MainFrameTest, AFailingCommandIsShownAndTheFrameGoesOn)
{
    m_frame->GetAppCommands().OnCommand(cmdFixFile, [] { throw std::runtime_error("no file"); });
    m_frame->ExecuteCommand(cmdFixFile);
    EXPECT_EQ(m_ui.m_shown,
              std::vector<std::string>{"\"Fix File...\" failed: no file\nThe server goes on."});
    m_frame->ExecuteCommand(cmdNewTreatment);
    EXPECT_EQ(m_frame->GetChildWindows().size(), 1u);
}

TEST(QtDialogs, FileFiltersBecomeQtNameFilters)
{
    EXPECT_EQ(ConvertFileFilter("(*.vxt;*.vxq)|*.vxt; *.vxq||"), "(*.vxt;*.vxq) (*.vxt *.vxq)");
    EXPECT_EQ(ConvertFileFilter("Tables|*.xls|All|*.*||"), "Tables (*.xls);;All (*.*)");
    EXPECT_EQ(ConvertFileFilter(""), "");
}

TEST(QtText, TextsAreWindows1252AndPathsStayBytes)
{
    EXPECT_EQ(ToQString("Espa\xF1ol \x80"), QString::fromUtf8("Espa\xC3\xB1ol \xE2\x82\xAC"));
    EXPECT_EQ(FromQString(QString::fromUtf8("T\xC3\xBCrk\xC3\xA7"
                                            "e")),
              "T\xFCrk\xE7"
              "e");
    const std::string utf8Path = "/tmp/caf\xC3\xA9.vxt";
    EXPECT_EQ(PathFromQString(PathToQString(utf8Path)), utf8Path);
}

TEST_F(MainFrameTest, EveryFileDialogHasItsTitleAndFileTypes)
{
    // The command, the document it runs on (none, a treatment, a questionnaire), what the
    // dialog is asked (its proposed name) and how it looks ("<title>|<file types>").
    struct CCase {
        int command;
        int document;
        std::string asked;
        std::string look;
    };
    const std::string texts = "Texts|*.txt||";
    const CCase cases[] = {
        {cmdFileOpen, 0, "open (*.vxt;*.vxq)|*.vxt; *.vxq||",
         std::string("Open|") + CAppCommands::kOpenFileTypes},
        {cmdImport, 0, "one .txt *.txt", std::string("Import|") + CAppCommands::kTextFileTypes},
        {cmdFileSaveAs, cmdNewTreatment, "save .vxt Treatment1.vxt", "Save As|Treatments|*.vxt||"},
        {cmdFileSaveAs, cmdNewQuestionnaire, "save .vxq Questionnaire1.vxq",
         "Save As|Questionnaires|*.vxq||"},
        {cmdExportTreatment, cmdNewTreatment, "save .txt export.txt", "Export Treatment|" + texts},
        {cmdExportQuestionnaire, cmdNewQuestionnaire, "save .txt export.txt",
         "Export Questionnaire|" + texts},
        {cmdExportGamesafe, 0, "one .gsf *.gsf", "Export Gamesafe|Session logs|*.gsf||"},
        // Restore Session starts in the folder of the session's own information file.
        {cmdRestoreSession, 0,
         "one .txt " + m_app->GetSettings().dirs.tempDir + "/*_sessioninfo.txt",
         "Restore Session|Session information|*_sessioninfo.txt|All files|*||"},
        {cmdFixFile, 0, "open ", std::string("Fix File|") + kToolFileTypes},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.look);
        if (c.document != 0)
            m_frame->ExecuteCommand(c.document);
        m_dialog.m_asked.clear();
        m_dialog.m_looks.clear();
        m_frame->ExecuteCommand(c.command);
        ASSERT_FALSE(m_dialog.m_asked.empty());
        EXPECT_EQ(m_dialog.m_asked[0], c.asked);
        EXPECT_EQ(m_dialog.m_looks[0], c.look);
        // Outside the command, dialogs have no look of their own.
        EXPECT_EQ(GetFileDialogLook().title, "");
    }
}

TEST(QtDialogs, TheButtonsOfAQuestionHaveAltKeys)
{
    const std::pair<QStringList, QStringList> cases[] = {
        {{"Quit anyway", "Continue session"}, {"&Quit anyway", "&Continue session"}},
        {{"Yes", "No"}, {"&Yes", "&No"}},
        {{"Cancel", "Continue"}, {"&Cancel", "C&ontinue"}},
        {{"Fi&ll", "Fine"}, {"Fi&ll", "&Fine"}},
        {{"yes", "Yes"}, {"&yes", "Y&es"}},
        {{"...", "No"}, {"...", "&No"}},
        {{"P&&L", "&& more"}, {"&P&&L", "&& &more"}},
        // A caption whose only letter an earlier one took gets it, the earlier one another;
        // with more captions than letters the earlier ones have keys.
        {{"Ab", "A", "B"}, {"A&b", "&A", "B"}},
        {{"top", "left", "to"}, {"&top", "&left", "t&o"}},
        {{"Left", "Right", "Lr", "Rl"}, {"L&eft", "R&ight", "&Lr", "&Rl"}},
    };
    for (const auto& [captions, keyed] : cases) {
        EXPECT_EQ(WithAltKeys(captions), keyed) << captions.join(QLatin1Char('|')).toStdString();
        for (qsizetype i = 0; i < keyed.size(); ++i)
            EXPECT_EQ(WithoutAltKey(keyed[i]), WithoutAltKey(captions[i]));
    }
    EXPECT_EQ(WithAltKeys({"Order", "Cost"}, "oc"), (QStringList{"O&rder", "Co&st"}));
    EXPECT_EQ(WithoutAltKey("&P&&L"), "P&L");
}

TEST(QtDialogs, AMessageCarriesTheIconOfWhatItSays)
{
    const std::pair<const char*, EMessageIcon> cases[] = {
        {"File not found", EMessageIcon::Error},
        {"Error in commandline. Unknown option \"X\"", EMessageIcon::Error},
        {"Table \"a\" already exists.", EMessageIcon::Error},
        {"The file x can not be created (disk full). The session goes on.", EMessageIcon::Error},
        {"\"Fix File...\" failed: no file\nThe server goes on.", EMessageIcon::Error},
        {"A treatment can contain at most 257 stages.", EMessageIcon::Error},
        {"WARNING: Your groupsize is 1. No matching is done.", EMessageIcon::Warning},
        {"\"Treatment1\" is not saved: without a file dialog no name can be chosen for it.",
         EMessageIcon::Warning},
        {"Table is empty", EMessageIcon::Warning},
        {"Please add some input files", EMessageIcon::Warning},
        {"All files OK", EMessageIcon::Information},
        {"Session table has been renamed into clients.", EMessageIcon::Information},
    };
    for (const auto& [text, icon] : cases)
        EXPECT_EQ(ClassifyMessage(text), icon) << text;
}

namespace {

// What a file dialog of the window layer showed; the dialog then chooses the file (or cancels
// when there is none).
struct CShownFileDialog {
    QString title;
    QStringList filters;
    QString folder;
    QString name;
};

CShownFileDialog RunFileDialog(const std::function<void()>& open, const QString& choose)
{
    CShownFileDialog shown;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown.title = dialog->windowTitle();
        shown.filters = dialog->nameFilters();
        shown.folder = dialog->directory().absolutePath();
        shown.name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        if (choose.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(choose);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    open();
    return shown;
}

}  // namespace

TEST(QtDialogs, FileDialogsShowTheirLookAndStartInTheLastFolder)
{
    QSettings().clear();
    CTempDir dir;
    std::filesystem::create_directories(dir.Path("docs"));
    CQtFileDialogUi ui;
    const QString folder = PathToQString(dir.Path(""));

    // Save As of a treatment with a file name: its folder; the folder chosen is the last one.
    std::string path = dir.Path("docs/pd.vxt");
    CShownFileDialog shown;
    {
        const CFileDialogLookScope look({"Save As", "Treatments|*.vxt||"});
        shown = RunFileDialog([&] { EXPECT_TRUE(ui.ChooseFileToSave(".vxt", path)); },
                              PathToQString(dir.Path("new.vxt")));
    }
    EXPECT_EQ(shown.title, QStringLiteral("Save As"));
    EXPECT_EQ(shown.filters, QStringList{QStringLiteral("Treatments (*.vxt)")});
    EXPECT_EQ(shown.folder, PathToQString(dir.Path("docs")));
    EXPECT_EQ(shown.name, QStringLiteral("pd.vxt"));
    EXPECT_EQ(path, dir.Path("new.vxt"));

    // A proposed name without a folder starts in the last folder.
    path = "export.txt";
    shown = RunFileDialog([&] { EXPECT_FALSE(ui.ChooseFileToSave(".txt", path)); }, {});
    EXPECT_EQ(shown.title, QStringLiteral("Varnex"));
    EXPECT_EQ(QDir(shown.folder), QDir(folder));
    EXPECT_EQ(shown.name, QStringLiteral("export.txt"));

    // Open offers the types of its look, the first chosen, in the last folder.
    std::vector<std::string> paths;
    {
        const CFileDialogLookScope look({"Open", CAppCommands::kOpenFileTypes});
        shown = RunFileDialog([&] { EXPECT_FALSE(ui.ChooseFilesToOpen("", paths)); }, {});
    }
    EXPECT_EQ(shown.title, QStringLiteral("Open"));
    EXPECT_EQ(
        shown.filters,
        (QStringList{QStringLiteral("Treatments and questionnaires (*.vxt *.vxq)"),
                     QStringLiteral("Treatments (*.vxt)"), QStringLiteral("Questionnaires (*.vxq)"),
                     QStringLiteral("All files (*)")}));
    EXPECT_EQ(QDir(shown.folder), QDir(folder));

    // Before any dialog of its run has ended in a folder, Open starts in the first folder given
    // (the treatments'), also after an earlier run ended elsewhere; a proposed pattern with a
    // folder starts in that folder.
    CQtFileDialogUi nextRun;
    nextRun.SetFirstFolder(dir.Path("docs"));
    shown = RunFileDialog([&] { EXPECT_FALSE(nextRun.ChooseFilesToOpen("", paths)); }, {});
    EXPECT_EQ(QDir(shown.folder), QDir(PathToQString(dir.Path("docs"))));
    {
        const CFileDialogLookScope look(
            {"Restore Session", "Session information|*_sessioninfo.txt|All files|*||"});
        path = dir.Path("*_sessioninfo.txt");
        shown = RunFileDialog([&] { EXPECT_FALSE(nextRun.ChooseFileToOpen(".txt", path)); }, {});
    }
    EXPECT_EQ(QDir(shown.folder), QDir(folder));
    EXPECT_EQ(shown.filters, (QStringList{QStringLiteral("Session information (*_sessioninfo.txt)"),
                                          QStringLiteral("All files (*)")}));
    QSettings().clear();
}

// The boxes of the message interface have the keys of every dialog: the question for a text
// takes no letter that no control owns into its text, Alt+C cancels and Alt+O takes the text;
// a message's OK has O.
TEST(QtDialogs, TheBoxesHaveTheKeysOfEveryDialog)
{
    CQtMessageUi ui;
    const auto ask = [&ui](Qt::Key closing, std::string& answer) {
        bool checked = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            ExpectOkCancelKeys(*dialog);
            EXPECT_EQ(ExpectUnownedAltKeysTypeNothing(*dialog), 1);
            checked = true;
            QTest::keyClick(QApplication::focusWidget(), closing, Qt::AltModifier);
        });
        const bool ok = ui.AskStringBox("Text to append:", answer);
        EXPECT_TRUE(checked) << "the box opened";
        return ok;
    };
    std::string answer = "proposed";
    EXPECT_FALSE(ask(Qt::Key_C, answer));
    EXPECT_EQ(answer, "proposed");
    EXPECT_TRUE(ask(Qt::Key_O, answer));
    EXPECT_EQ(answer, "proposed");

    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown = true;
        ExpectUnownedAltKeysTypeNothing(*box);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([box] { return !box->isVisible(); })) << "Alt+O is OK";
        box->close();
    });
    ui.ShowMessageBox("The check found no errors.");
    EXPECT_TRUE(shown);
}
