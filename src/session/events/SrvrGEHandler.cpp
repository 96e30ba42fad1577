#include "session/events/SrvrGEHandler.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "platform/EventLoop.h"
#include "platform/Format.h"
#include "protocol/ClientInfoMessages.h"
#include "protocol/InputMessages.h"
#include "protocol/InternalEvents.h"
#include "protocol/GEQueue.h"
#include "protocol/QuestionnaireMessages.h"
#include "protocol/SessionMessages.h"
#include "session/clients/ClientMatcher.h"
#include "session/clients/Player.h"
#include "session/running/RunningSession.h"
#include "treatment/params/StateNames.h"

#include <algorithm>
#include <cmath>

bool IsValidClientState(const CGOrQHandler& handler, int32_t state)
{
    return state >= 0 && state < stateMaxBaseState && handler.StateToText(state) != "----";
}

CSrvrGEHandler::CSrvrGEHandler(CEventLoop& loop, CRunningSession& session, ISrvrEventHost& host,
                               CClientMatcher* matcher)
    : m_loop(loop), m_resumeTarget(loop), m_matcher(matcher), m_session(session), m_host(host)
{
    m_defaultHandler.JoinSession(session);
}

CSrvrGEHandler::~CSrvrGEHandler()
{
    if (m_timerArmed)
        m_loop.KillTimer();
    DeleteAdoptedHandlers();
    m_endedHandlers.clear();
    m_defaultHandler.Cleanup();
}

int64_t CSrvrGEHandler::Now() const { return m_loop.GetMilliseconds(); }

// ---- Forwarding ----

CGOrQHandler& CSrvrGEHandler::ForwardTarget(CPlayer* sender, const CGameEvent& event,
                                            bool fromClient)
{
    if (sender)
        return sender->GetHandler() ? *sender->GetHandler() : m_defaultHandler;
    if (fromClient)
        return m_defaultHandler;
    return FindHandler(event.treatmentNumber);
}

void CSrvrGEHandler::OnNextPeriod(CPlayer* sender, CGEMMNextPeriod* event)
{
    ForwardTarget(sender, *event, false).OnNextPeriod(sender, event);
}

void CSrvrGEHandler::OnStateReached(CPlayer* sender, CGEMMStateReached* event)
{
    ForwardTarget(sender, *event, false).OnStateReached(sender, event);
}

void CSrvrGEHandler::OnAnswerBancrupt(CPlayer* sender, CGESMAnswerBancrupt* event)
{
    ForwardTarget(sender, *event, true).OnAnswerBancrupt(sender, event);
}

void CSrvrGEHandler::OnStageDone(CPlayer* sender, CGESM_PGX_StageDone* event)
{
    ForwardTarget(sender, *event, true).OnStageDone(sender, event);
}

void CSrvrGEHandler::OnContract(CPlayer* sender, CGESM_PGX_Contract* event)
{
    ForwardTarget(sender, *event, true).OnContract(sender, event);
}

void CSrvrGEHandler::OnPlotInput(CPlayer* sender, CGESM_PGX_PlotInput* event)
{
    ForwardTarget(sender, *event, true).OnPlotInput(sender, event);
}

void CSrvrGEHandler::OnChat(CPlayer* sender, CGESM_PGX_Chat* event)
{
    ForwardTarget(sender, *event, true).OnChat(sender, event);
}

void CSrvrGEHandler::OnLogging(CPlayer* sender, CGESM_Logging* event)
{
    ForwardTarget(sender, *event, true).OnLogging(sender, event);
}

void CSrvrGEHandler::OnQuesterDone(CPlayer* sender, CGESMQuesterDone* event)
{
    ForwardTarget(sender, *event, true).OnQuesterDone(sender, event);
}

void CSrvrGEHandler::OnAdressDone(CPlayer* sender, CGESMAdressDone* event)
{
    ForwardTarget(sender, *event, true).OnAdressDone(sender, event);
}

// ---- Operations of their own ----

