// The running session: its start and end, sending to the clients, their states, the running
// treatments and questionnaires with their numbers, the resend to a reconnected client, the
// suspended sending of a restore, and what it asks of the application.

#include "session/runtime/Session.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "core/containers/NumberArrays.h"
#include "core/time/TimeHelpers.h"
#include "platform/Clock.h"
#include "protocol/GESocket.h"
#include "protocol/GameEvent.h"
#include "protocol/InternalEvents.h"
#include "protocol/SessionMessages.h"
#include "protocol/TableMessages.h"
#include "session/clients/ClientMatcher.h"
#include "session/game/Game.h"
#include "session/game/GameTables.h"
#include "session/clients/Player.h"
#include "session/questionnaire/QuesterHandler.h"
#include "session/clients/ServerSocket.h"
#include "session/turns/TurnCommit.h"
#include "session/scheduler/Scheduler.h"
#include "platform/EventLoop.h"
#include "treatment/params/StateNames.h"

#include <exception>
#include <utility>

CSession::CSession(CEventLoop& loop, ISessionHost& host, ILaunchHost& launchHost)
    : m_loop(loop), m_host(host), m_launchHost(launchHost)
{
    m_eventHandler = std::make_unique<CSrvrGEHandler>(m_loop, nullptr, this);
    m_clientMatcher = std::make_unique<CClientMatcher>(&m_eventHandler->GetDefaultHandler());
    m_eventHandler->SetClientMatcher(m_clientMatcher.get());
    m_clientMatcher->SetClientsFileLoop(&m_loop);
    m_turnCommit = std::make_unique<CTurnCommit>(m_loop, *m_clientMatcher, m_gameSafe);
    m_scheduler = std::make_unique<CScheduler>(m_sessionTables, *this);
    m_scheduler->SetTreatmentsFileLoop(&m_loop);
    // The files a restore reads go to the disk together at a turn's end.
    m_turnCommit->AddFile(m_scheduler->GetJournal());
    m_turnCommit->AddFile(m_scheduler->GetTreatmentsCommitFile());
}

CSession::~CSession() = default;

void CSession::EndTurns()
{
    // The commit goes first: the files it writes go with the members after it.
    m_turnCommit.reset();
    m_clientMatcher->WriteClientsFileIfChanged();
    m_scheduler->SaveTreatmentsIfModified();
    m_databaseDump.WritePending();
}

void CSession::Close()
{
    m_clientMatcher->RemoveAllConnections();
    // The running copies go while the session's tables, which they hold, still stand.
    m_eventHandler->DeleteAdoptedHandlers();
    if (m_gameSafe.IsOpen())
        m_gameSafe.Close();
}

CSchedulerState& CSession::GetSchedulerState() { return *m_scheduler; }

std::string CSession::GetSessionName() const
{
    return m_gameSafe.IsOpen() ? m_gameSafe.GetSessionName() : m_host.GetSessionName();
}

void CSession::SendEventToClient(CPlayer& player, std::unique_ptr<CGameEvent> event)
{
    if (m_sendingSuspended || !event)
        return;
    event->time = GetCurrentTimeSeconds();
    event->target = player.GetClientIndex();
    if (&player == m_resendTarget)
        return;
    CGEServerSocket* connection = player.GetConnection();
    try {
        player.SendEvent(std::move(event));
    } catch (const std::exception&) {
        // The client stays known by its name and gets its place back when it connects again.
        if (connection)
            m_clientMatcher->RemoveConnection(connection);
    }
}

std::shared_ptr<const CPreparedRecord> CSession::PrepareForAll(CGameEvent& event)
{
    event.time = GetCurrentTimeSeconds();
    try {
        return std::make_shared<const CPreparedRecord>(event);
    } catch (const std::exception&) {
        return nullptr;
    }
}

