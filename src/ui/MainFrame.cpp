/*
 * Runs the application's main window: it builds menus and bars from command tables, hosts the
 * document windows and carries commands to their targets. A triggered action goes to
 * ExecuteCommand, which sends its id along the route of active view, document, frame and
 * application, then stores the recent files and refreshes the commands' states. Activating a
 * window of another kind swaps the whole menu bar. The document manager calls back to create,
 * retitle and destroy windows; a window's close request goes to the manager first. Command targets
 * of closed documents wait in m_retiredCommands until a later command starts.
 */
#include "ui/MainFrame.h"

#include "app/SrvrApp.h"
#include "core/services/FileDialog.h"
#include "core/messages/Message.h"
#include "platform/Format.h"
#include "session/documents/QuesterDoc.h"
#include "session/documents/ServerDoc.h"
#include "ui/DialogKeys.h"
#include "ui/QtDialogs.h"
#include "ui/QuesterTreeView.h"
#include "ui/QtText.h"
#include "ui/PageSetup.h"
#include "ui/ProgramIcons.h"
#include "ui/ParamTableFrame.h"
#include "ui/TableWindow.h"
#include "editor/QuesterTreeCommands.h"
#include "editor/TreeCommands.h"
#include "ui/ToolCommands.h"
#include "ui/ToolDialogs.h"
#include "ui/TreeView.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPrinter>
#include <QPushButton>
#include <QResizeEvent>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QUrl>

#include <algorithm>

namespace {
// The data file tools, whose file dialogs offer the session's table files first.
bool IsToolCommand(int id)
{
    switch (id) {
    case cmdSeparateTables:
    case cmdJoinQuestionnairesFile:
    case cmdJoinFiles:
    case cmdAppendFiles:
    case cmdSplitFiles:
    case cmdExpandTimefile:
    case cmdFixFile: return true;
    default: return false;
    }
}
// The local files a drag carries, in its order (a file manager sends a list of URIs).
std::vector<std::string> DroppedFiles(const QMimeData* mime)
{
    std::vector<std::string> paths;
    // Links that are not local files are skipped. An empty result makes the drag handlers refuse
    // the drag.
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.push_back(PathFromQString(url.toLocalFile()));
    return paths;
}

}  // namespace

namespace {

constexpr const char* kRecentFilesKey = "RecentFiles";
// The main window's size and place, and the size of the document windows of each kind.
constexpr const char* kMainWindowGeometryKey = "MainWindow/Geometry";
constexpr const char* kWindowSizeKey = "WindowSize/%1";
// The idle text of the status bar's message pane.
constexpr const char* kIdleMessage = "Ready";
// How long a report stands in the message pane.
constexpr int kStatusTextMilliseconds = 15000;

// The key ends in the number of the enum value, so renumbering EMenuResource would hand stored
// sizes to windows of another kind.
QString WindowSizeKey(EMenuResource resource)
{
    return QString::fromLatin1(kWindowSizeKey).arg(int(resource));
}

// The text shown for a recent file: "&1 name".
std::string RecentFileText(int index, const std::string& path)
{
    return StrFormat("&%d %s", index + 1, path.c_str());
}

}  // namespace

// ---- EEXWEMDIChildWindow ----

EEXWEMDIChildWindow::EEXWEMDIChildWindow(COpenDocument& document, EMenuResource resource,
                                         int number)
    : m_document(&document), m_resource(resource), m_number(number)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(GetProgramIcon());
}

// A window of no document: its size is not remembered, and ActivateWindow and GetRunDocument pass
// it over.
EEXWEMDIChildWindow::EEXWEMDIChildWindow(EMenuResource resource, int number)
    : m_document(nullptr), m_resource(resource), m_number(number)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(GetProgramIcon());
}

