// The running session: sending to the clients, their states, posting to the event handler, the
// windows and the application's files, the suspended sending of a restore.

#include "session/running/RunningSession.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/containers/NumberArrays.h"
#include "core/text/GlobalNames.h"
#include "core/time/TimeHelpers.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "protocol/GEHandler.h"
#include "protocol/GESocket.h"
#include "protocol/GameEvent.h"
#include "protocol/InternalEvents.h"
#include "protocol/SessionMessages.h"
#include "protocol/TableMessages.h"
#include "session/clients/ClientMatcher.h"
#include "session/clients/Player.h"
#include "session/clients/ServerSocket.h"
#include "session/files/DatabaseDump.h"
#include "session/clients/GOrQHandler.h"
#include "session/turns/TurnCommit.h"

#include <cstdio>
#include <exception>
#include <utility>

namespace {

CRunningSession* g_runningSession = nullptr;

}  // namespace

CRunningSession* GetRunningSession() { return g_runningSession; }

ISessionCalls* GetSessionCalls() { return g_runningSession; }

void SetRunningSession(CRunningSession* session) { g_runningSession = session; }

CMultiVarTable& RunningSessionTables()
{
    static CMultiVarTable none;
    return g_runningSession ? g_runningSession->GetSessionTables() : none;
}

CRunningSession::CRunningSession(ISessionHost& host) : m_host(host) {}

CRunningSession::~CRunningSession() = default;

void CRunningSession::StartRunning(CEventLoop& loop, std::unique_ptr<CGEHandler> eventHandler,
                                   CSrvrGEHandler& typed, CGOrQHandler& defaultHandler)
{
    m_eventHandler = std::move(eventHandler);
    m_srvrEventHandler = &typed;
    m_clientMatcher = std::make_unique<CClientMatcher>(&defaultHandler);
    m_clientMatcher->SetClientsFileLoop(&loop);
    m_turnCommit = std::make_unique<CTurnCommit>(loop, *m_clientMatcher, m_gameSafe);
    m_turnCommit->SetOnResume([this, &loop] { ResumeAfterHold(loop); });
    m_databaseDump = std::make_unique<CDatabaseDump>(&loop);
}

bool CRunningSession::IsHoldingFiles() const
{
    return m_turnCommit && (m_turnCommit->IsHolding() || m_turnCommit->IsFrozen());
}

void CRunningSession::ResumeAfterHold(CEventLoop& loop)
{
    m_host.OnHoldEnded();
    // The events queued in the handler came first; then each connection's, by its id (a
    // connection that is gone by then is passed over).
    if (m_eventHandler)
        m_eventHandler->HandleQueued();
    for (int i = 0; i < m_clientMatcher->GetConnectionCount(); ++i) {
        CGEServerSocket* connection = m_clientMatcher->GetConnectionAt(i);
        if (connection && connection->HasReceivedEvents())
            loop.PostToTarget(connection->GetConnectionId(), [](CLoopTarget& target) {
                if (auto* waiting = dynamic_cast<CGEServerSocket*>(&target))
                    waiting->OnEventsReceived();
            });
    }
}

void CRunningSession::EndRunningTurns()
{
    // The commit goes first: the files it writes go with the members after it.
    m_turnCommit.reset();
    m_clientMatcher->WriteClientsFileIfChanged();
}

std::string CRunningSession::GetSessionName() const
{
    return m_gameSafe.IsOpen() ? m_gameSafe.GetSessionName() : m_host.GetSessionName();
}

void CRunningSession::SendEventToClient(CPlayer& player, std::unique_ptr<CGameEvent> event)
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

std::shared_ptr<const CPreparedRecord> CRunningSession::PrepareForAll(CGameEvent& event)
{
    event.time = GetCurrentTimeSeconds();
    try {
        return std::make_shared<const CPreparedRecord>(event);
    } catch (const std::exception&) {
        return nullptr;
    }
}

void CRunningSession::SendEventToAllClients(int32_t treatmentId, std::unique_ptr<CGameEvent> event)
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

void CRunningSession::SendEventToPlayers(const std::vector<CPlayer*>& players,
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
    SendToEach(players, chunked, record, event.get());
}

void CRunningSession::SendMergedTablesToPlayers(const std::vector<CPlayer*>& players,
                                                int32_t treatmentId, int32_t period,
                                                const CMultiVarTable& structure,
                                                const CMultiVarTable& values)
{
    if (m_sendingSuspended)
        return;
    std::shared_ptr<const CChunkedRecord> chunked;
    try {
        chunked = m_mergedRecords.Make(treatmentId, period, GetCurrentTimeSeconds(), structure,
                                       values, m_chunkPool);
    } catch (const std::exception&) {
        chunked = nullptr;
    }
    if (chunked) {
        SendToEach(players, chunked, nullptr, nullptr);
        return;
    }
    // The merged set itself, which each connection fails on as it would.
    auto merged = std::make_unique<CMultiVarTable>(1);
    merged->MergeTables(structure, values);
    SendEventToPlayers(
        players, std::make_unique<CGEMS_PGX_DBReplace>(treatmentId, period, std::move(merged)));
}

