#include "app/Restarter.h"

#include "app/RestoreLogReplay.h"
#include "core/files/FileHelpers.h"
#include "core/objects/VersionArchive.h"
#include "app/SrvrApp.h"

#include "calc/lang/LanguageHost.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "core/containers/NumberArrays.h"
#include "core/services/SystemHelpers.h"
#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/Format.h"
#include "platform/Stream.h"
#include "protocol/GameEvent.h"
#include "session/clients/ClientMatcher.h"
#include "session/game/Game.h"
#include "session/files/GameSafe.h"
#include "session/clients/Player.h"
#include "session/questionnaire/QuesterHandler.h"
#include "session/scheduler/SchedulerJournal.h"
#include "session/files/TreatmentsTable.h"
#include "session/events/SrvrGEHandler.h"
#include "treatment/params/StateNames.h"

#include <filesystem>

namespace {
// The text of "StateString" in the client's record of "clients"; empty when there is none.
std::string StateStringOfClient(CMultiVarTable& session, int client)
{
    const CVarTable* clients = session.FindTable(g_tableClients);
    if (!clients || client < 0 || client >= clients->GetRecordCount())
        return {};
    CVarTableContextSaver saver(session);
    session.SetContext1(g_tableClients, client);
    CValueString text;
    return session.GetVariable(g_varStateString, text, 0) ? text.GetText() : std::string();
}
}  // namespace

CRestarter::CRestarter(CSrvrApp& app, ERestoreReading reading) : m_app(app), m_reading(reading) {}

CRestarter::~CRestarter()
{
    m_app.SetRestoreBreakable(false);
    DropLogCopy();
    for (CGOrQHandler* handler : m_setAside)
        if (handler->GetId() >= 0)
            m_app.GetSession().RemoveHandler(*handler);
    for (const std::unique_ptr<CGOrQHandler>& ended : m_endedHandlers)
        if (ended->GetId() >= 0)
            m_app.GetSession().RemoveHandler(*ended);
    m_endedHandlers.clear();
    m_app.GetSession().ResumeSending();
}

void CRestarter::DropLogCopy()
{
    // A restore of start-up that a quit signal stops ends the process: the copy's name goes at
    // once, the disk frees its gigabytes after the end.
    if (!m_logCopy.empty() && !m_app.GetSettings().restoreFile.empty() &&
        m_app.IsStartUpStopRequested())
        RemoveFileFreedAfterExit(m_logCopy);
    else if (!m_logCopy.empty())
        RemoveFileQuietly(m_logCopy);
    m_logCopy.clear();
}

int32_t CRestarter::GetStatus(int32_t treatmentNumber) const
{
    return treatmentNumber > 0 && size_t(treatmentNumber) < m_statusOfTreatment.size()
               ? m_statusOfTreatment[size_t(treatmentNumber)]
               : int32_t(treatmentNotStarted);
}

CGOrQHandler* CRestarter::GetHandler(int32_t treatmentNumber) const
{
    return treatmentNumber > 0 && size_t(treatmentNumber) < m_handlers.size()
               ? m_handlers[size_t(treatmentNumber)]
               : nullptr;
}

