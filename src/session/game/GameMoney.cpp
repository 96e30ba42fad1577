// The money of a running treatment (GameMoney.h), and the game's answer to a client's answer to
// a bankruptcy question.

#include "session/game/GameMoney.h"

#include "session/game/Game.h"
#include "session/game/GameTables.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/files/FileHelpers.h"
#include "core/text/GlobalNames.h"
#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/StdioFile.h"
#include "protocol/SessionMessages.h"
#include "session/clients/ClientMatcher.h"
#include "session/clients/Player.h"
#include "session/running/RunningSession.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/params/StateNames.h"

#include <memory>

void CGameMoney::UpdateTotalProfit(CPlayer& player, int periodIndex)
{
    if (player.GetHandler() != &m_game)
        return;
    CMultiVarTable& tables = m_game.GetDatabase();
    const int record = player.GetSubjectIndex();
    if (!HasRecord(tables, g_tableSubjects, record))
        return;
    CVarTable& subjects = *tables.FindTable(g_tableSubjects);
    const CGenParam& genParam = m_game.GetGenParam();
    const double before = CellReal(tables, g_tableSubjects, record, g_varTotalProfit);
    double total = 0.0;
    bool differsFromLastPeriod = false;
    if (periodIndex >= genParam.numpracticeperiods) {
        const double old = CellReal(tables, "OLD" + g_tableSubjects, record, g_varTotalProfit);
        const double endowment =
            periodIndex == genParam.numpracticeperiods ? genParam.startendowment : 0.0;
        total = old + endowment + CellReal(tables, g_tableSubjects, record, g_varProfit);
        differsFromLastPeriod = total != old;
    }
    subjects.SetValueByName(g_varTotalProfit, record, CValueReal(total));
    // Also a total that went back to what it was in the last period reaches the clients, which
    // would otherwise keep showing the total of an earlier stage.
    if (differsFromLastPeriod || total != before)
        tables.MarkChanged(g_tableSubjects, record, g_varTotalProfit);
}

void CGameMoney::UpdateTotalProfitOfAll(int periodIndex)
{
    for (CPlayer* player : m_game.GetPlayersOfGame())
        UpdateTotalProfit(*player, periodIndex);
}

void CGameMoney::SetShowUpFeeInvested(CPlayer& player)
{
    CMultiVarTable& tables = m_game.GetDatabase();
    if (!HasRecord(tables, g_tableClients, player.GetClientIndex()))
        return;
    CVarTableContextSaver saver(tables);
    tables.SetContext1(g_tableClients, player.GetClientIndex());
    tables.SetVariable(g_varShowUpFeeInvested, CValueReal(1.0), 0);
}

bool CGameMoney::CheckBankruptcy(CPlayer& player)
{
    const CMultiVarTable& tables = m_game.GetDatabase();
    const int client = player.GetClientIndex();
    const double finalProfit = CellReal(tables, g_tableClients, client, g_varFinalProfit);
    const double moneyAdded = CellReal(tables, g_tableClients, client, g_varMoneyAdded);
    const double showUpFee = CellReal(tables, g_tableClients, client, g_varShowUpFee);
    const double invested = CellReal(tables, g_tableClients, client, g_varShowUpFeeInvested);
    const CGenParam& genParam = m_game.GetGenParam();
    const double rate = genParam.exchangerate;
    const double divisor = rate == 0.0 ? 1.0 : rate;
    double available = 0.0;      // what may cover a loss now
    double withShowUpFee = 0.0;  // what would cover it with the show-up fee
    if (rate > 0.0) {
        available = (moneyAdded + finalProfit) / divisor;
        if (invested != 0.0)
            available += showUpFee / divisor;
        withShowUpFee = (moneyAdded + finalProfit + showUpFee) / divisor;
    }
    const double total =
        m_game.GetPeriod() >= 0
            ? CellReal(tables, g_tableSubjects, player.GetSubjectIndex(), g_varTotalProfit)
            : 0.0;
    if (total + available >= 0.0)
        return false;

    const EEXBancruptRules& rules = genParam.m_bancruptRules;
    if (total + withShowUpFee >= 0.0) {
        if (!rules.showupfeeawaytext.empty()) {
            m_game.SendAndSetState(player, stateBancruptShowupAsk);
        } else if (!rules.showupfeeawayyestext.empty()) {
            SetShowUpFeeInvested(player);
            EndBankruptcy(player, false);
        } else {
            m_game.SendAndSetState(player, stateBancruptShowupNo);
        }
    } else if (!rules.moneyawaytext.empty()) {
        m_game.SendAndSetState(player, stateBancruptMoreAsk);
    } else if (!rules.moneyawayyestext.empty()) {
        // Going on with its own money is decided for the subject: its client is not told.
        m_game.SetState(player, stateBancruptMoreYes);
    } else {
        m_game.SendAndSetState(player, stateBancruptMoreNo);
    }
    return true;
}

void CGameMoney::EndBankruptcy(CPlayer& player, bool goOn)
{
    // The money is set back first: reaching the last state may end the period or the whole
    // treatment at once, and its bankruptcy check and payment must see the money as decided.
    if (goOn)
        m_game.Session().ContinueAfterBankruptcy(player);
    m_game.SendAndSetState(player, m_game.GetGenParam().GetLastState());
}

void CGameMoney::ComputePayment()
{
    CMultiVarTable& tables = m_game.GetDatabase();
    if (!tables.FindTable(g_tableClients))
        return;
    {
        CVarTableContextSaver saver(tables);
        for (CPlayer* player : m_game.GetPlayersOfGame()) {
            const int client = player->GetClientIndex();
            if (!HasRecord(tables, g_tableClients, client))
                continue;
            const double earned = CellReal(tables, g_tableClients, client, g_varShowUpFee) +
                                  CellReal(tables, g_tableClients, client, g_varFinalProfit);
            tables.SetContext1(g_tableClients, client);
            tables.SetVariable(g_varMoneyEarned, CValueReal(earned), 0);
            tables.SetVariable(
                g_varMoneyToPay,
                CValueReal(earned + CellReal(tables, g_tableClients, client, g_varMoneyAdded)), 0);
        }
    }
    m_game.Session().RefreshTableWindowRows(m_game.GetId(), g_tableClients, tables);
}

// ---- The game's answer to a bankruptcy question ----

void CGame::OnAnswerBancrupt(CPlayer* player, CGESMAnswerBancrupt* event)
{
    if (!player || !event || player->GetHandler() != this)
        return;
    const bool showUpFeeQuestion = event->m_showupfeeQuestion != 0;
    // Only the question the client was asked is answered; any other answer changes nothing.
    if (player->GetState() != (showUpFeeQuestion ? stateBancruptShowupAsk : stateBancruptMoreAsk))
        return;
    Session().SendEventCopyToClient(*player, *event);
    int32_t state;
    if (!showUpFeeQuestion) {
        state = event->m_answerYes ? stateBancruptMoreYes : stateBancruptMoreNo;
    } else if (!event->m_answerYes) {
        state = stateBancruptShowupNo;
    } else {
        m_money.SetShowUpFeeInvested(*player);
        state = GetGenParam().GetLastState();
    }
    SendAndSetState(*player, state);
    UpdateViews();
}