// Stores only sizes of a visible document window in its normal state. The resize in
// AddChildWindow, made before the window shows, and the sizes of a minimized or maximized window
// would otherwise replace the one the user chose.
void EEXWEMDIChildWindow::resizeEvent(QResizeEvent* event)
{
    QMdiSubWindow::resizeEvent(event);
    // The size the experimenter gives a document's window is the size of the next one of its
    // kind, also in the next run.
    if (m_document && isVisible() &&
        !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        QSettings().setValue(WindowSizeKey(m_resource), event->size());
}

void EEXWEMDIChildWindow::CloseWithoutAsking()
{
    // Lets closeEvent pass without a request to the document manager, which has already decided
    // when this runs.
    m_closing = true;
    // Cleared at once, since the window lives on until the queued close: loops over the child
    // windows no longer match it with the document that is going away.
    m_document = nullptr;
    // After the event being handled (which may be this window's own close request).
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void EEXWEMDIChildWindow::closeEvent(QCloseEvent* event)
{
    if (!m_closing && m_onCloseRequest) {
        // The document decides (save question, running treatment); when it goes it closes this
        // window without asking.
        event->ignore();
        m_onCloseRequest(*this);
        return;
    }
    QMdiSubWindow::closeEvent(event);
}

// ---- CMainFrame ----

CMainFrame::CMainFrame(CSrvrApp& app)
    : m_app(app),
      m_documents(&app.GetDocuments(), *this),
      m_appCommands(app, m_documents, *this),
      m_mdiArea(new QMdiArea(this))
{
    setWindowTitle(QString::fromLatin1(kProgramCaption));
    setWindowIcon(GetProgramIcon());
    setCentralWidget(m_mdiArea);
    setAcceptDrops(true);
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Both bars are built before the first UpdateCommandStates, which writes to the session text
    // and to the tool bar's actions.
    CreateToolBar();
    CreateStatusBar();

    m_frameCommands.OnCommand(
        cmdViewToolbar, [this] { m_toolBar->setVisible(!m_toolBar->isVisible()); },
        [this](CCommandUi& ui) { ui.checked = !m_toolBar->isHidden(); });
    // isHidden tells the bar's own setting even before the frame is shown, when isVisible is false
    // for its children.
    m_frameCommands.OnCommand(
        cmdViewStatusBar, [this] { statusBar()->setVisible(statusBar()->isHidden()); },
        [this](CCommandUi& ui) { ui.checked = !statusBar()->isHidden(); });
    // The Tools are the application's: available whatever window is active.
    RegisterToolCommands(m_appCommands);
    // The printer must exist before the page setup command is registered, which receives a
    // reference to it.
    m_printer = std::make_unique<QPrinter>();
    RegisterPageSetupCommand(m_appCommands, *this, *m_printer);
    RegisterParamTableCommands(*this);
    m_frameCommands.OnCommand(cmdNextPane, [this] { m_mdiArea->activateNextSubWindow(); });
    m_frameCommands.OnCommand(cmdPrevPane, [this] { m_mdiArea->activatePreviousSubWindow(); });
    // F6 and Shift+F6 are keys of the frame without a menu entry.
    for (const auto& [id, key] : {std::pair<int, const char*>{cmdNextPane, "F6"},
                                  std::pair<int, const char*>{cmdPrevPane, "Shift+F6"}}) {
        QAction* action = new QAction(this);
        action->setShortcut(QKeySequence(QString::fromLatin1(key)));
        // A structured binding cannot be captured portably by a lambda, so the id is copied into a
        // plain variable.
        const int command = id;
        QObject::connect(action, &QAction::triggered, this,
                         [this, command] { ExecuteCommand(command); });
        // Adding the action to the frame itself is what makes its shortcut work without a menu.
        addAction(action);
    }

    QObject::connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) {
        RunReportingFailure("Activation of a window", [this] { OnChildActivated(); });
    });
    m_sessionWindows = std::make_unique<CSessionWindowsUi>(app, *this);
    // The frame starts with both bars hidden; View shows them.
    m_toolBar->hide();
    statusBar()->hide();
    // The list is loaded before ShowMenu, which writes it into the File menu; the menus in turn
    // must stand before their states are updated.
    LoadRecentFiles();
    ShowMenu(menuNoDocument);
    UpdateCommandStates();
    resize(900, 640);
    // On a first run the stored value is empty; restoreGeometry then changes nothing and the size
    // set above stays.
    restoreGeometry(QSettings().value(QString::fromLatin1(kMainWindowGeometryKey)).toByteArray());
}

CMainFrame::~CMainFrame()
{
    // The windows go before the documents they show.
    for (EEXWEMDIChildWindow* child : GetChildWindows()) {
        // The handler leads back into the frame and the document manager, so it is dropped before
        // the window goes. The loop runs over a copy of the list, which deleting does not disturb.
        child->m_onCloseRequest = nullptr;
        delete child;
    }
}