bool CRestarter::RestoreSession(const std::string& sessionInfoPath)
{
    if (m_app.GetSession().IsClientOrderFixed()) {
        ShowMessage(kAlreadyStartedMessage);
        return false;
    }
    m_app.GetSession().SuspendSending();
    // Until the files become this session's, a quit signal breaks the programs the restore runs.
    m_app.SetRestoreBreakable(true);
    const std::string ownTreatmentDir = m_app.GetSettings().dirs.treatmentDir;
    m_sessionName = m_app.GetFiles().ReadSessionInfo(sessionInfoPath);
    if (m_sessionName.empty())
        return false;
    m_app.GetFiles().FindMovedSessionFolders(sessionInfoPath, ownTreatmentDir);
    // The info file named the earlier session's address and payment files: this session
    // writes its own.
    m_app.GetFiles().NameAddressAndPaymentFiles();
    // A turn whose commit a crash cut off is read as if it had never begun; one that reached
    // the disk whole is read whole.
    const CSessionDirectories& earlier = m_app.GetSettings().dirs;
    m_point = CRestorePoint::Of(earlier.gsfDir, earlier.xlsDir, m_sessionName,
                                [this] { return m_app.IsStartUpStopRequested(); });
    // A session that stopped before it started anything (before its start-up had ended, say)
    // left no treatments file: it is restored as the empty session it was.
    const std::string treatmentsPath = CTreatmentsTable::FilePath(earlier.tempDir, m_sessionName);
    const bool startedNothing =
        !PathExists(m_point.RewrittenFile(treatmentsPath, CTreatmentsTable::kCommitKey)) &&
        !PathExists(CTreatmentsTable::PreviousFilePath(earlier.tempDir, m_sessionName));
    CClientMatcher& matcher = m_app.GetSession().GetClientMatcher();
    const std::string clientsPath = JoinPath(earlier.adrDir, m_sessionName + "_clients.txt");
    const bool noClientsFile =
        !PathExists(m_point.RewrittenFile(clientsPath, CClientMatcher::kClientsCommitKey)) &&
        !PathExists(JoinPath(earlier.adrDir, m_sessionName + "_clients_prev.txt"));
    if (StopHere())
        return false;
    if (!(startedNothing && noClientsFile) && !matcher.ReadClientsFile(m_sessionName, m_point)) {
        ShowMessage(kClientsNotReloadedMessage);
        return false;
    }
    CScheduler& scheduler = m_app.GetSession().GetScheduler();
    int journalRecords = 0;
    try {
        const CJournalReplayResult replay =
            scheduler.ReplayJournal(m_sessionName, m_point.GetJournalLimit(), earlier.gsfDir);
        if (!replay.m_success)
            return false;
        journalRecords = replay.m_records;
    } catch (const CFileException& e) {
        // A session that never launched anything has no journal.
        if (e.m_cause != CFileException::fileNotFound)
            throw;
    }
    if (StopHere())
        return false;
    std::string treatmentsRead;
    if (startedNothing && journalRecords == 0) {
        m_startedNothing = true;
    } else if (!scheduler.LoadTreatmentsTable(m_sessionName, m_point, earlier.tempDir,
                                              &treatmentsRead)) {
        ShowMessage(StrFormat(kTreatmentsNotLoadedMessage, m_sessionName.c_str()) + "\n" +
                    StrFormat(kFileNamedMessage, treatmentsPath.c_str()));
        return false;
    }
    CollectTreatments();
    if (!RebuildHandlers() || !ReplayGamesafe())
        return false;
    // Where the files tell more than the log, or the log more than the treatments file read,
    // the session is restored to the log's state, and the experimenter told what that costs.
    const std::string treatmentsChosen =
        m_point.RewrittenFile(treatmentsPath, CTreatmentsTable::kCommitKey);
    TellRunsNotNamed(treatmentsRead.empty() || treatmentsRead == treatmentsChosen
                         ? std::string()
                         : StrFormat(kTreatmentsFilePassedOverMessage, treatmentsChosen.c_str(),
                                     PathExists(treatmentsChosen) ? kCutOrDamaged : kMissing,
                                     treatmentsRead.c_str()));
    SetAsideRunsNotLogged();
    // The rows as the earlier session left them (the registration wrote new start times).
    if (!m_startedNothing &&
        !scheduler.LoadTreatmentsTable(m_sessionName, m_point, earlier.tempDir)) {
        ShowMessage(StrFormat(kTreatmentsNotLoadedMessage, m_sessionName.c_str()) + "\n" +
                    StrFormat(kFileNamedMessage, treatmentsPath.c_str()));
        return false;
    }
    for (size_t t = 1; t < m_handlers.size(); ++t)
        if (m_handlers[t] && m_statusOfTreatment[t] == treatmentRunning)
            m_handlers[t]->ResumeAfterRestore();
    m_app.SetRestoreBreakable(false);
    if (StopHere())
        return false;
    // What the replay changed is in the log already: it must not be logged a second time.
    m_app.GetSession().GetSessionTables().ClearChangeInfo();
    // The earlier data file's copy is the last stretch a quit signal stops in a restore of
    // start-up, whose data file goes with its other files (a session that runs on keeps its
    // own data file whole): once it is done the files become this session's, and the restore
    // ends as it would without the signal, whose quit then ends the session.
    const bool ofStartUp = !m_app.GetSettings().restoreFile.empty();
    if (!m_app.GetFiles().RestoreSessionFiles(
            m_sessionName, m_point, m_logLength, m_logCopy, m_reading,
            [this, ofStartUp] { return ofStartUp && m_app.IsStartUpStopRequested(); })) {
        StopHere();
        return false;
    }
    m_logCopy.clear();
    if (CGameSafe* log = m_app.GetSession().GetGameSafe())
        log->SyncToDisk();
    m_app.GetSession().ResumeSending();
    RestoreClientStates();
    for (size_t t = 1; t < m_handlers.size(); ++t)
        if (auto* game = dynamic_cast<CGame*>(m_handlers[t]);
            game && m_statusOfTreatment[t] == treatmentRunning)
            game->ContinueAfterRestore();
    // A treatment whose clients had all finished its last period ended just now, and is gone:
    // the handlers of the numbers are those that still run.
    CSrvrGEHandler& eventHandler = m_app.GetSession().GetEventHandler();
    for (size_t t = 1; t < m_handlers.size(); ++t) {
        if (!m_handlers[t] || m_statusOfTreatment[t] != treatmentRunning)
            continue;
        CGOrQHandler& running = eventHandler.FindHandler(int32_t(t));
        m_handlers[t] = &running == &eventHandler.GetDefaultHandler() ? nullptr : &running;
    }
    // Clients that gave their addresses before the crash are in this session's own payment
    // files too, also when no address comes any more.
    bool addresses = false;
    for (int i = 0; i < matcher.GetPlayerCount(); ++i)
        if (const CPlayer* player = matcher.GetPlayers().GetAt(i))
            addresses = addresses || player->GetHasAddress() != 0;
    for (size_t t = 1; addresses && t < m_handlers.size(); ++t)
        if (auto* quester = dynamic_cast<EEXQuester*>(m_handlers[t]);
            quester && quester->MarkPaymentFilesOfRestore())
            break;
    return true;
}

