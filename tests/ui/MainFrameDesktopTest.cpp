// The main window as a user of a desktop program meets it, over a session that listens on a
// loopback port, under the offscreen platform: the bars hidden at the start with the port in
// the status bar whatever a menu did to it, the program's icon, sizes and places kept from one
// run to the next, new windows that cascade, the /TREATMENT treatment opened and started, and
// the order of the questions when the experimenter quits.

#include "LoopbackFrameFixture.h"

#include "app/CommandTestSupport.h"
#include "platform/Format.h"
#include "session/documents/ServerDoc.h"
#include "session/events/SrvrGEHandler.h"
#include "ui/ProgramIcons.h"
#include "ui/QtText.h"
#include "ui/WindowsMain.h"

#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>

#include <filesystem>
#include <fstream>

namespace {

class MainFrameDesktopTest : public CLoopbackFrameTest {
protected:
    MainFrameDesktopTest() { m_runStartUp = true; }

    QToolBar* ToolBar() const { return m_frame->findChild<QToolBar*>(QStringLiteral("Toolbar")); }
    QLabel* SessionText() const
    {
        return m_frame->findChild<QLabel*>(QStringLiteral("SessionText"));
    }
    QMenu* TopMenu(const QString& title) const
    {
        for (QAction* action : m_frame->menuBar()->actions())
            if (action->menu() && action->text() == title)
                return action->menu();
        return nullptr;
    }
    // The picture an icon shows at 32 pixels.
    static QImage Picture(const QIcon& icon) { return icon.pixmap(32, 32).toImage(); }
    // The size of the session data file (0 while it does not exist).
    uintmax_t SessionDataSize() const
    {
        std::error_code error;
        const uintmax_t size =
            std::filesystem::file_size(m_app->GetFiles().GetSessionDataFilePath(), error);
        return error ? 0 : size;
    }

    CScriptedCommandDialog m_files;
    CScopedFileDialogUi m_scopedFiles{m_files};
};

}  // namespace

