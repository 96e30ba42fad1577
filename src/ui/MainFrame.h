#pragma once
// The main window of the server with windows: a multiple-document frame (CMainFrame) with the
// toolbar, the status bar and the area of the document windows (EEXWEMDIChildWindow). The menu
// bar is the menu resource of the active child window (Commands.h), 128 while none is open;
// every entry and button sends its command through one route (the active document, the frame,
// the application) and shows the state the route gives it, so a command nobody handles is
// disabled. Run > all Tables, the window list of View and the recent files of File are rebuilt
// when they may have changed and when their menu opens.
//
// Start Treatment (F5) starts the active window's document, or, while a window of no document
// is active (the Connection Monitor, a table window), the document whose window was active
// last, so that the Run menu works whichever window is active.
//
// The states of the entries and buttons follow what they depend on: they are brought up to
// date when a menu opens, a window activates or a command ran, and once after every change of
// a selection, of a tree, of the clients or of the running treatments (RequestCommandStates), so
// a key always finds its command in the state the present selection gives it.
//
// The frame starts with the toolbar and the status bar hidden (View shows them). The status bar
// shows the session and the port the clients connect to as its permanent text, beside the
// message pane, where reports that need no answer stand for a while (a check that found no
// errors; the bar then shows itself). The main window's size and place and the size of each kind of
// document window are kept in the settings from one run to the next; new windows cascade from the
// top left corner of the window area. The frame and every child window show the program's icon.
//
// Documents dropped on the frame (on any of its windows, as a file manager drags them: a list of
// URIs) open as File > Open opens them, with its messages for a file it cannot open; a drag
// that carries no local file is refused.
//
// The frame is the windows of the document manager (IDocumentWindows) and of the application's
// commands (IAppFrame). Closing it is the quit path (CAppCommands::CanQuit): the session tables,
// the question while a treatment runs, then the save question of every modified document; a
// refusal keeps it open.
//
// Invariants: a child window shows exactly one open document; a window entry names a window by
// its number and is resolved when chosen, so a closed window is never activated.

#include "app/Commands.h"
#include "app/CommandsApplication.h"
#include "app/CommandsDocuments.h"

#include <QMainWindow>
#include <QMdiSubWindow>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CSessionWindowsUi;
class CSrvrApp;
class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QPrinter;
class QToolBar;

class EEXWEMDIChildWindow : public QMdiSubWindow {
public:
    EEXWEMDIChildWindow(COpenDocument& document, EMenuResource resource, int number);
    // A window of no document (a run-time table window, the Connection Monitor).
    EEXWEMDIChildWindow(EMenuResource resource, int number);

    COpenDocument* GetDocument() const { return m_document; }
    EMenuResource GetMenuResource() const { return m_resource; }
    int GetNumber() const { return m_number; }
    // The manager closes the window: no question, the document goes on its own.
    void CloseWithoutAsking();
    // Called when the experimenter closes the window (false keeps it open).
    std::function<bool(EEXWEMDIChildWindow&)> m_onCloseRequest;
    // The commands of the window's view, first on the route while the window is active (not
    // owned; none).
    CCommandTarget* m_viewCommands = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    // A document window's size becomes the size of its kind in the settings.
    void resizeEvent(QResizeEvent* event) override;

private:
    COpenDocument* m_document;  // not owned
    EMenuResource m_resource;
    int m_number;
    bool m_closing = false;
};

class CMainFrame : public QMainWindow, public IDocumentWindows, public IAppFrame {
public:
    explicit CMainFrame(CSrvrApp& app);
    ~CMainFrame() override;