void CSrvrGEHandler::OnChangeState(CPlayer* sender, CGEXXChangeState* event)
{
    if (!sender)
        return;
    const CGOrQHandler& handler = sender->GetHandler() ? *sender->GetHandler() : m_defaultHandler;
    // A client names where it stands, never where its treatment has no place.
    if (!IsValidClientState(handler, event->newState))
        return;
    SendCopyToPlayer(*sender, *event);
    m_session.SetClientState(*sender, event->newState);
}

void CSrvrGEHandler::AutoChangeStateOf(CPlayer& player, int32_t oldState, int32_t newState)
{
    const bool applies =
        oldState == 0 ? player.GetState() < newState : player.GetState() == oldState;
    if (!applies)
        return;
    SendEventToPlayer(player, std::make_unique<CGEXXChangeState>(newState));
    m_session.SetClientState(player, newState);
}

void CSrvrGEHandler::OnAutoChangeState(CPlayer*, CGEMMAutoChangeState* event)
{
    if (event->newState == 0 || !m_matcher)
        return;
    CPlayerArray& players = m_matcher->GetPlayers();
    if (CPlayer* player = event->player >= 0 ? players.GetAt(event->player) : nullptr) {
        AutoChangeStateOf(*player, event->oldState, event->newState);
        return;
    }
    for (int i = 0; i < players.GetSize(); ++i)
        AutoChangeStateOf(*players.GetAt(i), event->oldState, event->newState);
}

void CSrvrGEHandler::OnUpdateToDo(CPlayer*, CGEMMUpdateToDo*) { m_host.ProcessUpdateToDo(); }

void CSrvrGEHandler::OnSchedule(CPlayer*, CGEMMSchedule*) { m_host.TickScheduler(); }

void CSrvrGEHandler::OnTimeLog(CPlayer*, CGESMTimeLog* event)
{
    m_session.GetHost().WriteTimeFileLine(*event);
}

void CSrvrGEHandler::OnClientInfo(CPlayer* sender, CGESMClientInfo* event)
{
    if (!m_host.IsClientOrderFixed())
        return;
    if (sender)
        m_session.ResendClientState(*sender);
    else
        m_host.StartWelcomeForClient(event->m_name);
}

void CSrvrGEHandler::OnStartGameOrQuester(CPlayer*, CGEMMStartGameOrQuester* event)
{
    if (event->m_handler)
        m_host.StartGameOrQuester(*event->m_handler);
}

// ---- Sending ----

void CSrvrGEHandler::SendEventToPlayer(CPlayer& player, std::unique_ptr<CGameEvent> event)
{
    m_session.SendEventToClient(player, std::move(event));
}

void CSrvrGEHandler::SendCopyToPlayer(CPlayer& player, const CGameEvent& event)
{
    m_session.SendEventCopyToClient(player, event);
}

void CSrvrGEHandler::SendModifyToGame(int32_t id, std::unique_ptr<CGameEvent> modifyEvent)
{
    m_session.SendEventToAllClients(id, std::move(modifyEvent));
}

// ---- Running handlers ----

void CSrvrGEHandler::AddHandler(CGOrQHandler* handler)
{
    if (handler)
        m_handlers.push_back(handler);
}

void CSrvrGEHandler::RemoveHandler(CGOrQHandler* handler)
{
    if (!handler)
        return;
    const int32_t id = handler->GetId();
    DropLaterEventsAndTimers(id);
    m_clock.ForgetStopTableOf(id);
    handler->SetIds(-1, -1);
    if (auto it = std::find(m_handlers.begin(), m_handlers.end(), handler); it != m_handlers.end())
        m_handlers.erase(it);
}

CGOrQHandler& CSrvrGEHandler::FindHandler(int32_t id)
{
    for (CGOrQHandler* handler : m_handlers)
        if (handler->GetId() == id)
            return *handler;
    return m_defaultHandler;
}