void CSession::SendEventToAllClients(int32_t treatmentId, std::unique_ptr<CGameEvent> event)
{
    if (m_sendingSuspended || !event)
        return;
    // The record is written once and its bytes go to every client, each with its own target;
    // an event that cannot be written so goes to each as a copy of its own, and each
    // connection fails on it as it would.
    const std::shared_ptr<const CPreparedRecord> record = PrepareForAll(*event);
    // A failed send removes a connection, never a player: the count stays.
    const int count = m_clientMatcher->GetPlayerCount();
    // Table changes of one turn go to the treatment's clients as one shared run: a change that
    // may join the run that its clients hold is added to it once, for all of them.
    std::shared_ptr<CPreparedRun> run;
    if (record && record->IsTableChanges()) {
        COpenRun& open = m_openRuns[treatmentId];
        const std::shared_ptr<CPreparedRun> held = open.run.lock();
        if (held && held->CanTake(*record) && open.routingStamp == GetPlayersRoutingStamp() &&
            open.resendTarget == m_resendTarget && open.playerCount == count) {
            // Every client of the treatment holds the run open (since a message of its own, a
            // new range of it): the record reaches each of them from there.
            held->Take(record);
            return;
        }
        run = std::make_shared<CPreparedRun>(record);
        open.run = run;
        open.routingStamp = GetPlayersRoutingStamp();
        open.resendTarget = m_resendTarget;
        open.playerCount = count;
    }
    // The treatment's own players, in client order.
    for (CPlayer* player : m_clientMatcher->GetPlayers().GetPlayersOfTreatment(treatmentId)) {
        if (!record)
            SendEventToClient(*player, CloneAs(event.get()));
        else if (player == m_resendTarget)
            continue;
        else if (run)
            player->SendRun(run);
        else
            player->SendRecord(record);
    }
}

void CSession::SendEventToPlayers(const std::vector<CPlayer*>& players,
                                  std::unique_ptr<CGameEvent> event)
{
    if (m_sendingSuspended || !event)
        return;
    const std::shared_ptr<const CPreparedRecord> record = PrepareForAll(*event);
    // A large record (a questionnaire's tables) is held in pieces that the records sent before
    // it share where they are the same, so that clients that read slowly hold little of their
    // own while it waits for them.
    std::shared_ptr<const CChunkedRecord> chunked;
    if (record && !record->IsTableChanges() && record->GetSize() >= CChunkedRecord::kWorthFrom)
        chunked = std::make_shared<const CChunkedRecord>(*record, m_chunkPool);
    for (CPlayer* player : players) {
        if (!player || player == m_resendTarget)
            continue;
        if (chunked)
            SendEventToClient(*player, std::make_unique<CPreparedEntry>(chunked));
        else if (record)
            player->SendRecord(record);
        else
            SendEventToClient(*player, CloneAs(event.get()));
    }
}

namespace {

// The record of the context's own subject when the context is the usual one of a client (the
// "globals" record 0, then a "subjects" record), else -1.
int32_t UsualContextSubject(const CMultiVarTable& tables)
{
    std::vector<std::string> names;
    CLongArray records;
    if (!tables.GetContexts(names, records) || names.size() != 2 || records.GetSize() != 2 ||
        names[0] != g_tableGlobals || names[1] != g_tableSubjects || records[0] != 0 ||
        records[1] < 0)
        return -1;
    return records[1];
}

}  // namespace

