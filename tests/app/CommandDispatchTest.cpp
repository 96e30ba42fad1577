// Routing of commands and the application's commands without windows: who handles a command,
// disabled commands, failures reported once, languages, the dynamic ranges, Open, Import, the
// document manager and Save All Tables.

#include "AppTestSupport.h"
#include "CommandTestSupport.h"
#include "app/CommandDispatch.h"
#include "app/Commands.h"
#include "app/CommandsApplication.h"
#include "app/CommandsDocuments.h"
#include "core/services/UserFeedback.h"
#include "protocol/ProtocolClasses.h"
#include "session/questionnaire/QuesterHandler.h"
#include "session/questionnaire/QuesterTestSupport.h"
#include "session/documents/ServerDoc.h"
#include "session/registry/SessionClasses.h"
#include "treatment/storage/TreatmentClasses.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

// The three targets overlap on purpose: cmdFileSave and cmdCheck each have a handler in the
// document and in the application, so the log in ran tells which of the two was reached. Each case
// asks the route for the command's state first and then executes it, because a disabled command
// must neither run nor fall through to a later target.
TEST(CommandRoute, TheFirstTargetWithAHandlerTakesTheCommand)
{
    // Declared before the targets, whose handlers hold a reference to it.
    std::vector<std::string> ran;
    CCommandTarget document, frame, application;
    document.OnCommand(cmdFileSave, [&] { ran.push_back("document save"); });
    // The second function is the command's update rule. A command registered without one, such as
    // cmdFileSave here, comes out enabled and unchecked.
    document.OnCommand(
        cmdCheck, [&] { ran.push_back("document check"); },
        [](CCommandUi& ui) { ui.enabled = false; });
    frame.OnCommand(
        cmdViewToolbar, [&] { ran.push_back("frame toolbar"); },
        [](CCommandUi& ui) { ui.checked = true; });
    application.OnCommand(cmdFileSave, [&] { ran.push_back("application save"); });
    application.OnCommand(cmdCheck, [&] { ran.push_back("application check"); });
    // Targets are asked in the order of this list, and a null entry is passed over, so a frame
    // without an open document can leave the document's place empty.
    const CCommandRoute route({nullptr, &document, &frame, &application});

    struct CCase {
        int id;
        bool enabled, checked, runs;
        const char* ran;
    };
    const CCase cases[] = {
        {cmdFileSave, true, false, true, "document save"},
        // The document's rule disables it: the application's handler is not asked.
        {cmdCheck, false, false, false, ""},
        {cmdViewToolbar, true, true, true, "frame toolbar"},
        // Nobody handles it: disabled.
        {cmdFilePrint, false, false, false, ""},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.id);
        ran.clear();
        const CCommandUi ui = route.Update(c.id);
        EXPECT_EQ(ui.enabled, c.enabled);
        EXPECT_EQ(ui.checked, c.checked);
        // The return value says whether a handler ran. For cmdCheck it is false although two
        // targets have a handler, since Execute obeys the rule that disables the command.
        EXPECT_EQ(route.Execute(c.id, "x"), c.runs);
        // The ran text of a case that does not run is not compared; such a case expects an empty
        // log.
        EXPECT_EQ(ran, c.runs ? std::vector<std::string>{c.ran} : std::vector<std::string>{});
    }
    // Without a document on the route the application's handler takes it.
    ran.clear();
    // The same cmdCheck that was disabled above now runs: the rule belonged to the document's
    // registration and left the route together with it.
    EXPECT_TRUE(CCommandRoute({nullptr, nullptr, &frame, &application}).Execute(cmdCheck, "x"));
    EXPECT_EQ(ran, std::vector<std::string>{"application check"});
}

// Execute has to stop both kinds of throw, a std::exception with its text and a value of another
// type without one. It turns each into one message and the result false, so the caller goes on.
TEST(CommandRoute, AFailingCommandIsShownOnceNamingItsAction)
{
    CRecordingMessageUi ui;
    // Declared after ui, so it is destroyed while the recorder still exists.
    const CScopedMessageUi scoped(ui);
    CCommandTarget target;
    target.OnCommand(cmdSaveAllTables, [] { throw std::runtime_error("disk full"); });
    target.OnCommand(cmdStopClock, [] { throw 42; });
    const CCommandRoute route({&target});
    EXPECT_FALSE(route.Execute(cmdSaveAllTables, "Save All Tables"));
    // The menu text carries its shortcut after a tab; ActionNameOf cuts it there, so the message
    // names "Stop Clock" without the F12.
    EXPECT_FALSE(route.Execute(cmdStopClock, ActionNameOf("Stop Clock\tF12")));
    EXPECT_EQ(ui.m_shown, (std::vector<std::string>{
                              "\"Save All Tables\" failed: disk full\nThe server goes on.",
                              "\"Stop Clock\" failed for an unknown reason.\n"
                              "The server goes on."}));
    // An action that does not throw counts as success, which is the counterpart of the two false
    // results above.
    EXPECT_TRUE(RunReportingFailure("x", [] {}));
}