std::string CRestarter::Describe() const
{
    CClientMatcher& matcher = m_app.GetSession().GetClientMatcher();
    CTreatmentsTable& treatments = m_app.GetSession().GetScheduler().GetTreatmentsTable();
    // The client numbers (from 1) of each treatment number, in client order.
    std::vector<std::vector<int>> clientsOf(m_handlers.size());
    for (int i = 0; i < matcher.GetPlayerCount(); ++i)
        if (const CPlayer* player = matcher.GetPlayers().GetAt(i)) {
            const int32_t t = player->GetTreatmentNumber();
            if (t > 0 && size_t(t) < clientsOf.size())
                clientsOf[size_t(t)].push_back(i + 1);
        }
    std::string text = StrFormat(kRestoredMessage, m_sessionName.c_str());
    if (m_startedNothing)
        text += "\n" + std::string(kStartedNothingLine);
    if (const std::string point = m_point.Describe(); !point.empty()) {
        text += '\n';
        text += point;
    }
    int outside = matcher.GetPlayerCount();
    int lines = 0;
    for (size_t t = 1; t < m_handlers.size(); ++t) {
        const CGOrQHandler* handler = m_handlers[t];
        if (!handler || m_statusOfTreatment[t] != treatmentRunning)
            continue;
        const std::vector<int>& numbers = clientsOf[t];
        outside -= int(numbers.size());
        if (++lines > kListedTreatments)
            continue;
        const std::string clients = ListOfClients(numbers);
        const int row = m_rowOfTreatment[t];
        const std::string file = row >= 0 && row < treatments.GetRowCount()
                                     ? treatments.GetString(row, g_varFileName)
                                     : std::string();
        text += "\n";
        if (const auto* game = dynamic_cast<const CGame*>(handler))
            text += StrFormat(kRestoredTreatmentLine, int(t), file.c_str(),
                              int(game->PeriodNumber(game->GetPeriod())), clients.c_str());
        else
            text += StrFormat(kRestoredQuestionnaireLine, int(t), file.c_str(), clients.c_str());
    }
    if (lines > kListedTreatments) {
        text += '\n';
        text += StrFormat(kMoreTreatmentsLine, lines - kListedTreatments);
    }
    text += '\n';
    text += StrFormat(kRestoredClientsLine, matcher.GetPlayerCount(), outside);
    return text;
}