void CSession::SendTablesToPlayers(
    const std::vector<CPlayer*>& players, int32_t treatmentId, int32_t period,
    CMultiVarTable& tables, const std::function<void(CMultiVarTable&, const CPlayer&)>& setContext)
{
    if (m_sendingSuspended)
        return;
    // Two clients with the usual context and subjects of their own make the shared record.
    std::vector<int32_t> subjects(players.size(), -1);
    std::shared_ptr<const CPreparedRecord> record;
    size_t firstUsual = players.size();
    for (size_t i = 0; i < players.size() && !record; ++i) {
        if (!players[i] || players[i] == m_resendTarget)
            continue;
        setContext(tables, *players[i]);
        subjects[i] = UsualContextSubject(tables);
        if (subjects[i] < 0)
            continue;
        if (firstUsual == players.size()) {
            firstUsual = i;
        } else if (subjects[i] != subjects[firstUsual]) {
            try {
                CGEMS_PGX_DBReplace second(treatmentId, period, tables);
                setContext(tables, *players[firstUsual]);
                CGEMS_PGX_DBReplace first(treatmentId, period, tables);
                first.time = second.time = GetCurrentTimeSeconds();
                record =
                    CPreparedRecord::WithOwnField(first, subjects[firstUsual], second, subjects[i]);
            } catch (const std::exception&) {
                record = nullptr;  // each gets a message of its own, which fails as it would
            }
        }
    }
    if (!record) {
        ISessionServices::SendTablesToPlayers(players, treatmentId, period, tables, setContext);
        return;
    }
    for (size_t i = 0; i < players.size(); ++i) {
        CPlayer* player = players[i];
        if (!player || player == m_resendTarget)
            continue;
        if (subjects[i] < 0) {
            setContext(tables, *player);
            subjects[i] = UsualContextSubject(tables);
        }
        if (subjects[i] >= 0)
            SendEventToClient(*player, std::make_unique<CPreparedEntry>(record, -1, subjects[i]));
        else
            SendEventToClient(*player,
                              std::make_unique<CGEMS_PGX_DBReplace>(treatmentId, period, tables));
    }
}

bool CSession::HoldSendsOf(CGEServerSocket& connection)
{
    return m_turnCommit && m_turnCommit->HoldSendsOf(connection);
}

void CSession::SendAnswerToClient(CPlayer& player, std::unique_ptr<CGameEvent> answer)
{
    if (m_turnCommit && m_turnCommit->DeferAnswer())
        SendEventToClient(player, std::move(answer));  // after the commit's sync
    else
        ISessionServices::SendAnswerToClient(player, std::move(answer));
}

void CSession::SetClientState(CPlayer& player, int32_t state)
{
    ChangeClientState(player, player.GetState(), state);
}

void CSession::ChangeClientState(CPlayer& player, int32_t, int32_t state)
{
    player.SetState(state);
    CGOrQHandler* handler = player.GetHandler();
    CMultiVarTable& tables = handler && handler->GetDatabase().FindTable(g_tableClients)
                                 ? handler->GetDatabase()
                                 : m_sessionTables;
    const CVarTable* clients = tables.FindTable(g_tableClients);
    if (clients && player.GetClientIndex() >= 0 &&
        player.GetClientIndex() < clients->GetRecordCount()) {
        CVarTableContextSaver saver(tables);
        tables.SetContext1(g_tableClients, player.GetClientIndex());
        tables.SetVariable(g_varStateString, CValueString(player.GetStateText()), 0);
    }
    PostEvent(std::make_unique<CGEMMStateReached>(
        &player, player.GetTreatmentNumber(), player.GetPeriod(), state, player.GetClientIndex()));
    // Written once for the burst of events this change belongs to (every client changes state
    // at a stage's end); the session log holds what a restore needs of the subjects' input.
    m_clientMatcher->MarkClientsFileChanged();
    RedrawConnectionMonitor();
}

void CSession::SetStateOfAllClients(const CGOrQHandler* handler, int32_t state)
{
    // The count is read at each step.
    for (int i = 0; i < m_clientMatcher->GetPlayerCount(); ++i) {
        CPlayer* player = m_clientMatcher->GetPlayers().GetAt(i);
        if (player && (!handler || player->GetHandler() == handler))
            ChangeClientState(*player, player->GetState(), state);
    }
}

