// Taking a client out of its running treatment or questionnaire (clientremove() and the
// Connection Monitor), and the application's side of the scheduler: launches, ticks, wake-ups
// and the welcome launch.

#include "app/SrvrApp.h"

#include "core/GlobalNames.h"
#include "platform/EventLoop.h"
#include "protocol/InputMessages.h"
#include "session/clients/ClientMatcher.h"
#include "session/game/Game.h"
#include "session/game/GameTables.h"
#include "session/clients/Player.h"
#include "session/questionnaire/QuesterHandler.h"
#include "treatment/params/GenParam.h"
#include "treatment/params/StateNames.h"

// Settles the client's earnings while its client and subject rows still point at each other, then
// cuts that link, lets the treatment go on without it and finally hands over to the scheduler. A
// client without a handler is left alone.
void CSrvrApp::RemoveClientFromTreatment(CPlayer& player, int dropout)
{
    CGOrQHandler* handler = player.GetHandler();
    if (!handler)
        return;
    // Row and client index are read now because the handler may be gone by the time the scheduler
    // step needs them.
    const int32_t row = handler->GetTreatmentRow();
    const int client = player.GetClientIndex();
    if (auto* game = dynamic_cast<CGame*>(handler)) {
        if (CGenParam::IsActiveScreenState(player.GetState()))
            SendEventToClient(player, std::make_unique<CGESM_PGX_StageDone>(
                                          game->GetId(), player.GetPeriod(), player.GetState()));
        CMultiVarTable& tables = game->GetDatabase();
        // A subject of zero or below, such as the -1 written further down, ends the call here, so
        // a second removal neither pays again nor reaches the scheduler.
        if (!(CellReal(tables, g_tableClients, client, g_varSubject) > 0))
            return;
        const int subject = player.GetSubjectIndex();
        game->UpdateTotalProfit(player, game->GetPeriod());
        const double total = CellReal(tables, g_tableSubjects, subject, g_varTotalProfit);
        const double before = CellReal(tables, g_tableClients, client, g_varFinalProfit);
        // Adds to what the client already earned: a total of 200 at an exchange rate of 0.05 on
        // top of 3 gives 13.
        SetCellReal(tables, g_tableClients, client, g_varFinalProfit,
                    total * game->GetGenParam().exchangerate + before);
        game->ComputePayment();
        game->CheckBankruptcy(player);
        // Read after the bankruptcy check and before the release, so that a bankrupt state can be
        // set again once the player is released.
        const int32_t kept = player.GetState();
        // The link is cut on both sides, in the client's row and in the subject's.
        SetCellReal(tables, g_tableClients, client, g_varTreatmentNumber, -1);
        SetCellReal(tables, g_tableClients, client, g_varSubject, -1);
        SetCellReal(tables, g_tableSubjects, subject, g_varClientNumber, -1);
        m_eventHandler->StopClientTimer(&player);
        m_clientMatcher->ReleasePlayer(*game, player);
        if (IsBancruptState(kept))
            SetClientState(player, kept);
        // The game may end here (and go once the current event is done): it is not used after.
        game->AdvanceSubject(subject);
    } else if (auto* quester = dynamic_cast<EEXQuester*>(handler)) {
        quester->ShowLastScreen(player);
        quester->EndIfNoClients();
    } else {
        return;
    }
    // Any nonzero dropout starts the dropout treatment for this row and client; zero only ticks
    // the scheduler.
    if (dropout)
        m_scheduler->StartDropoutTreatment(row, client);
    else
        m_scheduler->Tick();
    m_scheduler->SaveTreatmentsIfModified();
}

void CSrvrApp::RemoveClientFromTreatment(int clientIndex, int flag)
{
    // An index without a player is ignored.
    if (CPlayer* player = m_clientMatcher->GetPlayers().GetAt(clientIndex))
        RemoveClientFromTreatment(*player, flag);
}

// ---- The scheduler's host ----

void CSrvrApp::AddLaunch(const CStatementTreatmentLaunch& launch, CMultiVarTable& tables)
{
    m_scheduler->ScheduleLaunch(launch, tables);
}

CServerDoc* CSrvrApp::FindOpenDocument(const std::string& path)
{
    // Paths must match exactly, and an empty path finds nothing, even if a document has no path
    // yet.
    for (CServerDoc* document : m_documents)
        if (!path.empty() && document->GetPathName() == path)
            return document;
    return nullptr;
}

void CSrvrApp::AddSchedulerWakeUp(int64_t delayMilliseconds)
{
    // The delay becomes a time on the loop's clock: 200 at 5000 gives 5200.
    m_eventHandler->AddSchedulerWakeUp(m_loop->GetMilliseconds() + delayMilliseconds);
}

void CSrvrApp::TickScheduler() { m_scheduler->Tick(); }

void CSrvrApp::StartWelcomeForClient(const std::string& name)
{
    m_scheduler->StartWelcomeForClient(name);
}