void CRestarter::CollectTreatments()
{
    CTreatmentsTable& treatments = m_app.GetSession().GetScheduler().GetTreatmentsTable();
    const int rows = treatments.GetRowCount();
    m_rowOfTreatment.assign(1, -1);
    m_statusOfTreatment.assign(1, treatmentNotStarted);
    m_fileOfTreatment.assign(1, std::string());
    for (int row = 0; row < rows; ++row) {
        const int t = treatments.GetTreatmentNumber(row);
        // Every start has a row of its own, so no number can exceed the rows.
        if (t <= 0 || t > rows)
            continue;
        if (m_rowOfTreatment.size() <= size_t(t)) {
            m_rowOfTreatment.resize(size_t(t) + 1, -1);
            m_statusOfTreatment.resize(size_t(t) + 1, treatmentNotStarted);
            m_fileOfTreatment.resize(size_t(t) + 1);
        }
        m_rowOfTreatment[size_t(t)] = row;
        m_fileOfTreatment[size_t(t)] = treatments.GetString(row, g_varFileName);
        m_statusOfTreatment[size_t(t)] =
            treatments.GetStartTimeString(row).empty() ? treatmentNotStarted
            : treatments.GetEndTimeString(row).empty() ? treatmentRunning
                                                       : treatmentEnded;
    }
    m_handlers.assign(m_rowOfTreatment.size(), nullptr);
}

bool CRestarter::StopHere()
{
    if (m_stopped)
        return true;
    if (!m_app.IsStartUpStopRequested())
        return false;
    m_stopped = true;
    std::string text = StrFormat(kStoppedMessage, m_sessionName.c_str(), m_sessionName.c_str());
    // A restore of start-up ends the process, whose files go first (RemoveSessionFiles).
    if (m_app.GetSettings().restoreFile.empty())
        ShowMessage(text);
    else
        m_app.TellOnceFilesRemoved(std::move(text));
    return true;
}

bool CRestarter::RebuildHandlers()
{
    CScheduler& scheduler = m_app.GetSession().GetScheduler();
    CSrvrGEHandler& eventHandler = m_app.GetSession().GetEventHandler();
    CPlayerArray& players = m_app.GetSession().GetClientMatcher().GetPlayers();
    for (size_t t = 1; t < m_rowOfTreatment.size(); ++t) {
        const int32_t status = m_statusOfTreatment[t];
        if (status == treatmentNotStarted)
            continue;
        if (StopHere())
            return false;
        const int32_t row = m_rowOfTreatment[t];
        std::unique_ptr<CGOrQHandler> loaded =
            scheduler.LoadHandlerFromBackup(row, int32_t(t), FindBackupCopy(row));
        if (!loaded) {
            // Shown by the scheduler; the other treatments keep their numbers.
            if (status == treatmentRunning)
                ReleaseClientsOf(int32_t(t));
            continue;
        }
        loaded->SetTreatmentRow(row);
        loaded->SetId(int32_t(t));
        CLongArray clients;
        players.BuildSubjectList(int32_t(t), clients);
        CGOrQHandler* handler = nullptr;
        if (status == treatmentRunning) {
            handler = eventHandler.AdoptHandler(std::move(loaded));
        } else {
            handler = loaded.get();
            m_endedHandlers.push_back(std::move(loaded));
        }
        m_app.GetSession().RegisterHandler(*handler, clients, int32_t(t));
        handler->InitTables();
        m_handlers[t] = handler;
    }
    // The programs of the first period run again only to rebuild the tables: what they ask of
    // the session (launches, later programs, clientremove()) the earlier session did already.
    ILanguageHost& sessionHost = GetLanguageHost();
    SetLanguageHost(nullptr);
    ILanguageHost& nullHost = GetLanguageHost();
    SetLanguageHost(&sessionHost);
    const CScopedLanguageHost quiet(nullHost);
    const CHeldBackProgramStarts heldBack;
    for (size_t t = 1; t < m_handlers.size(); ++t) {
        if (StopHere())
            return false;
        if (m_handlers[t])
            m_handlers[t]->Start();
    }
    return true;
}

std::string CRestarter::FindBackupCopy(int row)
{
    const std::string kept =
        m_app.GetSession().GetScheduler().GetTreatmentsTable().GetString(row, g_varBackupFileName);
    if (kept.empty() || PathExists(kept))
        return kept;
    // A session moved with its folder: the copy of that name in the folders of its files (the
    // info file's own among them when the named ones are gone).
    const CSessionDirectories& dirs = m_app.GetSettings().dirs;
    const std::string name = std::filesystem::path(kept).filename().string();
    for (const std::string* folder :
         {&dirs.vxtDir, &dirs.tempDir, &dirs.gsfDir, &dirs.xlsDir, &dirs.adrDir, &dirs.homeDir}) {
        const std::string found = JoinPath(*folder, name);
        if (folder->empty() || !PathExists(found))
            continue;
        if (m_toldBackups.insert(kept).second)
            ShowMessage(StrFormat(kBackupFoundElsewhereMessage, kept.c_str(), found.c_str()));
        return found;
    }
    return kept;
}