void CMainFrame::CreateToolBar()
{
    m_toolBar = addToolBar(QStringLiteral("Toolbar"));
    m_toolBar->setObjectName(QStringLiteral("Toolbar"));
    // Pictures only; each button's name is its tool tip.
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolBar->setIconSize(QSize(16, 16));
    // Each id other than 0 in GetToolbarCommands needs an entry here, because the name found is
    // used directly.
    const std::pair<int, const char*> names[] = {
        {cmdFileNew, "New"},   {cmdFileOpen, "Open"},   {cmdFileSave, "Save"},  {cmdEditCut, "Cut"},
        {cmdEditCopy, "Copy"}, {cmdEditPaste, "Paste"}, {cmdFilePrint, "Print"}};
    for (int id : GetToolbarCommands()) {
        if (id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        const auto name = std::find_if(std::begin(names), std::end(names),
                                       [id](const auto& n) { return n.first == id; });
        QAction* action =
            m_toolBar->addAction(GetToolbarIcon(id), QString::fromLatin1(name->second));
        // The id in the action's data is what UpdateCommandStatesNow asks the state for.
        action->setData(id);
        QObject::connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
        m_toolBarActions.push_back(action);
    }
}

void CMainFrame::CreateStatusBar()
{
    // The message pane shows its idle text whenever nothing else (a menu's tip) stands there.
    statusBar()->showMessage(QString::fromLatin1(kIdleMessage));
    // Qt reports an empty text when a message is cleared or its time is over. Showing the idle
    // text raises the signal again, but with a text, so it ends there.
    QObject::connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            statusBar()->showMessage(QString::fromLatin1(kIdleMessage));
    });
    // The session and the port the clients connect to, whatever the message pane shows.
    m_sessionText = new QLabel(statusBar());
    m_sessionText->setObjectName(QStringLiteral("SessionText"));
    statusBar()->addPermanentWidget(m_sessionText);
    ShowSessionText();
    // The keyboard's lock states are not known to the window system portably: the panes show
    // their names, greyed.
    for (const std::string& pane : GetStatusIndicators()) {
        auto* label = new QLabel(QString::fromStdString(pane), statusBar());
        label->setEnabled(false);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        statusBar()->addPermanentWidget(label);
    }
}

void CMainFrame::ShowSessionText()
{
    std::string network = m_app.DescribeNetwork();
    // The description may end in line breaks, which would make the one-line label taller.
    while (!network.empty() && network.back() == '\n')
        network.pop_back();
    std::string text = "Session " + m_app.GetSession().GetSessionName() + ".";
    if (!network.empty())
        text += " " + network;
    const QString shown = ToQString(text);
    // This runs with each update of the command states; an unchanged text is not set again, which
    // spares the bar a new layout.
    if (m_sessionText->text() != shown)
        m_sessionText->setText(shown);
}

// Makes the action of one command: the parent owns it, its data holds the id, and triggering it
// runs ExecuteCommand with that id. Menu entries from the resources and the dynamic ones both come
// from here.
QAction* CMainFrame::MakeAction(QObject* parent, const std::string& text, int id)
{
    auto* action = new QAction(parent);
    // A temporary item serves to split the menu text into the label and the key.
    CMenuItem item;
    item.text = text;
    action->setText(ToQString(item.GetLabel()));
    const std::string key = item.GetKey();
    // PortableText reads key names in their fixed English form, whatever language the user
    // interface has.
    if (!key.empty())
        action->setShortcut(
            QKeySequence(QString::fromLatin1(key.c_str()), QKeySequence::PortableText));
    action->setData(id);
    QObject::connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
    // Language entries are checkable from the start. Other actions become so in
    // UpdateCommandStatesNow when their state is first checked.
    if (FindLanguageOfCommand(id) >= 0)
        action->setCheckable(true);
    return action;
}

// Calls itself for submenus, so that each level gets its own aboutToShow connection.
void CMainFrame::AddMenuItems(QMenu* menu, const std::vector<CMenuItem>& items)
{
    for (const CMenuItem& item : items) {
        switch (item.kind) {
        case CMenuItem::itemSeparator: menu->addSeparator(); break;
        case CMenuItem::itemSubmenu: {
            QMenu* sub = menu->addMenu(ToQString(item.text));
            AddMenuItems(sub, item.items);
            // The submenu is recognised by its text; if the resource's wording changes, this must
            // change too, or m_tablesMenu stays null and is never filled.
            if (item.text == "all Tables")
                m_tablesMenu = sub;
            break;
        }
        case CMenuItem::itemCommand: {
            QAction* action = MakeAction(menu, item.text, item.id);
            menu->addAction(action);
            // Only commands are listed, not separators or submenus, since the state update asks
            // for a state by each action's id.
            m_menuActions.push_back(action);
            break;
        }
        }
    }
    // The dynamic entries are renewed just before the menu opens. The menu is compared at that
    // moment and not here, because ShowMenu sets m_fileMenu only after this call returns.
    QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        RunReportingFailure("Update of the menus", [this, menu] {
            if (menu == m_fileMenu)
                RebuildRecentFiles();
            if (menu == m_tablesMenu)
                RebuildTablesMenu();
        });
        // Runs after the rebuild, so that entries just made get their states before they are seen.
        UpdateCommandStates();
    });
}