void CSrvrGEHandler::UpdateAllHandlerViews()
{
    // From the last to the first, by index: no view update may invalidate the walk.
    for (size_t i = m_handlers.size(); i-- > 0;)
        if (i < m_handlers.size())
            m_handlers[i]->UpdateViews();
}

void CSrvrGEHandler::ToggleStopAfterThisPeriod(int row)
{
    if (!m_matcher)
        return;
    CPlayer* player = nullptr;
    CGEServerSocket* connection = nullptr;
    m_matcher->GetPlayerAndConnectionOfRow(row, player, connection);
    if (CGOrQHandler* handler = player ? player->GetHandler() : nullptr)
        handler->ToggleStopAfterThisPeriod();
}

// ---- Owned running copies ----

CGOrQHandler* CSrvrGEHandler::AdoptHandler(std::unique_ptr<CGOrQHandler> handler)
{
    CGOrQHandler* adopted = handler.get();
    if (handler)
        m_adoptedHandlers.push_back(std::move(handler));
    return adopted;
}

void CSrvrGEHandler::EndHandler(CGOrQHandler& handler)
{
    RemoveHandler(&handler);
    auto it = std::find_if(m_adoptedHandlers.begin(), m_adoptedHandlers.end(),
                           [&](const auto& owned) { return owned.get() == &handler; });
    if (it == m_adoptedHandlers.end())
        return;
    std::unique_ptr<CGOrQHandler> ended = std::move(*it);
    m_adoptedHandlers.erase(it);
    if (m_handlingDepth > 0)
        m_endedHandlers.push_back(std::move(ended));
}

void CSrvrGEHandler::DeleteAdoptedHandlers()
{
    while (!m_adoptedHandlers.empty()) {
        std::unique_ptr<CGOrQHandler> handler = std::move(m_adoptedHandlers.back());
        m_adoptedHandlers.pop_back();
        RemoveHandler(handler.get());
    }
}

void CSrvrGEHandler::PostEvent(std::unique_ptr<CGameEvent> event)
{
    // While the running session holds its files, events wait.
    if (event && m_session.IsHoldingFiles()) {
        if (!m_queue)
            m_queue = std::make_unique<CGEQueue>();
        m_queue->Insert(std::move(event));
        return;
    }
    CGEHandler::PostEvent(std::move(event));
}

bool CSrvrGEHandler::ShouldPauseHandling() const
{
    return m_loop.IsInterruptWaiting() || m_session.IsHoldingFiles();
}

void CSrvrGEHandler::ScheduleResume()
{
    m_loop.PostToTarget(m_resumeTarget.GetTargetId(), [this](CLoopTarget&) {
        // A hold that began meanwhile takes the events up when it ends.
        if (!m_session.IsHoldingFiles())
            HandleQueued();
    });
}

void CSrvrGEHandler::HandleEvent(CGameEvent* event)
{
    ++m_handlingDepth;
    try {
        CGEHandler::HandleEvent(event);
    } catch (...) {
        --m_handlingDepth;
        if (m_handlingDepth == 0)
            m_endedHandlers.clear();
        throw;
    }
    --m_handlingDepth;
    if (m_handlingDepth == 0)
        m_endedHandlers.clear();
}

// ---- Later events ----

void CSrvrGEHandler::AddLaterEvent(int32_t owner, int64_t due,
                                   const std::vector<std::string>& contextTables,
                                   const CLongArray& contextRecords, int32_t kind,
                                   const CCalcExpression* seconds, const CCalcProgram* program)
{
    m_laterEvents.Insert(std::make_unique<CLaterEvent>(owner, due, contextTables, contextRecords,
                                                       kind, seconds, program));
    ArmTimer();
}

void CSrvrGEHandler::AddSchedulerWakeUp(int64_t due)
{
    m_laterEvents.Insert(std::make_unique<CLaterEvent>(due));
    ArmTimer();
}

void CSrvrGEHandler::DropLaterEventsAndTimers(int32_t treatmentNumber)
{
    m_laterEvents.RemoveByOwner(treatmentNumber);
    StopTimersOfTreatment(treatmentNumber);
}