std::string CRestarter::ClientsOf(int32_t treatmentNumber) const
{
    CClientMatcher& matcher = m_app.GetSession().GetClientMatcher();
    std::vector<int> numbers;
    for (int i = 0; i < matcher.GetPlayerCount(); ++i)
        if (const CPlayer* player = matcher.GetPlayers().GetAt(i);
            player && player->GetTreatmentNumber() == treatmentNumber)
            numbers.push_back(i + 1);
    return ListOfClients(numbers);
}

std::string CRestarter::ListOfClients(const std::vector<int>& numbers)
{
    const int count = int(numbers.size());
    std::string text = count == 0 ? "no clients" : count == 1 ? "client " : "clients ";
    for (int k = 0; k < count && k < kListedClients; ++k)
        text += (k == 0 ? "" : ", ") + std::to_string(numbers[size_t(k)]);
    if (count > kListedClients)
        text += StrFormat(" and %d more", count - kListedClients);
    return text;
}

void CRestarter::TellRunsNotNamed(const std::string& passedOver)
{
    // The runs the log holds whose numbers no row of the treatments file carries.
    std::string runs;
    std::vector<int> clients;
    CClientMatcher& matcher = m_app.GetSession().GetClientMatcher();
    int count = 0;
    for (const auto& [number, period] : m_droppedRuns) {
        if (size_t(number) < m_rowOfTreatment.size() && m_rowOfTreatment[size_t(number)] >= 0)
            continue;  // a row of its own, whose loss was told
        runs += (count++ == 0 ? "" : ", ") + std::to_string(number);
        if (period >= 0)
            runs += StrFormat(" (logged up to its period %d)", period + 1);
        for (int i = 0; i < matcher.GetPlayerCount(); ++i)
            if (const CPlayer* player = matcher.GetPlayers().GetAt(i);
                player && player->GetTreatmentNumber() == number)
                clients.push_back(i + 1);
    }
    std::sort(clients.begin(), clients.end());
    std::string text = passedOver;
    if (count > 0) {
        text += text.empty() ? "" : "\n";
        text += StrFormat(kRunsNotNamedMessage, count == 1 ? "treatment" : "treatments",
                          runs.c_str(), ListOfClients(clients).c_str());
    }
    if (!text.empty())
        ShowMessage(text);
}

void CRestarter::SetAsideRunsNotLogged()
{
    for (const int32_t t : m_startNotLogged) {
        CGOrQHandler* handler = GetHandler(t);
        if (!handler || GetStatus(t) != treatmentRunning || !dynamic_cast<CGame*>(handler))
            continue;
        ShowMessage(StrFormat(kStartNotLoggedMessage, int(t), m_fileOfTreatment[size_t(t)].c_str(),
                              ClientsOf(t).c_str()));
        // As a treatment whose backup copy is lost: its clients wait outside every treatment,
        // and the handler goes with the restore.
        CClientMatcher& matcher = m_app.GetSession().GetClientMatcher();
        for (int i = 0; i < matcher.GetPlayerCount(); ++i)
            if (CPlayer* player = matcher.GetPlayers().GetAt(i);
                player && player->GetTreatmentNumber() == t)
                ReleaseClient(*player);
        m_setAside.push_back(handler);
        m_handlers[size_t(t)] = nullptr;
    }
}

void CRestarter::ReleaseClientsOf(int32_t treatmentNumber)
{
    ShowMessage(StrFormat(kTreatmentLostMessage, int(treatmentNumber)));
    CClientMatcher& matcher = m_app.GetSession().GetClientMatcher();
    for (int i = 0; i < matcher.GetPlayerCount(); ++i)
        if (CPlayer* player = matcher.GetPlayers().GetAt(i);
            player && player->GetTreatmentNumber() == treatmentNumber)
            ReleaseClient(*player);
}

void CRestarter::ReleaseClient(CPlayer& player)
{
    if (CGOrQHandler* handler = player.GetHandler())
        m_app.GetSession().GetClientMatcher().GetPlayers().ReleasePlayer(*handler, player);
    player.SetTreatmentNumber(-1);
    player.SetSubjectIndex(-1);
    player.SetPeriod(-1);
    // As the end of a treatment leaves the client's record.
    CMultiVarTable& session = m_app.GetSession().GetSessionTables();
    const CVarTable* clients = session.FindTable(g_tableClients);
    const int client = player.GetClientIndex();
    if (!clients || client < 0 || client >= clients->GetRecordCount())
        return;
    CVarTableContextSaver saver(session);
    session.SetContext1(g_tableClients, client);
    session.SetVariable(g_varTreatmentNumber, CValueReal(-1), 0);
    session.SetVariable(g_varSubject, CValueReal(-1), 0);
}