void CRunningSession::SendToEach(const std::vector<CPlayer*>& players,
                                 const std::shared_ptr<const CChunkedRecord>& chunked,
                                 const std::shared_ptr<const CPreparedRecord>& record,
                                 const CGameEvent* event)
{
    for (CPlayer* player : players) {
        if (!player || player == m_resendTarget)
            continue;
        if (chunked)
            SendEventToClient(*player, std::make_unique<CPreparedEntry>(chunked));
        else if (record)
            player->SendRecord(record);
        else
            SendEventToClient(*player, CloneAs(event));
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

void CRunningSession::SendTablesToPlayers(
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
        SendTablesOneByOne(players, treatmentId, period, tables, setContext);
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

bool CRunningSession::HoldSendsOf(CGEServerSocket& connection)
{
    return m_turnCommit && m_turnCommit->HoldSendsOf(connection);
}

void CRunningSession::SendAnswerToClient(CPlayer& player, std::unique_ptr<CGameEvent> answer)
{
    if (m_turnCommit && m_turnCommit->DeferAnswer()) {
        SendEventToClient(player, std::move(answer));  // after the commit's sync
        return;
    }
    // The unlock tells the client that its input is safe: the clients' states it led to and
    // the log records of the input reach the disk first, so that not even a power cut can lose
    // an acknowledged input.
    if (CClientMatcher* matcher = GetSessionMatcher())
        matcher->WriteClientsFileIfChanged();
    if (CGameSafe* log = GetGameSafe())
        log->SyncToDisk();
    SendEventToClient(player, std::move(answer));
}

void CRunningSession::SendEventCopyToClient(CPlayer& player, const CGameEvent& event)
{
    SendEventToClient(player, CloneAs(&event));
}

void CRunningSession::SendTablesOneByOne(
    const std::vector<CPlayer*>& players, int32_t treatmentId, int32_t period,
    CMultiVarTable& tables, const std::function<void(CMultiVarTable&, const CPlayer&)>& setContext)
{
    for (CPlayer* player : players) {
        if (!player)
            continue;
        setContext(tables, *player);
        SendEventToClient(*player,
                          std::make_unique<CGEMS_PGX_DBReplace>(treatmentId, period, tables));
    }
}

void CRunningSession::ReportIgnoredClientInput(const CPlayer& player, const std::string& what)
{
    std::fprintf(stderr, "varnex: ignored from client \"%s\": %s\n", player.GetClientName().c_str(),
                 what.c_str());
}

void CRunningSession::SetClientState(CPlayer& player, int32_t state)
{
    ChangeClientState(player, player.GetState(), state);
}

void CRunningSession::ChangeClientState(CPlayer& player, int32_t, int32_t state)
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

void CRunningSession::SetStateOfAllClients(const CGOrQHandler* handler, int32_t state)
{
    // The count is read at each step.
    for (int i = 0; i < m_clientMatcher->GetPlayerCount(); ++i) {
        CPlayer* player = m_clientMatcher->GetPlayers().GetAt(i);
        if (player && (!handler || player->GetHandler() == handler))
            ChangeClientState(*player, player->GetState(), state);
    }
}

void CRunningSession::PostEvent(std::unique_ptr<CGameEvent> event)
{
    if (event)
        m_eventHandler->PostEvent(std::move(event));
}

void CRunningSession::PostAutoChangeState(CPlayer* player, int32_t oldState, int32_t newState)
{
    auto event = std::make_unique<CGEMMAutoChangeState>(player ? player->GetClientIndex() : -1,
                                                        oldState, newState);
    event->m_sender = player;
    PostEvent(std::move(event));
}

void CRunningSession::PostNextPeriod(int32_t treatmentNumber, int32_t period)
{
    PostEvent(std::make_unique<CGEMMNextPeriod>(treatmentNumber, period));
}

void CRunningSession::UpdateTableWindowsOfHandler(CGOrQHandler* handler)
{
    if (m_sessionWindows)
        m_sessionWindows->UpdateTableWindowsOfHandler(handler);
}

void CRunningSession::OnTableChanged(int32_t treatmentNumber, const std::string& tableName)
{
    if (m_sessionWindows)
        m_sessionWindows->OnTableChanged(treatmentNumber, tableName);
}

void CRunningSession::RefreshTableWindowRows(int32_t treatmentNumber, const std::string& tableName,
                                             CMultiVarTable& tables)
{
    if (m_sessionWindows)
        m_sessionWindows->RefreshTableWindowRows(treatmentNumber, tableName, tables);
}

void CRunningSession::RedrawConnectionMonitor()
{
    if (m_sessionWindows)
        m_sessionWindows->RedrawConnectionMonitor();
}

void CRunningSession::OnClientsChanged()
{
    m_clientMatcher->WriteClientsFileAtTurnEnd();
    RedrawConnectionMonitor();
}
