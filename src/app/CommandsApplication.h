#pragma once
// The application's commands: those that do not depend on the active window (New, Open,
// Import, Export of a session log, the recent files, Quit, the session-wide Run commands, the
// languages) and the two dynamic ranges (Run > all Tables, the window list of View). It is the
// last target on every command's route (CommandDispatch.h).
//
// Commands whose windows are not made here (the Connection Monitor, the table windows) have no
// handler and so stay disabled until the windows register one (CCommandTarget::OnCommand) or an
// opener (SetTableWindowOpener, SetConnectionMonitorOpener). The window layer registers the
// Tools here as well (ui/ToolCommands.h).

#include "app/Commands.h"
#include "app/CommandDispatch.h"

#include <functional>
#include <string>
#include <vector>

class CDocumentManager;
class COpenDocument;
class CSrvrApp;

// What the application's commands ask of the frame.
class IAppFrame {
public:
    virtual ~IAppFrame() = default;
    // Brings the window of that number to the top (restoring it when minimized); false when no
    // such window is open any more.
    virtual bool ActivateWindow(int window) = 0;
    // File > Quit: the frame closes through the quit path (CAppCommands::CanQuit).
    virtual void CloseMainWindow() = 0;
};

class CAppCommands : public CCommandTarget {
public:
    static constexpr const char* kOpenFilter = "(*.vxt;*.vxq)|*.vxt; *.vxq||";
    // The file types the dialogs of Open and Import offer.
    static constexpr const char* kOpenFileTypes =
        "Treatments and questionnaires|*.vxt;*.vxq|Treatments|*.vxt|Questionnaires|*.vxq|"
        "All files|*||";
    static constexpr const char* kTextFileTypes = "Texts|*.txt|All files|*||";
    static constexpr const char* kFileNotFoundMessage = "File not found";
    static constexpr const char* kImportKeywordMessage =
        "Importfiles must start with either \"treatment\" or \"questionnaires\".";

    CAppCommands(CSrvrApp& app, CDocumentManager& documents, IAppFrame& frame);

    // Dynamic ranges first, then the handlers.
    bool OnCmdMsg(int id, CCommandUi* update) override;

    // Run > all Tables: rebuilt from the running treatments and the session-level tables.
    const std::vector<CTablesMenuEntry>& RebuildTablesMenu();
    // The window list: rebuilt from the open documents' windows.
    const std::vector<CWindowMenuEntry>& RebuildWindowMenu();
    const std::vector<CTablesMenuEntry>& GetTablesEntries() const { return m_tablesEntries; }
    const std::vector<CWindowMenuEntry>& GetWindowEntries() const { return m_windowEntries; }
    // How a table window opens (treatment number, name): the Tables entries and the nine
    // Run > ... Table commands (OpenTableWindow(-1, name)) use it; without one they are
    // disabled.
    void SetTableWindowOpener(std::function<void(int32_t, const std::string&)> opener);
    // How Run > "Connection Monitor" opens the monitor (or shows it when it is open).
    void SetConnectionMonitorOpener(std::function<void()> opener);
    // The nine Run > ... Table commands and their tables.
    static const std::vector<std::pair<int, std::string>>& GetTableCommands();

    // Every attempt to quit: first the application's own steps (the session tables to the
    // session data file, also when the attempt is then cancelled; the question while a
    // treatment runs), then the save question of each modified document. False keeps the
    // server running.
    bool CanQuit();

    // The commands themselves (public for the tests and the frame's toolbar).
    void OnFileOpen();
    // Opens the paths as File > Open does: each with its own message collector, "File not
    // found" for a file that gives no document.
    void OpenFiles(const std::vector<std::string>& paths);
    void OnImport();
    // Import of one file (the dialog's choice); the new document, or none.
    COpenDocument* ImportFile(const std::string& path);
    void OnExportGamesafe();
    void OnStopClock();
    void OnRestartClock();
    void OnStopAfterThisPeriod();

private:
    CSrvrApp& m_app;
    CDocumentManager& m_documents;
    IAppFrame& m_frame;
    std::vector<CTablesMenuEntry> m_tablesEntries;
    std::vector<CWindowMenuEntry> m_windowEntries;
    std::function<void(int32_t, const std::string&)> m_openTableWindow;
};
