// The session with everything it runs: its start and end, the running treatments and
// questionnaires with their numbers, the resend to a reconnected client, the end of a restore's
// suspended sending, and the hosts of the event handler and the scheduler.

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
#include "session/files/DatabaseDump.h"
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
    : CRunningSession(host), m_loop(loop)
{
    auto eventHandler = std::make_unique<CSrvrGEHandler>(m_loop, *this, *this);
    m_eventHandler = eventHandler.get();
    StartRunning(m_loop, std::move(eventHandler), *m_eventHandler,
                 m_eventHandler->GetDefaultHandler());
    m_eventHandler->SetClientMatcher(&GetClientMatcher());
    m_scheduler = std::make_unique<CScheduler>(GetSessionTables(), *this, launchHost);
    m_scheduler->SetTreatmentsFileLoop(&m_loop);
    // The files a restore reads go to the disk together at a turn's end.
    GetTurnCommit()->AddFile(m_scheduler->GetJournal());
    GetTurnCommit()->AddFile(m_scheduler->GetTreatmentsCommitFile());
}

CSession::~CSession()
{
    // The turn commit, a member of the base, names the scheduler's files, which go with this
    // object's members before it: it writes what waits and goes first, whether or not the owner
    // ended the turns (EndTurns a second time does nothing).
    EndTurns();
}

void CSession::EndTurns()
{
    EndRunningTurns();
    m_scheduler->SaveTreatmentsIfModified();
    GetDatabaseDump()->WritePending();
}

void CSession::Close()
{
    GetClientMatcher().RemoveAllConnections();
    // The running copies go while the session's tables, which they hold, still stand.
    m_eventHandler->DeleteAdoptedHandlers();
    if (GetSessionLog().IsOpen())
        GetSessionLog().Close();
}

CSchedulerState& CSession::GetSchedulerState() { return *m_scheduler; }

void CSession::ResendClientState(CPlayer& player)
{
    GetClientMatcher().MarkClientsFileChanged();
    SetResendTarget(&player);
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
    SetResendTarget(nullptr);
}

void CSession::ProcessUpdateToDo()
{
    if (ISessionWindows* windows = GetSessionWindows())
        windows->ProcessUpdateToDo();
}

void CSession::OnHandlerEnded(CGOrQHandler& handler) { m_scheduler->OnHandlerEnded(handler); }

void CSession::RegisterHandler(CGOrQHandler& handler, const CLongArray& clients)
{
    // A treatment or questionnaire runs in the session that registers it, and sends through
    // it alone.
    handler.JoinSession(*this);
    handler.SetNumberOfSubjects(clients.GetSize());
    ++m_lastTreatmentNumber;
    handler.SetId(m_lastTreatmentNumber);
    m_eventHandler->AddHandler(&handler);
    GetClientMatcher().GetPlayers().AssignToHandler(handler, clients);
    // Written with the clients' treatment and subject numbers before anything of the start
    // reaches a client or the session log (at the end of the turn, or at once): a restore
    // finds its players by them.
    GetClientMatcher().WriteClientsFileAtTurnEnd();
    RedrawConnectionMonitor();

    const int count = GetClientMatcher().CountPlayersIn(&handler);
    m_eventHandler->AddClientTimeInfos();

    const int32_t row = handler.GetTreatmentRow();
    CMultiVarTable& sessionTables = GetSessionTables();
    const CVarTable* treatments = sessionTables.FindTable(g_tableTreatments);
    if (row < 0 || !treatments || row >= treatments->GetRecordCount())
        return;
    std::string startTime;
    GetLocalTimeIso8601(startTime);
    CVarTableContextSaver saver(sessionTables);
    sessionTables.SetContext1(g_tableTreatments, row);
    sessionTables.SetVariable(g_varNumberOfSubjects, CValueReal(count), 0);
    sessionTables.SetVariable(g_varTreatmentNumber, CValueReal(m_lastTreatmentNumber), 0);
    sessionTables.SetVariable(g_varStartTimeString, CValueString(startTime), 0);
    sessionTables.SetVariable(g_varErrorString, CValueString(""), 0);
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
    if (ISessionWindows* windows = GetSessionWindows())
        windows->UpdateAllTableWindows();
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
    if (ISessionWindows* windows = GetSessionWindows())
        windows->OnHandlerRemoved(handler);
    m_eventHandler->EndHandler(handler);
    GetClientMatcher().WriteClientsFileAtTurnEnd();
    RedrawConnectionMonitor();
}

void CSession::RemoveHandler(CGOrQHandler& handler)
{
    UpdateTableWindowsOfHandler(&handler);
    if (ISessionWindows* windows = GetSessionWindows())
        windows->OnHandlerRemoved(handler);
    m_eventHandler->RemoveHandler(&handler);
    GetClientMatcher().WriteClientsFileAtTurnEnd();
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
        CMultiVarTable& sessionTables = GetSessionTables();
        const CVarTable* clients = sessionTables.FindTable(g_tableClients);
        const int row = player.GetClientIndex();
        if (clients && row >= 0 && row < clients->GetRecordCount()) {
            CVarTableContextSaver saver(sessionTables);
            sessionTables.SetContext1(g_tableClients, row);
            CValueReal added;
            const double before =
                sessionTables.GetVariable(g_varMoneyAdded, added, 0) ? added.GetValue() : 0.0;
            sessionTables.SetVariable(g_varMoneyAdded, CValueReal(before + amount), 0);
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
        game->Money().EndBankruptcy(player, true);
    else
        SetClientState(player, game->GetGenParam().GetLastState());
    // The subject that goes on may have been the last one the treatment waited for: its end
    // (which computes the payment itself) deletes the game, so it is looked up again.
    game = m_eventHandler->FindGame(id);
    if (game) {
        game->Money().ComputePayment();
        game->UpdateViews();
    }
    return true;
}

void CSession::ResumeSending()
{
    ResumeRunningSending();
    m_clientOrderFixed = true;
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

void CSession::TickScheduler() { m_scheduler->Tick(); }

void CSession::StartWelcomeForClient(const std::string& name)
{
    m_scheduler->StartWelcomeForClient(name);
}