namespace {

// The windows of the document manager and the frame of the application's commands, recorded.
class CFakeWindows : public IDocumentWindows, public IAppFrame {
public:
    // Numbers run from 1 and are not reused after a window closes, so a test can name a window by
    // its order of creation: the second document created gets window 2.
    bool CreateDocumentWindow(COpenDocument& document) override
    {
        m_windows.push_back({&document, ++m_number});
        m_log.push_back("create " + document.GetTitle());
        return true;
    }
    void ActivateDocumentWindow(COpenDocument& document) override
    {
        m_log.push_back("activate " + document.GetTitle());
    }
    void DestroyDocumentWindows(COpenDocument& document) override
    {
        // Drops the windows by the document's address, so later questions about one of these
        // numbers find nothing.
        std::erase_if(m_windows, [&](const auto& w) { return w.first == &document; });
        m_log.push_back("destroy " + document.GetTitle());
    }
    CDocumentWindows DescribeDocumentWindows(const COpenDocument& document) override
    {
        // The numbers start as 0, which no window has because numbering begins at 1. A document
        // without a window therefore keeps 0.
        CDocumentWindows windows{document.GetTitle(), 0, 0};
        for (const auto& [doc, number] : m_windows)
            if (doc == &document)
                windows.mainWindow = number;
        return windows;
    }
    // Logs the question before answering, so tests can count how often a document was asked about.
    // The answer is the same for every document until the test changes m_answer.
    ESaveAnswer AskSaveChanges(const std::string& title) override
    {
        m_log.push_back("ask " + title);
        return m_answer;
    }
    // Stands for the user's choice when a new document is made without a type: it picks the
    // questionnaire, which the test of quitting relies on.
    bool ChooseDocumentType(EDocumentType& type) override
    {
        type = documentQuestionnaire;
        return true;
    }
    void DocumentsChanged() override {}
    // A number whose window has been destroyed gives false and leaves no log entry. That is how a
    // test tells a stale menu entry from a working one.
    bool ActivateWindow(int window) override
    {
        for (const auto& [doc, number] : m_windows)
            if (number == window) {
                m_log.push_back("window " + std::to_string(window));
                return true;
            }
        return false;
    }
    void CloseMainWindow() override { m_log.push_back("close main window"); }

    // The document pointers serve for comparison and are not followed, so an entry needs nothing
    // from the document itself.
    std::vector<std::pair<COpenDocument*, int>> m_windows;
    std::vector<std::string> m_log;
    ESaveAnswer m_answer = saveAnswerNo;
    int m_number = 0;
};

// Starts a real application in an empty directory and puts the document manager, the commands and
// a route on top of it, with the fake windows and the scripted dialog in place of the user
// interface. m_route holds the application's commands alone; a test that needs a document's
// commands builds its own route.
class AppCommandsTest : public CAppTest {
protected:
    void SetUp() override
    {
        RegisterProtocolClasses();
        RegisterTreatmentClasses();
        RegisterSessionClasses();
        m_app = MakeApp();
        // If this fails, the test body is skipped but TearDown still runs, with the three pointers
        // below still null. Resetting them there is harmless, and m_app has been set already.
        ASSERT_EQ(m_app->InitInstance({}, kSession, kDate), startUpRunning);
        m_documents = std::make_unique<CDocumentManager>(&m_app->GetDocuments(), m_windows);
        m_commands = std::make_unique<CAppCommands>(*m_app, *m_documents, m_windows);
        m_route = std::make_unique<CCommandRoute>(std::vector<CCommandTarget*>{m_commands.get()});
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the route points at the commands, the commands
        // refer to the manager and the application, and the manager was given the application's
        // document list.
        m_route.reset();
        m_commands.reset();
        m_documents.reset();
        m_app->ExitInstance();
        m_app.reset();
    }
    void WriteText(const std::string& path, const std::string& text)
    {
        // Binary mode keeps the line ends exactly as the test gives them.
        std::ofstream(path, std::ios::binary) << text;
    }

