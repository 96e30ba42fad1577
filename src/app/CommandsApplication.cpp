/*
 * Ties command numbers to actions of the session, the documents and the frame. The constructor
 * registers the fixed handlers, while the two opener setters add or remove commands that depend on
 * a window layer. Ids of the dynamic menu ranges are resolved by position in the lists stored at
 * the last rebuild, so a menu and its list have to be rebuilt together before an entry is chosen.
 * The remaining ids go to the base class with its registered handlers. File commands run a dialog
 * first and then hand the chosen path to a routine that works without one.
 */
#include "app/CommandsApplication.h"

#include "app/CommandsDocuments.h"
#include "app/SrvrApp.h"
#include "core/services/FileDialog.h"
#include "core/files/ImportFile.h"
#include "core/messages/Message.h"
#include "platform/Exceptions.h"
#include "session/clients/ClientMatcher.h"
#include "session/game/Game.h"
#include "session/clients/Player.h"

// The three references are kept, not copied, so their objects must outlive this one. The handlers
// capture this, so the object must also stay at its address while they are registered.
CAppCommands::CAppCommands(CSrvrApp& app, CDocumentManager& documents, IAppFrame& frame)
    : m_app(app), m_documents(documents), m_frame(frame)
{
    OnCommand(cmdNewTreatment, [this] { m_documents.NewDocument(documentTreatment); });
    OnCommand(cmdNewQuestionnaire, [this] { m_documents.NewDocument(documentQuestionnaire); });
    OnCommand(cmdFileNew, [this] { m_documents.OnFileNew(); });
    OnCommand(cmdFileOpen, [this] { OnFileOpen(); });
    OnCommand(cmdImport, [this] { OnImport(); });
    OnCommand(cmdExportGamesafe, [this] { OnExportGamesafe(); });
    OnCommand(cmdFileQuit, [this] { m_frame.CloseMainWindow(); });
    // The recent files: the first entry stands for the list and is disabled while it is empty.
    for (int i = 0; i < int(CRecentFiles::kMaxRecentFiles); ++i) {
        // Both lambdas look the list up when they run, since its length can change after
        // registration. With two recent files, 57616 and 57617 are enabled and 57618 is disabled.
        OnCommand(
            cmdFileMru1 + i,
            [this, i] {
                const auto& files = m_documents.GetRecentFiles().GetFiles();
                // The path is copied into a new vector, so it stays valid even if opening the file
                // changes the recent list.
                if (size_t(i) < files.size())
                    OpenFiles({files[size_t(i)]});
            },
            [this, i](CCommandUi& ui) {
                ui.enabled = size_t(i) < m_documents.GetRecentFiles().GetFiles().size();
            });
    }
    OnCommand(cmdStopClock, [this] { OnStopClock(); });
    OnCommand(cmdRestartClock, [this] { OnRestartClock(); });
    OnCommand(cmdStopAfterThisPeriod, [this] { OnStopAfterThisPeriod(); });
    OnCommand(cmdSaveClientOrder,
              [this] { m_app.GetSession().GetClientMatcher().SaveClientOrder(); });
    OnCommand(cmdSaveAllTables, [this] { m_app.GetFiles().OnSaveAllTables(); });
    OnCommand(cmdRestoreSession, [this] { m_app.OnRestoreSession(); });
    for (const CLanguageEntry& entry : GetLanguageEntries()) {
        const int language = entry.language;
        OnCommand(
            entry.id, [this, language] { m_app.SetLanguage(language); },
            [this, language](CCommandUi& ui) { ui.checked = m_app.GetLanguage() == language; });
    }
}

const std::vector<std::pair<int, std::string>>& CAppCommands::GetTableCommands()
{
    static const std::vector<std::pair<int, std::string>> commands = {
        {cmdTreatmentsTable, "treatments"},
        {cmdClientsTable, "clients"},
        {cmdSessionglobalsTable, "sessionglobals"},
        {cmdParticipationsTable, "participations"},
        {cmdLogfileTable, "logfile"},
        {cmdGlobalsTable, "globals"},
        {cmdSubjectsTable, "subjects"},
        {cmdContractsTable, "contracts"},
        {cmdSummaryTable, "summary"}};
    return commands;
}

void CAppCommands::SetTableWindowOpener(std::function<void(int32_t, const std::string&)> opener)
{
    // Stored before the loop because the handlers call the member, not a copy of their own. An
    // empty opener takes the commands out again.
    m_openTableWindow = std::move(opener);
    for (const auto& [id, table] : GetTableCommands()) {
        if (!m_openTableWindow) {
            RemoveCommand(id);
            continue;
        }
        // A lambda cannot capture a structured binding before C++20, hence the plain local copy.
        const std::string name = table;
        OnCommand(id, [this, name] { m_openTableWindow(-1, name); });
    }
}

void CAppCommands::SetConnectionMonitorOpener(std::function<void()> opener)
{
    if (opener)
        OnCommand(cmdConnectionMonitor, std::move(opener));
    else
        RemoveCommand(cmdConnectionMonitor);
}

