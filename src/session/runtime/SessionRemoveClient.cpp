// Taking a client out of its running treatment or questionnaire (clientremove() and the
// Connection Monitor), and the rest of what the language asks of the session: the launches and
// the delayed programs.

#include "session/runtime/Session.h"

#include "core/text/GlobalNames.h"
#include "protocol/InputMessages.h"
#include "session/clients/ClientMatcher.h"
#include "session/clients/Player.h"
#include "session/game/Game.h"
#include "session/game/GameTables.h"
#include "session/questionnaire/QuesterHandler.h"
#include "treatment/params/GenParam.h"
#include "treatment/params/StateNames.h"

// The order carries the method: the money is settled while the tables still link client and
// subject, then the link is cut, the player released, and only then does the game move on and the
// scheduler look for new launches.
void CSession::RemoveClientFromTreatment(CPlayer& player, int dropout)
{
    CGOrQHandler* handler = player.GetHandler();
    if (!handler)
        return;
    // Taken now because the handler may end further down, while the dropout launch still needs
    // both numbers.
    const int32_t row = handler->GetTreatmentRow();
    const int client = player.GetClientIndex();
    if (auto* game = dynamic_cast<CGame*>(handler)) {
        // Sent before anything below changes the player, since the message carries its present
        // period and state.
        if (CGenParam::IsActiveScreenState(player.GetState()))
            SendEventToClient(player, std::make_unique<CGESM_PGX_StageDone>(
                                          game->GetId(), player.GetPeriod(), player.GetState()));
        CMultiVarTable& tables = game->GetDatabase();
        // The -1 written below fails this test too, so a client already taken out is not paid
        // twice; the return also skips the tick and the dropout launch.
        if (!(CellReal(tables, g_tableClients, client, g_varSubject) > 0))
            return;
        const int subject = player.GetSubjectIndex();
        game->Money().UpdateTotalProfit(player, game->GetPeriod());
        const double total = CellReal(tables, g_tableSubjects, subject, g_varTotalProfit);
        const double before = CellReal(tables, g_tableClients, client, g_varFinalProfit);
        // Adds this treatment's converted profit to what the client had: a total of 120 at a rate
        // of 0.05 with 3 before gives 9.
        SetCellReal(tables, g_tableClients, client, g_varFinalProfit,
                    total * game->GetGenParam().exchangerate + before);
        game->Money().ComputePayment();
        game->Money().CheckBankruptcy(player);
        // Read after the bankruptcy check and before the release, so that a bankruptcy state left
        // by the check can be put back afterwards.
        const int32_t kept = player.GetState();
        SetCellReal(tables, g_tableClients, client, g_varTreatmentNumber, -1);
        SetCellReal(tables, g_tableClients, client, g_varSubject, -1);
        SetCellReal(tables, g_tableSubjects, subject, g_varClientNumber, -1);
        m_eventHandler->StopClientTimer(&player);
        GetClientMatcher().ReleasePlayer(*game, player);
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
    // StartDropoutTreatment ends with a tick of its own, so both branches tick.
    if (dropout)
        m_scheduler->StartDropoutTreatment(row, client);
    else
        m_scheduler->Tick();
    // A tick asked for while another runs only requests one more pass, so the save is not left to
    // it.
    m_scheduler->SaveTreatmentsIfModified();
}

void CSession::RemoveClientFromTreatment(int clientIndex, int flag)
{
    if (CPlayer* player = GetClientMatcher().GetPlayers().GetAt(clientIndex))
        RemoveClientFromTreatment(*player, flag);
}

void CSession::AddLaunch(const CStatementTreatmentLaunch& launch, CMultiVarTable& tables)
{
    m_scheduler->ScheduleLaunch(launch, tables);
}

void CSession::AddLaterEvent(int treatmentNumber, int64_t dueMilliseconds,
                             const std::vector<std::string>& contextNames,
                             const CLongArray& contextRecords, int32_t kind,
                             const CCalcExpression& seconds, const CCalcProgram& program)
{
    // Passes the addresses of the caller's expression and program, so neither pointer is null
    // here.
    m_eventHandler->AddLaterEvent(treatmentNumber, dueMilliseconds, contextNames, contextRecords,
                                  kind, &seconds, &program);
}