bool CRestarter::ReplayGamesafe()
{
    const std::string path =
        JoinPath(m_app.GetSettings().dirs.gsfDir, m_sessionName + CGameSafe::kExtension);
    // This session's log becomes a copy of the earlier one: made as the replay reads it, beside
    // this session's log, which it replaces once the replay is done (RestoreSessionFiles).
    std::unique_ptr<CFileStream> copy;
    if (const CGameSafe* log = m_app.GetSession().GetGameSafe();
        log && log->IsOpen() && m_reading == ERestoreReading::once) {
        m_logCopy = log->GetPath() + kLogCopySuffix;
        copy = std::make_unique<CFileStream>();
        if (!copy->TryOpen(m_logCopy, CFileStream::modeWrite)) {
            copy.reset();
            m_logCopy.clear();
        }
    }
    CRestoreLogReplay replay(m_app.GetSession().GetEventHandler(),
                             m_app.GetSession().GetSessionTables(),
                             [this] { return m_app.IsStartUpStopRequested(); });
    const CGameSafeReadResult result = m_reading == ERestoreReading::plain
                                           ? replay.RunPlain(path, m_point.GetLogLimit())
                                           : replay.Run(path, m_point.GetLogLimit(), copy.get());
    m_logLength = result.m_endOffset;
    // A copy that could not be written whole, or of an earlier version's records (which are
    // stored again in the current form), is not used.
    try {
        // On the disk before it is renamed into this session's log.
        if (copy && result.m_end != gameSafeStopped)
            copy->Sync();
        if (copy)
            copy->Close();
    } catch (const CFileException&) {
        copy.reset();
    }
    if (!m_logCopy.empty() && (!copy || result.m_version != CVersionArchive::kCurrentVersion ||
                               result.m_end == gameSafeStopped))
        DropLogCopy();
    if (result.m_end == gameSafeStopped) {
        StopHere();
        return false;
    }
    for (size_t t = 1; t < m_handlers.size(); ++t)
        if (m_handlers[t] && !replay.HadTableSet(int32_t(t)))
            m_startNotLogged.push_back(int32_t(t));
    m_droppedRuns = replay.GetDroppedRuns();
    if (result.m_end == gameSafeComplete)
        return true;
    ShowMessage(result.m_message);
    // The record a crash cut off was never acknowledged to anybody.
    return result.m_end == gameSafeCutOff;
}

void CRestarter::RestoreClientStates()
{
    CClientMatcher& matcher = m_app.GetSession().GetClientMatcher();
    CMultiVarTable& session = m_app.GetSession().GetSessionTables();
    for (int i = 0; i < matcher.GetPlayerCount(); ++i) {
        CPlayer* player = matcher.GetPlayers().GetAt(i);
        if (!player)
            continue;
        const int32_t number = player->GetTreatmentNumber();
        CGOrQHandler* handler = GetHandler(number);
        if (handler && GetStatus(number) != treatmentRunning)
            handler = nullptr;
        const std::string text = StateStringOfClient(session, i);
        if (!handler) {
            // The clients file still puts the client into a treatment that had ended (it was
            // written before the end let the client go): the client leaves it, and with it
            // the rebuilt handler, which goes with the restore.
            if (number > 0)
                ReleaseClient(*player);
            // Outside every treatment: a fixed state only (a stage's name means nothing here).
            int32_t state = stateNoState;
            if (!ParseStateName(text, state) && !ParseStateName(player->GetStateText(), state))
                state = player->GetState() < stateBeforeStage1 ? player->GetState()
                                                               : int32_t(stateReady);
            player->SetState(state);
            continue;
        }
        // By number: stage names may repeat, the number the clients file kept does not.
        if (dynamic_cast<CGame*>(handler)) {
            int32_t state = player->GetState();
            if (state == stateNoState)
                state = handler->TextToState(text);
            player->SetState(state);
        } else if (player->GetState() != stateQuestionnaire) {
            player->SetQuestionnaireState(
                player->GetQuestionnaireScreen() < 0 ? 0 : player->GetQuestionnaireScreen(), text);
        }
        m_app.GetSession().ResendClientState(*player);
    }
}