void CSession::ResendClientState(CPlayer& player)
{
    m_clientMatcher->MarkClientsFileChanged();
    m_resendTarget = &player;
    auto info = std::make_unique<CGEMSIDInfo>();
    info->target = player.GetClientIndex();
    player.SendEvent(std::move(info));
    // The running treatment re-sends the client's screen once the client has one (a client
    // only selected for it has none yet); the running questionnaire its row and screen.
    CGOrQHandler& handler = m_eventHandler->FindHandler(player.GetTreatmentNumber());
    if (auto* game = dynamic_cast<CGame*>(&handler); game && handler.IsRunning()) {
        if (player.GetState() > stateReady)
            game->ResendStateToClient(player);
    } else if (auto* quester = dynamic_cast<EEXQuester*>(&handler);
               quester && handler.IsRunning()) {
        quester->ResendScreen(player);
    }
    m_resendTarget = nullptr;
}

void CSession::PostEvent(std::unique_ptr<CGameEvent> event)
{
    if (event)
        m_eventHandler->PostEvent(std::move(event));
}

void CSession::PostAutoChangeState(CPlayer* player, int32_t oldState, int32_t newState)
{
    auto event = std::make_unique<CGEMMAutoChangeState>(player ? player->GetClientIndex() : -1,
                                                        oldState, newState);
    event->m_sender = player;
    PostEvent(std::move(event));
}

void CSession::PostNextPeriod(int32_t treatmentNumber, int32_t period)
{
    PostEvent(std::make_unique<CGEMMNextPeriod>(treatmentNumber, period));
}

void CSession::UpdateTableWindowsOfHandler(CGOrQHandler* handler)
{
    if (m_sessionWindows)
        m_sessionWindows->UpdateTableWindowsOfHandler(handler);
}

void CSession::OnTableChanged(int32_t treatmentNumber, const std::string& tableName)
{
    if (m_sessionWindows)
        m_sessionWindows->OnTableChanged(treatmentNumber, tableName);
}

void CSession::RefreshTableWindowRows(int32_t treatmentNumber, const std::string& tableName,
                                      CMultiVarTable& tables)
{
    if (m_sessionWindows)
        m_sessionWindows->RefreshTableWindowRows(treatmentNumber, tableName, tables);
}

void CSession::ProcessUpdateToDo()
{
    if (m_sessionWindows)
        m_sessionWindows->ProcessUpdateToDo();
}

void CSession::RedrawConnectionMonitor()
{
    if (m_sessionWindows)
        m_sessionWindows->RedrawConnectionMonitor();
}

void CSession::OnClientsChanged()
{
    m_clientMatcher->WriteClientsFileAtTurnEnd();
    RedrawConnectionMonitor();
}

void CSession::OnHandlerEnded(CGOrQHandler& handler) { m_scheduler->OnHandlerEnded(handler); }

void CSession::RegisterHandler(CGOrQHandler& handler, const CLongArray& clients)
{
    handler.SetNumberOfSubjects(clients.GetSize());
    ++m_lastTreatmentNumber;
    handler.SetId(m_lastTreatmentNumber);
    m_eventHandler->AddHandler(&handler);
    m_clientMatcher->GetPlayers().AssignToHandler(handler, clients);
    // Written with the clients' treatment and subject numbers before anything of the start
    // reaches a client or the session log (at the end of the turn, or at once): a restore
    // finds its players by them.
    m_clientMatcher->WriteClientsFileAtTurnEnd();
    RedrawConnectionMonitor();

    const int count = m_clientMatcher->CountPlayersIn(&handler);
    m_eventHandler->AddClientTimeInfos();

    const int32_t row = handler.GetTreatmentRow();
    const CVarTable* treatments = m_sessionTables.FindTable(g_tableTreatments);
    if (row < 0 || !treatments || row >= treatments->GetRecordCount())
        return;
    std::string startTime;
    GetLocalTimeIso8601(startTime);
    CVarTableContextSaver saver(m_sessionTables);
    m_sessionTables.SetContext1(g_tableTreatments, row);
    m_sessionTables.SetVariable(g_varNumberOfSubjects, CValueReal(count), 0);
    m_sessionTables.SetVariable(g_varTreatmentNumber, CValueReal(m_lastTreatmentNumber), 0);
    m_sessionTables.SetVariable(g_varStartTimeString, CValueString(startTime), 0);
    m_sessionTables.SetVariable(g_varErrorString, CValueString(""), 0);
}