    CFakeWindows m_windows;
    CScriptedCommandDialog m_dialog;
    // Must come after m_dialog, because members are initialised in the order of their declaration
    // and this one installs the dialog.
    CScopedFileDialogUi m_scopedDialog{m_dialog};
    std::unique_ptr<CSrvrApp> m_app;
    std::unique_ptr<CDocumentManager> m_documents;
    std::unique_ptr<CAppCommands> m_commands;
    std::unique_ptr<CCommandRoute> m_route;
};

}  // namespace

TEST_F(AppCommandsTest, CommandsWhoseWindowsComeLaterAreDisabled)
{
    // The casts give both lists the single element type int, which a loop over a braced list
    // needs.
    for (int id : {int(cmdConnectionMonitor), int(cmdTreatmentsTable), int(cmdClientsTable),
                   int(cmdSummaryTable), int(cmdSeparateTables), int(cmdFixFile), int(cmdFilePrint),
                   int(cmdEditUndo), int(cmdHelpIndex), int(cmdSortClients), int(cmdLeaveStage),
                   int(cmdExportTable), int(cmdFirstTablesEntry), int(cmdFirstWindowEntry)})
        EXPECT_FALSE(m_route->Update(id).enabled) << id;
    for (int id : {int(cmdNewTreatment), int(cmdNewQuestionnaire), int(cmdFileOpen), int(cmdImport),
                   int(cmdExportGamesafe), int(cmdFileQuit), int(cmdStopClock),
                   int(cmdRestartClock), int(cmdStopAfterThisPeriod), int(cmdSaveClientOrder),
                   int(cmdSaveAllTables), int(cmdRestoreSession)})
        EXPECT_TRUE(m_route->Update(id).enabled) << id;
    // The recent files' first entry stands for the empty list.
    EXPECT_FALSE(m_route->Update(cmdFileMru1).enabled);
}

TEST_F(AppCommandsTest, LanguageEntriesAreCheckedByTheCurrentLanguage)
{
    // The menu entries' ids. Language 0 belongs to 32867 and language 1 to 32868, as the checks
    // below show from both sides: setting the language moves the mark, and choosing the entry sets
    // the language.
    const int deutsch = 32868, english = 32867;
    m_app->SetLanguage(0);
    EXPECT_TRUE(m_route->Update(english).checked);
    EXPECT_FALSE(m_route->Update(deutsch).checked);
    EXPECT_TRUE(m_route->Execute(deutsch, "Deutsch"));
    EXPECT_EQ(m_app->GetLanguage(), 1);
    // Goes through all the entries, so a second mark left behind on English would be noticed. The
    // current language's entry stays enabled as well.
    for (const CLanguageEntry& entry : GetLanguageEntries()) {
        const CCommandUi ui = m_route->Update(entry.id);
        EXPECT_TRUE(ui.enabled);
        EXPECT_EQ(ui.checked, entry.id == deutsch) << entry.text;
    }
}

TEST_F(AppCommandsTest, StopAndRestartClockActOnlyInTheOppositeState)
{
    // The clock is running, so there is nothing to restart. The command still counts as executed
    // and leaves the clock as it is.
    EXPECT_TRUE(m_route->Execute(cmdRestartClock, "Restart Clock"));
    EXPECT_FALSE(m_app->GetSession().IsClockStopped());
    m_route->Execute(cmdStopClock, "Stop Clock");
    // The repetition matters: a handler that merely switched the state over would set the clock
    // running again here.
    m_route->Execute(cmdStopClock, "Stop Clock");
    EXPECT_TRUE(m_app->GetSession().IsClockStopped());
    m_route->Execute(cmdRestartClock, "Restart Clock");
    EXPECT_FALSE(m_app->GetSession().IsClockStopped());
    // Without a client in a treatment nothing changes.
    EXPECT_TRUE(m_route->Execute(cmdStopAfterThisPeriod, "Stop after this period"));
}