    CSrvrApp& GetApp() const { return m_app; }
    CDocumentManager& GetDocuments() { return m_documents; }
    CAppCommands& GetAppCommands() { return m_appCommands; }
    // The resource whose menu bar is shown.
    EMenuResource GetShownMenu() const { return m_shownMenu; }
    // The command through the route (a menu entry, a button, a key); the states follow.
    void ExecuteCommand(int id);
    // The state the route gives the command now.
    CCommandUi GetCommandState(int id);
    // The menu bar's actions of the command (an entry may stand in two submenus).
    std::vector<QAction*> FindActions(int id) const;
    // The open document windows, in the order of the window area.
    std::vector<EEXWEMDIChildWindow*> GetChildWindows() const;
    EEXWEMDIChildWindow* GetActiveChild() const;
    // The area of the document windows and the number of a new window.
    QMdiArea* GetMdiArea() const { return m_mdiArea; }
    int NextWindowNumber() { return ++m_nextWindowNumber; }
    // Puts a new window into the area at its size and shows it. The size comes first: the area
    // finds the window's place for the size it has when it is added.
    void AddChildWindow(EEXWEMDIChildWindow* child, int width, int height);
    // The run-time table windows and the Connection Monitor.
    CSessionWindowsUi& GetSessionWindows() { return *m_sessionWindows; }
    // The printer settings of File > Page Setup....
    QPrinter& GetPrinter() { return *m_printer; }
    // The states of every entry and button, from the route.
    void UpdateCommandStates();
    // UpdateCommandStates once the present event is handled (requests meanwhile give one).
    void RequestCommandStates();
    // The status bar's permanent text: the session's name and the port it listens on.
    void ShowSessionText();
    // Called once the frame closed through the quit path.
    std::function<void()> m_onQuit;

    // IDocumentWindows
    bool CreateDocumentWindow(COpenDocument& document) override;
    void ActivateDocumentWindow(COpenDocument& document) override;
    void DestroyDocumentWindows(COpenDocument& document) override;
    CDocumentWindows DescribeDocumentWindows(const COpenDocument& document) override;
    ESaveAnswer AskSaveChanges(const std::string& title) override;
    bool ChooseDocumentType(EDocumentType& type) override;
    void DocumentsChanged() override;
    // The text in the status bar's message pane for a while; a hidden status bar shows itself
    // for it (the report must be seen).
    void ShowStatusText(const std::string& text) override;
    // IAppFrame
    bool ActivateWindow(int window) override;
    void CloseMainWindow() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The route of the command now.
    CCommandRoute MakeRoute(int id) const;
    // The document of the document window that was active last, none.
    COpenDocument* GetRunDocument() const;
    void UpdateCommandStatesNow();
    void CreateToolBar();
    void CreateStatusBar();
    // Where a new window of that size goes in the window area.
    QPoint CascadePlace(const QSize& size) const;
    void ShowMenu(EMenuResource resource);
    void AddMenuItems(QMenu* menu, const std::vector<CMenuItem>& items);
    QAction* MakeAction(QObject* parent, const std::string& text, int id);
    // Replaces the entries with ids in [first, first + count) of the menu, at the place of the
    // first of them (or at position, when none).
    void ReplaceEntries(QMenu* menu, int first, int count,
                        const std::vector<std::pair<int, std::string>>& entries, int position);
    void RebuildTablesMenu();
    void RebuildWindowMenu();
    void RebuildRecentFiles();
    void OnChildActivated();
    void LoadRecentFiles();
    void SaveRecentFiles();
    // The recent files are kept and File's list follows them (after a command or a drop).
    void KeepRecentFiles();
    // Whether questions go to Qt's boxes (not when a test or the standard-error form answers).
    bool UsesQtBoxes() const;

    CSrvrApp& m_app;
    CDocumentManager m_documents;
    CAppCommands m_appCommands;
    CCommandTarget m_frameCommands;
    std::map<const COpenDocument*, std::unique_ptr<CDocumentCommands>> m_documentCommands;
    // Targets of documents that closed during their own command, freed after it.
    std::vector<std::unique_ptr<CDocumentCommands>> m_retiredCommands;
    QMdiArea* m_mdiArea;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_sessionText = nullptr;
    std::vector<QAction*> m_toolBarActions;
    std::vector<QAction*> m_menuActions;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_tablesMenu = nullptr;
    QMenu* m_viewMenu = nullptr;
    EMenuResource m_shownMenu = menuNoDocument;
    int m_nextWindowNumber = 0;
    bool m_quitting = false;
    bool m_commandStatesRequested = false;
    // Last: its windows are closed (by the destructor) while the rest still stands.
    std::unique_ptr<CSessionWindowsUi> m_sessionWindows;
    std::unique_ptr<QPrinter> m_printer;
};

// Asks the main window that holds the widget for RequestCommandStates (a selection or a tree
// changed); nothing for a widget outside a main window.
void RequestCommandStates(QWidget* widget);