TEST_F(MainFrameDesktopTest, TheBarsStartHiddenAndTheStatusBarKeepsThePortWhateverAMenuShows)
{
    ASSERT_NE(ToolBar(), nullptr);
    EXPECT_TRUE(ToolBar()->isHidden());
    EXPECT_TRUE(m_frame->statusBar()->isHidden());
    EXPECT_FALSE(m_frame->FindActions(cmdViewToolbar)[0]->isChecked());
    EXPECT_FALSE(m_frame->FindActions(cmdViewStatusBar)[0]->isChecked());

    m_frame->ExecuteCommand(cmdViewStatusBar);
    m_frame->ExecuteCommand(cmdViewToolbar);
    EXPECT_TRUE(m_frame->statusBar()->isVisible());
    EXPECT_TRUE(ToolBar()->isVisible());
    EXPECT_TRUE(m_frame->FindActions(cmdViewStatusBar)[0]->isChecked());
    const QString session =
        ToQString(StrFormat("Session %s. Listening for clients on port %d", kSession, int(Port())));
    ASSERT_NE(SessionText(), nullptr);
    EXPECT_EQ(SessionText()->text(), session);
    EXPECT_TRUE(SessionText()->isVisible());

    // A menu opens, an entry is hovered (its tip, empty, goes to the status bar), the menu
    // closes: the port is still there, and so is the idle text.
    QMenu* view = TopMenu(QStringLiteral("&View"));
    ASSERT_NE(view, nullptr);
    view->popup(m_frame->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    view->setActiveAction(m_frame->FindActions(cmdViewToolbar)[0]);
    QTest::qWait(10);
    view->close();
    QStatusTipEvent tip(QStringLiteral("a tip of some entry"));
    QApplication::sendEvent(m_frame.get(), &tip);
    EXPECT_EQ(SessionText()->text(), session);
    EXPECT_TRUE(SessionText()->isVisible());
    QStatusTipEvent noTip{QString()};
    QApplication::sendEvent(m_frame.get(), &noTip);
    EXPECT_EQ(m_frame->statusBar()->currentMessage(), QStringLiteral("Ready"));
    EXPECT_TRUE(SessionText()->isVisible());

    // Every toolbar button has its picture.
    for (QAction* action : ToolBar()->actions())
        if (!action->isSeparator()) {
            EXPECT_FALSE(action->icon().isNull()) << FromQString(action->text());
        }
}

TEST_F(MainFrameDesktopTest, TheMainWindowAndEveryDocumentWindowShowTheProgramsIcon)
{
    const QImage icon = Picture(GetProgramIcon());
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(Picture(m_frame->windowIcon()), icon);
    m_frame->ExecuteCommand(cmdNewTreatment);
    m_frame->ExecuteCommand(cmdNewQuestionnaire);
    m_frame->ExecuteCommand(cmdConnectionMonitor);
    m_frame->ExecuteCommand(cmdClientsTable);
    ASSERT_EQ(m_frame->GetChildWindows().size(), 4u);
    for (EEXWEMDIChildWindow* child : m_frame->GetChildWindows())
        EXPECT_EQ(Picture(child->windowIcon()), icon) << FromQString(child->windowTitle());
}

TEST_F(MainFrameDesktopTest, SizesAndPlacesAreKeptFromOneRunToTheNext)
{
    m_frame->setGeometry(40, 50, 1000, 700);
    m_frame->ExecuteCommand(cmdNewTreatment);
    ASSERT_EQ(m_frame->GetChildWindows().size(), 1u);
    m_frame->GetChildWindows()[0]->resize(610, 430);
    m_frame->ExecuteCommand(cmdNewQuestionnaire);
    m_frame->GetChildWindows()[1]->resize(450, 330);
    m_frame->close();
    ASSERT_FALSE(m_frame->isVisible());
    m_frame.reset();

    // The next run: the main window where it was, each kind of document window at its size.
    m_frame = std::make_unique<CMainFrame>(*m_app);
    m_frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    EXPECT_EQ(m_frame->size(), QSize(1000, 700));
    m_frame->ExecuteCommand(cmdNewTreatment);
    m_frame->ExecuteCommand(cmdNewQuestionnaire);
    ASSERT_EQ(m_frame->GetChildWindows().size(), 2u);
    EXPECT_EQ(m_frame->GetChildWindows()[0]->size(), QSize(610, 430));
    EXPECT_EQ(m_frame->GetChildWindows()[1]->size(), QSize(450, 330));
}

TEST_F(MainFrameDesktopTest, NewWindowsCascadeInsideTheWindowArea)
{
    m_frame->resize(1000, 700);
    QTest::qWait(10);
    const QRect area = m_frame->GetMdiArea()->viewport()->rect();
    for (int i = 0; i < 3; ++i)
        m_frame->ExecuteCommand(cmdNewTreatment);
    const std::vector<EEXWEMDIChildWindow*> windows = m_frame->GetChildWindows();
    ASSERT_EQ(windows.size(), 3u);
    const int step = windows[1]->x();
    EXPECT_GT(step, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(windows[size_t(i)]->pos(), QPoint(i * step, i * step)) << i;
        EXPECT_TRUE(area.contains(windows[size_t(i)]->geometry())) << i;
    }
    // However many there are, each opens whole inside the area.
    for (int i = 0; i < 20; ++i)
        m_frame->ExecuteCommand(cmdNewQuestionnaire);
    for (EEXWEMDIChildWindow* window : m_frame->GetChildWindows())
        EXPECT_TRUE(area.contains(window->geometry())) << FromQString(window->windowTitle());
}

TEST_F(MainFrameDesktopTest, QuittingAppendsTheTablesThenAsksAboutTheSessionThenAboutDocuments)
{
    // Two clients play the ultimatum game; a new treatment is modified.
    CLongArray list;
    ConnectPlayers(2, list);
    Matcher().MarkSelected(list);
    EEXImportFile file(VX_SOURCE_DIR "/examples/ultimatum.txt");
    auto game = std::make_unique<CGame>();
    ASSERT_TRUE(game->ImportText(file));
    m_app->GetSession().StartAdoptedHandler(std::move(game), list);
    ASSERT_EQ(m_app->GetSession().GetClientMatcher().AllPlayersReady(), 0);
    m_frame->ExecuteCommand(cmdNewTreatment);
    m_frame->GetDocuments().GetDocuments()[0]->GetTreatment()->SetModifiedFlag(true);
    bool quit = false;
    m_frame->m_onQuit = [&quit] { quit = true; };

    // "NO, continue session": the documents are not asked about, the tables went to the
    // session data file all the same.
    const uintmax_t before = SessionDataSize();
    m_ui.QueueAnswer(false);
    m_frame->close();
    EXPECT_FALSE(quit);
    EXPECT_EQ(m_ui.m_asked, std::vector<std::string>{CSrvrApp::kStillRunningQuestion});
    const uintmax_t afterCancel = SessionDataSize();
    EXPECT_GT(afterCancel, before);

    // "YES, quit", then the document: "No".
    m_ui.QueueAnswer(true);
    m_ui.QueueAnswer(false);
    m_frame->close();
    EXPECT_TRUE(quit);
    EXPECT_EQ(m_ui.m_asked, (std::vector<std::string>{CSrvrApp::kStillRunningQuestion,
                                                      CSrvrApp::kStillRunningQuestion,
                                                      "Save changes to Treatment1?"}));
    EXPECT_GT(SessionDataSize(), afterCancel);
}

namespace {

// The program started with /TREATMENT (and a document behind the options), with windows.
class WindowedStartTest : public MainFrameDesktopTest {
protected:
    void Start(const std::string& treatment)
    {
        m_startUpArguments = {"/TREATMENTDIR", VX_SOURCE_DIR "/examples", "/TREATMENT", treatment,
                              VX_SOURCE_DIR "/examples/welcome.vxt"};
        MainFrameDesktopTest::SetUp();
        OpenStartDocuments(*m_app, *m_frame);
        // The start's own steps run on the session's loop.
        m_loop.RunPending();
    }
    void SetUp() override {}
    // The open document of that title.
    COpenDocument* Document(const std::string& title) const
    {
        for (const auto& document : m_frame->GetDocuments().GetDocuments())
            if (document->GetTitle() == title)
                return document.get();
        return nullptr;
    }
};

}  // namespace

TEST_F(WindowedStartTest, TheTreatmentOfTheCommandLineIsOpenedAndStarted)
{
    // The launcher needs no subjects: it starts at once, as it does without windows.
    Start("launcher.txt");
    ASSERT_NE(Document("welcome.vxt"), nullptr) << "the document behind the options is opened";
    ASSERT_EQ(m_frame->GetDocuments().GetDocuments().size(), 2u);
    // The launcher ran as treatment 1 (its programs launch the others as clients come); the
    // other document was not started.
    EXPECT_EQ(m_app->GetSession().GetLastTreatmentNumber(), 1)
        << (m_ui.m_shown.empty() ? "" : m_ui.m_shown.back());
    EXPECT_EQ(m_ui.m_shown.size(), 1u) << "only the command line's own message";
    COpenDocument* launcher = m_frame->GetActiveChild()->GetDocument();
    ASSERT_NE(launcher, nullptr);
    EXPECT_NE(launcher, Document("welcome.vxt"));
}

TEST_F(WindowedStartTest, ATreatmentThatNeedsSubjectsSaysWhyAndStaysOpen)
{
    Start("public-goods.vxt");
    ASSERT_NE(Document("public-goods.vxt"), nullptr);
    EXPECT_EQ(m_app->GetSession().GetLastTreatmentNumber(), 0);
    EXPECT_TRUE(Document("public-goods.vxt")->CanClose());
    // The command line's own message, then the start's.
    ASSERT_GE(m_ui.m_shown.size(), 2u);
    EXPECT_EQ(m_ui.m_shown[0].rfind("Error in commandline in", 0), 0u) << m_ui.m_shown[0];
}