TEST_F(AppCommandsTest, SaveAllTablesTwiceWritesBackupOneBothTimes)
{
    m_route->Execute(cmdSaveAllTables, "Save All Tables");
    m_route->Execute(cmdSaveAllTables, "Save All Tables");
    EXPECT_TRUE(std::filesystem::exists(Wd(std::string(kSession) + "_backup_1.xls")));
    // The number in the name does not count up with each save. The second save uses the same file
    // as the first, and without a question or message to the user.
    EXPECT_FALSE(std::filesystem::exists(Wd(std::string(kSession) + "_backup_2.xls")));
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(AppCommandsTest, OpenOfTwoFilesOneMissingShowsFileNotFoundAndOpensTheOther)
{
    // The upper-case extension is intended: the file must be recognised as a treatment, and its
    // title must keep the spelling of the file name.
    WriteEmptyTreatment(Wd("pd.VXT"));
    // The missing file comes first, so that its failure would be seen to stop the second one if
    // the loop over the chosen files ended early.
    m_dialog.m_open = {Wd("missing.vxt"), Wd("pd.VXT")};
    m_route->Execute(cmdFileOpen, "Open...");
    EXPECT_EQ(m_dialog.m_asked, std::vector<std::string>{"open (*.vxt;*.vxq)|*.vxt; *.vxq||"});
    ASSERT_EQ(m_documents->GetDocuments().size(), 1u);
    EXPECT_EQ(m_documents->GetDocuments()[0]->GetTitle(), "pd.VXT");
    ASSERT_EQ(m_ui.m_shown.size(), 1u);
    // A search limited to position 0 tests that the message begins with these words; the rest of
    // it is left open.
    EXPECT_EQ(m_ui.m_shown[0].rfind("File not found", 0), 0u) << m_ui.m_shown[0];
    // Open again: the open document is activated, not opened twice; the recent files list it.
    m_route->Execute(cmdFileOpen, "Open...");
    EXPECT_EQ(m_documents->GetDocuments().size(), 1u);
    EXPECT_EQ(m_windows.m_log.back(), "activate pd.VXT");
    // One entry after two rounds: the missing file was not added, and opening pd.VXT again did not
    // list it twice.
    EXPECT_EQ(m_documents->GetRecentFiles().GetFiles(), std::vector<std::string>{Wd("pd.VXT")});
    EXPECT_TRUE(m_route->Update(cmdFileMru1).enabled);
}

TEST_F(AppCommandsTest, ImportTakesOnlyTheExactFirstWords)
{
    // The field documents is the number open in total after the case, not the number the case
    // adds. Nothing is closed between the cases, so the expected values run 0, 0, 1, 2 and the
    // order of the cases matters.
    struct CCase {
        const char* text;
        size_t documents;
        std::vector<std::string> shown;
    };
    // The first word must match in case and in number: "Treatment" fails for its capital and
    // "questionnaire" for its missing s.
    const std::vector<CCase> cases = {
        {"Treatment {\r\n}\r\n",
         0,
         {"Importfiles must start with either \"treatment\" or \"questionnaires\"."}},
        {"questionnaire {\r\n}\r\n",
         0,
         {"Importfiles must start with either \"treatment\" or \"questionnaires\"."}},
        {"treatment {\r\n}\r\n", 1, {}},
        {"questionnaires {\r\n}\r\n", 2, {}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.text);
        m_ui.m_shown.clear();
        WriteText(Wd("import.txt"), c.text);
        m_dialog.m_one = Wd("import.txt");
        m_route->Execute(cmdImport, "Import...");
        EXPECT_EQ(m_documents->GetDocuments().size(), c.documents);
        EXPECT_EQ(m_ui.m_shown, c.shown);
    }
    EXPECT_EQ(m_dialog.m_asked.front(), "one .txt *.txt");
    // An imported document is untitled: its name comes from its type and a number, not from
    // import.txt. The questionnaire is the second document and still gets the number 1, so each
    // type counts for itself.
    EXPECT_EQ(m_documents->GetDocuments()[0]->GetTitle(), "Treatment1");
    EXPECT_EQ(m_documents->GetDocuments()[1]->GetTitle(), "Questionnaire1");
}

TEST_F(AppCommandsTest, WindowEntriesResolveTheirWindowWhenChosen)
{
    m_route->Execute(cmdNewTreatment, "New Treatment");
    m_route->Execute(cmdNewQuestionnaire, "New Questionnaire");
    const std::vector<CWindowMenuEntry>& entries = m_commands->RebuildWindowMenu();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "Treatment1");
    EXPECT_EQ(entries[1].text, "Questionnaire1");
    // Entry ids count from 6900 in the order of the menu: 6901 is entries[1], the questionnaire,
    // and 6902 would be a third entry. Choosing 6901 activates window 2 because the questionnaire
    // was the second window created.
    EXPECT_TRUE(m_route->Update(6901).enabled);
    EXPECT_FALSE(m_route->Update(6902).enabled);
    m_route->Execute(6901, "Questionnaire1");
    EXPECT_EQ(m_windows.m_log.back(), "window 2");
    // The questionnaire closes; its old entry activates nothing.
    ASSERT_TRUE(m_documents->CloseDocument(*m_documents->GetDocuments()[1]));
    // Closing has logged the destroyed window. The log is emptied so that the check below sees
    // just the effect of the old entry, which is still there because the menu is not rebuilt.
    m_windows.m_log.clear();
    m_route->Execute(6901, "Questionnaire1");
    EXPECT_TRUE(m_windows.m_log.empty());
}