void CMainFrame::ShowMenu(EMenuResource resource)
{
    // The old menus go with their actions.
    for (QAction* action : menuBar()->actions())
        if (QMenu* menu = action->menu())
            menu->deleteLater();
    // The old menus are deleted later and not here, because the command that led to this swap may
    // come from one of their actions. Clearing the bar takes them out of sight at once.
    menuBar()->clear();
    // The list holds plain pointers; it is emptied now, so that no state update touches an action
    // that waits for its deletion.
    m_menuActions.clear();
    // The new bar may lack one of these menus. Its pointer then stays null, which ReplaceEntries
    // takes as nothing to do.
    m_fileMenu = m_tablesMenu = m_viewMenu = nullptr;
    m_shownMenu = resource;
    const CMenuItem& bar = GetMenuResource(resource);
    for (const CMenuItem& top : bar.items) {
        QMenu* menu = menuBar()->addMenu(ToQString(top.text));
        AddMenuItems(menu, top.items);
        // The anchors of the dynamic regions: File holds Open, View holds Toolbar.
        if (top.FindCommand(cmdFileOpen))
            m_fileMenu = menu;
        if (top.FindCommand(cmdViewToolbar))
            m_viewMenu = menu;
    }
    // The resource holds only fixed entries and placeholders, so the recent files and the windows
    // are filled in again after each swap.
    RebuildRecentFiles();
    RebuildWindowMenu();
}

// Replaces the entries of a menu whose ids run from first to first + count - 1 by new ones at the
// same place. With first 100 and count 4, a menu of 1, 100, 101, 2 loses 100 and 101, and the new
// entries go in before 2. If the menu has no such entry, they go in at the given position.
void CMainFrame::ReplaceEntries(QMenu* menu, int first, int count,
                                const std::vector<std::pair<int, std::string>>& entries,
                                int position)
{
    if (!menu)
        return;
    const QList<QAction*> actions = menu->actions();
    // A null action makes insertAction append, which is right for a position behind the last
    // entry.
    QAction* before = position < actions.size() ? actions[position] : nullptr;
    bool found = false;
    for (QAction* action : actions) {
        // Separators and submenus carry no id and read as 0; they are told apart by their kind,
        // not by the number.
        const int id = action->data().toInt();
        if (action->menu() || action->isSeparator() || id < first || id >= first + count)
            continue;
        if (!found) {
            found = true;
            // Looks for the next action outside the range, since those inside are about to be
            // removed and could not mark the place. If none follows, the new entries go to the
            // end.
            const int index = int(actions.indexOf(action));
            before = nullptr;
            for (int i = index + 1; i < actions.size(); ++i) {
                const int next = actions[i]->data().toInt();
                if (actions[i]->menu() || actions[i]->isSeparator() || next < first ||
                    next >= first + count) {
                    before = actions[i];
                    break;
                }
            }
        }
        // The action leaves the list before it is deleted, so that the list keeps no dangling
        // pointer.
        m_menuActions.erase(std::remove(m_menuActions.begin(), m_menuActions.end(), action),
                            m_menuActions.end());
        menu->removeAction(action);
        // Deleted later, since this may be the action whose command is running: choosing a recent
        // file ends in a rebuild of these entries.
        action->deleteLater();
    }
    for (const auto& [id, text] : entries) {
        QAction* action = MakeAction(menu, text, id);
        // Each entry goes in before the same action, which keeps the order of the list.
        menu->insertAction(before, action);
        m_menuActions.push_back(action);
    }
}

void CMainFrame::RebuildTablesMenu()
{
    std::vector<std::pair<int, std::string>> entries;
    // The application's commands assign the ids and remember what each stands for; the menu shows
    // only the texts.
    for (const CTablesMenuEntry& entry : m_appCommands.RebuildTablesMenu())
        entries.emplace_back(entry.id, entry.GetText());
    // An empty list leaves the menu as it was (the placeholder before the first rebuild).
    if (!entries.empty())
        ReplaceEntries(m_tablesMenu, cmdFirstTablesEntry, kMaxDynamicEntries, entries, 0);
}

void CMainFrame::RebuildWindowMenu()
{
    std::vector<std::pair<int, std::string>> entries;
    for (const CWindowMenuEntry& entry : m_appCommands.RebuildWindowMenu())
        entries.emplace_back(entry.id, entry.text);
    // Position 0 puts the windows at the top of the menu when it has no window entry yet.
    ReplaceEntries(m_viewMenu, cmdFirstWindowEntry, kMaxDynamicEntries, entries, 0);
}