// A non-null update only asks whether the id is handled here, so nothing may be executed then.
// With three window entries, 6902 gives position 2, the last one. With two, it falls through to
// the tables check as position 102, which is beyond the limit of 100 entries, and so reaches the
// base class.
bool CAppCommands::OnCmdMsg(int id, CCommandUi* update)
{
    const int window = id - cmdFirstWindowEntry;
    if (window >= 0 && window < int(m_windowEntries.size())) {
        if (!update)
            // The entry names a window by number: a window closed meanwhile is not found.
            m_frame.ActivateWindow(m_windowEntries[size_t(window)].window);
        return true;
    }
    const int table = id - cmdFirstTablesEntry;
    if (table >= 0 && table < int(m_tablesEntries.size()) && m_openTableWindow) {
        if (!update) {
            // Copied because the opener may cause a rebuild that replaces the list while the call
            // is still running.
            const CTablesMenuEntry entry = m_tablesEntries[size_t(table)];
            m_openTableWindow(entry.treatmentNumber, entry.tableName);
        }
        return true;
    }
    return CCommandTarget::OnCmdMsg(id, update);
}

const std::vector<CTablesMenuEntry>& CAppCommands::RebuildTablesMenu()
{
    std::vector<CRunningTables> running;
    CSrvrGEHandler& handler = m_app.GetSession().GetEventHandler();
    for (int i = 0; i < handler.GetHandlerCount(); ++i) {
        CGOrQHandler* h = handler.GetHandlerAt(i);
        // The database pointer serves only the build call below; the resulting entries keep a
        // number and a name.
        running.push_back({h->GetId(), &h->GetDatabase()});
    }
    m_tablesEntries = BuildTablesMenuEntries(running, m_app.GetSession().GetSessionTables());
    return m_tablesEntries;
}

const std::vector<CWindowMenuEntry>& CAppCommands::RebuildWindowMenu()
{
    m_windowEntries = BuildWindowMenuEntries(m_documents.DescribeWindows());
    return m_windowEntries;
}

// The && stops at the first refusal: if the application says no, no document asks its question.
bool CAppCommands::CanQuit() { return m_app.SaveAllModified() && m_documents.SaveAllModified(); }

void CAppCommands::OnFileOpen()
{
    std::vector<std::string> paths;
    const CFileDialogLookScope look({"Open", kOpenFileTypes});
    if (!SelectFilesToOpen(kOpenFilter, paths))
        return;
    OpenFiles(paths);
}

void CAppCommands::OpenFiles(const std::vector<std::string>& paths)
{
    // Each path gets a fresh collector, and a file that fails does not keep the later ones from
    // being opened.
    for (const std::string& path : paths) {
        CMessageCollector collector;
        if (!m_documents.OpenDocumentFile(path)) {
            ShowMessage(kFileNotFoundMessage);
            collector.Flush();
        } else if (collector.AskCollectedQuestion()) {
            collector.Flush();
        }
    }
}

void CAppCommands::OnImport()
{
    IFileDialogUi* dialog = GetFileDialogUi();
    // Passed in as the pattern and read back as the chosen path.
    std::string path = "*.txt";
    const CFileDialogLookScope look({"Import", kTextFileTypes});
    if (!dialog || !dialog->ChooseFileToOpen(".txt", path))
        return;
    ImportFile(path);
}

COpenDocument* CAppCommands::ImportFile(const std::string& path)
{
    // Declared outside the try so that the file lives on for the import; the catch covers only its
    // opening.
    std::unique_ptr<EEXImportFile> file;
    try {
        file = std::make_unique<EEXImportFile>(path);
    } catch (const CFileException&) {
        ShowMessage(std::string(CSessionFileSet::kCannotOpenFileMessage) + path);
        return nullptr;
    }
    std::string word;
    file->ReadWord(word);
    // The first word selects the document type and is already consumed when the document reads on
    // from the same file object.
    if (word == "treatment")
        return m_documents.ImportDocument(documentTreatment, *file);
    if (word == "questionnaires")
        return m_documents.ImportDocument(documentQuestionnaire, *file);
    ShowMessage(kImportKeywordMessage);
    return nullptr;
}

void CAppCommands::OnExportGamesafe()
{
    IFileDialogUi* dialog = GetFileDialogUi();
    if (!dialog)
        return;
    std::string logPath = "*.gsf";
    std::string outputPath = "export.gst";
    {
        // The inner block ends this look before the one for the save dialog begins.
        const CFileDialogLookScope look({"Export Gamesafe", "Session logs|*.gsf||"});
        if (!dialog->ChooseFileToOpen(".gsf", logPath))
            return;
    }
    const CFileDialogLookScope look({"Export Gamesafe", "All files|*||"});
    if (!dialog->ChooseFileToSave(".txt", outputPath))
        return;
    m_app.GetFiles().ExportGameSafe(logPath, outputPath);
}

void CAppCommands::OnStopClock()
{
    // The session flag and the clock change together, so a repeated stop does nothing.
    if (m_app.GetSession().IsClockStopped())
        return;
    m_app.GetSession().GetEventHandler().GetClock().Stop();
    m_app.GetSession().SetClockStopped(true);
}

void CAppCommands::OnRestartClock()
{
    if (!m_app.GetSession().IsClockStopped())
        return;
    m_app.GetSession().GetEventHandler().GetClock().Restart();
    m_app.GetSession().SetClockStopped(false);
}

void CAppCommands::OnStopAfterThisPeriod()
{
    CPlayerArray& players = m_app.GetSession().GetClientMatcher().GetPlayers();
    for (int i = 0; i < players.GetSize(); ++i) {
        CPlayer* player = players.GetAt(i);
        // A missing player or handler gives a null pointer, which the cast passes on, and handlers
        // that are not games are skipped. A game with several players is reached once for each of
        // them.
        if (auto* game = dynamic_cast<CGame*>(player ? player->GetHandler() : nullptr))
            game->SetStopAfterThisPeriod(true);
    }
    m_app.GetSession().RedrawConnectionMonitor();
}