TEST_F(AppCommandsTest, TablesEntriesNeedTheTableWindows)
{
    const std::vector<CTablesMenuEntry>& entries = m_commands->RebuildTablesMenu();
    // With four entries the ids 6800 to 6803 are in use: 6801 is entries[1], "clients", and 6804
    // lies just past the end.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[1].GetText(), "clients");
    EXPECT_FALSE(m_route->Update(6801).enabled);
    std::vector<std::string> opened;
    // Table entries stay disabled until an opener is set. It receives the table's own number, -2
    // for "clients", rather than the position in the menu.
    m_commands->SetTableWindowOpener([&](int32_t number, const std::string& name) {
        opened.push_back(std::to_string(number) + " " + name);
    });
    EXPECT_TRUE(m_route->Update(6801).enabled);
    EXPECT_FALSE(m_route->Update(6804).enabled);
    m_route->Execute(6801, "clients");
    EXPECT_EQ(opened, std::vector<std::string>{"-2 clients"});
}

TEST_F(AppCommandsTest, QuitAsksForEveryModifiedDocument)
{
    m_route->Execute(cmdNewTreatment, "New Treatment");
    m_route->Execute(cmdFileNew, "New");  // the type is asked: a questionnaire
    ASSERT_EQ(m_documents->GetDocuments().size(), 2u);
    EXPECT_EQ(m_documents->GetDocuments()[1]->GetType(), documentQuestionnaire);
    // Just the treatment is marked as modified, so the questionnaire opened beside it must not
    // lead to a question.
    m_documents->GetDocuments()[0]->GetTreatment()->SetModifiedFlag(true);
    m_windows.m_answer = saveAnswerCancel;
    EXPECT_FALSE(m_commands->CanQuit());
    // Answering No lets the server quit but leaves the document modified, which is why the next
    // call asks again.
    m_windows.m_answer = saveAnswerNo;
    EXPECT_TRUE(m_commands->CanQuit());
    // Yes saves through Save As.
    m_windows.m_answer = saveAnswerYes;
    // The treatment has no file yet, so saving needs a name from the dialog. Its title with the
    // extension added, Treatment1.vxt, is proposed.
    m_dialog.m_save = Wd("saved.vxt");
    EXPECT_TRUE(m_commands->CanQuit());
    EXPECT_TRUE(std::filesystem::exists(Wd("saved.vxt")));
    EXPECT_EQ(m_dialog.m_asked.back(), "save .vxt Treatment1.vxt");
    EXPECT_FALSE(m_documents->GetDocuments()[0]->IsModified());
    // One question for each of the three answers: Cancel, No and Yes.
    EXPECT_EQ(std::count(m_windows.m_log.begin(), m_windows.m_log.end(), "ask Treatment1"), 3);
    m_route->Execute(cmdFileQuit, "Quit");
    EXPECT_EQ(m_windows.m_log.back(), "close main window");
}

TEST_F(AppCommandsTest, EveryAttemptToQuitAppendsTheSessionTablesFirstAlsoACancelledOne)
{
    // The form with an error code does not throw when the file is missing; that counts as size 0,
    // so the first comparison works with or without an existing file.
    const auto dataSize = [this] {
        std::error_code error;
        const uintmax_t size =
            std::filesystem::file_size(m_app->GetFiles().GetSessionDataFilePath(), error);
        return error ? 0 : size;
    };
    m_route->Execute(cmdNewTreatment, "New Treatment");
    m_documents->GetDocuments()[0]->GetTreatment()->SetModifiedFlag(true);
    m_windows.m_answer = saveAnswerCancel;
    const uintmax_t before = dataSize();
    EXPECT_FALSE(m_commands->CanQuit());
    const uintmax_t once = dataSize();
    // The file has grown although the answer was Cancel, so the tables are written before the user
    // is asked. The second attempt adds to them once more instead of replacing them.
    EXPECT_GT(once, before);
    EXPECT_FALSE(m_commands->CanQuit());
    EXPECT_GT(dataSize(), once);
    EXPECT_EQ(std::count(m_windows.m_log.begin(), m_windows.m_log.end(), "ask Treatment1"), 2);
}