void CMainFrame::RebuildRecentFiles()
{
    if (!m_fileMenu)
        return;
    const std::vector<std::string>& files = m_documents.GetRecentFiles().GetFiles();
    std::vector<std::pair<int, std::string>> entries;
    // The placeholder keeps the region's place in the menu while there are no files;
    // ReplaceEntries finds the place by its id later.
    if (files.empty())
        entries.emplace_back(cmdFileMru1, "Letzte Datei");
    for (size_t i = 0; i < files.size(); ++i)
        entries.emplace_back(cmdFileMru1 + int(i), RecentFileText(int(i), files[i]));
    ReplaceEntries(m_fileMenu, cmdFileMru1, int(CRecentFiles::kMaxRecentFiles), entries, 0);
    // The recent files' texts are paths: no "&" marks of their own, no keys.
    for (QAction* action : m_fileMenu->actions()) {
        const int id = action->data().toInt();
        const size_t index = size_t(id - cmdFileMru1);
        // For ids below cmdFileMru1 the index has wrapped round, so the id is tested first; the
        // second test leaves the placeholder alone. Marks in a path are doubled, "R&D" becoming
        // "R&&D", to show as they are. The path is filled in last, so that a percent sign in it is
        // not taken for a place to fill.
        if (id >= cmdFileMru1 && index < files.size())
            action->setText(QStringLiteral("&%1 %2").arg(index + 1).arg(
                PathToQString(files[index]).replace(QLatin1Char('&'), QStringLiteral("&&"))));
    }
}

void CMainFrame::OnChildActivated()
{
    EEXWEMDIChildWindow* child = GetActiveChild();
    const EMenuResource resource = child ? child->GetMenuResource() : menuNoDocument;
    // Windows of the same kind share a menu bar, which then stays; only the dynamic entries and
    // the states are renewed below. With no active window the bar is that of menuNoDocument.
    if (resource != m_shownMenu)
        ShowMenu(resource);
    RebuildWindowMenu();
    RebuildTablesMenu();
    UpdateCommandStates();
}

EEXWEMDIChildWindow* CMainFrame::GetActiveChild() const
{
    // Null when no window is active, and also for a sub-window of another class.
    return dynamic_cast<EEXWEMDIChildWindow*>(m_mdiArea->activeSubWindow());
}

std::vector<EEXWEMDIChildWindow*> CMainFrame::GetChildWindows() const
{
    std::vector<EEXWEMDIChildWindow*> children;
    for (QMdiSubWindow* window : m_mdiArea->subWindowList())
        if (auto* child = dynamic_cast<EEXWEMDIChildWindow*>(window))
            children.push_back(child);
    return children;
}

COpenDocument* CMainFrame::GetRunDocument() const
{
    // Qt lists the window activated last at the end, hence the walk from the back. Windows without
    // a document are passed over, and null comes back if no document is open.
    const QList<QMdiSubWindow*> windows =
        m_mdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (auto* child = dynamic_cast<EEXWEMDIChildWindow*>(*it); child && child->GetDocument())
            return child->GetDocument();
    return nullptr;
}

// Lists the targets for a command in their order, the most specific first; a missing view or
// document is a null entry. The casts are needed because the route takes targets it may change,
// while this method is const.
CCommandRoute CMainFrame::MakeRoute(int id) const
{
    EEXWEMDIChildWindow* child = GetActiveChild();
    COpenDocument* shown = child ? child->GetDocument() : nullptr;
    // Start Treatment is the Run menu's: from a window of no document (the Connection Monitor,
    // a table window) it starts the document whose window was active last.
    if (!shown && id == cmdStartTreatment)
        shown = GetRunDocument();
    CCommandTarget* document = nullptr;
    if (shown) {
        // A document has its target from CreateDocumentWindow until DestroyDocumentWindows.
        const auto it = m_documentCommands.find(shown);
        if (it != m_documentCommands.end())
            document = it->second.get();
    }
    // The active view (windows of no document have one), the active document, the frame, the
    // application.
    return CCommandRoute({child ? child->m_viewCommands : nullptr, document,
                          const_cast<CCommandTarget*>(&m_frameCommands),
                          const_cast<CAppCommands*>(&m_appCommands)});
}

// Asks along the same route that ExecuteCommand uses, so that an entry's state comes from the
// targets that would run it.
CCommandUi CMainFrame::GetCommandState(int id) { return MakeRoute(id).Update(id); }

void CMainFrame::ExecuteCommand(int id)
{
    // Frees the targets of documents closed by an earlier command. It cannot be done at the moment
    // of closing, when the target's own method may still be running.
    m_retiredCommands.clear();
    std::string action = "Command";
    // The name shown in reports and dialog titles is that of the first menu entry with this id; a
    // command found in no menu keeps "Command".
    for (EMenuResource resource : kMenuResources)
        if (const CMenuItem* item = GetMenuResource(resource).FindCommand(id)) {
            action = ActionNameOf(item->text);
            break;
        }
    // A file dialog of the command is titled with the command's name (unless the command gives
    // it a title of its own).
    std::string title = action;
    // "Open..." becomes "Open"; spaces left before the dots go as well.
    if (title.size() > 3 && title.compare(title.size() - 3, 3, "...") == 0)
        title.resize(title.size() - 3);
    while (!title.empty() && title.back() == ' ')
        title.pop_back();
    // The scope lasts to the end of the method and so covers the command run below. Only the data
    // file tools hand it file types; others pass an empty text.
    const CFileDialogLookScope look({title, IsToolCommand(id) ? kToolFileTypes : std::string()});
    // The route reports a failing command itself; what follows it is guarded as well, so that
    // no exception reaches Qt.
    MakeRoute(id).Execute(id, action);
    KeepRecentFiles();
    UpdateCommandStates();
}