void CSession::RegisterHandler(CGOrQHandler& handler, const CLongArray& clients, int32_t number)
{
    if (number > m_lastTreatmentNumber)
        m_lastTreatmentNumber = number - 1;
    RegisterHandler(handler, clients);
}

void CSession::StartHandler(CGOrQHandler& handler, const CLongArray& clients)
{
    RegisterHandler(handler, clients);
    PostEvent(std::make_unique<CGEMMStartGameOrQuester>(&handler));
}

CGOrQHandler* CSession::StartAdoptedHandler(std::unique_ptr<CGOrQHandler> handler,
                                            const CLongArray& clients)
{
    CGOrQHandler* adopted = m_eventHandler->AdoptHandler(std::move(handler));
    if (adopted)
        StartHandler(*adopted, clients);
    return adopted;
}

void CSession::StartGameOrQuester(CGOrQHandler& handler)
{
    // The table windows look for their tables again once the start's event is handled.
    if (m_sessionWindows)
        m_sessionWindows->UpdateAllTableWindows();
    if (auto* quester = dynamic_cast<EEXQuester*>(&handler)) {
        quester->StartQuestionnaire();
        return;
    }
    auto* game = dynamic_cast<CGame*>(&handler);
    if (!game || !game->IsRunning())
        return;
    // A started treatment may change what the subjects earn: the payment is written again.
    m_paymentWritten = false;
    game->GetDatabase().SetAutoscope(game->GetGenParam().noAutoscope ? 0 : 1);
    if (!m_clientOrderFixed) {
        m_clientOrderFixed = true;
        for (CPlayer* player : game->GetPlayersOfGame()) {
            auto info = std::make_unique<CGEMSIDInfo>();
            SendEventToClient(*player, std::move(info));
        }
    }
    game->StartRepetition();
}

void CSession::EndHandler(CGOrQHandler& handler)
{
    UpdateTableWindowsOfHandler(&handler);
    // The windows let go of the handler's tables before it can be deleted.
    if (m_sessionWindows)
        m_sessionWindows->OnHandlerRemoved(handler);
    m_eventHandler->EndHandler(handler);
    m_clientMatcher->WriteClientsFileAtTurnEnd();
    RedrawConnectionMonitor();
}

void CSession::RemoveHandler(CGOrQHandler& handler)
{
    UpdateTableWindowsOfHandler(&handler);
    if (m_sessionWindows)
        m_sessionWindows->OnHandlerRemoved(handler);
    m_eventHandler->RemoveHandler(&handler);
    m_clientMatcher->WriteClientsFileAtTurnEnd();
    RedrawConnectionMonitor();
}

void CSession::ContinueAfterBankruptcy(CPlayer& player)
{
    CGOrQHandler* handler = player.GetHandler();
    if (!handler)
        return;
    CMultiVarTable& tables = handler->GetDatabase();
    const int subject = player.GetSubjectIndex();
    const int client = player.GetClientIndex();
    SetCellReal(tables, g_tableSubjects, subject, g_varProfit, 0.0);
    SetCellReal(tables, g_tableClients, client, g_varMoneyAdded, 0.0);
    SetCellReal(tables, g_tableClients, client, g_varFinalProfit, 0.0);
    SetCellReal(tables, "OLD" + g_tableSubjects, subject, g_varTotalProfit, 0.0);
    SetCellReal(tables, g_tableSubjects, subject, g_varTotalProfit, 0.0);
}