TEST_F(AppCommandsTest, WithoutAFileDialogAnUnnamedDocumentIsReportedAndQuittingGoesOn)
{
    SetFileDialogUi(nullptr);
    m_route->Execute(cmdNewTreatment, "New Treatment");
    m_documents->GetDocuments()[0]->GetTreatment()->SetModifiedFlag(true);
    // The recorded answer is still No, so the message below does not depend on the user wanting to
    // save. Quitting goes on because without a dialog there is no way to name the document.
    EXPECT_TRUE(m_commands->CanQuit());
    // Puts the fixture's dialog back before m_scopedDialog is destroyed.
    SetFileDialogUi(&m_dialog);
    EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{"\"Treatment1\" is not saved: without a "
                                                     "file dialog no name can be chosen for it."});
}

// The type depends on the last extension alone, in any mix of case. An extension in the middle of
// the name or in a directory's name does not count, and ".vx" is too short to be one. For unknown
// paths the type in the table is a filler that is not compared.
TEST(DocumentManager, DocumentTypesAndRecentFiles)
{
    struct CCase {
        const char* path;
        bool known;
        EDocumentType type;
    };
    const CCase cases[] = {
        {"/a/pd.vxt", true, documentTreatment},  {"/a/PD.VXT", true, documentTreatment},
        {"q.VxQ", true, documentQuestionnaire},  {"/a/pd.vxt.txt", false, documentTreatment},
        {"/a.vxt/pd", false, documentTreatment}, {".vx", false, documentTreatment}};
    for (const CCase& c : cases) {
        EDocumentType type = documentTreatment;
        EXPECT_EQ(FindDocumentType(c.path, type), c.known) << c.path;
        if (c.known) {
            EXPECT_EQ(type, c.type) << c.path;
        }
    }

    // The list holds ten files, newest first. Of /f0 to /f11 the two oldest drop out, which leaves
    // /f11 in front and /f2 at the end.
    CRecentFiles recent;
    for (int i = 0; i < 12; ++i)
        recent.Add("/f" + std::to_string(i) + ".vxt");
    ASSERT_EQ(recent.GetFiles().size(), 10u);
    EXPECT_EQ(recent.GetFiles().front(), "/f11.vxt");
    EXPECT_EQ(recent.GetFiles().back(), "/f2.vxt");
    // Adding a file that is already listed moves it to the front, so the length stays at ten.
    recent.Add("/f5.vxt");
    EXPECT_EQ(recent.GetFiles().front(), "/f5.vxt");
    EXPECT_EQ(recent.GetFiles().size(), 10u);
    // A list set as a whole keeps its order; the second "/x.vxt" and the empty name are left out.
    recent.SetFiles({"/x.vxt", "/y.vxq", "/x.vxt", ""});
    EXPECT_EQ(recent.GetFiles(), (std::vector<std::string>{"/x.vxt", "/y.vxq"}));
}

TEST_F(AppCommandsTest, StartTreatmentOfAQuestionnaireAsksTheApplicationForClients)
{
    COpenDocument* document = m_documents->NewDocument(documentQuestionnaire);
    ASSERT_NE(document, nullptr);
    // Builds a questionnaire that passes the check made before a start: a form with one question,
    // followed by a closing form. A failed check would end the command before the clients are
    // asked for.
    auto form = Form("About", true);
    form->children.Add(Question("age", questTypeNumber));
    EEXQuester& questionnaire = *document->GetQuestionnaire()->GetQuester();
    questionnaire.GetScreens().Add(std::move(form));
    questionnaire.GetScreens().Add(Form("Thanks", false));
    CDocumentCommands commands(*m_documents, *document);
    // The document's commands come first and the application's second, so that both take part as
    // they would with the document's window in front.
    CCommandRoute route({&commands, m_commands.get()});
    EXPECT_TRUE(route.Update(cmdStartTreatment).enabled);
    route.Execute(cmdStartTreatment, "Start Treatment");
    // The questionnaire passed its check and the application's client selection answered: no
    // client has played a treatment yet, so nothing starts.
    EXPECT_EQ(m_app->GetSession().GetEventHandler().GetHandlerCount(), 0);
    // Exactly one message, and it is the one about the clients: the check itself had nothing to
    // report.
    ASSERT_EQ(m_ui.m_shown.size(), 1u);
    EXPECT_EQ(m_ui.m_shown[0], "You have to start a treatment first.\n\n");
}