void CSrvrGEHandler::RunDueLaterEvent(int64_t now)
{
    const CLaterEvent* head = m_laterEvents.PeekHead();
    if (!head || head->GetDue() > now)
        return;
    std::unique_ptr<CLaterEvent> event = m_laterEvents.PopHead();
    if (event->GetOwner() == CLaterEvent::kSchedulerOwner) {
        m_host.TickScheduler();
        return;
    }
    const double seconds = FindHandler(event->GetOwner()).OnLaterEvent(*event);
    // An interval of 0 or less (or none at all) ends a repeating event.
    if (!(seconds > 0.0))
        return;
    const double ms =
        std::clamp(seconds * 1000.0, double(kMinRepeatIntervalMs), double(kMaxRepeatIntervalMs));
    const int64_t interval = std::max<int64_t>(int64_t(ms), kMinRepeatIntervalMs);
    // The next due time on the event's own grid: one interval after its due time, or, when it
    // ran later than that, the first point of the grid after now (missed runs are not made up).
    const int64_t now2 = Now();
    const int64_t lateness = std::max<int64_t>(now2 - event->GetDue(), 0);
    const int64_t steps = lateness / interval + 1;
    event->SetDue(event->GetDue() + steps * interval);
    m_laterEvents.Insert(std::move(event));
}

// ---- Client timers ----

void CSrvrGEHandler::AddClientTimeInfos()
{
    if (m_matcher)
        m_clock.AddTimeInfos(m_matcher->GetPlayers());
}

void CSrvrGEHandler::StartClock()
{
    m_nextClockSecond = Now() + 1000;
    ArmTimer();
}

void CSrvrGEHandler::StartTimersOfTreatment(int32_t treatmentNumber, CVarTable* table,
                                            int32_t targetState, int32_t seconds)
{
    bool started = false;
    for (CPlayersTimeInfo* entry : ClockEntriesOfTreatment(treatmentNumber)) {
        entry->m_active = seconds >= 0 ? 1 : 0;
        entry->m_honoursAuctionStop = 1;
        entry->m_secondsLeft = seconds;
        entry->m_targetState = targetState;
        started = true;
    }
    m_clock.SetStopTable(table, treatmentNumber);
    if (started)
        StartClock();
}

void CSrvrGEHandler::StartClientTimers(CPlayer* player, int32_t stateFilter, int32_t targetState,
                                       int32_t seconds, int32_t ignoreAuctionStop)
{
    bool started = false;
    // A player's entry is the one at its client index: a stage's start sets the timers of its
    // own clients without a walk over every client of the session for each of them.
    const int first = player ? player->GetClientIndex() : 0;
    const int end = player ? std::min(first + 1, m_clock.GetSize()) : m_clock.GetSize();
    for (int i = std::max(first, 0); i < end; ++i) {
        CPlayersTimeInfo* entry = m_clock.GetAt(i);
        if (stateFilter != 0 && (!entry->m_player || entry->m_player->GetState() != stateFilter))
            continue;
        entry->m_active = seconds >= 0 ? 1 : 0;
        entry->m_secondsLeft = seconds;
        entry->m_honoursAuctionStop = ignoreAuctionStop == 0 ? 1 : 0;
        entry->m_targetState = targetState;
        started = true;
    }
    if (started)
        StartClock();
}

void CSrvrGEHandler::StopClientTimer(CPlayer* player)
{
    if (CPlayersTimeInfo* entry = player ? m_clock.GetAt(player->GetClientIndex()) : nullptr)
        entry->m_active = 0;
}

void CSrvrGEHandler::StopTimersOfTreatment(int32_t treatmentNumber)
{
    for (CPlayersTimeInfo* entry : ClockEntriesOfTreatment(treatmentNumber))
        entry->m_active = 0;
}