bool CSession::ContinueBankruptClient(CPlayer& player, EBankruptcyContinuation how, double amount)
{
    if (!IsBancruptAnswerState(player.GetState()))
        return false;
    const bool otherSubject = how == EBankruptcyContinuation::otherSubjectContinues;
    if (!otherSubject) {
        const CVarTable* clients = m_sessionTables.FindTable(g_tableClients);
        const int row = player.GetClientIndex();
        if (clients && row >= 0 && row < clients->GetRecordCount()) {
            CVarTableContextSaver saver(m_sessionTables);
            m_sessionTables.SetContext1(g_tableClients, row);
            CValueReal added;
            const double before =
                m_sessionTables.GetVariable(g_varMoneyAdded, added, 0) ? added.GetValue() : 0.0;
            m_sessionTables.SetVariable(g_varMoneyAdded, CValueReal(before + amount), 0);
        }
    }
    CGame* game = m_eventHandler->FindGame(player.GetTreatmentNumber());
    if (!game || player.GetHandler() != game) {
        if (otherSubject)
            ContinueAfterBankruptcy(player);
        SetClientState(player, stateReady);
        return true;
    }
    const int32_t id = game->GetId();
    SendEventToClient(player, std::make_unique<CGEMSUnBancrupt>(id, otherSubject ? 1 : 0));
    if (otherSubject)
        game->EndBankruptcy(player, true);
    else
        SetClientState(player, game->GetGenParam().GetLastState());
    // The subject that goes on may have been the last one the treatment waited for: its end
    // (which computes the payment itself) deletes the game, so it is looked up again.
    game = m_eventHandler->FindGame(id);
    if (game) {
        game->ComputePayment();
        game->UpdateViews();
    }
    return true;
}

void CSession::ResumeSending()
{
    m_sendingSuspended = false;
    m_clientOrderFixed = true;
}

bool CSession::WriteTableToSessionFile(const CMultiVarTable& tables, int32_t treatmentNumber,
                                       const std::string& tableName)
{
    return m_host.WriteTableToSessionFile(tables, treatmentNumber, tableName);
}

bool CSession::WriteSessionFileEndLine(int32_t treatmentNumber)
{
    return m_host.WriteSessionFileEndLine(treatmentNumber);
}

bool CSession::WriteSessionFileText(const std::string& text)
{
    return m_host.WriteSessionFileText(text);
}

std::string CSession::GetSessionDataFilePath() { return m_host.GetSessionDataFilePath(); }

void CSession::WriteTableToFile(CStdioFile& file, const CMultiVarTable& tables,
                                int32_t treatmentNumber, const std::string& tableName)
{
    m_host.WriteTableToFile(file, tables, treatmentNumber, tableName);
}

void CSession::WriteAddressAndPaymentFiles(const std::vector<CPaymentColumn>& extraColumns)
{
    m_host.WriteAddressAndPaymentFiles(extraColumns);
}

void CSession::MarkPaymentFilesChanged(const std::vector<CPaymentColumn>& extraColumns)
{
    m_host.MarkPaymentFilesChanged(extraColumns);
}

bool CSession::WriteTimeFileLine(const CGESMTimeLog& event)
{
    return m_host.WriteTimeFileLine(event);
}

void CSession::AddSchedulerWakeUp(int64_t delayMilliseconds)
{
    m_eventHandler->AddSchedulerWakeUp(m_loop.GetMilliseconds() + delayMilliseconds);
}

void CSession::StartHandler(std::unique_ptr<CGOrQHandler> handler, const CLongArray& clients)
{
    StartAdoptedHandler(std::move(handler), clients);
}

void CSession::UpdateSessionTableWindows() { UpdateTableWindowsOfHandler(nullptr); }

std::string CSession::GetTreatmentDirectory() const { return m_launchHost.GetTreatmentDirectory(); }

std::string CSession::MakeBackupCopy(const std::string& name, const std::string& extension,
                                     const std::function<void(const std::string&)>& save)
{
    return m_launchHost.MakeBackupCopy(name, extension, save);
}

CServerDoc* CSession::FindOpenDocument(const std::string& path)
{
    return m_launchHost.FindOpenDocument(path);
}

void CSession::TickScheduler() { m_scheduler->Tick(); }

void CSession::StartWelcomeForClient(const std::string& name)
{
    m_scheduler->StartWelcomeForClient(name);
}