void CMainFrame::KeepRecentFiles()
{
    // Follows each command and each drop, since either may have opened or saved a file, and guards
    // the work because it lies outside the route's own error report.
    RunReportingFailure("Recent files", [this] {
        SaveRecentFiles();
        RebuildRecentFiles();
    });
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (DroppedFiles(event->mimeData()).empty())
        return event->ignore();
    event->acceptProposedAction();
}

void CMainFrame::dragMoveEvent(QDragMoveEvent* event)
{
    // Qt asks again with each move, so the answer must be the same as on entering.
    if (DroppedFiles(event->mimeData()).empty())
        return event->ignore();
    event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    const std::vector<std::string> paths = DroppedFiles(event->mimeData());
    if (paths.empty())
        return event->ignore();
    event->acceptProposedAction();
    // A drop does not pass through ExecuteCommand and therefore takes the same steps itself: free
    // the retired targets, run guarded, keep the recent files, update the states.
    m_retiredCommands.clear();
    RunReportingFailure("Open", [&] { m_appCommands.OpenFiles(paths); });
    KeepRecentFiles();
    UpdateCommandStates();
}

std::vector<QAction*> CMainFrame::FindActions(int id) const
{
    // One command may stand in several menus, so there can be more than one action; tool bar
    // buttons are not among them.
    std::vector<QAction*> found;
    for (QAction* action : m_menuActions)
        if (action->data().toInt() == id)
            found.push_back(action);
    return found;
}

void CMainFrame::RequestCommandStates()
{
    // Requests made before the queued update runs are merged into one, so that a burst of clicks
    // and keys does not cost an update each.
    if (m_commandStatesRequested)
        return;
    m_commandStatesRequested = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Reset before the update, so that a request made during it is queued again and not
            // lost.
            m_commandStatesRequested = false;
            UpdateCommandStates();
        },
        Qt::QueuedConnection);
}

void RequestCommandStates(QWidget* widget)
{
    // A window in the MDI area is no top-level window, so window() leads from a grid in it to the
    // frame. For a widget in a separate window, or for null, nothing happens.
    if (auto* frame = widget ? dynamic_cast<CMainFrame*>(widget->window()) : nullptr)
        frame->RequestCommandStates();
}

void CMainFrame::UpdateCommandStates()
{
    RunReportingFailure("Update of the menus", [this] { UpdateCommandStatesNow(); });
}

void CMainFrame::UpdateCommandStatesNow()
{
    // The session's name changes with Restore Session; the bar follows it.
    ShowSessionText();
    // Each command is asked for its state once per update, even if it stands in a menu and on the
    // tool bar. References into a std::map stay valid when further states are added.
    std::map<int, CCommandUi> states;
    const auto stateOf = [&](int id) -> const CCommandUi& {
        auto it = states.find(id);
        if (it == states.end())
            it = states.emplace(id, GetCommandState(id)).first;
        return it->second;
    };
    for (QAction* action : m_menuActions) {
        const CCommandUi& ui = stateOf(action->data().toInt());
        action->setEnabled(ui.enabled);
        // An action that was checked once stays checkable, so that a later unchecked state takes
        // its mark away.
        if (action->isCheckable() || ui.checked) {
            action->setCheckable(true);
            action->setChecked(ui.checked);
        }
    }
    for (QAction* action : m_toolBarActions)
        action->setEnabled(stateOf(action->data().toInt()).enabled);
    // A document changed since it was saved shows its mark ("*") in its window's title.
    for (EEXWEMDIChildWindow* child : GetChildWindows())
        if (const COpenDocument* document = child->GetDocument())
            child->setWindowModified(document->IsModified());
}

// ---- The document manager's windows ----