std::vector<CPlayersTimeInfo*> CSrvrGEHandler::ClockEntriesOfTreatment(int32_t treatmentNumber)
{
    // Entry i belongs to the player of client index i: the treatment's players name theirs.
    std::vector<CPlayersTimeInfo*> entries;
    if (!m_matcher)
        return entries;
    m_matcher->GetPlayers().ForEachPlayerOfTreatment(treatmentNumber, [&](CPlayer& player) {
        CPlayersTimeInfo* entry = m_clock.GetAt(player.GetClientIndex());
        if (entry && entry->m_player == &player)
            entries.push_back(entry);
    });
    return entries;
}

std::string CSrvrGEHandler::GetClientTimeText(int clientIndex) const
{
    const CPlayersTimeInfo* entry = m_clock.GetAt(clientIndex);
    if (!entry || !entry->m_active)
        return "-";
    return StrFormat("%d", entry->m_secondsLeft + 1);
}

void CSrvrGEHandler::ClockTick()
{
    m_nextClockSecond += 1000;
    if (m_clock.IsStopped())
        return;
    // The session's tables (the default handler's).
    CMultiVarTable& tables = m_defaultHandler.GetDatabase();
    const CVarTable* clients = tables.FindTable(g_tableClients);
    for (int i = 0; i < m_clock.GetSize(); ++i) {
        CPlayersTimeInfo* entry = m_clock.GetAt(i);
        if (!entry->m_active || !entry->m_player)
            continue;
        CPlayer& player = *entry->m_player;
        if (clients && i < clients->GetRecordCount()) {
            CVarTableContextSaver saver(tables);
            tables.SetContext1(g_tableClients, i);
            tables.SetVariable(g_varRemainingSeconds, CValueReal(entry->m_secondsLeft), 0);
        }
        SendEventToPlayer(player, std::make_unique<CGEMSTime>(entry->m_secondsLeft,
                                                              entry->m_secondsLeft < -2 ? 1 : 0));
        const bool over = entry->m_secondsLeft < 0 && entry->m_targetState != 0;
        const bool held = entry->m_honoursAuctionStop && m_clock.IsAuctionStopped();
        if (over && !held) {
            auto event = std::make_unique<CGEMMAutoChangeState>(
                player.GetClientIndex(), player.GetState(), entry->m_targetState);
            event->m_sender = &player;
            PostEvent(std::move(event));
            entry->m_targetState = 0;
        }
        --entry->m_secondsLeft;
    }
    m_session.RedrawConnectionMonitor();
    UpdateAllHandlerViews();
    // The seconds left are in the session's "clients": they reach the session log too, so that
    // a restore can restart each clock where it stood.
    m_defaultHandler.UpdateViews();
}

// ---- Timer ----

void CSrvrGEHandler::ArmTimer()
{
    int64_t deadline = m_nextClockSecond;
    if (const CLaterEvent* head = m_laterEvents.PeekHead();
        head && (deadline == kNone || head->GetDue() < deadline))
        deadline = head->GetDue();
    if (m_timerArmed && (deadline == kNone || deadline < m_armedDeadline)) {
        m_loop.KillTimer();
        m_timerArmed = false;
    }
    if (deadline == kNone)
        return;
    const int64_t delay = deadline - Now();
    if (delay <= 0) {
        FireTimer();
        return;
    }
    if (m_timerArmed)
        return;  // due no later
    m_loop.SetTimer(delay, [this] { FireTimer(); });
    m_timerArmed = true;
    m_armedDeadline = deadline;
}

void CSrvrGEHandler::FireTimer()
{
    if (m_timerArmed) {
        m_loop.KillTimer();
        m_timerArmed = false;
    }
    PostEvent(std::make_unique<CGEMMTreatTimer>());
}

void CSrvrGEHandler::OnTreatTimer(CPlayer*, CGEMMTreatTimer*)
{
    RunDueLaterEvent(Now());
    // A second is due when its time has come; seconds that were missed follow at once.
    if (m_nextClockSecond != kNone && m_nextClockSecond <= Now())
        ClockTick();
    if (m_nextClockSecond != kNone || !m_laterEvents.IsEmpty())
        ArmTimer();
}