bool CMainFrame::CreateDocumentWindow(COpenDocument& document)
{
    // Any type other than a treatment gets the questionnaire's menu.
    const EMenuResource resource =
        document.GetType() == documentTreatment ? menuStageTree : menuQuestionnaire;
    auto* child = new EEXWEMDIChildWindow(document, resource, ++m_nextWindowNumber);
    if (CServerDoc* treatment = document.GetTreatment()) {
        auto* tree = new CStageTreeWidget(*treatment, {}, child);
        // The target belongs to the tree widget, so this pointer must be cleared before the tree
        // is deleted, as DestroyDocumentWindows does.
        child->m_viewCommands = &tree->GetCommands();
        child->setWidget(tree);
    } else if (EEXQuesterDoc* questionnaire = document.GetQuestionnaire()) {
        auto* tree = new CQuesterTreeWidget(*questionnaire, child);
        child->m_viewCommands = &tree->GetCommands();
        child->setWidget(tree);
    }
    child->setWindowTitle(ToQString(document.GetTitle()) + QLatin1String(kModifiedMark));
    // Set after the title, which must already hold the place for the mark that Qt shows on a
    // changed window.
    child->setWindowModified(document.IsModified());
    child->m_onCloseRequest = [this](EEXWEMDIChildWindow& window) {
        COpenDocument* doc = window.GetDocument();
        if (!doc)
            return true;
        // Closing by the window's own button bypasses ExecuteCommand, so the retired targets are
        // freed here too.
        m_retiredCommands.clear();
        const bool closed = RunReportingFailure("Close", [&] { m_documents.CloseDocument(*doc); });
        UpdateCommandStates();
        return closed;
    };
    // Entered before the window is shown and activated: the activation updates the command states,
    // and MakeRoute looks the document up here.
    m_documentCommands[&document] = std::make_unique<CDocumentCommands>(m_documents, document);
    AddChildWindow(child, 520, 360);
    m_mdiArea->setActiveSubWindow(child);
    return true;
}

void CMainFrame::AddChildWindow(EEXWEMDIChildWindow* child, int width, int height)
{
    // A document's window takes the size its kind was last given.
    const QSize stored = QSettings().value(WindowSizeKey(child->GetMenuResource())).toSize();
    // Only document windows use the remembered size; others, or a kind with no stored size, get
    // the width and height passed in.
    if (child->GetDocument() && stored.isValid() && !stored.isEmpty())
        child->resize(stored);
    else
        child->resize(width, height);
    // Worked out before the window joins the area, since CascadePlace counts the windows already
    // there and would otherwise skip a step.
    const QPoint place = CascadePlace(child->size());
    m_mdiArea->addSubWindow(child);
    child->move(place);
    child->show();
}

QPoint CMainFrame::CascadePlace(const QSize& size) const
{
    // Each new window one title bar further down and to the right than the one before, from
    // the top left corner again where the next step would take the window out of the area.
    const int step =
        std::max(16, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, m_mdiArea) + 4);
    const QSize room = m_mdiArea->viewport()->size();
    // Counts the steps that fit. With a step of 30, an area of 900 by 600 and a window of 520 by
    // 360, 12 steps fit across and 8 down, so there are 9 places; with 10 windows open the next
    // stands at 30, 30. A window larger than the area leaves one place, the corner.
    const int fitting = 1 + std::max(0, std::min((room.width() - size.width()) / step,
                                                 (room.height() - size.height()) / step));
    const int index = int(GetChildWindows().size()) % fitting;
    return {index * step, index * step};
}

void CMainFrame::ActivateDocumentWindow(COpenDocument& document)
{
    for (EEXWEMDIChildWindow* child : GetChildWindows())
        if (child->GetDocument() == &document) {
            // Goes through ActivateWindow, which also restores a minimized window.
            ActivateWindow(child->GetNumber());
            return;
        }
}

void CMainFrame::DestroyDocumentWindows(COpenDocument& document)
{
    for (EEXWEMDIChildWindow* child : GetChildWindows())
        if (child->GetDocument() == &document) {
            // The view leaves the document now, not when Qt deletes the window later.
            child->m_viewCommands = nullptr;
            // The tree is deleted while its document still exists; the empty window follows when
            // its queued close is handled.
            delete child->widget();
            child->CloseWithoutAsking();
        }
    const auto it = m_documentCommands.find(&document);
    if (it != m_documentCommands.end()) {
        // The target may be running this very command (Close): it is freed after it.
        m_retiredCommands.push_back(std::move(it->second));
        m_documentCommands.erase(it);
    }
}

CDocumentWindows CMainFrame::DescribeDocumentWindows(const COpenDocument& document)
{
    CDocumentWindows windows;
    windows.title = document.GetTitle();
    for (EEXWEMDIChildWindow* child : GetChildWindows()) {
        if (child->GetDocument() != &document)
            continue;
        // A parameter table counts apart from the document's main window, for which the first
        // other window is taken. The number 0 means that none has been found.
        if (child->GetMenuResource() == menuParameterTable)
            windows.tableWindow = child->GetNumber();
        else if (windows.mainWindow == 0)
            windows.mainWindow = child->GetNumber();
    }
    return windows;
}

bool CMainFrame::UsesQtBoxes() const
{
    // False when another message interface is installed; questions then go through AskQuestion
    // instead of a Qt box.
    return dynamic_cast<CQtMessageUi*>(&GetMessageUi()) != nullptr;
}

ESaveAnswer CMainFrame::AskSaveChanges(const std::string& title)
{
    const std::string question = StrFormat(CDocumentManager::kSaveChangesQuestion, title.c_str());
    // This way has two answers only, so saveAnswerCancel can come only from the Qt box below.
    if (!UsesQtBoxes())
        return AskQuestion(question, "Yes", "No") ? saveAnswerYes : saveAnswerNo;
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kProgramCaption),
                    ToQString(question), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    this);
    box.setDefaultButton(QMessageBox::Yes);
    GiveAltKeys(box);
    const int answer = box.exec();
    if (answer == QMessageBox::Yes)
        return saveAnswerYes;
    // Escape and closing the box count as Cancel, because the box has that button.
    return answer == QMessageBox::No ? saveAnswerNo : saveAnswerCancel;
}

bool CMainFrame::ChooseDocumentType(EDocumentType& type)
{
    const std::string question = "New document:";
    if (!UsesQtBoxes()) {
        // Without Qt boxes there is no way to cancel: a type is set in either case.
        type = AskQuestion(question, "Treatment", "Questionnaire") ? documentTreatment
                                                                   : documentQuestionnaire;
        return true;
    }
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kProgramCaption),
                    ToQString(question), QMessageBox::Cancel, this);
    const QStringList captions = WithAltKeys(
        {QStringLiteral("Treatment"), QStringLiteral("Questionnaire")}, QStringLiteral("c"));
    QAbstractButton* treatment = box.addButton(captions[0], QMessageBox::AcceptRole);
    QAbstractButton* questionnaire = box.addButton(captions[1], QMessageBox::AcceptRole);
    GiveAltKeys(box);
    box.exec();
    // The box owns its buttons, so the pointers are good for as long as it lives. On Cancel or
    // Escape the type is left untouched and false is returned.
    if (box.clickedButton() == treatment)
        type = documentTreatment;
    else if (box.clickedButton() == questionnaire)
        type = documentQuestionnaire;
    else
        return false;
    return true;
}

void CMainFrame::DocumentsChanged()
{
    for (EEXWEMDIChildWindow* child : GetChildWindows())
        if (child->GetDocument())
            child->setWindowTitle(ToQString(DocumentWindowTitle(*child)) +
                                  QLatin1String(kModifiedMark));
    // Rebuilt before the states are updated, so that the new window entries get theirs.
    RebuildWindowMenu();
    UpdateCommandStates();
}

void CMainFrame::ShowStatusText(const std::string& text)
{
    // The bar may be hidden, as it is at the start; a report brings it up and it stays. When the
    // time is over, the handler set in CreateStatusBar puts the idle text back.
    statusBar()->show();
    statusBar()->showMessage(ToQString(text), kStatusTextMilliseconds);
}

bool CMainFrame::ActivateWindow(int window)
{
    for (EEXWEMDIChildWindow* child : GetChildWindows()) {
        // A window without a document is never matched, even by its number; false then tells the
        // caller that nothing was activated.
        if (child->GetNumber() != window || !child->GetDocument())
            continue;
        if (child->isMinimized())
            child->showNormal();
        m_mdiArea->setActiveSubWindow(child);
        child->raise();
        return true;
    }
    return false;
}

// Goes through closeEvent, so that quitting by command asks the same questions as the window's
// close button.
void CMainFrame::CloseMainWindow() { close(); }

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Once quitting was agreed to, a further close request is not asked again. If CanQuit fails,
    // canQuit stays false and the window stays open.
    bool canQuit = m_quitting;
    if (!canQuit)
        RunReportingFailure("Quit", [&] { canQuit = m_appCommands.CanQuit(); });
    if (!canQuit) {
        event->ignore();
        return;
    }
    m_quitting = true;
    // Guarded on its own, so that a failure to store the list does not keep the window from
    // closing.
    RunReportingFailure("Quit", [this] { SaveRecentFiles(); });
    QSettings().setValue(QString::fromLatin1(kMainWindowGeometryKey), saveGeometry());
    event->accept();
    // Called last, when the settings are stored and the close is accepted.
    if (m_onQuit)
        m_onQuit();
}

void CMainFrame::LoadRecentFiles()
{
    const QStringList stored =
        QSettings().value(QString::fromLatin1(kRecentFilesKey)).toStringList();
    std::vector<std::string> files;
    // Must reverse what SaveRecentFiles does with PathToQString, or the paths would change from
    // run to run.
    for (const QString& path : stored)
        files.push_back(PathFromQString(path));
    m_documents.GetRecentFiles().SetFiles(files);
}

void CMainFrame::SaveRecentFiles()
{
    QStringList stored;
    for (const std::string& path : m_documents.GetRecentFiles().GetFiles())
        stored.push_back(PathToQString(path));
    // Replaces the stored list as a whole, so files that dropped out of it are gone from the
    // settings too.
    QSettings().setValue(QString::fromLatin1(kRecentFilesKey), stored);
}
